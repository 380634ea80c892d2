// The browser build played in Debian's Chromium, headless: the page itself,
// the golden games replayed against the native trace, the picture against
// the native shots, keys, touch, gamepads, the window's host keys, sound,
// the settings kept, the score file (two tabs at once, a bad file loaded),
// the tables and Load scores against the native reader and validator, the
// name field as the game announces its name entry, the note line's word at
// each level's end, phones and tablets (fingertip controls, the picture's
// size, one panel at a time, a panel holding the game), a shared replay's
// verdict, playing offline and the web app's installability.
//   node tests/web/web_test.mjs BUILD_WEB NATIVE_BUILD
// BUILD_WEB is scripts/web.sh's folder; NATIVE_BUILD holds soruk and tests/soruk_tests.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium, devices } from 'playwright-core';
import { serve } from './server.mjs';

const web = path.resolve(process.argv[2] || 'build/web');
const native = path.resolve(process.argv[3] || 'build/ci-release');
// A free port unless one is named, so that two runs at once do not meet.
const port = Number(process.env.SORUK_WEB_PORT || 0);
let base;  // once the server listens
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
// Level 1 ended by the testers' key and a name typed, held (hold=1) a
// retrace before the Enter that writes it: two tabs then let go at once.
for (const name of ['AMY', 'BOB'])
  scripts[`name-${name}.txt`] = anyKey + anyKey + `until play\nwait 5\ntap equals\nuntil getch\ntype ${name}\n` +
                                'shot named.png\nwait 1\ntap enter\n';
// Level 1 ended by the testers' key, with a name: one entry, and its replay.
for (const name of ['ANN', 'ZED'])
  scripts[`entry-${name}.txt`] = anyKey + anyKey + `until play\nwait 5\ntap equals\nuntil getch\ntype ${name}\n` +
                                 'tap enter\nuntil getch\ntap space\nuntil play\nwait 5\ntap esc\n';
// Level 1 ended by the testers' key and a name typed, held in play, in the
// name entry and at the table after it.
scripts['naming.txt'] = 'until getch\nshot intro.png\ntap space\n' + anyKey + 'until play\nwait 5\nshot play.png\n' +
                        'tap equals\nuntil getch\nshot naming.png\ntype ZOE\ntap enter\nuntil getch\nshot table.png\n' +
                        'tap space\nuntil play\nwait 5\ntap esc\n';
// Level 1 passed by the testers' key with no name asked (the table has no
// place for it), then level 2 quit at once.
scripts['no-place.txt'] = anyKey + anyKey + 'until play\nwait 5\ntap equals\n' + anyKey + 'until play\nwait 5\ntap esc\n';
// Level 1 failed: Space held until every arrow is gone, with too few points;
// its briefing again, and the second try quit at once.
scripts['failed.txt'] = anyKey + anyKey + 'until play\ndown space\nuntil getch\nup space\ntap space\n' +
                        'until play\nwait 5\ntap esc\n';
// Scripts the page must refuse as the native game does.
scripts['bad-line.txt'] = 'wait 1\nfly away\n';
scripts['long-line.txt'] = 'wait 1\n# ' + 'x'.repeat(9000) + '\n';
const extra = Object.fromEntries(Object.entries(scripts).map(([name, text]) => ['/test/' + name, text]));
// The game in a frame that may not read gamepads.
extra['/test/frame.html'] = '<!doctype html><iframe src="/" allow="gamepad \'none\'" width="800" height="600"></iframe>';

// Plays a script headless in a fresh directory: its trace, status, what it
// said, score file and shots. The script is named as the page names it.
function nativeRun(name, options = ['--input']) {
  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  fs.mkdirSync(path.join(dir, 'test'));
  fs.writeFileSync(path.join(dir, 'test', name), scripts[name]);
  const run = spawnSync(path.join(native, 'soruk'),
                        ['--headless', ...options, 'test/' + name, '--trace', 'trace.jsonl'], { cwd: dir });
  const read = (f) => (fs.existsSync(path.join(dir, f)) ? fs.readFileSync(path.join(dir, f)) : null);
  const replays = fs.existsSync(path.join(dir, 'replays')) ? fs.readdirSync(path.join(dir, 'replays')).sort() : [];
  return { status: run.status, said: run.stderr.toString(), trace: read('trace.jsonl'), scores: read('SORUK.SCR'),
           replays: replays.map((f) => fs.readFileSync(path.join(dir, 'replays', f), 'utf8')),
           file: (f) => path.join(dir, f) };
}
// A replay as the page's share link carries it, and back.
const shareLink = (text) => `${base}index.html#replay=${zlib.deflateRawSync(Buffer.from(text)).toString('base64url')}`;
const sharedText = (link) => zlib.inflateRawSync(Buffer.from(link.split('#replay=')[1], 'base64url')).toString('utf8');

