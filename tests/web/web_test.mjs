// The browser build played in Debian's Chromium, headless: the page itself,
// the golden games replayed against the native trace, the picture against
// the native shots, keys, sound and the score file.
//   node tests/web/web_test.mjs BUILD_WEB NATIVE_BUILD
// BUILD_WEB is scripts/web.sh's folder; NATIVE_BUILD holds soruk and tests/soruk_tests.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

const web = path.resolve(process.argv[2] || 'build/web');
const native = path.resolve(process.argv[3] || 'build/ci-release');
const port = Number(process.env.SORUK_WEB_PORT || 8100);
const base = `http://127.0.0.1:${port}/`;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'soruk-web-'));

// The golden games, as the native tests write them.
const golden = path.join(work, 'golden');
fs.mkdirSync(golden);
execFileSync(path.join(native, 'tests', 'soruk_tests'), ['--gtest_filter=GoldenTrace.ScriptsForOtherHosts'], {
  env: { ...process.env, SORUK_GOLDEN_SCRIPTS: golden }, stdio: 'ignore' });
const games = fs.readdirSync(golden).filter((f) => f.endsWith('.txt')).sort();

const anyKey = 'until getch\ntap space\n';
const scripts = {
  // The intro picture, then level 1 a little after it begins.
  'shots.txt': 'until getch\nshot intro.png\ntap space\n' + anyKey + 'until play\ndown right\nwait 30\nup right\n' +
               'tap space\nwait 12\nshot level1.png\ntap esc\n',
};
for (const g of games) scripts[g] = fs.readFileSync(path.join(golden, g), 'utf8');

// A native recording of a golden game, checks and all, and the same with one
// key of play a retrace late (the waits around it mended, so every check
// stays where it was).
const recordedGame = games.find((g) => g.startsWith('LevelOne'));
{
  const dir = fs.mkdtempSync(path.join(work, 'record-'));
  fs.writeFileSync(path.join(dir, 'input.txt'), scripts[recordedGame]);
  execFileSync(path.join(native, 'soruk'), ['--headless', '--input', 'input.txt', '--record', 'recorded.txt'],
               { cwd: dir, stdio: 'ignore' });
  scripts['recorded.txt'] = fs.readFileSync(path.join(dir, 'recorded.txt'), 'utf8');
}
function moveOneKey(text) {
  const lines = text.split('\n');
  let checks = 0;
  for (let i = 1; i + 2 < lines.length; ++i) {
    if (lines[i].startsWith('check ')) ++checks;
    const before = /^wait (\d+)$/.exec(lines[i - 1]), after = /^wait (\d+)$/.exec(lines[i + 1]);
    if (checks >= 3 && /^down (left|right)$/.test(lines[i]) && before && after && Number(after[1]) >= 2) {
      lines[i - 1] = `wait ${Number(before[1]) + 1}`;
      lines[i + 1] = `wait ${Number(after[1]) - 1}`;
      return lines.join('\n');
    }
  }
  throw new Error('no key to move in the recording');
}
scripts['moved.txt'] = moveOneKey(scripts['recorded.txt']);
// Scripts the page must refuse as the native game does.
scripts['bad-line.txt'] = 'wait 1\nfly away\n';
scripts['long-line.txt'] = 'wait 1\n# ' + 'x'.repeat(9000) + '\n';
const extra = Object.fromEntries(Object.entries(scripts).map(([name, text]) => ['/test/' + name, text]));

// Plays a script headless in a fresh directory: its trace, status, what it
// said, score file and shots. The script is named as the page names it.
function nativeRun(name, options = ['--input']) {
  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  fs.mkdirSync(path.join(dir, 'test'));
  fs.writeFileSync(path.join(dir, 'test', name), scripts[name]);
  const run = spawnSync(path.join(native, 'soruk'),
                        ['--headless', ...options, 'test/' + name, '--trace', 'trace.jsonl'], { cwd: dir });
  const read = (f) => (fs.existsSync(path.join(dir, f)) ? fs.readFileSync(path.join(dir, f)) : null);
  return { status: run.status, said: run.stderr.toString(), trace: read('trace.jsonl'), scores: read('SORUK.SCR'),
           file: (f) => path.join(dir, f) };
}

