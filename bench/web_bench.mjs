// Times the page in Debian's Chromium, headless, and measures its CPU beside
// a bare canvas page: see bench/web.sh.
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
// The baseline: a bare page that puts a changing 320 x 200 picture on a
// canvas 70 times a second, scaled as the game's canvas is.
const bare = `<!doctype html><body style="margin:0;background:#000;overflow:hidden">
<canvas width="320" height="200" style="position:absolute;left:0;top:0;width:960px;height:720px;image-rendering:pixelated">
</canvas><script>
const g = document.querySelector('canvas').getContext('2d', { alpha: false });
const image = g.createImageData(320, 200);
let n = 0;
window.sorukPresents = 0;
setInterval(() => {
  const d = new Uint32Array(image.data.buffer);
  for (let i = 0; i < d.length; ++i) d[i] = 0xFF000000 | ((i + n) & 0xFF) << 8;
  ++n;
  g.putImageData(image, 0, 0);
  window.sorukPresents++;
}, 1000 / 70);
</script>`;
const server = await serve(web, port, { '/bench/play.txt': play, '/bench/five.txt': five, '/bench/bare.html': bare });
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
// CPU: Chromium's own figures for its renderer and GPU processes, one page
// at a time in this run: the bare page, the still intro, play.
{
  const cdp = await browser.newBrowserCDPSession();
  const cpu = async () => {
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    return processInfo.filter((p) => p.type === 'renderer' || p.type === 'GPU').reduce((t, p) => t + p.cpuTime, 0);
  };
  const seconds = 10;
  const measure = async (page) => {
    const [c0, p0, t0] = [await cpu(), await page.evaluate(() => window.sorukPresents), Date.now()];
    await page.waitForTimeout(seconds * 1000);
    const [c1, p1, t1] = [await cpu(), await page.evaluate(() => window.sorukPresents), Date.now()];
    const wall = (t1 - t0) / 1000;
    return { cores: (c1 - c0) / wall, presents: (p1 - p0) / wall };
  };
  const phase = async (url, ready, viewport = { width: 960, height: 752 }) => {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    await page.goto(base + url);
    await ready(page);
    await page.waitForTimeout(1000);  // settled
    const figures = await measure(page);
    await context.close();
    return figures;
  };
  // Tab held runs the intro's 8.8 s through at once.
  const rush = async (page, done) => {
    await page.keyboard.press('Enter');  // the sound
    const t0 = Date.now();
    await page.keyboard.down('Tab');
    await wait(page, done, 60000);
    await page.keyboard.up('Tab');
    return Date.now() - t0;
  };
  let rushed = 0;
  const rows = [
    ['bare page (putImageData at 70 Hz)', await phase('bench/bare.html', () => {})],
    ['still intro (waiting for its key)', await phase('', async (page) => {
      rushed = await rush(page, () => window.sorukWaiting && window.sorukWaiting());
    })],
    ['play (level 1, sweeping and shooting)', await phase('?input=/bench/play.txt&trace=1', async (page) => {
      await page.click('#stage');  // the sound
      await wait(page, () => window.sorukTrace.length > 0, 60000);
    })],
  ];
  console.log(`CPU of Chromium's renderer + GPU processes, ${seconds} s each, page at 960 x 720:`);
  for (const [name, f] of rows) {
    console.log(`  ${name.padEnd(40)} ${f.cores.toFixed(3)} cores  ${(f.cores / rows[0][1].cores).toFixed(2)} x bare  ` +
                `${f.presents.toFixed(1)} pictures drawn/s`);
  }
  console.log(`  (aims: still at most 0.5 x bare and no pictures drawn, play at most 1.5 x bare)`);
  console.log(`the intro with Tab held: ${rushed} ms from the first key to its wait (8.8 s in real time)`);
  // The looks in play on a 1920 x 1080 page, each beside the sharp look.
  const playing = async (page) => {
    await page.click('#stage');
    await wait(page, () => window.sorukTrace.length > 0, 60000);
  };
  const looks = [];
  for (const [name, query] of [['sharp', ''], ['crt, WebGL2', '&look=crt'], ['crt, 2D canvas', '&look=crt&crt2d=1']])
    looks.push([name, await phase('?input=/bench/play.txt&trace=1' + query, playing, { width: 1920, height: 1080 })]);
  console.log(`CPU of the looks in play, page at 1920 x 1080 (renderer + GPU processes, ${seconds} s each):`);
  for (const [name, f] of looks)
    console.log(`  ${name.padEnd(40)} ${f.cores.toFixed(3)} cores  ${(f.cores / looks[0][1].cores).toFixed(2)} x sharp  ` +
                `${f.presents.toFixed(1)} pictures drawn/s`);
  console.log(`  (aim: crt at most 1.3 x sharp)`);
}
await browser.close();
server.close();
