// The PC's keys as the page makes them: KeyboardEvent.code (where the key is,
// never what it types) to set-1 scan codes, who holds each key, the name
// field's text as key taps and a standard gamepad's inputs. Pure, so that
// node can test it without a browser.
var SorukKeys = (function () {
  'use strict';

  const KEYS = {
    Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06, Digit6: 0x07,
    Digit7: 0x08, Digit8: 0x09, Digit9: 0x0A, Digit0: 0x0B, Minus: 0x0C, Equal: 0x0D, Backspace: 0x0E,
    Tab: 0x0F, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14, KeyY: 0x15, KeyU: 0x16,
    KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1A, BracketRight: 0x1B, Enter: 0x1C,
    ControlLeft: 0x1D, KeyA: 0x1E, KeyS: 0x1F, KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23,
    KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2A,
    Backslash: 0x2B, KeyZ: 0x2C, KeyX: 0x2D, KeyC: 0x2E, KeyV: 0x2F, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32,
    Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38,
    Space: 0x39, CapsLock: 0x3A, F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F5: 0x3F, F6: 0x40, F7: 0x41,
    F8: 0x42, F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47, Numpad8: 0x48,
    Numpad9: 0x49, NumpadSubtract: 0x4A, Numpad4: 0x4B, Numpad5: 0x4C, Numpad6: 0x4D, NumpadAdd: 0x4E,
    Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53, IntlBackslash: 0x56,
    F11: 0x57, F12: 0x58,
    // The keys the PC sends with E0h first.
    NumpadEnter: 0x11C, ControlRight: 0x11D, NumpadDivide: 0x135, AltRight: 0x138, Home: 0x147,
    ArrowUp: 0x148, PageUp: 0x149, ArrowLeft: 0x14B, ArrowRight: 0x14D, End: 0x14F, ArrowDown: 0x150,
    PageDown: 0x151, Insert: 0x152, Delete: 0x153, MetaLeft: 0x15B, MetaRight: 0x15C, ContextMenu: 0x15D,
  };
  // Left to the browser as well: reload, fullscreen, its tools.
  const BROWSER_KEYS = new Set(['F5', 'F11', 'F12']);

  // The bytes the PC's keyboard sends for a key going down or up; none for a key it has not.
  function scanCodes(code, down) {
    const key = Object.prototype.hasOwnProperty.call(KEYS, code) ? KEYS[code] : undefined;
    if (key === undefined) return [];
    const make = key & 0xFF;
    return [...(key & 0x100 ? [0xE0] : []), down ? make : make | 0x80];
  }

  // Who holds each PC key: the keyboard, a finger, a pad. The key goes down
  // with the first and up with the last, as one key on the PC; send(code,
  // down) is told then.
  function holders(send) {
    const by = new Map();
    function hold(code, source, down) {
      let set = by.get(code);
      if (!set) by.set(code, (set = new Set()));
      if (down === set.has(source)) return;
      if (down) set.add(source);
      else set.delete(source);
      if (set.size === (down ? 1 : 0)) send(code, down);
    }
    const heldBy = (code, source) => by.has(code) && by.get(code).has(source);
    function releaseFrom(source) {
      by.forEach((set, code) => { if (set.has(source)) hold(code, source, false); });
    }
    return { hold, heldBy, releaseFrom };
  }

  // The characters the game takes in a name, as the keys that type them.
  const charKey = (ch) => (/^[A-Z]$/.test(ch) ? 'Key' + ch : /^[0-9]$/.test(ch) ? 'Digit' + ch
                                                                      : ch === ' ' ? 'Space' : null);
  // What a system keyboard typed into the name field: the field's text, in
  // the characters the game takes, against what it held before.
  const nameText = (value) => [...value.toUpperCase()].filter((ch) => charKey(ch) !== null).join('');
  // The keys to tap to make the game's name of before that of now (both nameText).
  function nameTaps(before, now) {
    let same = 0;
    while (same < before.length && same < now.length && before[same] === now[same]) ++same;
    return [...Array(before.length - same).fill('Backspace'), ...[...now.slice(same)].map(charKey)];
  }

  // A standard gamepad: its buttons by number, and the stick's four
  // directions as inputs 100 to 103 after them.
  const DEAD_ZONE = 0.25;  // of the stick's travel
  const PAD_KEYS = { 0: 'Space', 8: 'Escape', 9: 'Enter', 12: 'ArrowUp', 13: 'ArrowDown', 14: 'ArrowLeft',
                     15: 'ArrowRight', 100: 'ArrowLeft', 101: 'ArrowRight', 102: 'ArrowUp', 103: 'ArrowDown' };
  function padInputs(gamepad) {
    const now = new Set();
    (gamepad.buttons || []).forEach((b, i) => { if (b && typeof b === 'object' ? b.pressed : b > 0.5) now.add(i); });
    const axes = gamepad.axes || [];
    const x = Number(axes[0]) || 0, y = Number(axes[1]) || 0;
    if (x < -DEAD_ZONE) now.add(100);
    if (x > DEAD_ZONE) now.add(101);
    if (y < -DEAD_ZONE) now.add(102);
    if (y > DEAD_ZONE) now.add(103);
    return now;
  }
  // The PC key of a pad's input, or null: another button goes on where the game waits.
  const padKey = (input) => (Object.prototype.hasOwnProperty.call(PAD_KEYS, input) ? PAD_KEYS[input] : null);

  // The game's actions by the PC key each presses, as the Keys panel lists
  // them, and the standard pad's buttons by the names the panel gives them.
  const ACTIONS = [['Left', 'ArrowLeft'], ['Right', 'ArrowRight'], ['Up', 'ArrowUp'], ['Down', 'ArrowDown'],
                   ['Shoot', 'Space'], ['Enter', 'Enter'], ['Esc', 'Escape'], ['Sound', 'KeyS']];
  // The page's own actions, which the game never sees: [name, id, key, pad
  // button or null]. Pause toggles, Fast runs the game as fast as it goes while held.
  const PAGE_ACTIONS = [['Pause', 'pause', 'Pause', 16], ['Fast', 'fast', 'Tab', null]];
  const BUTTONS = ['south', 'east', 'west', 'north', 'left shoulder', 'right shoulder', 'left trigger',
                   'right trigger', 'back', 'start', 'left stick', 'right stick', 'D-pad up', 'D-pad down',
                   'D-pad left', 'D-pad right', 'guide'];
  // (No holes in destructuring: Emscripten's optimiser does not read them.)
  const CODES = ACTIONS.map((a) => a[1]);
  const PAGE_IDS = PAGE_ACTIONS.map((a) => a[1]);
  const ALL = CODES.concat(PAGE_IDS);
  const isAction = (code) => CODES.includes(code);
  const isPage = (id) => PAGE_IDS.includes(id);
  const pageAction = (id) => PAGE_ACTIONS.find((a) => a[1] === id);
  // Any key but the browser's own (reload, fullscreen, its tools); Pause
  // has no PC key but can still be pressed.
  const bindable = (code) => (Object.prototype.hasOwnProperty.call(KEYS, code) || code === 'Pause') &&
                             !BROWSER_KEYS.has(code);
  const own = (o, k) => o && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);
  const defaultKey = (action) => (isPage(action) ? pageAction(action)[2] : action);
  function defaultButton(action) {
    if (isPage(action)) return pageAction(action)[3];
    for (let i = 0; i < BUTTONS.length; ++i) if (PAD_KEYS[i] === action) return i;
    return null;
  }

  // The player's bindings as the browser kept them: keys {action: key} and
  // pad {action: button}, for the game's actions (by their PC key) and the
  // page's (by id); anything not an action or not a key is ignored.
  function bindings(keptKeys, keptPad) {
    const keyOf = (action) => (own(keptKeys, action) && bindable(keptKeys[action]) ? keptKeys[action]
                                                                                     : defaultKey(action));
    // -1: the action has no button (it gave its own away, or the player chose none).
    function buttonOf(action) {
      const b = own(keptPad, action) ? keptPad[action] : undefined;
      if (b === -1) return null;
      return Number.isInteger(b) && b >= 0 && b < BUTTONS.length ? b : defaultButton(action);
    }
    // The page's action on the key at code, or null. It comes first: a key
    // of the page's never reaches the game.
    function page(code) {
      for (const id of PAGE_IDS) if (keyOf(id) === code) return id;
      return null;
    }
    // The PC key the key at code presses, or null for none: a key an action
    // took presses it, an action's own key that it left presses nothing.
    function key(code) {
      if (page(code) !== null) return null;
      for (const action of CODES) if (keyOf(action) === code) return action;
      return isAction(code) || !Object.prototype.hasOwnProperty.call(KEYS, code) ? null : code;
    }
    // The page's action on a pad's input, or null.
    function padPage(input) {
      for (const id of PAGE_IDS) if (buttonOf(id) === input) return id;
      return null;
    }
    // The same as key for a pad's input; null goes on where the game waits.
    // The stick's directions stay as they are.
    function pad(input) {
      if (input >= 100) return padKey(input);
      if (padPage(input) !== null) return null;
      for (const action of CODES) if (buttonOf(action) === input) return action;
      const was = padKey(input);
      return was !== null && isAction(was) ? null : was;
    }
    return { key, pad, page, padPage, keyOf, buttonOf };
  }

  // The kept keys with the action on the key at code; the action that had
  // that key takes the one the action leaves (the two swap). Null for a key
  // the page cannot give, or an action it does not have.
  function assignKey(keptKeys, action, code) {
    if (!bindable(code) || !ALL.includes(action)) return null;
    const now = bindings(keptKeys, {});
    const next = {};
    for (const a of ALL) if (now.keyOf(a) !== defaultKey(a)) next[a] = now.keyOf(a);
    const old = now.keyOf(action);
    for (const other of ALL)
      if (other !== action && now.keyOf(other) === code) next[other] = old;
    next[action] = code;
    for (const a of Object.keys(next)) if (next[a] === defaultKey(a)) delete next[a];
    return next;
  }
  // And a pad's button, the same way; null for no such button. A page's
  // action may have none (button null); a game's then goes on as any button.
  function assignButton(keptPad, action, button) {
    if (!ALL.includes(action)) return null;
    if (button === null ? !isPage(action) : !Number.isInteger(button) || button < 0 || button >= BUTTONS.length)
      return null;
    const now = bindings({}, keptPad);
    const next = {};
    for (const a of ALL) if (own(keptPad, a)) next[a] = now.buttonOf(a) === null ? -1 : now.buttonOf(a);
    const old = now.buttonOf(action);
    if (button !== null)
      for (const other of ALL)
        if (other !== action && now.buttonOf(other) === button) next[other] = old === null ? -1 : old;
    next[action] = button === null ? -1 : button;
    return next;
  }

  // What a change did besides what was asked, in words for the panel: the
  // actions whose key or button moved, and a key of the game's that the
  // page took. Names are the panel's ([name, id] pairs of both lists).
  function moved(before, after, action, kind, keyName, buttonName) {
    const name = (a) => ACTIONS.concat(PAGE_ACTIONS).find((x) => x[1] === a)[0];
    const was = kind === 'key' ? bindings(before, {}) : bindings({}, before);
    const now = kind === 'key' ? bindings(after, {}) : bindings({}, after);
    const of = kind === 'key' ? (b, a) => b.keyOf(a) : (b, a) => b.buttonOf(a);
    const label = kind === 'key' ? keyName : (b) => (b === null ? 'no button' : buttonName(b));
    const said = [];
    for (const a of ALL)
      if (a !== action && of(was, a) !== of(now, a))
        said.push(`${label(of(was, a))} was ${name(a)}'s: ` +
                  (of(now, a) === null ? `${name(a)} now has no button.` : `${name(a)} is now on ${label(of(now, a))}.`));
    // A key that played the game as itself (a letter of the name) now plays nothing.
    const code = of(now, action);
    if (kind === 'key' && isPage(action) && said.length === 0 && was.key(code) !== null)
      said.push(`${keyName(code)} no longer reaches the game.`);
    return said.join(' ');
  }

  return { KEYS, BROWSER_KEYS, ACTIONS, PAGE_ACTIONS, BUTTONS, scanCodes, holders, nameText, nameTaps, padInputs, padKey,
           bindings, assignKey, assignButton, moved };
})();
