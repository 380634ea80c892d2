// What the page's address and the kept settings ask for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const Settings = load('settings.js', 'SorukSettings');

test('whatever the browser kept, the kept settings are an object the page can add to', () => {
  for (const text of [null, '', '5', '"x"', '[1,2]', 'null', '{', 'true']) {
    const kept = Settings.parseKept(text);
    assert.equal(typeof kept, 'object', text);
    assert.doesNotThrow(() => { kept.volume = 30; }, text);  // modules are strict: a primitive would throw
  }
  assert.deepEqual(Settings.parseKept('{"volume":30,"mute":true}'), { volume: 30, mute: true });
});

test('an option in the address wins over the kept one; a kept one of the wrong kind is the default', () => {
  const kept = { volume: 30, mute: true, square: true, speaker: 'raw', look: 'crt' };
  // [search, kept, volume, mute, square, raw, look]
  for (const [search, from, volume, mute, square, raw, look] of [
    ['', kept, 30, true, true, true, 'crt'],
    ['?volume=80&mute=0&square=0&speaker=cone&look=sharp', kept, 80, false, false, false, 'sharp'],
    ['?volume=250&look=glow', kept, 100, true, true, true, 'sharp'],
    ['?volume=-4', kept, 0, true, true, true, 'crt'],
    ['?volume=loud&look=crt', {}, 100, false, false, false, 'crt'],
    ['', { volume: '30', mute: 'yes', square: 1, speaker: 7, look: 1 }, 100, false, false, false, 'sharp'],
    ['', { volume: 1e400, look: 'CRT' }, 100, false, false, false, 'sharp'],
    ['', {}, 100, false, false, false, 'sharp'],
  ]) {
    const got = Settings.read(search, '', from);
    assert.deepEqual([got.volume, got.options.mute, got.options.square, got.options.raw, got.options.look],
                     [volume, mute, square, raw, look], `${search} ${JSON.stringify(from)}`);
  }
});

test('run-ahead is on unless the address or the kept settings say otherwise', () => {
  for (const [search, kept, runahead] of [
    ['?runahead=1', { runahead: false }, true],
    ['?runahead=true', {}, true],
    ['?runahead=0', { runahead: true }, false],
    ['', { runahead: false }, false],
    ['', { runahead: 'no' }, true],
    ['', {}, true],
  ])
    assert.equal(Settings.read(search, '', kept).options.runahead, runahead, `${search} ${JSON.stringify(kept)}`);
  for (const [search, check] of [['?statecheck=9', '9'], ['?statecheck=0', '0'], ['?statecheck=x', null],
                                 ['?statecheck=-1', null], ['', null]])
    assert.equal(Settings.read(search, '', {}).stateCheck, check, search);
});

test('a shared replay in the fragment: proved fast, or watched in real time; never with an input script', () => {
  // [search, hash, input, fast, verify, hold, shared verb]
  for (const [search, hash, input, fast, verify, hold, verb] of [
    ['?input=/a.txt&fast=1&hold=1', '', true, true, false, true, null],
    ['?input=/a.txt', '', true, false, false, false, null],
    ['?fast=1&hold=1', '', false, false, false, false, null],
    ['?input=/a.txt&fast=1', '#replay=AbC-_9', true, true, true, false, 'replay'],
    ['', '#watch=AbC', true, false, false, false, 'watch'],
    ['', '#replay=a b', false, false, false, false, null],
    ['', '#other=abc', false, false, false, false, null],
    ['', '#replay=', false, false, false, false, null],
  ]) {
    const got = Settings.read(search, hash, {});
    assert.deepEqual([got.options.input, got.options.fast, got.options.verify, got.options.hold,
                      got.shared && got.shared.verb], [input, fast, verify, hold, verb], search + hash);
    if (got.shared) assert.equal(got.input, null);
  }
});