let server, browser;
before(async () => {
  server = await serve(web, port, extra);
  base = `http://127.0.0.1:${server.address().port}/`;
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

// A standard pad the page finds through navigator.getGamepads, worked
// through window.testPad: there at once, or from testPad.plug() with its event.
async function fakePad(page, plugged = true) {
  await page.addInitScript((there) => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
    const pad = { index: 0, id: 'Test pad', connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
    let plugged = there;
    navigator.getGamepads = () => [plugged ? pad : null, null, null, null];
    window.testPad = {
      plug() {
        plugged = true;
        const event = new Event('gamepadconnected');
        event.gamepad = pad;
        window.dispatchEvent(event);
      },
      unplug() { plugged = false; },
      press(i, down) { buttons[i] = { pressed: down, value: down ? 1 : 0 }; },
      stick(x) { pad.axes[0] = x; },
    };
  }, plugged);
}

// The fake pad's button held for hold ms, let go, and after ms more.
async function tapPad(page, button, hold = 150, after = 100) {
  await page.evaluate((b) => window.testPad.press(b, true), button);
  await page.waitForTimeout(hold);
  await page.evaluate((b) => window.testPad.press(b, false), button);
  if (after > 0) await page.waitForTimeout(after);
}

async function replayFast(page, name, query = '') {
  await page.goto(`${base}?input=/test/${name}&fast=1${query}`);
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
  // The speaker is rendered and queued (its silence as time passing) while the presentation plays; muted, nothing is.
  await page.evaluate(() => {
    const play = Soruk.audio, rest = Soruk.audioRest;
    window.blocks = 0;
    Soruk.audio = (pointer, count) => { window.blocks++; play(pointer, count); };
    Soruk.audioRest = (count) => { window.blocks++; rest(count); };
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
  // Run-ahead off and on (the page's default): the same trace either way.
  test(`${game} replayed with fast=1 gives the native trace byte for byte, run-ahead off and on`, async () => {
    const expected = nativeRun(game);
    assert.ok(expected.trace && expected.trace.length > 0);
    for (const runahead of ['&runahead=0', '&runahead=1']) {
      const page = await open(null);
      const got = await replayFast(page, game, runahead);
      assert.equal(got.status, expected.status, runahead);
      const trace = got.trace + '\n';
      assert.equal(trace.length, expected.trace.length, `trace length, ${runahead}`);
      assert.ok(trace === expected.trace.toString('utf8'), `the traces differ, ${runahead}`);
      assert.deepEqual(page.problems, []);
      await page.context().close();
    }
  });
}

// The machine's state in the page: kept and put back at every poll in play,
// nine frames played again, a frame run ahead at each poll; the same trace.
for (const game of games) {
  test(`${game} with the state played again and a frame run ahead gives the native trace byte for byte`, async () => {
    const expected = nativeRun(game);
    const page = await open(null);
    await page.goto(`${base}?input=/test/${game}&fast=1&runahead=1&statecheck=9`);
    await until(page, () => window.sorukExit !== undefined, null, 240000);
    const got = await page.evaluate(() => ({ status: window.sorukExit, trace: window.sorukTrace.join('\n') }));
    assert.equal(got.status, expected.status);
    assert.ok(got.trace + '\n' === expected.trace.toString('utf8'), 'the traces differ');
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

test('the score file survives a reload and downloads byte for byte; a bad file is refused, a good one replaces it when the player agrees', async () => {
  const game = games.find((g) => g.startsWith('FiveLevels'));
  const expected = nativeRun(game);
  assert.ok(expected.scores && expected.scores.length === 5 * 242);
  const page = await open(null);
  await replayFast(page, game);
  await until(page, () => window.sorukScoreSaves >= 5);
  await page.goto(base);
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  const downloaded = async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-scores')]);
    assert.equal(download.suggestedFilename(), 'SORUK.SCR');
    return fs.readFileSync(await download.path());
  };
  assert.ok((await downloaded()).equals(expected.scores), 'the downloaded file differs from the native one');
  // Files the game never writes are refused with the reason, and the table stays.
  const junk = (edit) => { const b = Buffer.from(expected.scores); edit(b); return b; };
  for (const [name, bytes, reason] of [
    ['empty.SCR', Buffer.alloc(0), /is empty/],
    ['big.SCR', Buffer.alloc(10 * 1024 * 1024, 7), /too long/],
    ['cut.SCR', expected.scores.subarray(0, 300), /300 bytes is not one to five tables of 242 bytes/],
    ['level.SCR', junk((b) => { b[242] = 9; }), /table 2 is for level 9/],
    ['twice.SCR', junk((b) => { b[242] = b[0]; b[243] = b[1]; }), /has two tables/],
    ['name.SCR', junk((b) => { b[2] = 0x61; }), /entry 1: the name holds a character the game never writes/],
    ['long.SCR', junk((b) => { b.fill(0x41, 2, 22); }), /entry 1: the name is longer than 13 characters/],
    ['order.SCR', junk((b) => { b.writeInt32LE(99999, 202 + 4 * 9); }), /entry 10: the scores are not in order/],
  ]) {
    const file = path.join(work, name);
    fs.writeFileSync(file, bytes);
    await page.setInputFiles('#score-file', file);
    await until(page, (n) => document.getElementById('note').textContent.includes(n), name, 10000);
    assert.match(await page.textContent('#note'), reason, name);
    assert.match(await page.textContent('#note'), /The scores are kept as they were/, name);
  }
  assert.ok((await downloaded()).equals(expected.scores), 'a refused file changed the table');
  // A good file asks before it replaces a table with entries: no keeps the table, yes replaces it.
  const other = nativeRun(games.find((g) => g.startsWith('LevelFive')));
  assert.ok(other.scores && !other.scores.equals(expected.scores));
  const loadedFile = path.join(work, 'loaded.SCR');
  fs.writeFileSync(loadedFile, other.scores);
  let asked = '';
  page.once('dialog', (d) => { asked = d.message(); d.dismiss(); });
  await page.setInputFiles('#score-file', loadedFile);
  await until(page, () => true);
  await page.waitForTimeout(500);
  assert.match(asked, /Replace the scores kept here with those of loaded\.SCR\?/);
  assert.ok((await downloaded()).equals(expected.scores), 'the table was replaced without a yes');
  await page.evaluate(() => { window.beforeLoading = true; });
  page.once('dialog', (d) => d.accept());
  await page.setInputFiles('#score-file', loadedFile);
  await until(page, () => window.beforeLoading === undefined && window.sorukFirstPictureAt !== undefined);
  assert.ok((await downloaded()).equals(other.scores), 'the loaded file did not come back');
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

// How much each row's mean brightness differs from the next row's, on
// average, in a screenshot (decoded by the browser itself).
function rowChange(page, png) {
  return page.evaluate(async (b64) => {
    const image = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
    const g = new OffscreenCanvas(image.width, image.height).getContext('2d');
    g.drawImage(image, 0, 0);
    const { data, width, height } = g.getImageData(0, 0, image.width, image.height);
    const mean = [];
    for (let y = 0; y < height; ++y) {
      let sum = 0;
      for (let x = 0; x < width; ++x) for (let k = 0; k < 3; ++k) sum += data[(y * width + x) * 4 + k];
      mean.push(sum / (3 * width));
    }
    let change = 0;
    for (let y = 1; y < height; ++y) change += Math.abs(mean[y] - mean[y - 1]);
    return change / (height - 1);
  }, png.toString('base64'));
}

test('look=crt draws scanlines over the 4:3 picture from three times up, in WebGL2 and the 2D canvas; below it, and in its shots, the game stays sharp', async () => {
  const expected = nativeRun('shots.txt');
  for (const [query, kind] of [['', 'webgl2'], ['&crt2d=1', '2d']]) {
    const page = await open(null, { width: 960, height: 800 });
    await page.goto(`${base}?input=/test/shots.txt&fast=1&hold=1&look=crt${query}`);
    await until(page, () => window.sorukHeld === 'intro.png');
    await page.evaluate(() => window.sorukGoOn());
    await until(page, () => window.sorukHeld === 'level1.png');
    assert.equal(await page.evaluate(() => window.sorukLook), kind);
    const box = await page.locator('#crt').boundingBox();
    assert.deepEqual(box, await page.locator('#screen').boundingBox());
    assert.deepEqual([box.width, box.height], [960, 720]);
    const crt = await rowChange(page, await page.screenshot({ clip: box }));
    // The game's own canvas still holds the game's pixels, as the native shot.
    const own = Buffer.from((await page.evaluate(() => document.getElementById('screen').toDataURL())).split(',')[1],
                            'base64');
    assert.equal((await compare(page, fs.readFileSync(expected.file('level1.png')), own)).exact, 1);
    // The menu's Look back to sharp: the same picture without the structure.
    await page.selectOption('#look', 'sharp');
    assert.equal(await page.isVisible('#crt'), false);
    const sharp = await rowChange(page, await page.screenshot({ clip: box }));
    console.log(`${kind}: row change ${crt.toFixed(3)}, sharp ${sharp.toFixed(3)}`);
    assert.ok(crt > 3 * sharp, `${kind}: row change ${crt} against sharp ${sharp}`);
    assert.deepEqual(page.problems, []);
    await page.context().close();
  }
  // Under 600 device pixels tall the look is sharp.
  const small = await open('?look=crt', { width: 760, height: 560 });
  await until(small, () => window.sorukFirstPictureAt !== undefined);
  assert.equal(await small.evaluate(() => window.sorukLook), 'sharp');
  assert.equal(await small.isVisible('#crt'), false);
  await small.context().close();
});

test('keys move the archer and fire, S turns the sound and the note line says so; the page neither scrolls nor lets a button take them; hidden, the game stops', async () => {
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
  for (const [sound, said] of [[0, "The game's sound is off (S)"], [1, "The game's sound is on (S)"]]) {
    await page.keyboard.press('KeyS');
    await until(page, (s) => document.getElementById('note').textContent === s, said, 5000);
    await until(page, (s) => JSON.parse(window.sorukTrace[window.sorukTrace.length - 1]).IsSound === s, sound, 5000);
  }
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

// The last trace line, as an object.
const lastFrame = (page) => page.evaluate(() => JSON.parse(window.sorukTrace[window.sorukTrace.length - 1] || 'null'));
// The names of a level's table in a score file.
function tableNames(bytes, level) {
  for (let at = 0; at + 242 <= bytes.length; at += 242) {
    if (bytes[at] + 256 * bytes[at + 1] !== level) continue;
    const names = [];
    for (let i = 0; i < 10; ++i) {
      const name = bytes.subarray(at + 2 + 20 * i, at + 22 + 20 * i);
      const end = name.indexOf(0);
      names.push(Buffer.from(name.subarray(0, end < 0 ? 20 : end)).toString('latin1'));
    }
    return names.filter((n) => n.length > 0);
  }
  return [];
}
// Holds touches on elements' centres through the DevTools protocol, as fingers do.
async function touch(page, session, ids) {
  const touchPoints = [];
  for (const id of ids) {
    const box = await page.locator('#' + id).boundingBox();
    touchPoints.push({ x: box.x + box.width / 2, y: box.y + box.height / 2, id: touchPoints.length });
  }
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
  return () => session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

test('on a phone (touch only): taps start the sound and go on, Left, Right and Shoot play, the system keyboard types the name; both orientations fit', async () => {
  const context = await browser.newContext({ ...devices['Pixel 7'] });
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(e.message));
  await page.goto(base + '?trace=1');
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  assert.equal(await page.textContent('#start'), 'Tap to play');
  assert.equal(await page.isVisible('#left'), false);  // nothing over the picture before the first tap
  await page.locator('#start').tap();
  await until(page, () => window.sorukAudioState() === 'running', null, 10000);
  assert.equal(await page.isVisible('#left'), true);
  // The intro and the briefing go on with a tap on the picture.
  for (let i = 0; i < 2; ++i) {
    await until(page, () => window.sorukWaiting(), null, 30000);
    await page.locator('#screen').tap({ position: { x: 150, y: 60 } });
    await until(page, () => !window.sorukWaiting(), null, 5000);
  }
  await until(page, () => window.sorukTrace.length > 5, null, 20000);
  const session = await context.newCDPSession(page);
  const before = await lastFrame(page);
  let lift = await touch(page, session, ['right']);
  await page.waitForTimeout(400);
  await lift();
  const moved = await lastFrame(page);
  assert.ok(moved.Soruka[0] > before.Soruka[0], `archer at ${before.Soruka[0]}, then ${moved.Soruka[0]}`);
  // Two fingers: Left held while Shoot is pressed.
  lift = await touch(page, session, ['left', 'shoot']);
  await page.waitForTimeout(300);
  await lift();
  await page.waitForTimeout(100);
  const both = await lastFrame(page);
  assert.ok(both.Soruka[0] < moved.Soruka[0], `archer at ${moved.Soruka[0]}, then ${both.Soruka[0]}`);
  assert.ok(both.NumberOfArrows < before.NumberOfArrows, `arrows ${before.NumberOfArrows}, then ${both.NumberOfArrows}`);
  // Portrait and landscape: the page never scrolls, the bar is one menu button.
  for (const viewport of [{ width: 412, height: 839 }, { width: 839, height: 412 }]) {
    await page.setViewportSize(viewport);
    await page.waitForTimeout(200);
    const fits = await page.evaluate(() => [document.documentElement.scrollHeight <= innerHeight,
                                             document.documentElement.scrollWidth <= innerWidth]);
    assert.deepEqual(fits, [true, true], JSON.stringify(viewport));
    assert.equal(await page.isVisible('#menu'), true);
    assert.equal(await page.isVisible('#load-scores'), false);
    for (const id of ['left', 'right', 'shoot']) {
      const box = await page.locator('#' + id).boundingBox();
      assert.ok(box.y + box.height <= viewport.height && box.x >= 0 && box.x + box.width <= viewport.width, id);
    }
  }
  await page.locator('#menu').tap();
  assert.equal(await page.isVisible('#load-scores'), true);
  await page.locator('#menu').tap();
  // A keyboard's key fades the controls (here the testers' key, which ends the level); a touch brings them back.
  await page.keyboard.press('Equal');
  await until(page, () => document.getElementById('pad').classList.contains('faded'), null, 5000);
  // The name entry: a tap on the picture opens the system's keyboard, which types text, not keys.
  await until(page, () => window.sorukWaiting() && !document.getElementById('name-form').hidden, null, 10000);
  await page.locator('#screen').tap({ position: { x: 100, y: 100 } });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'name');
  assert.equal(await page.evaluate(() => document.getElementById('pad').classList.contains('faded')), false);
  await page.keyboard.insertText('Zoe 7');
  await page.locator('#name-form button').tap();
  await until(page, () => window.sorukScoreSaves >= 1, null, 10000);
  const bytes = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/soruk/SORUK.SCR'))));
  assert.deepEqual(tableNames(bytes, 1), ['ZOE 7']);
  assert.equal(await page.isVisible('#name-form'), false);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a standard gamepad (hot-plugged) goes on, moves and shoots; a frame without the gamepad permission still plays', async () => {
  const page = await open(null);
  await fakePad(page, false);
  await page.goto(base + '?trace=1');
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  await page.evaluate(() => window.testPad.plug());
  const tap = (i) => tapPad(page, i, 100, 0);
  // North is 'next' on the intro; Start is Enter on the briefing.
  for (const button of [3, 9]) {
    await until(page, () => window.sorukWaiting(), null, 30000);
    await tap(button);
    await until(page, () => !window.sorukWaiting(), null, 5000);
  }
  await until(page, () => window.sorukTrace.length > 5, null, 20000);
  const before = await lastFrame(page);
  await page.evaluate(() => window.testPad.press(15, true));  // the D-pad's right
  await page.waitForTimeout(300);
  await page.evaluate(() => window.testPad.press(15, false));
  await page.waitForTimeout(200);
  const right = await lastFrame(page);
  assert.ok(right.Soruka[0] > before.Soruka[0], `archer at ${before.Soruka[0]}, then ${right.Soruka[0]}`);
  // The stick inside its dead zone does nothing; past it, it moves.
  await page.evaluate(() => window.testPad.stick(-0.2));
  await page.waitForTimeout(300);
  assert.equal((await lastFrame(page)).Soruka[0], right.Soruka[0]);
  await page.evaluate(() => window.testPad.stick(-0.9));
  await page.waitForTimeout(300);
  await page.evaluate(() => window.testPad.stick(0));
  const left = await lastFrame(page);
  assert.ok(left.Soruka[0] < right.Soruka[0], `archer at ${right.Soruka[0]}, then ${left.Soruka[0]}`);
  await tap(0);  // south shoots
  await page.waitForTimeout(200);
  assert.ok((await lastFrame(page)).NumberOfArrows < before.NumberOfArrows);
  // A pad pulled out while it holds a key lets go of it.
  await page.evaluate(() => window.testPad.press(15, true));
  await page.waitForTimeout(200);
  await page.evaluate(() => window.testPad.unplug());
  await page.waitForTimeout(200);
  const unplugged = (await lastFrame(page)).Soruka[0];
  await page.waitForTimeout(300);
  assert.equal((await lastFrame(page)).Soruka[0], unplugged, 'the archer walks on after the pad went');
  // What the pad did is an ordinary script of keys.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#record')]);
  const keys = fs.readFileSync(await download.path(), 'utf8').split('\n');
  for (const line of ['down right', 'up right', 'down left', 'up left', 'down space']) assert.ok(keys.includes(line), line);
  assert.ok(keys.filter((l) => l === 'up right').length === 2, 'the unplugged pad let go of Right');
  assert.deepEqual(page.problems, []);
  await page.context().close();
  // In a frame that may not read pads, getGamepads throws: the game plays on without them.
  const framed = await open('test/frame.html');
  const frame = framed.frames().find((f) => f.parentFrame());
  await until(frame, () => window.sorukFirstPictureAt !== undefined);
  assert.equal(await frame.evaluate(() => { try { navigator.getGamepads(); return 'read'; } catch (e) { return e.name; } }),
               'SecurityError');
  await until(frame, () => window.sorukReadyAt !== undefined, null, 30000);  // the intro ran to its key
  await framed.context().close();
});

test('the Keys panel puts Shoot on K and on a pad\'s north, kept across a reload; they then fire as the PC\'s space, and the picking presses are in no recording', async () => {
  const page = await open(null);
  await fakePad(page);
  const tap = (i) => tapPad(page, i);
  const shoot = (kind) => page.locator(`#key-list button[data-action="Space"][data-kind="${kind}"]`);
  await page.goto(base + '?trace=1');
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  await page.click('#keys-button');
  assert.deepEqual([await shoot('key').textContent(), await shoot('pad').textContent()], ['Space', 'South']);
  await shoot('key').click();
  await page.keyboard.press('KeyK');
  await shoot('pad').click();
  await tap(3);
  await until(page, () => document.querySelector('#key-list button[data-action="Space"][data-kind="pad"]')
    .textContent === 'North', null, 5000);
  // Shoot's own south now goes on as any other button; left keeps its key.
  await page.reload();
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  await page.click('#keys-button');
  assert.deepEqual([await shoot('key').textContent(), await shoot('pad').textContent()], ['K', 'North']);
  await page.click('#keys-close');
  // The first key starts the sound; then Enter past the intro and the briefing.
  await page.keyboard.press('Enter');
  for (let i = 0; i < 2; ++i) {
    await until(page, () => window.sorukWaiting(), null, 30000);
    await page.keyboard.press('Enter');
    await until(page, () => !window.sorukWaiting(), null, 5000);
  }
  await until(page, () => window.sorukTrace.length > 5, null, 20000);
  const arrows = async () => (await lastFrame(page)).NumberOfArrows;
  const start = await arrows();
  await page.keyboard.press('Space');
  await page.waitForTimeout(300);
  assert.equal(await arrows(), start, 'Space still shoots');
  await page.keyboard.press('KeyK');
  await page.waitForTimeout(300);
  const afterK = await arrows();
  assert.ok(afterK < start, `K did not shoot (${start}, then ${afterK})`);
  await tap(0);
  await page.waitForTimeout(200);
  assert.equal(await arrows(), afterK, 'south still shoots');
  await tap(3);
  await page.waitForTimeout(200);
  assert.ok(await arrows() < afterK, 'north did not shoot');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#record')]);
  const keys = fs.readFileSync(await download.path(), 'utf8').split('\n');
  assert.equal(keys.filter((l) => l === 'down space').length, 2, keys.join('\n'));
  assert.ok(!keys.includes('down k'), keys.join('\n'));
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('the page\'s own actions in the Keys panel: Guide pauses and goes on; Pause moved to P and the pad\'s set to none, kept across a reload, then P pauses, the old Pause key and Guide do nothing, and none reach the recording', async () => {
  const page = await open(null);
  await fakePad(page);
  const tap = (i) => tapPad(page, i);
  const cell = (kind) => page.locator(`#key-list button[data-action="pause"][data-kind="${kind}"]`);
  const frames = () => page.evaluate(() => window.sorukTrace.length);
  // The game runs on (frames pass) or stands still, with the note line saying so.
  const runs = async (what) => {
    const n = await frames();
    await until(page, (k) => window.sorukTrace.length > k + 10, n, 5000).catch(() => assert.fail(`${what}: no frames`));
    assert.equal(await page.textContent('#note'), '', what);
  };
  const stands = async (what) => {
    assert.equal(await page.textContent('#note'), 'Paused', what);
    await page.waitForTimeout(100);
    const n = await frames();
    await page.waitForTimeout(600);
    assert.equal(await frames(), n, `${what}: frames passed`);
  };
  const intoPlay = async () => {
    await page.keyboard.press('Enter');  // the sound
    for (let i = 0; i < 2; ++i) {
      await until(page, () => window.sorukWaiting(), null, 30000);
      await page.keyboard.press('Enter');
      await until(page, () => !window.sorukWaiting(), null, 5000);
    }
    await until(page, () => window.sorukTrace.length > 5, null, 20000);
  };
  await page.goto(base + '?trace=1');
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  await intoPlay();
  // At first the pad's Guide pauses, and goes on again though the game reads no pads while it stands.
  await tap(16);
  await stands('Guide pressed');
  await tap(16);
  await runs('Guide pressed again');
  await page.click('#keys-button');
  assert.deepEqual([await cell('key').textContent(), await cell('pad').textContent()], ['Pause', 'Guide']);
  await cell('key').click();
  await page.keyboard.press('KeyP');
  assert.equal(await page.textContent('#key-said'), 'P no longer reaches the game.');
  // A key of the game's taken by the page's action swaps, and the panel names it.
  await cell('key').click();
  await page.keyboard.press('Space');
  assert.equal(await page.textContent('#key-said'), 'Space was Shoot\'s: Shoot is now on P.');
  await page.locator('#key-list button[data-action="Space"][data-kind="key"]').click();
  await page.keyboard.press('Space');
  assert.equal(await page.textContent('#key-said'), 'Space was Pause\'s: Pause is now on P.');
  // The browser's keys stay the browser's.
  await cell('key').click();
  await page.keyboard.press('F11');
  assert.equal(await page.textContent('#key-said'), 'That key is the browser\'s own.');
  assert.equal(await cell('key').textContent(), 'P');
  await cell('pad').click();
  await page.locator('#key-list button[data-action="pause"][data-kind="none"]').click();
  assert.equal(await cell('pad').textContent(), 'No button');
  await page.reload();
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  await page.click('#keys-button');
  assert.deepEqual([await cell('key').textContent(), await cell('pad').textContent()], ['P', 'No button']);
  assert.equal(await page.locator('#key-list button[data-action="Space"][data-kind="key"]').textContent(), 'Space');
  await page.click('#keys-close');
  await intoPlay();
  await page.keyboard.press('Pause');
  await runs('the old Pause key');
  await tap(16);
  await runs('Guide with no action');
  await page.keyboard.press('KeyP');
  await stands('P pressed');
  await page.keyboard.press('KeyP');
  await runs('P pressed again');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#record')]);
  const keys = fs.readFileSync(await download.path(), 'utf8');
  assert.deepEqual(keys.split('\n').filter((l) => /^(down|up) (p|pause|tab)$/.test(l)), [], keys);
  assert.ok(keys.includes('down enter'), keys);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('Watch in the tables asks first while a game is under way, plays the replay and ends at a new game', async () => {
  const page = await open(null);
  await page.goto(base);
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  await plant(page, { 'SORUK.SCR': scoreTable(1, [['ANN', 3500]]),
                      'replays/L1-3500-ANN-20270101-120000.txt': Buffer.from('scores none\n') });
  await page.goto(base + '?trace=1');
  await until(page, () => window.sorukFirstPictureAt !== undefined && window.sorukListed > 0);
  const watch = '#tables tr[data-rank="1"] button.watch';
  const asked = [];
  const answer = (yes) => page.once('dialog', (d) => { asked.push(d.message()); return yes ? d.accept() : d.dismiss(); });
  // Into play: the first key starts the sound, then Enter past the intro and the briefing.
  await page.keyboard.press('Enter');
  for (let i = 0; i < 2; ++i) {
    await until(page, () => window.sorukWaiting(), null, 30000);
    await page.keyboard.press('Enter');
    await until(page, () => !window.sorukWaiting(), null, 5000);
  }
  await until(page, () => window.sorukTrace.length > 5, null, 20000);
  answer(false);
  await page.click(watch);
  await page.waitForTimeout(300);
  assert.deepEqual(asked, ['A game is under way. Leave it to watch this replay?']);
  const n = await page.evaluate(() => window.sorukTrace.length);
  await until(page, (k) => window.sorukTrace.length > k + 10, n, 10000);  // No: the game goes on
  assert.equal(await page.evaluate(() => location.hash), '');
  answer(true);
  await page.click(watch);
  await until(page, () => location.hash.startsWith('#watch='), null, 10000);
  // The replay, then a new game: the page as it is at first, no replay in it.
  await until(page, () => location.hash === '' && window.sorukFirstPictureAt !== undefined, null, 30000);
  assert.equal(await page.isVisible('#start'), true);
  assert.equal(asked.length, 2);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('Pause holds the game and Tab held runs it unpaced and silent; neither reaches the game, the note line says which', async () => {
  const page = await open('?trace=1');
  await page.keyboard.press('Enter');  // the sound
  await until(page, () => window.sorukAudioState() === 'running', null, 10000);
  await page.evaluate(() => {
    const play = Soruk.audio, rest = Soruk.audioRest;
    window.blocks = 0;
    Soruk.audio = (pointer, count) => { window.blocks++; play(pointer, count); };
    Soruk.audioRest = (count) => { window.blocks++; rest(count); };
  });
  await page.keyboard.down('Tab');
  assert.equal(await page.textContent('#note'), 'Fast');
  // The retrace the game was sleeping to when Tab went down may still sound:
  // count from the next one.
  await page.waitForTimeout(30);
  await page.evaluate(() => { window.blocks = 0; });
  await until(page, () => window.sorukWaiting(), null, 30000);  // the intro, its fades and pause run through
  assert.equal(await page.evaluate(() => window.blocks), 0, 'sound was queued while fast');
  await page.keyboard.up('Tab');
  assert.equal(await page.textContent('#note'), '');
  await page.keyboard.press('Space');
  await until(page, () => !window.sorukWaiting(), null, 5000);
  await until(page, () => window.sorukWaiting(), null, 30000);
  await page.keyboard.press('Space');
  await until(page, () => window.sorukTrace.length > 5, null, 20000);
  await page.keyboard.press('Pause');
  assert.equal(await page.textContent('#note'), 'Paused');
  await page.waitForTimeout(100);
  const paused = await page.evaluate(() => window.sorukTrace.length);
  const before = await lastFrame(page);
  await page.keyboard.down('ArrowRight');  // typed while paused: it waits
  await page.waitForTimeout(800);
  assert.equal(await page.evaluate(() => window.sorukTrace.length), paused, 'frames passed while paused');
  await page.keyboard.press('Pause');
  assert.equal(await page.textContent('#note'), '');
  await page.waitForTimeout(300);
  await page.keyboard.up('ArrowRight');
  assert.ok((await lastFrame(page)).Soruka[0] > before.Soruka[0]);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#record')]);
  const keys = fs.readFileSync(await download.path(), 'utf8');
  assert.ok(keys.includes('down right') && !/\b(tab|pause)\b/.test(keys), keys);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a still picture is drawn once: the intro waiting for its key draws nothing more', async () => {
  const page = await open('');
  await page.keyboard.press('Enter');
  await page.keyboard.down('Tab');
  await until(page, () => window.sorukWaiting(), null, 30000);
  await page.keyboard.up('Tab');
  await page.waitForTimeout(300);
  const drawn = await page.evaluate(() => window.sorukPresents);
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.sorukPresents), drawn);
  assert.equal(await page.isVisible('#pad'), false);  // no touch controls without a touch
  await page.context().close();
});

test('volume, mute, square pixels, the look and the speaker are kept across a reload; the address overrides them for one visit', async () => {
  const page = await open('');
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  await page.evaluate(() => {
    const v = document.getElementById('volume');
    v.value = '30';
    v.dispatchEvent(new Event('input'));
    v.dispatchEvent(new Event('change'));
  });
  await page.click('#mute');
  await page.check('#square');
  await page.selectOption('#speaker', 'raw');
  await page.selectOption('#look', 'crt');
  const shape = async () => { const b = await page.locator('#screen').boundingBox(); return (b.width / b.height).toFixed(2); };
  const state = () => page.evaluate(() => [Soruk.volume(), document.getElementById('mute').textContent,
                                           Soruk.rawSpeaker(), document.getElementById('square').checked,
                                           document.getElementById('look').value]);
  await page.reload();
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  assert.deepEqual(await state(), [30, 'Sound off', true, true, 'crt']);
  assert.equal(await shape(), '1.60');
  await page.goto(base + '?volume=80&mute=0&square=0&speaker=cone&look=sharp');
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  assert.deepEqual(await state(), [80, 'Sound on', false, false, 'sharp']);
  assert.equal(await shape(), '1.33');
  await page.goto(base);
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  assert.deepEqual(await state(), [30, 'Sound off', true, true, 'crt']);
  await page.context().close();
});

test('two tabs saving a score at once keep both entries and both replays; no tab holds the score file while a name is typed', async () => {
  const context = await browser.newContext();
  const pages = [await context.newPage(), await context.newPage()];
  await Promise.all(pages.map((p, i) => p.goto(`${base}?input=/test/name-${['AMY', 'BOB'][i]}.txt&fast=1&hold=1`)));
  // Both have read the empty table and typed a name; both write now.
  await Promise.all(pages.map((p) => until(p, () => window.sorukHeld === 'named.png')));
  const locked = (p) => p.evaluate(async () => (await navigator.locks.query()).held.map((l) => l.name));
  assert.deepEqual(await locked(pages[0]), [], 'a tab in the name entry holds the score file');
  await Promise.all(pages.map((p) => p.evaluate(() => window.sorukGoOn())));
  await Promise.all(pages.map((p) => until(p, () => window.sorukScoreSaves >= 1)));
  await Promise.all(pages.map((p) => until(p, () => window.sorukExit !== undefined)));
  assert.deepEqual(await locked(pages[0]), [], 'the lock was kept after the table was stored');
  const third = await context.newPage();
  await third.goto(base);
  await until(third, () => window.sorukFirstPictureAt !== undefined && window.sorukListed > 0);
  const bytes = Buffer.from(await third.evaluate(() => Array.from(FS.readFile('/soruk/SORUK.SCR'))));
  assert.deepEqual(tableNames(bytes, 1).sort(), ['AMY', 'BOB']);
  const rows = await pageScores(third);
  assert.deepEqual(rows.map((r) => r[2]).sort(), ['AMY', 'BOB']);
  for (const r of rows) assert.match(r[4], new RegExp(`^L1-\\d+-${r[2]}-\\d{8}-\\d{6}\\.txt$`), r.join());
  await context.close();
});

test('after one visit the page plays offline; the web app has no installability error and asks to keep its scores', async () => {
  const dir = fs.mkdtempSync(path.join(work, 'profile-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: process.env.SORUK_CHROMIUM || '/usr/bin/chromium',
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
    viewport: { width: 960, height: 800 },
  });
  const page = context.pages()[0] || await context.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(e.message));
  await page.goto(base);
  await until(page, () => navigator.serviceWorker.ready.then((r) => r.active && r.active.state === 'activated'));
  const kept = await page.evaluate(async () => {
    const names = await caches.keys();
    const cache = await caches.open(names[0]);
    return [names, (await cache.keys()).map((r) => new URL(r.url).pathname).sort()];
  });
  assert.equal(kept[0].length, 1);
  assert.match(kept[0][0], /^soruk-[0-9a-f]{16}$/);
  const built = fs.readdirSync(web, { recursive: true }).filter((f) => fs.statSync(path.join(web, f)).isFile() && f !== 'sw.js');
  assert.deepEqual(kept[1], ['/', ...built.map((f) => '/' + f)].sort());
  const session = await context.newCDPSession(page);
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const { errors } = await session.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
  // Offline: the page, the game and its pictures come from the cache.
  await context.setOffline(true);
  await page.goto(base + '?trace=1');
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  await page.keyboard.press('Enter');
  await page.keyboard.down('Tab');
  await until(page, () => window.sorukWaiting(), null, 30000);
  await page.keyboard.up('Tab');
  await page.keyboard.press('Space');
  await until(page, () => !window.sorukWaiting(), null, 5000);
  await until(page, () => window.sorukWaiting(), null, 30000);
  await page.keyboard.press('Space');
  await until(page, () => window.sorukTrace.length > 5, null, 20000);
  const before = await lastFrame(page);
  await page.keyboard.down('ArrowLeft');
  await page.waitForTimeout(300);
  await page.keyboard.up('ArrowLeft');
  assert.ok((await lastFrame(page)).Soruka[0] < before.Soruka[0]);
  // The first score kept asks the browser to keep the page's storage.
  await page.evaluate(() => {
    window.persistAsked = 0;
    navigator.storage.persist = () => { window.persistAsked++; return Promise.resolve(true); };
  });
  await page.keyboard.press('Equal');
  await until(page, () => window.sorukWaiting(), null, 10000);
  await page.keyboard.type('AL');
  await page.keyboard.press('Enter');
  await until(page, () => window.sorukScoreSaves >= 1, null, 10000);
  assert.equal(await page.evaluate(() => window.persistAsked), 1);
  assert.deepEqual(page.problems, []);
  await context.close();
});

// The page's stored files: the score file and each entry's replay.
const storedFiles = (page) => page.evaluate(() => new Promise((resolve) => {
  const open = indexedDB.open('soruk', 1);
  open.onsuccess = () => {
    const files = open.result.transaction('files').objectStore('files');
    const all = files.getAll(), keys = files.getAllKeys();
    keys.onsuccess = () => resolve(Object.fromEntries(keys.result.map((k, i) => [k, Array.from(all.result[i])])));
  };
}));

test('a share link of a native replay says verified with the name, on its own score file; changed, cut or unreadable, it says why not in a sentence, the game\'s words behind Details', async () => {
  const native = nativeRun('entry-ANN.txt');
  assert.equal(native.replays.length, 1);
  const replay = native.replays[0];
  // The page's own table holds ZED's 3500 above where ANN's would go: a
  // replay played on it would differ at the table's screen.
  const page = await open(null);
  assert.equal((await replayFast(page, 'entry-ZED.txt')).status, 0);
  await until(page, () => window.sorukScoreSaves >= 1);
  const before = await storedFiles(page);
  assert.deepEqual(Object.keys(before).filter((k) => k.startsWith('replays/')).length, 1);
  const link = shareLink(replay);
  const cases = [
    ['the native replay', link, 0, 'Verified: ANN scored 3500 on level 1', /^verified: ANN scored 3500 on level 1$/m],
    ['its score changed', shareLink(replay.replace('entry 1 3500 "ANN"', 'entry 1 3600 "ANN"')), 7,
     'This replay was changed: the game made no such entry', /^(soruk: )?replay:\d+: the game made no such entry$/m],
    ['its end cut off', shareLink(replay.slice(0, replay.indexOf('\nend ') + 1)), 2, 'This link is cut short or damaged',
     /^(soruk: )?replay: the recording is cut short/m],
    ['the link cut in half', link.slice(0, link.length - Math.floor(link.split('#replay=')[1].length / 2)), 2,
     'This link is cut short or damaged', /^soruk: the link holds no replay: \S/m],
    ['no replay in it', base + 'index.html#replay=AAAA', 2, 'This link is cut short or damaged',
     /^soruk: the link holds no replay: \S/m],
  ];
  for (const [what, address, status, sentence, said] of cases) {
    await page.goto(address);
    await until(page, () => window.sorukExit !== undefined, null, 30000);
    assert.equal(await page.evaluate(() => window.sorukExit), status, what);
    assert.equal(await page.textContent('#verdict-text'), sentence, what);
    assert.equal(await page.isVisible('#verdict-watch'), true, what);
    assert.equal(await page.isVisible('#again'), false, what);
    // What the game said shows only on asking, and nowhere else.
    assert.equal(await page.isVisible('#text'), false, what);
    assert.equal(await page.isVisible('#verdict-said'), false, what);
    await page.click('#verdict-details summary');
    assert.equal(await page.isVisible('#verdict-said'), true, what);
    assert.match(await page.textContent('#verdict-said'), said, what);
  }
  // The player's score file and replays are as they were.
  assert.deepEqual(await storedFiles(page), before);
  assert.deepEqual(page.problems, []);
  await page.context().close();
  // On a phone: the verdict's controls take a fingertip, Details opens to a tap.
  const { defaultBrowserType, ...phone } = devices['Pixel 7'];
  const context = await browser.newContext(phone);
  const touched = await context.newPage();
  await touched.goto(cases[3][1]);
  await until(touched, () => window.sorukExit !== undefined, null, 30000);
  assert.equal(await touched.textContent('#verdict-text'), 'This link is cut short or damaged');
  assert.deepEqual(await smallControls(touched), []);
  await touched.locator('#verdict-details summary').tap();
  assert.match(await touched.textContent('#verdict-said'), /the link holds no replay/);
  assert.equal(await touched.isVisible('#verdict-said'), true);
  await context.close();
});

// Every message the note line shows, from the page's start: each text put
// there, even when the next one follows before the observer hears of it.
const keepNotes = (page) => page.addInitScript(() => {
  window.notes = [];
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver((changes) => {
      for (const change of changes) for (const text of change.addedNodes) if (text.data) window.notes.push(text.data);
    }).observe(document.getElementById('note'), { childList: true });
  });
});
const tableRows = (page) => page.$$eval('#tables tr', (trs) => trs.map((r) => [...r.cells].map((c) => c.textContent)));

test('an entry played in the page keeps its replay across a reload; its table lists it with Watch and Share, and the shared link is the native replay and verifies', async () => {
  const page = await open(null);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await keepNotes(page);
  assert.equal((await replayFast(page, 'entry-ZED.txt')).status, 0);
  await until(page, () => window.sorukScoreSaves >= 1 && window.sorukReplayWrites >= 1);
  // Stored: Watch and Share at once, and no word of a replay lost.
  assert.deepEqual(await tableRows(page), [['1', 'ZED', '3500', 'WatchShare']]);
  assert.deepEqual(await page.evaluate(() => window.notes.filter((n) => /replay/i.test(n))), []);
  await page.goto(base);
  await until(page, () => window.sorukFirstPictureAt !== undefined && window.sorukListed > 0);
  const rows = await tableRows(page);
  assert.deepEqual(rows, [['1', 'ZED', '3500', 'WatchShare']]);
  assert.equal(await page.textContent('#tables caption'), 'Level 1');
  await page.click('#tables tr[data-rank="1"] button.share');
  await until(page, () => window.sorukShared !== undefined, null, 10000);
  const link = await page.evaluate(() => window.sorukShared);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
  assert.ok(link.startsWith(base + 'index.html#replay='), link);
  // The keys, checks and entry the native game writes for the same play.
  assert.equal(sharedText(link), nativeRun('entry-ZED.txt').replays[0]);
  const other = await open(null);
  await other.goto(link);
  await until(other, () => window.sorukExit !== undefined, null, 30000);
  assert.equal(await other.evaluate(() => window.sorukExit), 0);
  assert.equal(await other.textContent('#verdict-text'), 'Verified: ZED scored 3500 on level 1');
  // Watch plays the same replay in real time.
  await other.click('#verdict-watch');
  await until(other, () => location.hash.startsWith('#watch=') && window.sorukFirstPictureAt !== undefined);
  assert.equal(await other.evaluate(() => location.hash.slice(7)), link.split('#replay=')[1]);
  assert.equal(await other.evaluate(() => window.sorukExit), undefined);
  assert.deepEqual([...page.problems, ...other.problems], []);
  await page.context().close();
  await other.context().close();
});

test('an entry pushed off its table takes its stored replay with it', async () => {
  // Level 1's table full, its last entry ZED's 1000 with a replay kept: ANN's 3500 pushes it off.
  const table = Buffer.alloc(242);
  table.writeUInt16LE(1, 0);
  for (let i = 0; i < 10; ++i) {
    table.write(i < 9 ? 'ABCDEFGHI'[i] : 'ZED', 2 + 20 * i, 'latin1');
    table.writeInt32LE(i < 9 ? 9000 - 500 * i : 1000, 202 + 4 * i);
  }
  const page = await open('');
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  await page.evaluate((bytes) => new Promise((resolve) => {
    const open = indexedDB.open('soruk', 1);
    open.onsuccess = () => {
      const t = open.result.transaction('files', 'readwrite');
      t.objectStore('files').put(new Uint8Array(bytes), 'SORUK.SCR');
      t.objectStore('files').put(new TextEncoder().encode('scores none\n'), 'replays/L1-1000-ZED-20200101-000000.txt');
      t.oncomplete = resolve;
    };
  }), Array.from(table));
  assert.equal((await replayFast(page, 'entry-ANN.txt')).status, 0);
  await until(page, () => window.sorukScoreSaves >= 1);
  await page.waitForTimeout(300);  // the replay's copy follows the score file's
  const replays = Object.keys(await storedFiles(page)).filter((k) => k.startsWith('replays/'));
  assert.equal(replays.length, 1, replays.join());
  assert.match(replays[0], /^replays\/L1-3500-ANN-\d{8}-\d{6}\.txt$/);
  await page.context().close();
});

// The native game's validator (tests/support/score_fault.cpp, built with the
// native tests): the fault it finds in a file, or ''.
const nativeFault = (file) =>
  execFileSync(path.join(native, 'tests', 'soruk_score_fault'), [file]).toString('latin1').replace(/\n$/, '');
// soruk --scores on a score file and replays: LEVEL RANK NAME SCORE REPLAY-or-- rows.
function nativeScores(scores, replays) {
  const dir = fs.mkdtempSync(path.join(work, 'scores-'));
  if (scores) fs.writeFileSync(path.join(dir, 'SORUK.SCR'), scores);
  fs.mkdirSync(path.join(dir, 'replays'));
  for (const [name, text] of Object.entries(replays)) fs.writeFileSync(path.join(dir, 'replays', name), text);
  const run = spawnSync(path.join(native, 'soruk'), ['--scores', '--no-user-scores'], { cwd: dir });
  assert.equal(run.status, 0, run.stderr.toString());
  // A name's bytes past printable ASCII (and its backslashes) come as \xNN, which the page shows as they are.
  // The replay's path, relative to the files directory; the page names the file alone.
  const unescaped = (name) => name.replace(/\\x([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
  return run.stdout.toString('latin1').split('\n').filter((l) => l.length > 0).map((l) => l.split('\t'))
    .map(([level, rank, name, score, replay]) =>
      [level, rank, unescaped(name), score, replay === '-' ? '-' : path.basename(replay)]);
}
// The page's tables, as the same rows.
const pageScores = (page) => page.$$eval('#tables tr', (rows) => rows.map((r) =>
  [r.dataset.level, r.dataset.rank, r.cells[1].textContent, r.cells[2].textContent, r.dataset.replay || '-']));
// A score file's table: a level's marker, then up to ten [name, score], a name as bytes or text.
function scoreTable(level, entries) {
  const t = Buffer.alloc(242);
  t.writeUInt16LE(level, 0);
  entries.forEach(([name, score], i) => {
    Buffer.from(name, 'latin1').copy(t, 2 + 20 * i, 0, 20);
    t.writeInt32LE(score, 202 + 4 * i);
  });
  return t;
}
// What the page keeps in IndexedDB, replaced by these files (name -> bytes).
const plant = (page, files) => page.evaluate((entries) => new Promise((resolve, reject) => {
  const open = indexedDB.open('soruk', 1);
  open.onsuccess = () => {
    const t = open.result.transaction('files', 'readwrite');
    const store = t.objectStore('files');
    store.clear();
    for (const [name, bytes] of entries) store.put(new Uint8Array(bytes), name);
    t.oncomplete = () => { open.result.close(); resolve(); };
    t.onerror = () => reject(t.error);
  };
}), Object.entries(files).map(([name, bytes]) => [name, Array.from(bytes)]));

test('the page lists the tables as soruk --scores does, good files and hostile ones; Load scores refuses a file with the native validator\'s fault', async () => {
  // Equal entries pair newest replay first; strays and another level's replays pair with nothing.
  const replays = {
    'L1-3500-ANN-20270101-120000.txt': 'scores none\n# older\n',
    'L1-3500-ANN-20270102-120000.txt': 'scores none\n# newer\n',
    'L1-3000-A_B-20270101-120000.txt': 'scores none\n',
    'L1-1000-ZED-20270101-120000.txt': 'scores none\n',
    'L2-3500-ANN-20270101-120000.txt': 'scores none\n',
    'L1-9999-NOBODY-20270101-120000.txt': 'scores none\n',
    'notes.txt': 'not a replay\n',
  };
  const good = Buffer.concat([scoreTable(3, [['X', 500]]),
                              scoreTable(1, [['ANN', 3500], ['ANN', 3500], ['A B', 3000], ['BOB', 2000], ['ZED', 1000]])]);
  const files = [
    ['good.SCR', good],
    // What no game writes, read as the game reads it: another level's
    // marker, a level twice, a name of 20 bytes with no end, bytes no key
    // types, a negative score, scores out of order, half a table at the end.
    ['hostile.SCR', Buffer.concat([
      scoreTable(9, [['bob', 100], [Buffer.from([0x41, 0xE9, 0xFF, 0x7F]), 200]]),
      scoreTable(1, [['ANNANNANNANNANNANNAN', 3500], ['ZED', -5], ['ZED', 1000]]),
      scoreTable(1, [['ANN', 3500]]),
      scoreTable(2, [['NUL\0HIDDEN', 7]]).subarray(0, 100)])],
    ['long.SCR', Buffer.concat(Array.from({ length: 13 }, (_, i) => scoreTable(1 + (i % 5), [['LONG', 10 * i]])))],
    ['empty.SCR', Buffer.alloc(0)],
  ];
  const page = await open('');
  await until(page, () => window.sorukFirstPictureAt !== undefined);
  const kept = Object.fromEntries(Object.entries(replays).map(([n, t]) => ['replays/' + n, Buffer.from(t)]));
  for (const [name, bytes] of files) {
    await plant(page, { 'SORUK.SCR': bytes, ...kept });
    await page.reload();
    await until(page, () => window.sorukListed > 0);
    const expected = nativeScores(bytes, replays);
    assert.deepEqual(await pageScores(page), expected, name);
    assert.equal(await page.isVisible('#tables'), expected.length > 0, name);
    if (name === 'good.SCR')
      assert.ok(expected.some((r) => r[4] === 'L1-3500-ANN-20270102-120000.txt' && r[1] === '1'), 'the newest replay to the first');
  }
  // The tables are the empty file's now: every hostile file is refused with the native fault, the good one loads.
  const refused = [...files.slice(1), ['big.SCR', Buffer.alloc(10 * 1024 * 1024, 7)]];
  for (const [name, bytes] of refused) {
    const file = path.join(work, name);
    fs.writeFileSync(file, bytes);
    const fault = nativeFault(file);
    assert.notEqual(fault, '', name);
    await page.evaluate(() => { document.getElementById('note').textContent = ''; });
    await page.setInputFiles('#score-file', file);
    await until(page, () => document.getElementById('note').textContent !== '', null, 10000);
    assert.equal(await page.textContent('#note'), `${name} is not a score file: ${fault}. The scores are kept as they were.`);
  }
  const goodFile = path.join(work, 'good.SCR');
  fs.writeFileSync(goodFile, good);
  assert.equal(nativeFault(goodFile), '');
  await page.evaluate(() => { window.beforeLoading = true; });
  await page.setInputFiles('#score-file', goodFile);
  await until(page, () => window.beforeLoading === undefined && window.sorukListed > 0);
  assert.deepEqual(await pageScores(page), nativeScores(good, replays));
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// The browser's IndexedDB with each replay's write undone as it is made:
// refused as a full quota refuses it (the transaction aborts with a
// QuotaExceededError), or stored and cleared at once, as when the player
// clears the site's data. The score file's writes go through.
const replayWrites = {
  refused: () => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, key) {
      if (typeof key !== 'string' || !key.startsWith('replays/')) return put.call(this, value, key);
      const t = this.transaction;
      Object.defineProperty(t, 'error', { value: new DOMException('The quota has been exceeded.', 'QuotaExceededError') });
      t.abort();
      return {};
    };
  },
  cleared: () => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, key) {
      const request = put.call(this, value, key);
      if (typeof key === 'string' && key.startsWith('replays/')) this.delete(key);
      return request;
    };
  },
};

test('a replay the browser does not keep gets no Watch or Share, the table being the one a reload shows with its score kept; refused, the note line names it', async () => {
  const older = 'L1-3500-ANN-20200101-000000.txt';
  for (const [what, table, replays, said, rows] of [
    // ANN's 3500 is in the table with its replay: the new entry is its
    // equal, and the game pairs the newest replay with the first of them.
    ['refused', [['ANN', 3500]], { [older]: 'scores none\n' },
     "The replay of ANN's 3500 on level 1 could not be kept: the browser's storage for this page is full.",
     [['1', 'ANN', '3500', 'WatchShare'], ['2', 'ANN', '3500', '']]],
    // Cleared behind the page's back: nothing to say, and nothing to watch.
    ['cleared', [], {}, null, [['1', 'ANN', '3500', '']]],
  ]) {
    const page = await open('');
    await until(page, () => window.sorukFirstPictureAt !== undefined);
    const files = Object.fromEntries(Object.entries(replays).map(([n, t]) => ['replays/' + n, Buffer.from(t)]));
    await plant(page, { 'SORUK.SCR': scoreTable(1, table), ...files });
    await keepNotes(page);
    await page.addInitScript(replayWrites[what]);
    assert.equal((await replayFast(page, 'entry-ANN.txt')).status, 0, what);
    await until(page, () => window.sorukScoreSaves >= 1 && window.sorukReplayWrites >= 1);
    const notes = (await page.evaluate(() => window.notes)).filter((n) => /replay/i.test(n));
    assert.deepEqual(notes, said === null ? [] : [said], what);
    const kept = await storedFiles(page);
    assert.deepEqual(Object.keys(kept).sort(), ['SORUK.SCR', ...Object.keys(files)], what);
    const scores = Buffer.from(kept['SORUK.SCR']);
    assert.deepEqual(tableNames(scores, 1), [...table.map(([name]) => name), 'ANN'], what);
    // The game's own reader on what is stored, here and after a reload.
    const expected = nativeScores(scores, replays);
    for (const when of ['played', 'reloaded']) {
      if (when === 'reloaded') {
        await page.goto(base);
        await until(page, () => window.sorukFirstPictureAt !== undefined && window.sorukListed > 0);
      }
      assert.deepEqual(await pageScores(page), expected, `${what}, ${when}`);
      assert.deepEqual(await tableRows(page), rows, `${what}, ${when}`);
    }
    assert.deepEqual(page.problems, [], what);
    await page.context().close();
  }
});

test('on a phone the name field shows exactly while the game announces its name entry, on whatever picture', async () => {
  const context = await browser.newContext({ ...devices['Pixel 7'] });
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(e.message));
  await page.goto(`${base}?input=/test/naming.txt&fast=1&hold=1`);
  const field = () => page.evaluate(() => !document.getElementById('name-form').hidden);
  const at = (shot) => until(page, (name) => window.sorukHeld === name, shot);
  const goOn = () => page.evaluate(() => window.sorukGoOn());
  await at('intro.png');
  const pad = () => page.isVisible('#pad');
  // Before any touch the system's keyboard is not the player's: no field.
  await page.evaluate(() => Soruk.announced({ kind: 'nameEntry', level: 1, score: 0, name: '', rank: 1, mark: 0, text: '' }));
  assert.equal(await field(), false, 'no touch yet');
  await page.evaluate(() => Soruk.announced({ kind: 'nameEntered', level: 1, score: 0, name: '', rank: 1, mark: 0, text: '' }));
  await page.locator('#stage').tap({ position: { x: 100, y: 100 } });  // a touch: the page shows touch controls
  // Each announcement with whether the field shows just after it.
  await page.evaluate(() => {
    const told = Soruk.announced;
    window.seen = [];
    Soruk.announced = (news) => {
      told(news);
      window.seen.push(`${news.kind} ${document.getElementById('name-form').hidden ? 'hidden' : 'shown'}`);
    };
  });
  assert.equal(await field(), false, 'a key wait that is no name entry');
  await goOn();
  // In play, whatever the screen shows: the announcement alone shows the field and hides it.
  await at('play.png');
  assert.equal(await field(), false);
  assert.equal(await pad(), true, 'the touch controls in play');
  await page.evaluate(() => Soruk.announced({ kind: 'nameEntry', level: 1, score: 0, name: '', rank: 1, mark: 0, text: '' }));
  assert.equal(await field(), true, 'announced in play');
  assert.equal(await pad(), false, 'the field in place of the touch controls');
  await page.evaluate(() => Soruk.announced({ kind: 'nameEntered', level: 1, score: 0, name: '', rank: 1, mark: 0, text: '' }));
  assert.equal(await field(), false);
  assert.equal(await pad(), true);
  await page.evaluate(() => { window.seen = []; });
  await goOn();
  await at('naming.png');
  assert.equal(await field(), true, 'the game waits for the name');
  await goOn();
  await at('table.png');
  assert.equal(await field(), false, 'the table after the entry waits for a key');
  assert.deepEqual(await page.evaluate(() => window.seen),
                   ['levelPassed hidden', 'nameEntry shown', 'nameEntered hidden', 'entry hidden']);
  await goOn();
  await until(page, () => window.sorukExit !== undefined);
  assert.equal(await field(), false);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test('a level passed reads the table every tab last stored: the name entry counts an entry another tab made meanwhile, and the write keeps it', async () => {
  const page = await open(null);
  await page.goto(`${base}?input=/test/naming.txt&fast=1&hold=1`);
  await until(page, () => window.sorukHeld === 'intro.png');
  await page.evaluate(() => {
    const told = Soruk.announced;
    window.seen = [];
    Soruk.announced = (news) => { told(news); window.seen.push(news); };
  });
  await page.evaluate(() => window.sorukGoOn());
  // In play, with the empty table read at the start: another tab stores its entry now.
  await until(page, () => window.sorukHeld === 'play.png');
  const other = scoreTable(1, [['TOP', 9999]]);
  await page.evaluate((bytes) => new Promise((resolve) => {
    const open = indexedDB.open('soruk', 1);
    open.onsuccess = () => {
      const t = open.result.transaction('files', 'readwrite');
      t.objectStore('files').put(new Uint8Array(bytes), 'SORUK.SCR');
      t.oncomplete = () => { open.result.close(); resolve(); };
    };
  }), Array.from(other));
  await page.evaluate(() => window.sorukGoOn());
  await until(page, () => window.sorukHeld === 'naming.png');
  const entry = await page.evaluate(() => window.seen.find((n) => n.kind === 'nameEntry'));
  assert.deepEqual([entry.level, entry.score, entry.rank], [1, 3500, 2]);
  await page.evaluate(() => window.sorukGoOn());
  await until(page, () => window.sorukHeld === 'table.png');
  assert.deepEqual(await page.evaluate(() => window.seen.filter((n) => n.kind === 'entry').map((n) => [n.name, n.rank])),
                   [['ZOE', 2]]);
  await until(page, () => window.sorukScoreSaves >= 1);
  const kept = Buffer.from((await storedFiles(page))['SORUK.SCR']);
  assert.deepEqual(tableNames(kept, 1), ['TOP', 'ZOE']);
  await page.evaluate(() => window.sorukGoOn());
  await until(page, () => window.sorukExit !== undefined);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// The notes of how levels ended, in the order the note line showed them.
const levelNotes = (page) => page.evaluate(() => window.notes.filter((n) => /^Level \d+ passed|^\d+ of \d+/.test(n)));
// The score each try of a level ended with, from a trace: the frame before each level's first, and the last.
function triesEnded(trace) {
  const frames = trace.toString('utf8').split('\n').filter((l) => l.length > 0).map((l) => JSON.parse(l));
  return frames.filter((f, i) => i + 1 === frames.length || frames[i + 1].frame === 1).map((f) => [f.Level, f.Score]);
}

test('the note line says how each level ended: passed with its place on the table or none, failed with the same level again or the game ended on it', async () => {
  const full = Array.from({ length: 10 }, (_, i) => [`TOP${i}`, 9000 - 100 * i]);
  for (const [name, table, expected] of [
    ['entry-ANN.txt', [['TOP', 9999]], () => ['Level 1 passed: 3500', 'Level 1 passed: 3500 — 2nd on the table',
                                              '0 of 2500 on level 2']],
    ['entry-ZED.txt', [], () => ['Level 1 passed: 3500', 'Level 1 passed: 3500 — 1st on the table', '0 of 2500 on level 2']],
    ['no-place.txt', full, () => ['Level 1 passed: 3500', '0 of 2500 on level 2']],
    // The score the first try ended with, as the native game's trace has it.
    ['failed.txt', [], (tries) => [`${tries[0][1]} of 3000: level 1 again`, '0 of 3000 on level 1']],
  ]) {
    let tries = null;
    if (name === 'failed.txt') {
      const native = nativeRun(name);
      assert.equal(native.status, 0, native.said);
      tries = triesEnded(native.trace);
      assert.deepEqual(tries.map(([level]) => level), [1, 1]);
      assert.ok(tries[0][1] > 0 && tries[0][1] < 3000, `${tries[0][1]} points`);
    }
    const page = await open('');
    await until(page, () => window.sorukFirstPictureAt !== undefined);
    await plant(page, table.length ? { 'SORUK.SCR': scoreTable(1, table) } : {});
    await keepNotes(page);
    assert.equal((await replayFast(page, name)).status, 0, name);
    assert.deepEqual(await levelNotes(page), expected(tries), name);
    assert.deepEqual(page.problems, [], name);
    await page.context().close();
  }
});

// Every visible control a finger could miss: its box under 44 x 44 CSS
// pixels. A checkbox is tapped through its label, which is measured instead.
const smallControls = (page) => page.evaluate(() =>
  [...document.querySelectorAll('button, select, input, summary, label')]
    .filter((e) => e.checkVisibility() && !(e.type === 'checkbox' && e.closest('label')) && e.type !== 'file')
    .map((e) => [e.id || e.textContent.trim() || e.tagName, e.getBoundingClientRect()])
    .filter(([, box]) => box.width < 44 || box.height < 44)
    .map(([name, box]) => `${name} ${box.width.toFixed(1)} x ${box.height.toFixed(1)}`));
const shown = (page, id) => page.locator('#' + id).isVisible();
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

for (const device of ['Pixel 7', 'Pixel 7 landscape', 'iPhone 13', 'iPad Mini', 'iPad Mini landscape']) {
  test(`on ${device} (touch only) every control takes a fingertip, the picture is as large as it fits, one panel at a time, and a panel open holds the game`, async () => {
    const { defaultBrowserType, ...emulated } = devices[device];
    const context = await browser.newContext(emulated);
    const page = await context.newPage();
    page.problems = [];
    page.on('pageerror', (e) => page.problems.push(e.message));
    // A table entry with its replay, so that the tables have Watch and Share.
    await page.goto(base);
    await until(page, () => window.sorukFirstPictureAt !== undefined);
    await plant(page, { 'SORUK.SCR': scoreTable(1, [['ANN', 3500]]),
                        'replays/L1-3500-ANN-20270101-120000.txt': Buffer.from('scores none\n') });
    await page.goto(base + '?trace=1');
    await until(page, () => window.sorukFirstPictureAt !== undefined && window.sorukListed > 0);
    // The touch layout: the bar is one menu button, the tables a panel it opens.
    assert.equal(await shown(page, 'menu'), true, 'no menu button');
    assert.equal(await shown(page, 'load-scores'), false);
    assert.equal(await shown(page, 'tables'), false);
    assert.deepEqual(await smallControls(page), [], 'before play');
    await page.locator('#start').tap();
    // Taps on the picture's right, clear of the menu's list and the controls.
    const tapPicture = async () => {
      const box = await page.locator('#screen').boundingBox();
      await page.locator('#screen').tap({ position: { x: box.width * 0.8, y: box.height * 0.3 } });
    };
    for (let i = 0; i < 2; ++i) {
      await until(page, () => window.sorukWaiting(), null, 30000);
      await tapPicture();
      await until(page, () => !window.sorukWaiting(), null, 5000);
    }
    await until(page, () => window.sorukTrace.length > 5, null, 20000);
    assert.equal(await shown(page, 'shoot'), true);
    assert.deepEqual(await smallControls(page), [], 'in play');
    // The picture: 4:3, as large as the stage lets it be; on a phone on its side, the whole height.
    const { width, height } = emulated.viewport;
    const picture = await page.locator('#screen').boundingBox(), stage = await page.locator('#stage').boundingBox();
    const size = `the picture is ${picture.width} x ${picture.height} of ${width} x ${height}`;
    assert.ok(Math.abs(picture.width / picture.height - 4 / 3) < 0.01, size);
    assert.ok(picture.x >= 0 && picture.y >= 0 && picture.x + picture.width <= width + 0.5 &&
              picture.y + picture.height <= height + 0.5, size);
    assert.ok(Math.abs(picture.width - stage.width) < 1 || Math.abs(picture.height - stage.height) < 1, size);
    if (height <= 500) assert.ok(Math.abs(picture.height - height) < 1, size);
    // The note line shows beside or below the picture, never over it.
    await page.evaluate(() => Soruk.announced({ kind: 'levelPassed', level: 1, score: 3500, name: '', rank: 0, mark: 3000, text: '' }));
    assert.equal(await page.textContent('#note'), 'Level 1 passed: 3500');
    const note = await page.locator('#note').boundingBox();
    assert.ok(note && note.width > 0 && note.y + note.height <= height && note.x + note.width <= width, JSON.stringify(note));
    assert.equal(overlap(note, picture), false, `the note ${JSON.stringify(note)} covers the picture`);
    // Frames go by in play; a panel open stops them, closed they go on.
    const frames = () => page.evaluate(() => window.sorukTrace.length);
    const still = async (what) => {
      await page.waitForTimeout(200);  // the retrace already under way
      const n = await frames();
      await page.waitForTimeout(800);
      assert.equal(await frames(), n, `frames passed with ${what}`);
    };
    const goesOn = async () => until(page, (n) => window.sorukTrace.length > n + 10, await frames(), 10000);
    await page.locator('#menu').tap();
    assert.equal(await shown(page, 'load-scores'), true);
    await still('the menu open');
    assert.deepEqual(await smallControls(page), [], 'the menu open');
    await page.locator('#tables-button').tap();
    assert.deepEqual([await shown(page, 'tables'), await shown(page, 'load-scores')], [true, false], 'Tables from the menu');
    assert.equal(await page.isVisible('#tables button.watch'), true);
    await still('the tables open');
    assert.deepEqual(await smallControls(page), [], 'the tables open');
    await page.locator('#menu').tap();
    assert.deepEqual([await shown(page, 'tables'), await shown(page, 'load-scores')], [false, true], 'Menu over the tables');
    await page.locator('#menu').tap();
    assert.equal(await shown(page, 'load-scores'), false);
    await goesOn();
    // A tap beside a panel closes it, and the game goes on.
    await page.locator('#menu').tap();
    await page.locator('#tables-button').tap();
    await page.locator('#tables-close').tap();
    assert.equal(await shown(page, 'tables'), false);
    await goesOn();
    await page.locator('#menu').tap();
    await still('the menu open again');
    await tapPicture();
    assert.equal(await shown(page, 'load-scores'), false);
    await goesOn();
    // The player's own Pause, pressed in the menu, outlasts it.
    await page.locator('#menu').tap();
    await page.locator('#pause').tap();
    await page.locator('#menu').tap();
    await still('Pause pressed in the menu');
    await page.locator('#menu').tap();
    await page.locator('#pause').tap();
    await page.locator('#menu').tap();
    await goesOn();
    assert.deepEqual(page.problems, []);
    await context.close();
  });
}
