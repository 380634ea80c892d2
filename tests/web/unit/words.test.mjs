// What the page tells the player, and which of the game's files are the player's replays.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const Words = load('words.js', 'SorukWords');

test('the note line gives the S key\'s news and nothing of the rest', () => {
  assert.equal(Words.noteFor({ kind: 'soundOff' }), "The game's sound is off (S)");
  assert.equal(Words.noteFor({ kind: 'soundOn' }), "The game's sound is on (S)");
  for (const kind of ['levelPassed', 'levelFailed', 'nameEntry', 'nameEntered', 'entry', 'dropped', 'error'])
    assert.equal(Words.noteFor({ kind }), '', kind);
});

test('a shared replay\'s verdict: its verified lines, the game\'s last word, or why the link holds none', () => {
  for (const [status, said, unreadable, words] of [
    [0, ['verified: ANN scored 3500 on level 1', 'verified: ANN scored 9000 on level 2'], '',
     'verified: ANN scored 3500 on level 1\nverified: ANN scored 9000 on level 2'],
    [0, ['the same game: 4 checks passed'], '', 'The same game throughout, but it made no entry in a table.'],
    [7, ['verified: ANN scored 3500 on level 1', 'soruk: replay:12: the game made no such entry'], '',
     'This replay does not verify: replay:12: the game made no such entry'],
    [2, [], 'it holds more than 64 MiB', 'This replay does not verify: the link holds no replay: it holds more than 64 MiB'],
    [5, [], '', 'This replay does not verify: the game ended with status 5'],
  ]) assert.equal(Words.verdict(status, said, unreadable), words);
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
