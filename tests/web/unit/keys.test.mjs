// The PC's keys as the page makes them from the browser's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { load } from './load.mjs';

const Keys = load('keys.js', 'SorukKeys');

test('a key goes down and up as the PC sends it: E0h first for the extended keys, nothing for a key it has not', () => {
  for (const [code, down, up] of [
    ['KeyA', [0x1E], [0x9E]],
    ['Space', [0x39], [0xB9]],
    ['Enter', [0x1C], [0x9C]],
    ['NumpadEnter', [0xE0, 0x1C], [0xE0, 0x9C]],
    ['ArrowLeft', [0xE0, 0x4B], [0xE0, 0xCB]],
    ['Escape', [0x01], [0x81]],
    ['F12', [0x58], [0xD8]],
    ['Pause', [], []],
    ['toString', [], []],
    ['', [], []],
  ]) {
    assert.deepEqual(Keys.scanCodes(code, true), down, code);
    assert.deepEqual(Keys.scanCodes(code, false), up, code);
  }
});

test('a key held by the keyboard, a finger and a pad goes down with the first and up with the last', () => {
  const sent = [];
  const held = Keys.holders((code, down) => sent.push(`${down ? 'down' : 'up'} ${code}`));
  held.hold('Space', 'key', true);
  held.hold('Space', 'finger1', true);
  held.hold('Space', 'key', true);  // a second press by the same holder is no new press
  held.hold('ArrowLeft', 'pad0', true);
  held.hold('Space', 'key', false);
  assert.deepEqual(sent, ['down Space', 'down ArrowLeft']);
  assert.equal(held.heldBy('Space', 'finger1'), true);
  assert.equal(held.heldBy('Space', 'key'), false);
  held.hold('Space', 'pad0', false);  // a release by one that never pressed it
  assert.deepEqual(sent, ['down Space', 'down ArrowLeft']);
  held.releaseFrom('finger1');
  held.releaseFrom('pad0');
  assert.deepEqual(sent, ['down Space', 'down ArrowLeft', 'up Space', 'up ArrowLeft']);
});

test('what a system keyboard types into the name field becomes the keys that make the same name in the game', () => {
  // [the field before, the field now, the keys tapped]
  for (const [before, now, taps] of [
    ['', 'Zoe 7', ['KeyZ', 'KeyO', 'KeyE', 'Space', 'Digit7']],
    ['ZOE', 'ZO', ['Backspace']],
    ['ABC', 'ABX', ['Backspace', 'KeyX']],
    ['ABC', 'xABC', ['Backspace', 'Backspace', 'Backspace', 'KeyX', 'KeyA', 'KeyB', 'KeyC']],
    ['AB', 'AB', []],
    // What the game never takes is not typed, and never counted as typed.
    ['', 'A-B!', ['KeyA', 'KeyB']],
    ['A-B', 'AB', []],
    ['A-B', 'A-', ['Backspace']],
    ['', 'é', []],
  ]) {
    const was = Keys.nameText(before), is = Keys.nameText(now);
    assert.deepEqual(Keys.nameTaps(was, is), taps, `${before} -> ${now}`);
  }
});

test('a standard gamepad: buttons pressed as objects or numbers, the stick only past its dead zone', () => {
  const pad = (buttons, axes) => [...Keys.padInputs({ buttons, axes })].sort((a, b) => a - b);
  const off = { pressed: false, value: 0 }, on = { pressed: true, value: 1 };
  for (const [buttons, axes, inputs] of [
    [[on, off, off, on], [0, 0], [0, 3]],
    [[1, 0.2, 0.9], [0, 0], [0, 2]],
    [[], [-0.2, 0.2], []],
    [[], [-0.9, 0], [100]],
    [[], [0.9, -0.9], [101, 102]],
    [[], [0, 0.3], [103]],
    [[], [NaN, undefined], []],
    [[null, on], [], [1]],
  ]) assert.deepEqual(pad(buttons, axes), inputs, JSON.stringify([buttons, axes]));
  // South shoots, Start is Enter, the D-pad and the stick move; the rest go on where the game waits.
  assert.deepEqual([0, 9, 14, 100, 101, 3, 1].map(Keys.padKey),
                   ['Space', 'Enter', 'ArrowLeft', 'ArrowLeft', 'ArrowRight', null, null]);
});

