// What the page's address and the player's kept settings ask for: an option
// in the address wins for this visit and is not kept. Pure, so that node can
// test it without a browser.
var SorukSettings = (function () {
  'use strict';

  // The kept settings as an object, whatever the browser kept.
  function parseKept(text) {
    try {
      const kept = JSON.parse(text || '{}');
      return kept && typeof kept === 'object' && !Array.isArray(kept) ? kept : {};
    } catch (e) {
      return {};
    }
  }

  const clampVolume = (v) => Math.max(0, Math.min(100, v));

  // A shared replay travels in the fragment, which never reaches the server:
  // #replay=DATA proves it at full speed, #watch=DATA plays it in real time.
  function sharedReplay(hash) {
    const shared = /^#(replay|watch)=([A-Za-z0-9_-]+)$/.exec(hash || '');
    return shared ? { verb: shared[1], data: shared[2] } : null;
  }

  // search and hash as location has them; kept as parseKept gives it.
  function read(search, hash, kept) {
    const params = new URLSearchParams(search);
    const flag = (name) => params.get(name) === '1' || params.get(name) === 'true';
    const setting = (name, fallback) => (typeof kept[name] === typeof fallback ? kept[name] : fallback);
    const shared = sharedReplay(hash);
    const input = shared ? null : params.get('input');
    const proving = shared !== null && shared.verb === 'replay';
    const options = {
      fast: (input !== null && flag('fast')) || proving,
      hold: input !== null && flag('hold'),
      input: input !== null || shared !== null,
      verify: proving,
      raw: params.has('speaker') ? params.get('speaker') === 'raw' : setting('speaker', 'cone') === 'raw',
      trace: flag('trace'),
      square: params.has('square') ? flag('square') : setting('square', false),
      mute: params.has('mute') ? flag('mute') : setting('mute', false),
      look: (params.has('look') ? params.get('look') : setting('look', 'sharp')) === 'crt' ? 'crt' : 'sharp',
      // In play, each frame shown a retrace sooner (the game's --runahead).
      runahead: params.has('runahead') ? flag('runahead') : setting('runahead', true),
    };
    const asked = parseInt(params.get('volume'), 10);  // 0 to 100; anything else: the kept one, or full
    const keptVolume = setting('volume', 100);
    const volume = clampVolume(Number.isFinite(asked) ? asked : Number.isFinite(keptVolume) ? keptVolume : 100);
    // A test of the machine's state (the game's SORUK_STATE_CHECK): frames back.
    const check = params.get('statecheck');
    const stateCheck = check !== null && /^[0-9]{1,6}$/.test(check) ? check : null;
    return { shared, input, proving, options, volume, stateCheck };
  }

  return { parseKept, read };
})();