let server, browser;
before(async () => {
  server = await serve(web, port, extra);
  browser = await chromium.launch({
    executablePath: process.env.SORUK_CHROMIUM || '/usr/bin/chromium',
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
});
after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// A fresh profile (its own IndexedDB) with the console watched.
async function open(query = '', viewport = { width: 960, height: 800 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(m.text()); });
  page.on('pageerror', (e) => page.problems.push(e.message));
  if (query !== null) await page.goto(base + query);
  return page;
}

const until = (page, fn, arg, timeout = 60000) => page.waitForFunction(fn, arg, { timeout, polling: 50 });

async function replayFast(page, name) {
  await page.goto(`${base}?input=/test/${name}&fast=1`);
  await until(page, () => window.sorukExit !== undefined, null, 240000);
  return page.evaluate(() => ({ status: window.sorukExit, trace: window.sorukTrace.join('\n') }));
}

test('the page loads and shows the game with no console error; sound starts with the first key and stops when muted; Alt+Enter is fullscreen', async () => {
  const page = await open('');
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  assert.equal(await page.isVisible('#start'), true);
  assert.equal(await page.evaluate(() => window.sorukAudioState()), 'none');
  await page.keyboard.press('KeyA');
  await until(page, () => window.sorukAudioState() === 'running', null, 10000);
  assert.equal(await page.isVisible('#start'), false);
  // Alt+Enter is the page's: fullscreen and back.
  await page.keyboard.press('Alt+Enter');
  await until(page, () => document.fullscreenElement && document.fullscreenElement.id === 'stage', null, 10000);
  await page.keyboard.press('Alt+Enter');
  await until(page, () => !document.fullscreenElement, null, 10000);
  // The speaker is rendered and queued while the presentation plays; muted, nothing is.
  await page.evaluate(() => {
    const play = Soruk.audio;
    window.blocks = 0;
    Soruk.audio = (pointer, count) => { window.blocks++; play(pointer, count); };
  });
  await until(page, () => window.blocks > 10, null, 10000);
  await page.click('#mute');
  await page.waitForTimeout(200);
  const muted = await page.evaluate(() => window.blocks);
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate(() => window.blocks), muted);
  await page.click('#mute');
  await until(page, (n) => window.blocks > n + 10, muted, 10000);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

for (const game of games) {
  test(`${game} replayed with fast=1 gives the native trace byte for byte`, async () => {
    const expected = nativeRun(game);
    assert.ok(expected.trace && expected.trace.length > 0);
    const page = await open(null);
    const got = await replayFast(page, game);
    assert.equal(got.status, expected.status);
    const trace = got.trace + '\n';
    assert.equal(trace.length, expected.trace.length, 'trace length');
    assert.ok(trace === expected.trace.toString('utf8'), 'the traces differ');
    assert.deepEqual(page.problems, []);
    await page.context().close();
  });
}

test('a native recording replays in the page to the native end; one key a retrace late is caught at the same check', async () => {
  for (const name of ['recorded.txt', 'moved.txt']) {
    const expected = nativeRun(name);
    const page = await open(null);
    const got = await replayFast(page, name);
    assert.equal(got.status, expected.status, name);
    assert.ok(got.trace + '\n' === expected.trace.toString('utf8'), `${name}: the traces differ`);
    if (name === 'moved.txt') {
      assert.equal(got.status, 7);
      // The same line and retrace; the native game names the file as test/moved.txt, the page as /test/moved.txt.
      const said = /test\/moved\.txt:\d+: the game differs from the recording at retrace \d+/.exec(expected.said);
      assert.ok(said, expected.said);
      assert.ok((await page.textContent('#text')).includes('/' + said[0]), await page.textContent('#text'));
    } else {
      assert.equal(got.status, 0);
      assert.equal(nativeRun(name, ['--verify']).status, 0);
    }
    assert.deepEqual(page.problems, []);
    await page.context().close();
  }
});

test('a script the native game refuses, the page refuses with the same message', async () => {
  for (const name of ['bad-line.txt', 'long-line.txt']) {
    const expected = nativeRun(name);
    assert.equal(expected.status, 2);
    const page = await open(null);
    const got = await replayFast(page, name);
    assert.equal(got.status, 2, name);
    const text = await page.textContent('#text');
    assert.ok(text.includes(expected.said.trim().replace('soruk: test/', 'soruk: /test/')), `${text}\nnot\n${expected.said}`);
    await page.context().close();
  }
});

test('the score file survives a reload and downloads byte for byte; a loaded one replaces it', async () => {
  const game = games.find((g) => g.startsWith('FiveLevels'));
  const expected = nativeRun(game);
  assert.ok(expected.scores && expected.scores.length === 5 * 242);
  const page = await open(null);
  await replayFast(page, game);
  await until(page, () => window.sorukScoreSaves >= 5);
  await page.goto(base);
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-scores')]);
  const bytes = fs.readFileSync(await download.path());
  assert.equal(download.suggestedFilename(), 'SORUK.SCR');
  assert.ok(bytes.equals(expected.scores), 'the downloaded file differs from the native one');
  // A file loaded with the button replaces it, and the game starts again with it.
  const other = nativeRun(games.find((g) => g.startsWith('LevelFive')));
  assert.ok(other.scores && !other.scores.equals(expected.scores));
  const loadedFile = path.join(work, 'loaded.SCR');
  fs.writeFileSync(loadedFile, other.scores);
  await page.evaluate(() => { window.beforeLoading = true; });
  await page.setInputFiles('#score-file', loadedFile);
  await until(page, () => window.beforeLoading === undefined && window.sorukFirstPictureAt !== undefined);
  const [again] = await Promise.all([page.waitForEvent('download'), page.click('#save-scores')]);
  assert.ok(fs.readFileSync(await again.path()).equals(other.scores), 'the loaded file did not come back');
  await page.context().close();
});

// The native shot scaled by nearest neighbour to the canvas's size, against a
// screenshot of the canvas; both PNGs decoded by the browser itself.
function compare(page, shot, canvas) {
  return page.evaluate(async ([shotPng, canvasPng]) => {
    const decode = async (b64) => {
      const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
      const g = new OffscreenCanvas(image.width, image.height).getContext('2d');
      g.drawImage(image, 0, 0);
      return g.getImageData(0, 0, image.width, image.height);
    };
    const s = await decode(shotPng), c = await decode(canvasPng);
    let exact = 0, total = 0;
    for (let y = 0; y < c.height; ++y) {
      const sy = Math.min(s.height - 1, Math.floor((y + 0.5) * s.height / c.height));
      for (let x = 0; x < c.width; ++x) {
        const sx = Math.min(s.width - 1, Math.floor((x + 0.5) * s.width / c.width));
        const a = (y * c.width + x) * 4, b = (sy * s.width + sx) * 4;
        let d = 0;
        for (let k = 0; k < 3; ++k) d += Math.abs(c.data[a + k] - s.data[b + k]);
        if (d === 0) exact++;
        total += d;
      }
    }
    const n = c.width * c.height;
    return { exact: exact / n, mean: total / (3 * n) };
  }, [shot.toString('base64'), canvas.toString('base64')]);
}

for (const [query, viewport, size, check] of [
  // Square pixels at exactly three times: nothing but whole pixels, which must all match.
  ['&square=1', { width: 960, height: 700 }, [960, 600], (r) => assert.equal(r.exact, 1)],
  // The 4:3 picture: four times as tall, then smoothly a tenth down. Rows away
  // from the seams are the shot's own; the seams blend two rows.
  ['', { width: 960, height: 800 }, [960, 720], (r) => assert.ok(r.exact > 0.6 && r.mean < 6, JSON.stringify(r))],
]) {
  test(`the canvas at the intro and in level 1 is the native shot scaled (${size.join(' x ')})`, async () => {
    const expected = nativeRun('shots.txt');
    const page = await open(null, viewport);
    await page.goto(`${base}?input=/test/shots.txt&fast=1&hold=1${query}`);
    for (const shot of ['intro.png', 'level1.png']) {
      await until(page, (name) => window.sorukHeld === name, shot);
      const box = await page.locator('#screen').boundingBox();
      assert.deepEqual([box.width, box.height], size);
      const canvas = await page.locator('#screen').screenshot();
      check(await compare(page, fs.readFileSync(expected.file(shot)), canvas));
      await page.evaluate(() => window.sorukGoOn());
    }
    await page.context().close();
  });
}

test('keys move the archer and fire; the page neither scrolls nor lets a button take them; hidden, the game stops', async () => {
  const page = await open('?trace=1');
  const last = () => page.evaluate(() => JSON.parse(window.sorukTrace[window.sorukTrace.length - 1] || 'null'));
  await page.keyboard.press('Enter');  // starts the sound only
  for (let i = 0; i < 2; ++i) {
    // The intro's presentation and the briefing run in real time.
    await until(page, () => window.sorukWaiting && window.sorukWaiting(), null, 30000);
    await page.keyboard.press('Space');
    await until(page, () => !window.sorukWaiting(), null, 5000);
  }
  await until(page, () => window.sorukTrace.length > 5, null, 20000);
  const before = await last();
  await page.keyboard.down('ArrowRight');
  await page.waitForTimeout(400);
  await page.keyboard.up('ArrowRight');
  const moved = await last();
  assert.ok(moved.Soruka[0] > before.Soruka[0], `archer at ${before.Soruka[0]}, then ${moved.Soruka[0]}`);
  await page.keyboard.down('ArrowLeft');
  await page.waitForTimeout(200);
  await page.keyboard.up('ArrowLeft');
  assert.ok((await last()).Soruka[0] < moved.Soruka[0]);
  await page.keyboard.press('Space');
  await page.waitForTimeout(300);
  const shot = await last();
  assert.ok(shot.NumberOfArrows < before.NumberOfArrows, `arrows ${before.NumberOfArrows} then ${shot.NumberOfArrows}`);
  assert.equal(await page.evaluate(() => [window.scrollX, window.scrollY].join()), '0,0');
  // A hidden page stops the game; shown again, it goes on without racing to catch up.
  const frames = () => page.evaluate(() => window.sorukTrace.length);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await page.waitForTimeout(300);
  const hidden = await frames();
  await page.waitForTimeout(1500);
  assert.ok(await frames() - hidden <= 1, 'the game ran on while hidden');
  await page.evaluate(() => {
    delete document.hidden;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await until(page, (n) => window.sorukTrace.length > n + 3, hidden, 5000);
  const resumed = await frames();
  await page.waitForTimeout(200);
  // 1.5 s of catching up would be more than 100 frames at once.
  assert.ok(await frames() - resumed < 60, `${(await frames()) - resumed} frames in 0.2 s after showing again`);
  assert.equal(await page.evaluate(() => document.activeElement.tagName === 'BUTTON'), false);
  // The keys played come back as an input script.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#record')]);
  const keys = fs.readFileSync(await download.path(), 'utf8');
  for (const line of ['down right', 'up right', 'down left', 'down space', 'up space'])
    assert.ok(keys.split('\n').includes(line), `no "${line}" in\n${keys}`);
  // They carry the game's checks, and the native game verifies them.
  assert.ok(keys.split('\n').filter((l) => l.startsWith('check ')).length >= 3, keys);
  scripts['played.txt'] = keys;
  const verified = nativeRun('played.txt', ['--verify']);
  assert.equal(verified.status, 0, verified.said);
  assert.match(verified.said, /the same game: \d+ checks passed/);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a missing picture shows the game\'s own Error line on the page', async () => {
  const page = await open(null);
  await page.route('**/IMAGES/INTRO.PCX', (route) => route.fulfill({ status: 404, body: '' }));
  await page.goto(base);
  await until(page, () => window.sorukExit !== undefined, null, 30000);
  assert.equal(await page.evaluate(() => window.sorukExit), 1);
  assert.match(await page.textContent('#text'), /^Error: Unable to load IMAGES\\INTRO\.PCX$/m);
  assert.equal(await page.isVisible('#text'), true);
  await page.context().close();
});

test('a browser without WebAssembly gets a plain message', async () => {
  const page = await open(null);
  await page.addInitScript(() => { delete globalThis.WebAssembly; });
  await page.goto(base);
  assert.equal(await page.evaluate(() => typeof WebAssembly), 'undefined');
  assert.match(await page.textContent('#text'), /runs on WebAssembly, which this browser does not offer/);
  assert.equal(await page.isVisible('#text'), true);
  assert.equal(await page.isVisible('#start'), false);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});
