// Gamepads of the standard mapping, read once a retrace by the device into
// the same queue as the keys.
function SorukPads(page) {
  'use strict';
  // pad index -> its inputs held, each with the PC key its press pressed
  // (null: none) or the page's action ({ page: id }), let go of as pressed
  // even when rebound meanwhile
  const padsHeld = new Map();

  function pads() {
    let list = [];
    try {
      list = navigator.getGamepads ? navigator.getGamepads() || [] : [];
    } catch (e) {
      return;  // a frame without the gamepad permission: no pads
    }
    const seen = new Set();
    for (const gamepad of list) {
      if (!gamepad || gamepad.connected === false || gamepad.mapping !== 'standard') continue;
      seen.add(gamepad.index);
      inputs(gamepad.index, SorukKeys.padInputs(gamepad));
    }
    for (const index of [...padsHeld.keys()]) if (!seen.has(index)) inputs(index, new Set());
  }

  function inputs(index, now) {
    const before = padsHeld.get(index) || new Map();
    const after = new Map();
    const source = 'pad' + index;
    let used = false;
    // The pad's inputs as the player's bindings give them; a press that
    // picks a button in the Keys panel plays no part.
    for (const i of now) {
      if (before.has(i)) {
        after.set(i, before.get(i));
        continue;
      }
      used = true;
      if (page.remap.takeButton(i)) {
        after.set(i, null);
        continue;
      }
      const own = page.remap.padPage(i);
      if (own !== null) {
        after.set(i, { page: own });
        page.keys.pageAction(own, source + ':' + i, true, false);
        continue;
      }
      const key = page.remap.pad(i);
      after.set(i, key);
      if (key) page.keys.hold(key, source, true);
      else page.keys.goOn();
    }
    before.forEach((key, i) => {
      if (now.has(i) || !key) return;
      if (typeof key === 'object') page.keys.pageAction(key.page, source + ':' + i, false, false);
      else page.keys.hold(key, source, false);
    });
    if (after.size) padsHeld.set(index, after);
    else padsHeld.delete(index);
    if (used) page.touch.fadeControls();
  }

  return { pads };
}
