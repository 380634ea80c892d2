// The page around the game: the canvas, the keys, touch and gamepads, the
// sound, the score file in IndexedDB, the remembered settings, replays and
// traces. The game calls the Soruk object from its device (web_device.cpp)
// and never the other way round while it runs, so nothing here re-enters the
// game while it waits.
var Soruk = (function () {
  'use strict';
  const W = 320, H = 200;
  const DIR = '/soruk';              // the game's current directory
  const SCORES = 'SORUK.SCR';
  const SCORE_PATH = DIR + '/' + SCORES;
  const RECORD_BYTES = 242, LEVELS = 5;
  const params = new URLSearchParams(location.search);
  const flag = (name) => params.get(name) === '1' || params.get(name) === 'true';
  // A shared replay travels in the fragment, which never reaches the
  // server: #replay=DATA proves it at full speed, #watch=DATA plays it in
  // real time. DATA is the script, raw deflate, base64url.
  const shared = /^#(replay|watch)=([A-Za-z0-9_-]+)$/.exec(location.hash);
  const input = shared ? null : params.get('input');
  const proving = shared !== null && shared[1] === 'replay';

  // The player's settings, kept in this browser; an option in the address
  // wins for this visit and is not kept.
  const SETTINGS = 'soruk.settings';
  let settings = {};
  try {
    settings = JSON.parse(localStorage.getItem(SETTINGS) || '{}') || {};
  } catch (e) {
    settings = {};
  }
  function remember(name, value) {
    settings[name] = value;
    try {
      localStorage.setItem(SETTINGS, JSON.stringify(settings));
    } catch (e) { /* a browser that keeps nothing: the setting lasts this visit */ }
  }
  const setting = (name, fallback) => (typeof settings[name] === typeof fallback ? settings[name] : fallback);
  const options = {
    fast: (input !== null && flag('fast')) || proving,
    hold: input !== null && flag('hold'),
    input: input !== null || shared !== null,
    verify: proving,
    raw: params.has('speaker') ? params.get('speaker') === 'raw' : setting('speaker', 'cone') === 'raw',
    trace: flag('trace'),
    square: params.has('square') ? flag('square') : setting('square', false),
    mute: params.has('mute') ? flag('mute') : setting('mute', false),
  };
  const asked = parseInt(params.get('volume'), 10);  // 0 to 100; anything else: the kept one, or full
  const keptVolume = Math.max(0, Math.min(100, setting('volume', 100)));
  let volume = Number.isFinite(asked) ? Math.max(0, Math.min(100, asked)) : keptVolume;

  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), text = $('text');
  // One canvas of the picture's own 320 x 200, scaled by the compositor.
  canvas.width = W;
  canvas.height = H;
  const context = canvas.getContext('2d', { alpha: false });
  const picture = context.createImageData(W, H);
  let graphics = false;  // the game is in mode 13h
  let ended = false;

  window.sorukTrace = [];
  window.sorukExit = undefined;
  window.sorukScoreSaves = 0;
  window.sorukPresents = 0;       // pictures drawn
  window.sorukAudioGaps = 0;      // times the queued sound ran dry
  window.sorukAudioState = () => (audio ? audio.state : 'none');

  // ---- the picture

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const aspect = options.square ? W / H : 4 / 3;
    const box = stage.getBoundingClientRect();
    let width = Math.floor(box.width * ratio), height = Math.floor(box.height * ratio);
    if (width <= 0 || height <= 0) return;
    if (width > height * aspect) width = Math.round(height * aspect);
    else height = Math.round(width / aspect);
    // Whole device pixels from the stage's corner: a canvas at a fraction of
    // a pixel would be resampled once more.
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.left = Math.floor((box.width * ratio - width) / 2) / ratio + 'px';
    canvas.style.top = Math.floor((box.height * ratio - height) / 2) / ratio + 'px';
    // Portrait: the touch controls go below the picture rather than over it.
    const below = (box.height * ratio - height) / 2 / ratio;
    stage.classList.toggle('roomy', below >= 120);
  }

  // The device hands over only pictures that changed; the newest is drawn
  // once, at the display's next refresh.
  let pending = 0, scheduled = false;
  function present(pointer) {
    pending = pointer;
    if (!scheduled) {
      scheduled = true;
      requestAnimationFrame(draw);
    }
  }
  function draw() {
    scheduled = false;
    if (!pending) return;
    picture.data.set(HEAPU8.subarray(pending, pending + W * H * 4));
    pending = 0;
    context.putImageData(picture, 0, 0);
    window.sorukPresents++;
    if (window.sorukFirstPictureAt === undefined) window.sorukFirstPictureAt = performance.now();
    showPanels();
  }

  // Mode 13h shows the canvas; in text mode what the program printed shows.
  function showPanels() {
    canvas.hidden = !graphics;
    text.hidden = graphics || text.textContent.length === 0;
  }

  const said = [];  // what the game printed, for a shared replay's verdict
  function print(line) {
    said.push(line);
    text.textContent += line + '\n';
    showPanels();
  }

  // ---- keys: KeyboardEvent.code, where the key is, never what it types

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

  let typed = [];
  const swallowed = new Set();  // the page's own keys, down: their repeats and release stay here
  let next = false;  // a tap or a pad's button: goes on where the game waits for a key

  function send(code, down) {
    const key = KEYS[code];
    if (key === undefined || options.fast || ended) return;
    if (key & 0x100) typed.push(0xE0);
    typed.push(down ? key & 0xFF : (key & 0xFF) | 0x80);
  }
  const tapKey = (code) => { send(code, true); send(code, false); };

  // Who holds each PC key: the keyboard, a finger, a pad. The key goes down
  // with the first and up with the last, as one key on the PC.
  const holders = new Map();
  function hold(code, source, down) {
    let by = holders.get(code);
    if (!by) holders.set(code, (by = new Set()));
    if (down === by.has(source)) return;
    if (down) by.add(source);
    else by.delete(source);
    if (by.size === (down ? 1 : 0)) send(code, down);
  }
  const heldBy = (code, source) => holders.has(code) && holders.get(code).has(source);
  function releaseFrom(source) {
    holders.forEach((by, code) => { if (by.has(source)) hold(code, source, false); });
  }

  // The window's own keys, never the game's: Pause holds the game still, Tab
  // held runs it as fast as it goes.
  let paused = false, rushing = false;
  function showHolds() {
    if (!note.timer) $('note').textContent = paused ? 'Paused' : rushing ? 'Fast' : '';
    $('pause').textContent = paused ? 'Go on' : 'Pause';
    $('pause').setAttribute('aria-pressed', String(paused));
  }
  function setPaused(p) {
    if (options.fast || ended) return;
    paused = p;
    showHolds();
  }
  function setRushing(r) {
    if (options.fast || ended || rushing === r) return;
    rushing = r;
    showHolds();
  }

  function onKey(event) {
    const down = event.type === 'keydown';
    const code = event.code;
    if (down && !event.repeat && code === 'Enter' && event.altKey) {
      event.preventDefault();
      swallowed.add(code);
      toggleFullscreen();
      return;
    }
    if (swallowed.has(code)) {
      event.preventDefault();
      if (!down) swallowed.delete(code);
      return;
    }
    if (code === 'Pause' || code === 'Tab') {
      event.preventDefault();
      if (down && !started) start();
      if (code === 'Pause' && down && !event.repeat) setPaused(!paused);
      if (code === 'Tab') setRushing(down);
      return;
    }
    if (down && !started) {
      // The first key starts the sound (a key press lets a page play) and
      // takes the invitation away; the game does not see it.
      if (!event.ctrlKey && !event.metaKey && !BROWSER_KEYS.has(code)) {
        event.preventDefault();
        swallowed.add(code);
        start();
      }
      return;
    }
    if (!(code in KEYS)) return;  // an on-screen keyboard's keys come as text (see the name field)
    // The page never scrolls or moves focus on a game key; the browser keeps
    // its shortcuts with Ctrl and its few keys of its own.
    if (!event.ctrlKey && !event.metaKey && !BROWSER_KEYS.has(code)) event.preventDefault();
    if (down) fadeControls();
    if (down && event.repeat) {
      if (heldBy(code, 'key')) send(code, true);  // typematic repeats are makes again, as on the PC
      return;
    }
    if (!down && !heldBy(code, 'key')) return;  // a release with no press on this page
    hold(code, 'key', down);
    if (down && code === 'Enter' && document.activeElement === nameField) nameDone();
  }

  // A key held while the page loses the keyboard would never come up.
  function releaseAll() {
    releaseFrom('key');
    setRushing(false);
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

  // ---- touch: buttons over the picture, a tap on it goes on, the system's
  // keyboard for the name

  const pad = $('pad'), nameForm = $('name-form'), nameField = $('name');
  const coarse = () => window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  let touching = false;  // the last input was a touch: the controls show
  function showControls() {
    pad.hidden = !(touching && started && graphics && !ended && !nameEntry());
    pad.classList.remove('faded');
    showNameField();
  }
  function fadeControls() {
    if (touching) pad.classList.add('faded');
  }
  const fingers = new Map();  // pointer id -> the PC key its button holds
  const BUTTONS = { left: 'ArrowLeft', right: 'ArrowRight', shoot: 'Space' };
  for (const id of Object.keys(BUTTONS)) {
    const b = $(id), code = BUTTONS[id];
    b.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      event.stopPropagation();
      if (!started) start();
      fingers.set(event.pointerId, code);
      hold(code, 'finger' + event.pointerId, true);
    });
    const lift = (event) => {
      if (fingers.get(event.pointerId) !== code) return;
      fingers.delete(event.pointerId);
      hold(code, 'finger' + event.pointerId, false);
    };
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) b.addEventListener(type, lift);
    b.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  function onStagePointer(event) {
    if (event.pointerType === 'touch' && !touching) {
      touching = true;
      showControls();
    } else if (event.pointerType === 'touch') {
      pad.classList.remove('faded');
    }
    if (ended || event.target.closest('button, form')) return;
    if (!started) {
      start();  // the first tap starts the sound; the game does not see it
      return;
    }
    if (!nameEntry()) next = true;
  }
  // In the name entry a tap on the picture opens the system's keyboard: the
  // focus moves in the tap itself, after the canvas has taken it.
  stage.addEventListener('click', (event) => {
    if (nameEntry() && !event.target.closest('button, form')) nameField.focus();
  });

  // The name entry: the game waits for a key with its score file open.
  let scoreStreams = 0, waiting = false;
  const nameEntry = () => waiting && scoreStreams > 0;
  function showNameField() {
    const show = touching && nameEntry() && !ended;
    if (nameForm.hidden === !show) return;
    nameForm.hidden = !show;
    if (!show) {
      nameField.value = '';
      typedName = '';
      if (document.activeElement === nameField) nameField.blur();
    }
  }
  // What the system's keyboard typed, as the PC's keys: the field's text
  // against what it held before.
  let typedName = '';
  const CHAR_KEYS = (ch) => (/^[A-Z]$/.test(ch) ? 'Key' + ch : /^[0-9]$/.test(ch) ? 'Digit' + ch
                                                                             : ch === ' ' ? 'Space' : null);
  nameField.addEventListener('input', () => {
    const now = nameField.value.toUpperCase();
    let same = 0;
    while (same < typedName.length && same < now.length && typedName[same] === now[same]) ++same;
    for (let i = typedName.length; i > same; --i) tapKey('Backspace');
    for (const ch of now.slice(same)) {
      const code = CHAR_KEYS(ch);
      if (code) tapKey(code);
    }
    typedName = now;
  });
  function nameDone() {
    nameField.blur();
    nameField.value = '';
    typedName = '';
  }
  nameForm.addEventListener('submit', (event) => {
    event.preventDefault();
    tapKey('Enter');
    nameDone();
  });

  // ---- gamepads: the standard mapping, read once a retrace by the device

  const DEAD_ZONE = 0.25;  // of the stick's travel
  // Button numbers of the standard mapping, and the stick's four directions after them.
  const PAD_KEYS = { 0: 'Space', 8: 'Escape', 9: 'Enter', 12: 'ArrowUp', 13: 'ArrowDown', 14: 'ArrowLeft',
                     15: 'ArrowRight', 100: 'ArrowLeft', 101: 'ArrowRight', 102: 'ArrowUp', 103: 'ArrowDown' };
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
      const now = new Set();
      gamepad.buttons.forEach((b, i) => { if (typeof b === 'object' ? b.pressed : b > 0.5) now.add(i); });
      const x = gamepad.axes[0] || 0, y = gamepad.axes[1] || 0;
      if (x < -DEAD_ZONE) now.add(100);
      if (x > DEAD_ZONE) now.add(101);
      if (y < -DEAD_ZONE) now.add(102);
      if (y > DEAD_ZONE) now.add(103);
      padInputs(gamepad.index, now);
    }
    for (const index of [...padsHeld.keys()]) if (!seen.has(index)) padInputs(index, new Set());
  }
  function padInputs(index, now) {
    const before = padsHeld.get(index) || new Set();
    const source = 'pad' + index;
    let used = false;
    for (const i of now) {
      if (before.has(i)) continue;
      used = true;
      if (i in PAD_KEYS) hold(PAD_KEYS[i], source, true);
      else next = true;
    }
    for (const i of before) if (!now.has(i) && i in PAD_KEYS) hold(PAD_KEYS[i], source, false);
    if (now.size) padsHeld.set(index, now);
    else padsHeld.delete(index);
    if (used) fadeControls();
  }

  // ---- sound: the game renders the speaker; the page queues it back to back

  let started = false;
  let audio = null, gain = null, cursor = 0, muted = options.mute;
  const LEAD = 0.06;  // seconds queued ahead: covers the page's timer jitter

  function start() {
    if (started) return;
    started = true;
    $('start').hidden = true;
    showControls();
    if (!options.fast) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (Context) {
        audio = new Context({ latencyHint: 'interactive' });
        gain = audio.createGain();
        gain.connect(audio.destination);
        audio.resume();
      }
    }
    canvas.focus();
  }

  function audioRate() {
    return audio && audio.state === 'running' && !muted ? audio.sampleRate : 0;
  }

  function play(pointer, count) {
    const now = audio.currentTime;
    if (cursor < now + 0.005 || cursor > now + 4 * LEAD) {
      if (cursor > 0 && cursor < now) window.sorukAudioGaps++;
      cursor = now + LEAD;
    }
    const buffer = audio.createBuffer(1, count, audio.sampleRate);
    buffer.copyToChannel(HEAPF32.subarray(pointer >> 2, (pointer >> 2) + count), 0);
    const node = audio.createBufferSource();
    node.buffer = buffer;
    node.connect(gain);
    node.start(cursor);
    cursor += count / audio.sampleRate;
  }
  // Silence: the queue runs on without a sound of it, and a sound after it
  // starts afresh (no gap: nothing was missing).
  function rest(count) {
    if (cursor > 0 && cursor + count / audio.sampleRate > audio.currentTime) cursor += count / audio.sampleRate;
    else cursor = 0;
  }

  // ---- the score file: IndexedDB holds a copy, written after every write

  let database = null;
  function openDatabase() {
    return new Promise((resolve) => {
      if (!window.indexedDB) return resolve(null);
      let request;
      try {
        request = indexedDB.open('soruk', 1);
      } catch (e) {
        return resolve(null);
      }
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => resolve(request.result);
      request.onerror = request.onblocked = () => resolve(null);
      // A browser that never answers must not keep the game from starting.
      setTimeout(() => resolve(null), 3000);
    });
  }
  function stored(name) {
    return new Promise((resolve) => {
      if (!database) return resolve(null);
      try {
        const get = database.transaction('files').objectStore('files').get(name);
        get.onsuccess = () => resolve(get.result instanceof Uint8Array ? get.result : null);
        get.onerror = () => resolve(null);
      } catch (e) {
        resolve(null);
      }
    });
  }
  function store(name, bytes) {
    return new Promise((resolve) => {
      if (!database) return resolve(false);
      try {
        const t = database.transaction('files', 'readwrite');
        t.objectStore('files').put(bytes, name);
        t.oncomplete = () => resolve(true);
        t.onerror = t.onabort = () => resolve(false);
      } catch (e) {
        resolve(false);
      }
    });
  }
  function forget(name) {
    return new Promise((resolve) => {
      if (!database) return resolve(false);
      try {
        const t = database.transaction('files', 'readwrite');
        t.objectStore('files').delete(name);
        t.oncomplete = () => resolve(true);
        t.onerror = t.onabort = () => resolve(false);
      } catch (e) {
        resolve(false);
      }
    });
  }
  function storedNames() {
    return new Promise((resolve) => {
      if (!database) return resolve([]);
      try {
        const keys = database.transaction('files').objectStore('files').getAllKeys();
        keys.onsuccess = () => resolve(keys.result.filter((k) => typeof k === 'string'));
        keys.onerror = () => resolve([]);
      } catch (e) {
        resolve([]);
      }
    });
  }
  function scoreBytes() {
    try {
      return FS.readFile(SCORE_PATH);
    } catch (e) {
      return null;
    }
  }
  const sameBytes = (a, b) => a && b && a.length === b.length && a.every((v, i) => v === b[i]);

  // Two tabs may finish a game at once. Each re-reads the table as it writes
  // its entry, as the native game does; before a key that may end a name
  // entry, the device asks for the score file every tab last stored, and the
  // lock is kept until this tab's write of it is stored too.
  let lock = null;         // releases the lock this tab holds
  let locking = false, current = false, storing = 0, refreshing = false;
  function withLock(work) {
    if (navigator.locks && navigator.locks.request) {
      return navigator.locks.request('soruk-scores', () => new Promise((release) => work(release)))
        .catch(() => work(() => {}));
    }
    return work(() => {});
  }
  function lockScores() {
    if (!database) return false;
    if (lock || locking) return true;  // held since the last read: no tab wrote meanwhile
    locking = true;
    current = false;
    withLock((release) => {
      lock = release;
      stored(SCORES).then((bytes) => {
        // Written while the game waits for a key: it runs only after this.
        if (bytes && !sameBytes(bytes, scoreBytes())) {
          refreshing = true;  // the copy of what is stored is not stored again
          FS.writeFile(SCORE_PATH, bytes);
          refreshing = false;
        }
        locking = false;
        current = true;
      });
    });
    return true;
  }
  function unlockScores() {
    if (!lock || locking || storing > 0) return;
    const release = lock;
    lock = null;
    current = false;
    release();
  }

  let persistAsked = false;
  function saveScores() {
    const bytes = scoreBytes();
    if (!bytes) return;
    ++storing;
    store(SCORES, bytes).then((ok) => {
      --storing;
      unlockScores();  // written and stored: the other tabs may read it now
      listTables();
      if (ok) {
        window.sorukScoreSaves++;
        // Scores are worth keeping: ask the browser not to clear them under pressure.
        if (!persistAsked && navigator.storage && navigator.storage.persist) {
          persistAsked = true;
          navigator.storage.persist().then((p) => { window.sorukPersisted = p; }, () => {});
        }
      } else {
        note('This browser keeps no files for the page: download the scores to keep them.');
      }
    });
  }

  // ---- each entry's replay: the game writes it into replays/ beside the
  // score file (whole, then renamed into place) and removes it when its entry
  // drops; IndexedDB keeps a copy of each under "replays/NAME".

  const REPLAYS = DIR + '/replays/';
  const absolute = (path) => (path[0] === '/' ? path : FS.cwd() + '/' + path).replace(/\/(\.\/)+/g, '/');
  const replayName = (path) => {
    const full = absolute(path);
    return full.startsWith(REPLAYS) && full.indexOf('/', REPLAYS.length) < 0 ? full.slice(REPLAYS.length) : null;
  };
  let replayWrites = Promise.resolve();
  function keepReplay(name) {
    let bytes;
    try {
      bytes = FS.readFile(REPLAYS + name);
    } catch (e) {
      return;
    }
    replayWrites = replayWrites.then(() => store('replays/' + name, bytes)).then(listTables);
  }
  function dropReplay(name) {
    replayWrites = replayWrites.then(() => forget('replays/' + name)).then(listTables);
  }
  // The replays this browser keeps (every tab's), oldest first for an entry.
  async function replayNames() {
    const kept = (await storedNames()).filter((k) => k.startsWith('replays/')).map((k) => k.slice(8));
    let here = [];
    try {
      here = FS.readdir(REPLAYS).filter((n) => n.endsWith('.txt'));
    } catch (e) { /* none yet */ }
    return [...new Set([...kept, ...here])].sort();
  }
  async function replayBytes(name) {
    const kept = await stored('replays/' + name);
    if (kept) return kept;
    try {
      return FS.readFile(REPLAYS + name);
    } catch (e) {
      return null;
    }
  }

  // The tables beside the picture, each entry with its replay when one is
  // kept: the first of equal entries has the newest, as soruk --scores pairs them.
  function tableEntries(bytes) {
    const entries = [];
    if (!bytes) return entries;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    for (let at = 0; at + RECORD_BYTES <= bytes.length; at += RECORD_BYTES) {
      const level = view.getUint16(at, true);
      for (let i = 0; i < 10; ++i) {
        const field = bytes.subarray(at + 2 + 20 * i, at + 22 + 20 * i);
        const end = field.indexOf(0);
        const name = String.fromCharCode(...field.subarray(0, end < 0 ? 20 : end));
        const score = view.getInt32(at + 202 + 4 * i, true);
        if (score !== 0 || name.length > 0) entries.push({ level, rank: i + 1, name, score });
      }
    }
    return entries.sort((a, b) => a.level - b.level || a.rank - b.rank);
  }
  let listing = 0;
  async function listTables() {
    const mine = ++listing;
    const entries = tableEntries(scoreBytes());
    const names = await replayNames();
    if (mine !== listing) return;  // a newer listing is on its way
    const seen = new Map();
    const list = $('table-list');
    list.textContent = '';
    let level = 0, body = null;
    for (const e of entries) {
      if (e.level !== level) {
        level = e.level;
        const table = document.createElement('table');
        table.createCaption().textContent = 'Level ' + level;
        body = table.createTBody();
        list.appendChild(table);
      }
      const stem = `L${e.level}-${e.score}-${e.name.replace(/ /g, '_') || '_'}-`;
      const replays = names.filter((n) => n.startsWith(stem));
      const nth = seen.get(stem) || 0;
      seen.set(stem, nth + 1);
      const replay = nth < replays.length ? replays[replays.length - 1 - nth] : null;
      const row = body.insertRow();
      row.dataset.level = e.level;
      row.dataset.rank = e.rank;
      for (const value of [e.rank, e.name, e.score]) row.insertCell().textContent = String(value);
      const cell = row.insertCell();
      if (!replay) continue;
      row.dataset.replay = replay;
      for (const label of ['Watch', 'Share']) {
        const action = label === 'Watch' ? watch : share;
        const b = document.createElement('button');
        b.type = 'button';
        b.tabIndex = -1;
        b.textContent = label;
        b.className = label.toLowerCase();
        b.addEventListener('click', (event) => {
          event.currentTarget.blur();
          action(replay);
        });
        cell.appendChild(b);
      }
    }
    $('tables').hidden = entries.length === 0;
    window.sorukListed = (window.sorukListed || 0) + 1;
  }

  // A replay as a link's DATA and back. What a link unpacks to is bounded as
  // any script is.
  const SCRIPT_LIMIT = 64 << 20;
  async function pack(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    const packed = new Uint8Array(await new Response(stream).arrayBuffer());
    let binary = '';
    for (let i = 0; i < packed.length; i += 0x8000) binary += String.fromCharCode(...packed.subarray(i, i + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  async function unpack(data) {
    const base64 = data.replace(/-/g, '+').replace(/_/g, '/');
    const binary = atob(base64 + '='.repeat((4 - (base64.length % 4)) % 4));
    const packed = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > SCRIPT_LIMIT) {
        reader.cancel();
        throw new Error('it holds more than 64 MiB');
      }
      parts.push(value);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const p of parts) {
      bytes.set(p, at);
      at += p.length;
    }
    return bytes;
  }
  const pageAddress = () => new URL('index.html', location.href.split('#')[0]).href;
  function visit(fragment) {
    const target = pageAddress() + '#' + fragment;
    const same = location.href.split('#')[0] === pageAddress();
    location.href = target;
    if (same) location.reload();  // a new fragment alone loads nothing
  }
  async function watch(name) {
    const bytes = await replayBytes(name);
    if (bytes) visit('watch=' + (await pack(bytes)));
    else note('That replay is no longer kept.');
  }
  async function share(name) {
    const bytes = await replayBytes(name);
    if (!bytes) return note('That replay is no longer kept.');
    const link = pageAddress() + '#replay=' + (await pack(bytes));
    window.sorukShared = link;
    try {
      await navigator.clipboard.writeText(link);
      note(`The link to this replay is copied (${link.length} characters).`);
    } catch (e) {
      note('The link could not be copied: this browser keeps the clipboard to itself.', true);
    }
  }

  // A shared replay's verdict: the game's "verified:" lines, or why not.
  function verdict(status) {
    const verified = said.filter((l) => l.startsWith('verified: '));
    let words;
    if (status === 0 && verified.length > 0) words = verified.join('\n');
    else if (status === 0) words = 'The same game throughout, but it made no entry in a table.';
    else {
      const why = unreadable ? 'the link holds no replay: ' + unreadable
        : said.filter((l) => !l.startsWith('verified: ')).pop() || `the game ended with status ${status}`;
      words = 'This replay does not verify: ' + why.replace(/^soruk: /, '');
    }
    $('verdict-text').textContent = words;
    $('verdict').hidden = false;
    $('again').hidden = true;
    window.sorukVerdict = words;
  }

  // What is wrong with a score file, as the game writes them: whole tables of
  // 242 bytes, each of a level 1 to 5 once, ten scores from the highest down,
  // names of up to 13 letters, digits and spaces. Empty when it is good.
  function scoreFileFault(bytes) {
    if (bytes.length === 0) return 'the file is empty';
    if (bytes.length % RECORD_BYTES !== 0 || bytes.length > LEVELS * RECORD_BYTES)
      return `${bytes.length} bytes is not one to five tables of ${RECORD_BYTES} bytes`;
    const levels = new Set();
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    for (let at = 0; at < bytes.length; at += RECORD_BYTES) {
      const table = at / RECORD_BYTES + 1;
      const level = view.getUint16(at, true);
      if (level < 1 || level > LEVELS) return `table ${table} is for level ${level}, not 1 to ${LEVELS}`;
      if (levels.has(level)) return `level ${level} has two tables`;
      levels.add(level);
      let last = Infinity;
      for (let i = 0; i < 10; ++i) {
        const name = bytes.subarray(at + 2 + 20 * i, at + 22 + 20 * i);
        const end = name.indexOf(0);
        if (end < 0 || end > 13) return `level ${level}, entry ${i + 1}: the name is longer than 13 characters`;
        for (const c of name.subarray(0, end))
          if (!((c >= 65 && c <= 90) || (c >= 48 && c <= 57) || c === 32))
            return `level ${level}, entry ${i + 1}: the name holds a character the game never writes`;
        const score = view.getInt32(at + 202 + 4 * i, true);
        if (score < 0 || score > last) return `level ${level}, entry ${i + 1}: the scores are not in order`;
        last = score;
      }
    }
    return '';
  }
  function hasEntries(bytes) {
    if (!bytes) return false;
    for (let at = 0; at + RECORD_BYTES <= bytes.length; at += RECORD_BYTES)
      for (let i = 0; i < 200; ++i) if (bytes[at + 2 + i] !== 0 || (i < 40 && bytes[at + 202 + i] !== 0)) return true;
    return false;
  }
  async function loadScores(file) {
    if (!database) return note('This browser keeps no files for the page.');
    const bytes = file.size > LEVELS * RECORD_BYTES ? null : new Uint8Array(await file.arrayBuffer());
    const fault = bytes ? scoreFileFault(bytes) : 'it is too long';
    if (fault) return note(`${file.name} is not a score file: ${fault}. The scores are kept as they were.`, true);
    const kept = (await stored(SCORES)) || scoreBytes();
    if (hasEntries(kept) && !window.confirm(`Replace the scores kept here with those of ${file.name}?`)) return;
    let ok = false;
    await withLock(async (release) => {
      ok = await store(SCORES, bytes);
      release();
    });
    if (ok) location.reload();  // the game reads its tables as it starts
    else note('The scores could not be kept.', true);
  }

  // ---- files

  function download(bytes, name, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // A passing message; the holds (Paused, Fast) show when there is none.
  function note(message, long = false) {
    $('note').textContent = message;
    clearTimeout(note.timer);
    note.timer = setTimeout(() => {
      note.timer = 0;
      showHolds();
    }, long ? 10000 : 4000);
  }

  // The game's news: S turned its sound (not the page's, which the Sound button turns).
  function announced(line) {
    if (line === 'sound off') note("The game's sound is off (S)");
    if (line === 'sound on') note("The game's sound is on (S)");
  }

  let wantRecording = false;
  function recording(path) {
    download(FS.readFile(path), 'soruk-keys.txt', 'text/plain');
  }

  // ---- fullscreen

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  // ---- buttons: clicked with the mouse, they never keep the keyboard

  function button(id, action) {
    $(id).addEventListener('click', (event) => {
      event.currentTarget.blur();
      action(event);
    });
  }
  button('start', start);
  stage.addEventListener('pointerdown', onStagePointer);
  button('fullscreen', toggleFullscreen);
  button('pause', () => setPaused(!paused));
  function showMute() {
    $('mute').textContent = muted ? 'Sound off' : 'Sound on';
    $('mute').setAttribute('aria-pressed', String(muted));
  }
  button('mute', () => {
    muted = !muted;
    remember('mute', muted);
    showMute();
  });
  $('volume').value = String(volume);
  $('volume').addEventListener('input', (event) => { volume = parseInt(event.target.value, 10); });
  $('volume').addEventListener('change', (event) => {
    remember('volume', volume);
    event.target.blur();
  });
  $('square').checked = options.square;
  $('square').addEventListener('change', (event) => {
    options.square = event.target.checked;
    remember('square', options.square);
    layout();
    event.target.blur();
  });
  $('speaker').value = options.raw ? 'raw' : 'cone';
  $('speaker').addEventListener('change', (event) => {
    options.raw = event.target.value === 'raw';
    remember('speaker', event.target.value);
    event.target.blur();
  });
  button('save-scores', () => {
    const bytes = scoreBytes();
    if (bytes) download(bytes, SCORES, 'application/octet-stream');
    else note('No scores yet.');
  });
  button('load-scores', () => $('score-file').click());
  $('score-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) loadScores(file);
  });
  button('record', () => {
    if (ended) {
      try { recording('/soruk-keys.txt'); } catch (e) { note('No keys played.'); }
    } else {
      wantRecording = true;
    }
  });
  // Small screens: the bar's buttons fold into one menu.
  button('menu', () => {
    const open = !$('bar').classList.contains('open');
    $('bar').classList.toggle('open', open);
    $('menu').setAttribute('aria-expanded', String(open));
  });
  showMute();
  if (coarse()) $('start').textContent = 'Tap to play';

  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);
  layout();

  // ---- loading: pictures, the stored score file and the input script, at once

  const pictures = Promise.all((Module.sorukPictures || []).map((name) =>
    fetch('IMAGES/' + name).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)
      .then((data) => [name, data])));
  let unreadable = '';  // why a shared link holds no replay
  const script = shared !== null ? unpack(shared[2]).catch((e) => { unreadable = e.message || String(e); return null; })
    : input === null ? Promise.resolve(null)
    : fetch(input).then((r) => (r.ok ? r.text() : null), () => null);
  const scores = openDatabase().then((db) => { database = db; return stored(SCORES); });
  const replays = scores.then(() => storedNames()).then((names) => Promise.all(
    names.filter((k) => k.startsWith('replays/')).map((k) => stored(k).then((bytes) => [k.slice(8), bytes]))));
  if (shared !== null) {
    $('note').textContent = proving ? 'Checking a shared replay…' : 'Watching a replay';
    window.addEventListener('hashchange', () => location.reload());
  }
  if (input !== null || shared !== null) {
    $('start').hidden = true;  // a replay runs at once; a click or key still starts the sound
  }

  Module.preRun = [function () {
    addRunDependency('soruk-files');
    FS.mkdir(DIR);
    FS.mkdir(DIR + '/IMAGES');
    FS.chdir(DIR);
    // Every close of the score file after a write copies it to IndexedDB;
    // the game keeps it open through the name entry.
    const open = FS.open, close = FS.close;
    FS.open = function () {
      const stream = open.apply(this, arguments);
      if (stream && stream.path === SCORE_PATH) ++scoreStreams;
      return stream;
    };
    // The replays the game keeps and drops, copied to IndexedDB as they go.
    const rename = FS.rename, unlink = FS.unlink;
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      const name = replayName(to);
      if (name && name.endsWith('.txt')) keepReplay(name);
      return result;
    };
    FS.unlink = function (path) {
      const result = unlink.apply(this, arguments);
      const name = replayName(path);
      if (name && name.endsWith('.txt')) dropReplay(name);
      return result;
    };
    FS.close = function (stream) {
      const path = stream.path, writing = (stream.flags & 3) !== 0;
      const result = close.apply(this, arguments);
      if (path === SCORE_PATH) {
        scoreStreams = Math.max(0, scoreStreams - 1);
        if (writing && !refreshing) saveScores();
      }
      return result;
    };
    Promise.all([pictures, script, scores, replays]).then(([files, scriptText, scoreFile, kept]) => {
      for (const [name, data] of files) if (data) FS.writeFile(DIR + '/IMAGES/' + name, new Uint8Array(data));
      if (scriptText !== null) FS.writeFile('/soruk-input.txt', scriptText);
      else if (shared !== null) print(`soruk: the link holds no replay: ${unreadable}`);
      if (scoreFile) FS.writeFile(SCORE_PATH, scoreFile);
      FS.mkdir(REPLAYS);
      for (const [name, bytes] of kept) if (bytes && !name.includes('/')) FS.writeFile(REPLAYS + name, bytes);
      listTables();
      removeRunDependency('soruk-files');
    });
  }];
  Module.print = print;
  Module.printErr = (line) => { print(line); console.warn(line); };
  Module.onExit = (status) => {
    end();
    if (proving) verdict(status);
    window.sorukExit = status;
  };

  let holding = false;
  window.sorukWaiting = () => waiting;
  window.sorukGoOn = () => { holding = false; window.sorukHeld = undefined; };

  function end() {
    if (ended) return;
    ended = true;
    graphics = false;
    releaseAll();
    unlockScores();
    paused = false;
    showHolds();
    $('start').hidden = true;
    $('again').hidden = false;
    showPanels();
    showControls();
  }
  button('again', () => location.reload());
  button('verdict-watch', () => visit('watch=' + shared[2]));
  button('verdict-play', () => { location.href = pageAddress(); });
  button('tables-button', () => $('tables').classList.toggle('open'));

  // After one visit the page plays with no network: the service worker keeps
  // this build's files.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    });
  }

  return {
    option: (name) => (options[name] ? 1 : 0),
    inputName: () => (shared !== null ? 'replay' : input || ''),
    present,
    mode: (mode) => { graphics = mode === 0x13; showPanels(); showControls(); },
    takeKeys,
    takeNext,
    keysWaiting: () => typed.length > 0 || next,
    pads,
    holds: () => (paused ? 1 : 0) | (rushing ? 2 : 0),
    rawSpeaker: () => options.raw,
    lockScores,
    scoresCurrent: () => current,
    unlockScores,
    hidden: () => document.hidden,
    audioRate,
    volume: () => volume,
    audio: play,
    audioRest: rest,
    trace: (line) => window.sorukTrace.push(line),
    wantsRecording: () => { const w = wantRecording; wantRecording = false; return w; },
    recording,
    announced,
    hold: (name) => { draw(); holding = true; window.sorukHeld = name; },
    holding: () => holding,
    ready: () => { window.sorukReadyAt = performance.now(); },
    waiting: (w) => { waiting = w; showControls(); },
    end,
  };
})();
