// Key-to-screen in the page, in Debian's Chromium, with run-ahead off and on
// in the same run: from a key event's time stamp to the draw of the first
// picture whose archer rows changed (an in-page probe: the page's own
// putImageData is watched); and, beside it, to the game's hand-over of that
// picture to the page, which draws the newest at the display's next refresh.
// usage: node bench/web_latency.mjs [WEB_DIR] [PRESSES]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = await import(path.join(root, 'tests/web/node_modules/playwright-core/index.mjs'));
const { serve } = await import(path.join(root, 'tests/web/server.mjs'));
const web = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const presses = Number(process.argv[3] || 40);
// A free port unless one is named.
const port = Number(process.env.SORUK_WEB_PORT || 0);
const server = await serve(web, port, {});
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: process.env.SORUK_CHROMIUM || '/usr/bin/chromium',
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
const wait = (page, fn, timeout = 60000) => page.waitForFunction(fn, null, { timeout, polling: 10 });

// Every draw's time and a hash of the archer's rows (150 to 199); every key
// event's time stamp.
function watch() {
  window.rowsHash = (buffer, offset) => {
    const d = new Uint32Array(buffer, offset + 150 * 320 * 4, 50 * 320);
    let h = 2166136261;
    for (let i = 0; i < d.length; ++i) h = Math.imul(h ^ d[i], 16777619);
    return h >>> 0;
  };
  window.draws = [];
  window.hands = [];
  window.keys = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    put.call(this, image, ...rest);
    window.draws.push([performance.now(), window.rowsHash(image.data.buffer, 0)]);
  };
  window.addEventListener('keydown', (e) => { if (!e.repeat) window.keys.push(e.timeStamp); }, true);
}

// Every picture the game hands to the page, when and with what archer rows.
function watchHandOver() {
  const present = Soruk.present;
  Soruk.present = (pointer) => {
    window.hands.push([performance.now(), window.rowsHash(HEAPU8.buffer, pointer)]);
    present(pointer);
  };
}

// From key k's time stamp to the first entry after the d-th of list whose
// rows differ from the one before it; -1 if none did.
function firstChange([list, k, d]) {
  const at = window.keys[k];
  const seen = window[list];
  for (let j = Math.max(d, 1); j < seen.length; ++j) if (seen[j][1] !== seen[j - 1][1]) return seen[j][0] - at;
  return -1;
}

function summary(latencies) {
  const seen = latencies.filter((l) => l >= 0).sort((a, b) => a - b);
  const median = seen.length ? seen[Math.floor(seen.length / 2)] : NaN;
  return { median, worst: seen[seen.length - 1], n: seen.length };
}

async function measure(runahead) {
  const context = await browser.newContext({ viewport: { width: 960, height: 800 } });
  const page = await context.newPage();
  await page.addInitScript(watch);
  await page.goto(`${base}?runahead=${runahead}`);
  await wait(page, () => window.sorukFirstPictureAt !== undefined);
  await page.evaluate(watchHandOver);
  await page.keyboard.press('Enter');  // the sound
  // Tab held runs the intro and the briefing through; a key goes on.
  for (let screen = 0; screen < 2; ++screen) {
    await page.keyboard.down('Tab');
    await wait(page, () => window.sorukWaiting && window.sorukWaiting());
    await page.keyboard.up('Tab');
    await page.keyboard.press('Space');
  }
  await page.waitForTimeout(2500);  // the briefing's fade and the level begun
  const drawn = [], handed = [];
  for (let i = 0; i < presses; ++i) {
    const key = i % 2 ? 'ArrowRight' : 'ArrowLeft';
    const [k, d, h] = await page.evaluate(() => [window.keys.length, window.draws.length, window.hands.length]);
    await page.keyboard.down(key);
    await page.waitForTimeout(120);
    await page.keyboard.up(key);
    await page.waitForTimeout(200 + 37 * (i % 7));  // not in step with the frames
    drawn.push(await page.evaluate(firstChange, ['draws', k, d]));
    handed.push(await page.evaluate(firstChange, ['hands', k, h]));
  }
  await context.close();
  return { drawn: summary(drawn), handed: summary(handed) };
}

const off = await measure(0);
const on = await measure(1);
const line = (name, f) => `${name}: median ${f.median.toFixed(2)} ms, worst ${f.worst.toFixed(2)} ms (${f.n} of ${presses} presses)`;
console.log(`key-to-screen in the page, 960 x 800, ${presses} presses of Left and Right in level 1:`);
console.log(`key event's time stamp to the draw showing the archer moved:`);
console.log('  ' + line('run-ahead off', off.drawn));
console.log('  ' + line('run-ahead on ', on.drawn));
console.log(`  on / off: ${(on.drawn.median / off.drawn.median).toFixed(2)} x (aim: at most 0.6 x)`);
console.log(`key event's time stamp to the game handing that picture to the page:`);
console.log('  ' + line('run-ahead off', off.handed));
console.log('  ' + line('run-ahead on ', on.handed));
console.log(`  on / off: ${(on.handed.median / off.handed.median).toFixed(2)} x`);
await browser.close();
server.close();
