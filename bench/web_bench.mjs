// Times the page in Debian's Chromium, headless: see bench/web.sh.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = await import(path.join(root, 'tests/web/node_modules/playwright-core/index.mjs'));
const { serve } = await import(path.join(root, 'tests/web/server.mjs'));
const web = path.resolve(process.argv[2] || path.join(root, 'build/web'));
const port = Number(process.env.SORUK_WEB_PORT || 8100);
const base = `http://127.0.0.1:${port}/`;

// Level 1 played for a while: the archer sweeps and shoots.
let sweeps = '';
for (let i = 0; i < 40; ++i) sweeps += `down left\nwait ${5 + (i % 7)}\nup left\ntap space\nwait 3\ndown right\nwait ${9 + (i % 5)}\nup right\ntap space\nwait 2\n`;
const play = 'until getch\ntap space\nuntil getch\ntap space\nuntil play\n' + sweeps + 'tap esc\n';
let five = 'until getch\ntap space\n';
for (let level = 1; level <= 5; ++level) five += 'until getch\ntap space\nuntil play\n' + sweeps + 'tap equals\nuntil getch\ntype B\ntap enter\n';
const server = await serve(web, port, { '/bench/play.txt': play, '/bench/five.txt': five });
const browser = await chromium.launch({
  executablePath: process.env.SORUK_CHROMIUM || '/usr/bin/chromium',
  args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
});
const wait = (page, fn, timeout = 120000) => page.waitForFunction(fn, null, { timeout, polling: 10 });
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

// Loading: a fresh profile each time, so nothing comes from a cache.
const first = [], intro = [];
for (let i = 0; i < 5; ++i) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(base);
  await wait(page, () => window.sorukFirstPictureAt !== undefined);
  first.push(await page.evaluate(() => window.sorukFirstPictureAt));
  if (i === 0) {
    await wait(page, () => window.sorukReadyAt !== undefined);
    intro.push(await page.evaluate(() => window.sorukReadyAt));
  }
  await context.close();
}
console.log(`first picture (the presentation's text fading in): median ${median(first).toFixed(0)} ms after navigation ` +
            `(${first.map((t) => t.toFixed(0)).join(', ')})`);
console.log(`intro picture waiting for its key: ${intro[0].toFixed(0)} ms (the game's own fades and 3 s pause come first)`);

// Real time: a replayed level with sound, frames drawn and gaps in the sound.
{
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(base + '?input=/bench/play.txt&trace=1');
  await page.click('#stage');  // the click that lets the page play sound
  await wait(page, () => window.sorukTrace.length > 0, 60000);
  const a = await page.evaluate(() => [performance.now(), window.sorukPresents, window.sorukAudioGaps,
                                       JSON.parse(window.sorukTrace.at(-1)).retrace]);
  await page.waitForTimeout(10000);
  const b = await page.evaluate(() => [performance.now(), window.sorukPresents, window.sorukAudioGaps,
                                       JSON.parse(window.sorukTrace.at(-1)).retrace, window.sorukAudioState()]);
  const seconds = (b[0] - a[0]) / 1000;
  console.log(`in play for ${seconds.toFixed(1)} s: ${((b[3] - a[3]) / seconds).toFixed(3)} retraces/s of game time, ` +
              `${((b[1] - a[1]) / seconds).toFixed(2)} pictures/s drawn, ${b[2] - a[2]} gaps in the sound (audio ${b[4]})`);
  await context.close();
}

// As fast as it goes: five levels replayed with fast=1.
{
  const context = await browser.newContext();
  const page = await context.newPage();
  const start = Date.now();
  await page.goto(base + '?input=/bench/five.txt&fast=1');
  await wait(page, () => window.sorukExit !== undefined, 600000);
  const ms = Date.now() - start;
  const [frames, retrace] = await page.evaluate(() => [window.sorukTrace.length,
                                                       JSON.parse(window.sorukTrace.at(-1)).retrace]);
  console.log(`fast=1 replay of five levels: ${frames} frames, ${retrace} retraces in ${ms} ms ` +
              `(${(retrace / (ms / 1000)).toFixed(0)} retraces/s, ${(retrace / 70.086 / (ms / 1000)).toFixed(1)} x real time)`);
  await context.close();
}
await browser.close();
server.close();
