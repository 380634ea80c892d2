// The page around the game: the canvas and its scaling, the keys, the sound,
// the score file in IndexedDB, replays and traces. The game calls the Soruk
// object from its host (web_host.cpp) and never the other way round while it
// runs, so nothing here re-enters the game while it waits.
var Soruk = (function () {
  'use strict';
  const W = 320, H = 200;
  const DIR = '/soruk';              // the game's current directory
  const SCORES = 'SORUK.SCR';
  const params = new URLSearchParams(location.search);
  const flag = (name) => params.get(name) === '1' || params.get(name) === 'true';
  const input = params.get('input');
  const options = {
    fast: input !== null && flag('fast'),
    hold: input !== null && flag('hold'),
    input: input !== null,
    raw: params.get('speaker') === 'raw',
    trace: flag('trace'),
    square: flag('square'),
    mute: flag('mute'),
  };
  const asked = parseInt(params.get('volume'), 10);  // 0 to 100; anything else: full
  let volume = Number.isFinite(asked) ? Math.max(0, Math.min(100, asked)) : 100;

  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), text = $('text');
  const context = canvas.getContext('2d');
  // The picture as it left video memory, then scaled up by whole factors
  // without smoothing; the visible canvas gets it smoothly from there.
  const source = document.createElement('canvas');
  source.width = W;
  source.height = H;
  const sourceContext = source.getContext('2d');
  const picture = sourceContext.createImageData(W, H);
  const sharp = document.createElement('canvas');
  const sharpContext = sharp.getContext('2d');
  let shown = false;     // a picture is on the canvas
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
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    // Whole device pixels from the stage's corner: a canvas at a fraction of
    // a pixel would be resampled once more by the compositor.
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.left = Math.floor((box.width * ratio - width) / 2) / ratio + 'px';
    canvas.style.top = Math.floor((box.height * ratio - height) / 2) / ratio + 'px';
    // Whole factors at or just above the target: the smooth pass only
    // shrinks a little and every pixel keeps its edges.
    const fx = Math.max(1, Math.ceil(width / W)), fy = Math.max(1, Math.ceil(height / H));
    if (sharp.width !== fx * W || sharp.height !== fy * H) {
      sharp.width = fx * W;
      sharp.height = fy * H;
    }
    if (shown) draw();
  }

  function draw() {
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(source, 0, 0, sharp.width, sharp.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
    context.drawImage(sharp, 0, 0, canvas.width, canvas.height);
  }

  function present(pointer) {
    if (window.sorukFirstPictureAt === undefined) window.sorukFirstPictureAt = performance.now();
    window.sorukPresents++;
    picture.data.set(HEAPU8.subarray(pointer, pointer + W * H * 4));
    sourceContext.putImageData(picture, 0, 0);
    shown = true;
    draw();
    showPanels();
  }

  // Mode 13h shows the canvas; in text mode what the program printed shows.
  function showPanels() {
    canvas.hidden = !graphics;
    text.hidden = graphics || text.textContent.length === 0;
  }

  function print(line) {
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
  const held = new Set();
  const swallowed = new Set();  // the page's own keys, down: their repeats and release stay here

  function send(code, down) {
    const key = KEYS[code];
    if (key === undefined || options.fast || ended) return;
    if (key & 0x100) typed.push(0xE0);
    typed.push(down ? key & 0xFF : (key & 0xFF) | 0x80);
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
    if (!(code in KEYS)) return;
    // The page never scrolls or moves focus on a game key; the browser keeps
    // its shortcuts with Ctrl and its few keys of its own.
    if (!event.ctrlKey && !event.metaKey && !BROWSER_KEYS.has(code)) event.preventDefault();
    if (down) held.add(code);
    else if (!held.delete(code)) return;  // a release with no press on this page
    send(code, down);  // typematic repeats are makes again, as on the PC
  }

  // A key held while the page loses the keyboard would never come up.
  function releaseAll() {
    for (const code of held) send(code, false);
    held.clear();
  }

  function takeKeys(pointer, room) {
    const n = Math.min(room, typed.length);
    for (let i = 0; i < n; ++i) HEAPU8[pointer + i] = typed[i];
    typed = typed.slice(n);
    return n;
  }

  window.addEventListener('keydown', onKey, true);
  window.addEventListener('keyup', onKey, true);
  window.addEventListener('blur', releaseAll);

  // ---- sound: the game renders the speaker; the page queues it back to back

  let started = false;
  let audio = null, gain = null, cursor = 0, muted = options.mute;
  const LEAD = 0.06;  // seconds queued ahead: covers the page's timer jitter

  function start() {
    if (started) return;
    started = true;
    $('start').hidden = true;
    if (!options.mute && !options.fast) {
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
  function scoreBytes() {
    try {
      return FS.readFile(DIR + '/' + SCORES);
    } catch (e) {
      return null;
    }
  }
  function saveScores() {
    const bytes = scoreBytes();
    if (!bytes) return;
    store(SCORES, bytes).then((ok) => {
      if (ok) window.sorukScoreSaves++;
      else note('This browser keeps no files for the page: download the scores to keep them.');
    });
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

  function note(message) {
    $('note').textContent = message;
    clearTimeout(note.timer);
    note.timer = setTimeout(() => { $('note').textContent = ''; }, 4000);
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
  stage.addEventListener('pointerdown', () => { if (!ended) start(); });
  button('fullscreen', toggleFullscreen);
  button('mute', () => {
    muted = !muted;
    $('mute').textContent = muted ? 'Sound off' : 'Sound on';
    $('mute').setAttribute('aria-pressed', String(muted));
  });
  $('volume').value = String(volume);
  $('volume').addEventListener('input', (event) => { volume = parseInt(event.target.value, 10); });
  $('volume').addEventListener('change', (event) => event.target.blur());
  button('save-scores', () => {
    const bytes = scoreBytes();
    if (bytes) download(bytes, SCORES, 'application/octet-stream');
    else note('No scores yet.');
  });
  button('load-scores', () => $('score-file').click());
  $('score-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (!database) return note('This browser keeps no files for the page.');
    if (await store(SCORES, bytes)) location.reload();  // the game reads its tables as it starts
  });
  button('record', () => {
    if (ended) {
      try { recording('/soruk-keys.txt'); } catch (e) { note('No keys played.'); }
    } else {
      wantRecording = true;
    }
  });
  $('mute').textContent = muted ? 'Sound off' : 'Sound on';
  if (options.mute) $('mute').disabled = true;

  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);
  layout();

  // ---- loading: pictures, the stored score file and the input script, at once

  const pictures = Promise.all((Module.sorukPictures || []).map((name) =>
    fetch('IMAGES/' + name).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)
      .then((data) => [name, data])));
  const script = input === null ? Promise.resolve(null)
    : fetch(input).then((r) => (r.ok ? r.text() : null), () => null);
  const scores = openDatabase().then((db) => { database = db; return stored(SCORES); });
  if (input !== null) {
    $('start').hidden = true;  // a replay runs at once; a click or key still starts the sound
  }

  Module.preRun = [function () {
    addRunDependency('soruk-files');
    FS.mkdir(DIR);
    FS.mkdir(DIR + '/IMAGES');
    FS.chdir(DIR);
    // Every close of the score file after a write copies it to IndexedDB.
    const close = FS.close;
    FS.close = function (stream) {
      const path = stream.path, writing = (stream.flags & 3) !== 0;
      const result = close.apply(this, arguments);
      if (writing && path === DIR + '/' + SCORES) saveScores();
      return result;
    };
    Promise.all([pictures, script, scores]).then(([files, scriptText, scoreFile]) => {
      for (const [name, data] of files) if (data) FS.writeFile(DIR + '/IMAGES/' + name, new Uint8Array(data));
      if (scriptText !== null) FS.writeFile('/soruk-input.txt', scriptText);
      if (scoreFile) FS.writeFile(DIR + '/' + SCORES, scoreFile);
      removeRunDependency('soruk-files');
    });
  }];
  Module.print = print;
  Module.printErr = (line) => { print(line); console.warn(line); };
  Module.onExit = (status) => { end(); window.sorukExit = status; };

  let holding = false;
  let waiting = false;  // the game waits for a typed key
  window.sorukWaiting = () => waiting;
  window.sorukGoOn = () => { holding = false; window.sorukHeld = undefined; };

  function end() {
    if (ended) return;
    ended = true;
    graphics = false;
    releaseAll();
    $('start').hidden = true;
    $('again').hidden = false;
    showPanels();
  }
  button('again', () => location.reload());

  return {
    option: (name) => (options[name] ? 1 : 0),
    inputName: () => input || '',
    present,
    mode: (mode) => { graphics = mode === 0x13; showPanels(); },
    takeKeys,
    hidden: () => document.hidden,
    audioRate,
    volume: () => volume,
    audio: play,
    trace: (line) => window.sorukTrace.push(line),
    wantsRecording: () => { const w = wantRecording; wantRecording = false; return w; },
    recording,
    hold: (name) => { holding = true; window.sorukHeld = name; },
    holding: () => holding,
    ready: () => { window.sorukReadyAt = performance.now(); },
    waiting: (w) => { waiting = w; },
    end,
  };
})();
