// Gamepads of the standard mapping, read once a retrace by the device into
// the same queue as the keys.
function SorukPads(page) {
  'use strict';
  const padsHeld = new Map();  // pad index -> the set of its inputs held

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
    const before = padsHeld.get(index) || new Set();
    const source = 'pad' + index;
    let used = false;
    for (const i of now) {
      if (before.has(i)) continue;
      used = true;
      const key = SorukKeys.padKey(i);
      if (key) page.keys.hold(key, source, true);
      else page.keys.goOn();
    }
    for (const i of before) if (!now.has(i) && SorukKeys.padKey(i)) page.keys.hold(SorukKeys.padKey(i), source, false);
    if (now.size) padsHeld.set(index, now);
    else padsHeld.delete(index);
    if (used) page.touch.fadeControls();
  }

  return { pads };
}
