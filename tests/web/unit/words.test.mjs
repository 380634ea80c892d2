// What the page tells the player, and which of the game's files are the player's replays.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const Words = load('words.js', 'SorukWords');

test('the note line gives the S key\'s news and a level passed, with its place once the entry follows; nothing of the rest', () => {
  const passed = { kind: 'levelPassed', level: 1, score: 3500, mark: 3000 };
  const entry = (level, score, rank) => ({ kind: 'entry', level, score, name: 'ANN', rank });
  for (const [news, before, words] of [
    [{ kind: 'soundOff' }, null, "The game's sound is off (S)"],
    [{ kind: 'soundOn' }, passed, "The game's sound is on (S)"],
    [passed, null, 'Level 1 passed: 3500'],
    [{ kind: 'levelPassed', level: 4, score: 12010, mark: 12000 }, passed, 'Level 4 passed: 12010'],
    [entry(1, 3500, 2), passed, 'Level 1 passed: 3500 — 2nd on the table'],
    [entry(1, 3500, 10), passed, 'Level 1 passed: 3500 — 10th on the table'],
    // An entry that is not the level just passed has no words of its own.
    [entry(2, 3500, 1), passed, ''],
    [entry(1, 3600, 1), passed, ''],
    [entry(1, 3500, 1), null, ''],
    // A level failed waits to learn whether the game goes on (levelFailed).
    [{ kind: 'levelFailed', level: 1, score: 1410, mark: 3000 }, null, ''],
    ...['nameEntry', 'nameEntered', 'dropped', 'error'].map((kind) => [{ kind, level: 1, score: 3500, rank: 1 }, passed, '']),
  ]) assert.equal(Words.noteFor(news, before), words, JSON.stringify(news));
});

test('a level failed: the same level again, or the game ended on it', () => {
  const failed = { kind: 'levelFailed', level: 1, score: 1410, mark: 3000 };
  assert.equal(Words.levelFailed(failed, true), '1410 of 3000: level 1 again');
  assert.equal(Words.levelFailed(failed, false), '1410 of 3000 on level 1');
  assert.equal(Words.levelFailed({ level: 5, score: 0, mark: 15000 }, true), '0 of 15000: level 5 again');
});

test('places in words', () => {
  for (const [n, words] of [[1, '1st'], [2, '2nd'], [3, '3rd'], [4, '4th'], [9, '9th'], [10, '10th'], [11, '11th'],
                            [12, '12th'], [13, '13th'], [21, '21st'], [22, '22nd'], [23, '23rd'], [101, '101st'],
                            [111, '111th'], [112, '112th']])
    assert.equal(Words.ordinal(n), words);
});

test('a shared replay\'s verdict is one plain sentence; all the game said is its details', () => {
  const same = 'soruk: replay: the same game: 40 checks passed over 3100 retraces (51.7 s of play) in 0.90 s';
  for (const [status, said, unreadable, sentence] of [
    [0, ['verified: ANN scored 3500 on level 1', same], '', 'Verified: ANN scored 3500 on level 1'],
    [0, ['verified: ANN scored 3500 on level 1', 'verified: ANN scored 9000 on level 2'], '',
     'Verified: ANN scored 3500 on level 1 and ANN scored 9000 on level 2'],
    [0, ['verified: A scored 1 on level 1', 'verified: B scored 2 on level 2', 'verified: C scored 3 on level 3'], '',
     'Verified: A scored 1 on level 1, B scored 2 on level 2 and C scored 3 on level 3'],
    [0, ['soruk: replay: the same game: 4 checks passed'], '', 'The same game throughout, but it made no entry in a table'],
    [7, ['verified: ANN scored 3500 on level 1', 'soruk: replay:12: the game made no such entry'], '',
     'This replay was changed: the game made no such entry'],
    [7, ['soruk: replay:40: the game differs from the recording at retrace 900'], '',
     'This replay was changed: the game differs from the recording at retrace 900'],
    [2, ['soruk: replay: the recording is cut short: it has no end line'], '', 'This link is cut short or damaged'],
    [2, ['soruk: replay:3: unknown command "fly"'], '', 'This link is cut short or damaged'],
    [2, ['soruk: the link holds no replay: Compressed input was truncated.'], 'Compressed input was truncated.',
     'This link is cut short or damaged'],
    [2, [], 'it holds more than 64 MiB', 'This link is cut short or damaged'],
    [1, ['Error: Unable to load IMAGES\\INTRO.PCX'], '', 'This replay does not verify: Error: Unable to load IMAGES\\INTRO.PCX'],
    [5, [], '', 'This replay does not verify: the game ended with status 5'],
  ]) {
    const got = Words.verdict(status, said, unreadable);
    assert.equal(got.sentence, sentence, said.join(' / '));
    assert.equal(got.details, said.join('\n'));
    assert.ok(!got.sentence.includes('soruk:') && !got.sentence.includes('\n'), got.sentence);
  }
});

test('a replay the browser did not keep is named by its entry, with the browser\'s reason in words', () => {
  const ann = { level: 1, score: 3500, name: 'ANN' };
  const quota = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  for (const [entry, error, words] of [
    [ann, quota, "The replay of ANN's 3500 on level 1 could not be kept: the browser's storage for this page is full."],
    [ann, { name: 'QuotaExceededError', message: '' }, "The replay of ANN's 3500 on level 1 could not be kept: the browser's storage for this page is full."],
    [{ level: 3, score: 9000, name: '' }, new DOMException('Version change transaction was aborted.', 'AbortError'),
     'The replay of the 9000 on level 3 could not be kept: Version change transaction was aborted.'],
    [ann, { name: 'UnknownError', message: '' }, "The replay of ANN's 3500 on level 1 could not be kept: UnknownError."],
    [null, 'refused', 'A replay could not be kept: the browser refused it.'],
    [null, null, 'A replay could not be kept: the browser refused it.'],
  ]) assert.equal(Words.replayNotKept(entry, error), words);
});

test('a file the session saved is the player\'s replay only when it is right in /soruk/replays', () => {
  for (const [path, name] of [
    ['replays/L1-3500-ANN-20270101-120000.txt', 'L1-3500-ANN-20270101-120000.txt'],
    ['./replays/./A.txt', 'A.txt'],
    ['/soruk/replays/A.txt', 'A.txt'],
    ['/soruk//replays/A.txt', 'A.txt'],
    ['replays/../replays/A.txt', 'A.txt'],
    ['replays/../SORUK.SCR', null],
    ['replays/sub/A.txt', null],
    ['replays', null],
    ['/tmp/soruk-replay-1/replays/A.txt', null],
    ['/soruk/replays/', null],
  ]) assert.equal(Words.nameIn('/soruk/replays/', path, '/soruk'), name, path);
});

test('bytes are the same only when both are there and equal', () => {
  const a = new Uint8Array([1, 2, 3]);
  for (const [x, y, same] of [[a, new Uint8Array([1, 2, 3]), true], [a, new Uint8Array([1, 2]), false],
                              [a, new Uint8Array([1, 2, 4]), false], [a, null, false], [null, null, false],
                              [new Uint8Array(0), new Uint8Array(0), true]])
    assert.equal(Words.sameBytes(x, y), same);
});