test('the player\'s keys: an action on a free key leaves its own key doing nothing; on another action\'s key the two swap', () => {
  const played = (kept) => {
    const b = Keys.bindings(kept, {});
    return ['KeyK', 'Space', 'ArrowLeft', 'KeyA'].map((code) => `${code}:${b.key(code)}`).join(' ');
  };
  assert.equal(played({}), 'KeyK:KeyK Space:Space ArrowLeft:ArrowLeft KeyA:KeyA');
  const onK = Keys.assignKey({}, 'Space', 'KeyK');
  assert.deepEqual(onK, { Space: 'KeyK' });
  assert.equal(played(onK), 'KeyK:Space Space:null ArrowLeft:ArrowLeft KeyA:KeyA');
  const swapped = Keys.assignKey(onK, 'ArrowLeft', 'KeyK');
  assert.deepEqual(swapped, { Space: 'ArrowLeft', ArrowLeft: 'KeyK' });
  assert.equal(played(swapped), 'KeyK:ArrowLeft Space:null ArrowLeft:Space KeyA:KeyA');
  // Back on its own key, nothing is kept for it.
  assert.deepEqual(Keys.assignKey(onK, 'Space', 'Space'), {});
  // The browser's keys are never the game's; a kept key that is no key is ignored.
  for (const code of ['F5', 'F11', 'F12', 'toString']) assert.equal(Keys.assignKey({}, 'Space', code), null, code);
  assert.equal(played({ Space: 'NoSuchKey', toString: 'KeyA' }), 'KeyK:KeyK Space:Space ArrowLeft:ArrowLeft KeyA:KeyA');
});

test('the player\'s pad: an action on a free button leaves its own to go on; on another action\'s button the two swap', () => {
  const played = (kept) => {
    const b = Keys.bindings({}, kept);
    return [0, 3, 14, 100].map((i) => `${i}:${b.pad(i)}`).join(' ');
  };
  assert.equal(played({}), '0:Space 3:null 14:ArrowLeft 100:ArrowLeft');
  const onNorth = Keys.assignButton({}, 'Space', 3);
  assert.equal(played(onNorth), '0:null 3:Space 14:ArrowLeft 100:ArrowLeft');
  const swapped = Keys.assignButton(onNorth, 'ArrowLeft', 3);
  assert.equal(played(swapped), '0:null 3:ArrowLeft 14:Space 100:ArrowLeft');
  // Sound has no button of its own: the one it takes from Shoot leaves Shoot with none.
  assert.equal(played(Keys.assignButton({}, 'KeyS', 0)), '0:KeyS 3:null 14:ArrowLeft 100:ArrowLeft');
  assert.equal(Keys.bindings({}, Keys.assignButton({}, 'KeyS', 0)).buttonOf('Space'), null);
  assert.equal(Keys.assignButton({}, 'Space', 17), null);
});

