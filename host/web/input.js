// The keyboard: the PC's keys queued for the device, which takes them at
// retrace starts; the page's own keys (Pause, Tab held, or the keys the
// player gave them; Alt+Enter) never reach the game.
function SorukKeyboard(page) {
  'use strict';
  const $ = page.$;
  let typed = [];
  const swallowed = new Set();  // the page's own keys, down: their repeats and release stay here
  let next = false;  // a tap or a pad's button: goes on where the game waits for a key
  const pressedAs = new Map();  // a key held -> the PC key its press pressed

  function send(code, down) {
    if (page.options.fast || page.ended) return;
    typed.push(...SorukKeys.scanCodes(code, down));
  }
  const tap = (code) => { send(code, true); send(code, false); };
  const held = SorukKeys.holders(send);

  // Pause holds the game still, Tab held runs it as fast as it goes. The
  // page holds it too while a panel covers the picture (stillFor), apart
  // from the player's own Pause, which outlasts the panel.
  let paused = false, rushing = false;
  const rushers = new Set();  // what holds Fast: 'key:CODE', 'padN:INPUT'
  const stills = new Set();
  const still = () => paused || stills.size > 0;
  function showHolds() {
    if (!page.picture.noting()) $('note').textContent = still() ? 'Paused' : rushing ? 'Fast' : '';
    $('pause').textContent = paused ? 'Go on' : 'Pause';
    $('pause').setAttribute('aria-pressed', String(paused));
  }
  // The game reads no pads while it is held: the page reads them itself, so
  // that a pad's Pause can go on again.
  let reading = 0;
  function setPaused(p) {
    if (page.options.fast || page.ended) return;
    paused = p;
    clearInterval(reading);
    reading = paused ? setInterval(() => page.pads.pads(), 50) : 0;
    showHolds();
  }
  function stillFor(reason, on) {
    if (on && !page.options.fast && !page.ended) stills.add(reason);
    else stills.delete(reason);
    showHolds();
  }
  function setRushing(r) {
    if (page.options.fast || page.ended || rushing === r) return;
    rushing = r;
    showHolds();
  }
  // Fast runs while any of its keys or buttons is held; each lets go of its
  // own hold, even when Fast was moved meanwhile.
  function rush(source, on) {
    if (on) rushers.add(source);
    else rushers.delete(source);
    setRushing(rushers.size > 0);
  }
  // The page's own action of a key or a pad's button going down or up.
  function pageAction(id, source, down, repeat) {
    if (id === 'pause' && down && !repeat) setPaused(!paused);
    if (id === 'fast') rush(source, down);
  }

  function onKey(event) {
    if (page.remap.takeKey(event)) return;
    const down = event.type === 'keydown';
    const code = event.code;
    if (down && !event.repeat && code === 'Enter' && event.altKey) {
      event.preventDefault();
      swallowed.add(code);
      page.picture.toggleFullscreen();
      return;
    }
    if (swallowed.has(code)) {
      event.preventDefault();
      if (!down) swallowed.delete(code);
      return;
    }
    // The page's own keys: never the game's. A release lets go of Fast as
    // held, and of a game's key pressed before the key became the page's.
    const own = page.remap.page(code);
    if (!down && rushers.has('key:' + code)) rush('key:' + code, false);
    if (own !== null && (down || !pressedAs.has(code))) {
      event.preventDefault();
      if (down && !page.started) page.audio.start();
      pageAction(own, 'key:' + code, down, event.repeat);
      return;
    }
    if (down && !page.started) {
      // The first key starts the sound (a key press lets a page play) and
      // takes the invitation away; the game does not see it.
      if (!event.ctrlKey && !event.metaKey && !SorukKeys.BROWSER_KEYS.has(code)) {
        event.preventDefault();
        swallowed.add(code);
        page.audio.start();
      }
      return;
    }
    // An on-screen keyboard's keys come as text (see the name field); Pause
    // has no PC key but can be given an action of the game's.
    if (!(code in SorukKeys.KEYS) && code !== 'Pause') return;
    // The page never scrolls or moves focus on a game key; the browser keeps
    // its shortcuts with Ctrl and its few keys of its own.
    if (!event.ctrlKey && !event.metaKey && !SorukKeys.BROWSER_KEYS.has(code)) event.preventDefault();
    if (down) page.touch.fadeControls();
    // The PC key the player's bindings give this key, if any (its holder is
    // the key itself); its release lets go of what its press pressed, even
    // when the key was rebound meanwhile.
    const pc = down && !event.repeat ? page.remap.key(code) : pressedAs.get(code);
    if (pc === null || pc === undefined) return;
    const source = 'key:' + code;
    if (down && event.repeat) {
      if (held.heldBy(pc, source)) send(pc, true);  // typematic repeats are makes again, as on the PC
      return;
    }
    if (!down && !held.heldBy(pc, source)) return;  // a release with no press on this page
    if (down) pressedAs.set(code, pc);
    else pressedAs.delete(code);
    held.hold(pc, source, down);
    if (down && pc === 'Enter') page.touch.typedEnter();
  }

  // A key held while the page loses the keyboard would never come up.
  function releaseAll() {
    for (const code of pressedAs.keys()) held.releaseFrom('key:' + code);
    pressedAs.clear();
    for (const source of [...rushers]) if (source.startsWith('key:')) rushers.delete(source);
    setRushing(rushers.size > 0);
  }

  function takeKeys(pointer, room) {
    const n = Math.min(room, typed.length);
    for (let i = 0; i < n; ++i) HEAPU8[pointer + i] = typed[i];
    typed = typed.slice(n);
    return n;
  }
  function takeNext() {
    const n = next;
    next = false;
    return n;
  }

  window.addEventListener('keydown', onKey, true);
  window.addEventListener('keyup', onKey, true);
  window.addEventListener('blur', releaseAll);

  return {
    tap, hold: held.hold, releaseFrom: held.releaseFrom, releaseAll, takeKeys, takeNext,
    goOn: () => { next = true; },
    showHolds, togglePause: () => setPaused(!paused), pageAction,
    stillFor,
    end: () => { releaseAll(); rushers.clear(); setRushing(false); clearInterval(reading); paused = false; stills.clear(); showHolds(); },
    holds: () => (still() ? 1 : 0) | (rushing ? 2 : 0),
  };
}