test('the page\'s own actions: their keys never reach the game, a conflict swaps and is named, a pad\'s may have none', () => {
  const keyName = (code) => code.replace(/^Key|^Digit/, '');
  const buttonName = (b) => Keys.BUTTONS[b];
  // What each key does now: the page's action (upper case) or the PC key it presses.
  const keysDo = (kept) => {
    const b = Keys.bindings(kept, {});
    return ['Pause', 'Tab', 'KeyP', 'Space', 'KeyK', 'KeyS']
      .map((code) => `${code}:${b.page(code) !== null ? b.page(code).toUpperCase() : b.key(code)}`).join(' ');
  };
  // [kept before, action, key pressed, what the keys then do, what the panel says]
  for (const [before, action, code, does, said] of [
    [{}, null, null, 'Pause:PAUSE Tab:FAST KeyP:KeyP Space:Space KeyK:KeyK KeyS:KeyS', null],
    // A free key: the page's old key then plays nothing; a letter taken says the game has lost it.
    [{}, 'pause', 'KeyP', 'Pause:null Tab:FAST KeyP:PAUSE Space:Space KeyK:KeyK KeyS:KeyS', 'P no longer reaches the game.'],
    [{}, 'fast', 'KeyP', 'Pause:PAUSE Tab:Tab KeyP:FAST Space:Space KeyK:KeyK KeyS:KeyS', 'P no longer reaches the game.'],
    // Another action's key: the two swap, and the panel names it.
    [{}, 'pause', 'Space', 'Pause:Space Tab:FAST KeyP:KeyP Space:PAUSE KeyK:KeyK KeyS:KeyS',
     'Space was Shoot\'s: Shoot is now on Pause.'],
    [{ Space: 'KeyK' }, 'fast', 'KeyK', 'Pause:PAUSE Tab:Space KeyP:KeyP Space:null KeyK:FAST KeyS:KeyS',
     'K was Shoot\'s: Shoot is now on Tab.'],
    [{}, 'KeyS', 'Tab', 'Pause:PAUSE Tab:KeyS KeyP:KeyP Space:Space KeyK:KeyK KeyS:FAST',
     'Tab was Fast\'s: Fast is now on S.'],
    [{}, 'pause', 'Tab', 'Pause:FAST Tab:PAUSE KeyP:KeyP Space:Space KeyK:KeyK KeyS:KeyS',
     'Tab was Fast\'s: Fast is now on Pause.'],
    // Back on its own key, nothing is kept; the browser's keys stay refused.
    [{ pause: 'KeyP' }, 'pause', 'Pause', 'Pause:PAUSE Tab:FAST KeyP:KeyP Space:Space KeyK:KeyK KeyS:KeyS', ''],
    [{}, 'pause', 'F11', null, null],
    [{}, 'pause', 'F5', null, null],
    [{}, 'nosuch', 'KeyP', null, null],
    // Kept values that are no key fall back to the defaults.
    [{ pause: 'F12', fast: 'NoSuchKey' }, null, null, 'Pause:PAUSE Tab:FAST KeyP:KeyP Space:Space KeyK:KeyK KeyS:KeyS', null],
  ]) {
    const what = JSON.stringify([before, action, code]);
    const after = action === null ? before : Keys.assignKey(before, action, code);
    if (does === null) {
      assert.equal(after, null, what);
      continue;
    }
    assert.equal(keysDo(after), does, what);
    if (said !== null) assert.equal(Keys.moved(before, after, action, 'key', keyName, buttonName), said, what);
  }
  assert.deepEqual(Keys.assignKey({ pause: 'KeyP' }, 'pause', 'Pause'), {});

  // The pad: Guide pauses at first; a page's action may have no button, and then its old one goes on as any.
  const padDoes = (kept) => {
    const b = Keys.bindings({}, kept);
    return [0, 3, 16].map((i) => `${i}:${b.padPage(i) !== null ? b.padPage(i).toUpperCase() : b.pad(i)}`).join(' ');
  };
  // [kept before, action, button (null: none), what the buttons then do, what the panel says]
  for (const [before, action, button, does, said] of [
    [{}, null, null, '0:Space 3:null 16:PAUSE', null],
    [{}, 'pause', null, '0:Space 3:null 16:null', ''],
    [{}, 'fast', 3, '0:Space 3:FAST 16:PAUSE', ''],
    [{}, 'pause', 0, '0:PAUSE 3:null 16:Space', 'south was Shoot\'s: Shoot is now on guide.'],
    [{ pause: -1 }, 'fast', 0, '0:FAST 3:null 16:null', 'south was Shoot\'s: Shoot now has no button.'],
    [{ pause: -1 }, 'Space', 16, '0:null 3:null 16:Space', ''],
    [{}, 'Space', 16, '0:PAUSE 3:null 16:Space', 'guide was Pause\'s: Pause is now on south.'],
    [{}, 'Space', null, null, null],  // a game's action always has a button to take
    [{}, 'pause', 17, null, null],
    [{ pause: 99, fast: 'x' }, null, null, '0:Space 3:null 16:PAUSE', null],
  ]) {
    const what = JSON.stringify([before, action, button]);
    const after = action === null ? before : Keys.assignButton(before, action, button);
    if (does === null) {
      assert.equal(after, null, what);
      continue;
    }
    assert.equal(padDoes(after), does, what);
    if (said !== null) assert.equal(Keys.moved(before, after, action, 'pad', keyName, buttonName), said, what);
  }
});
