// The page around the game, put together: the settings, the bar's buttons,
// the files loaded before the game starts, and the Soruk object the device
// (web_device.cpp) calls. The game never calls the page while it sleeps in
// emscripten_sleep, and the page calls into the game only through the two
// exports that never sleep.
var Soruk = (function () {
  'use strict';
  const KEPT = 'soruk.settings';
  let kept = {};
  try {
    kept = SorukSettings.parseKept(localStorage.getItem(KEPT));
  } catch (e) { /* a browser that keeps nothing */ }
  function remember(name, value) {
    kept[name] = value;
    try {
      localStorage.setItem(KEPT, JSON.stringify(kept));
    } catch (e) { /* a browser that keeps nothing: the setting lasts this visit */ }
  }
  const asked = SorukSettings.read(location.search, location.hash, kept);
  const { shared, input, proving, options } = asked;

  // What every part of the page shares.
  const page = {
    DIR: '/soruk',  // the game's current directory
    $: (id) => document.getElementById(id),
    options,
    volume: asked.volume,
    muted: options.mute,
    started: false,  // the sound is started (a key or a tap)
    ended: false,
    graphics: false,  // the game is in mode 13h
    launched: false,  // the game has read its command line: its exports answer
    inPlay: false,  // a game is under way (the game's own keyboard handler)
    largestScoreFile: 0,
    download(bytes, name, type) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type }));
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    },
  };
  const $ = page.$;

  window.sorukTrace = [];
  window.sorukExit = undefined;
  window.sorukScoreSaves = 0;
  window.sorukPresents = 0;   // pictures drawn
  window.sorukAudioGaps = 0;  // times the queued sound ran dry

  page.picture = SorukPicture(page);
  page.keys = SorukKeyboard(page);
  page.touch = SorukTouch(page);
  page.pads = SorukPads(page);
  page.kept = kept;
  page.remember = remember;
  page.remap = SorukRemap(page);
  page.audio = SorukAudio(page);
  page.storage = SorukStorage(page);
  page.tables = SorukTables(page);
  window.sorukAudioState = page.audio.state;

  // The game's news, as it happens: the name entry, the sound's S key, a
  // level's end. A level failed is said once the game shows what follows:
  // the same level's briefing waiting for its key, or the end (Esc). A
  // shared replay being proved says only its verdict.
  let passed = null, failed = null;
  function announced(news) {
    if (news.kind === 'nameEntry') page.touch.naming(true);
    if (news.kind === 'nameEntered') page.touch.naming(false);
    if (news.kind === 'levelPassed') passed = news;
    if (news.kind === 'levelFailed') failed = news;
    const words = SorukWords.noteFor(news, passed);
    if (words && !proving) page.picture.note(words, news.kind !== 'soundOn' && news.kind !== 'soundOff');
  }
  function sayFailed(again) {
    if (failed && !proving) page.picture.note(SorukWords.levelFailed(failed, again), true);
    failed = null;
  }

  // ---- buttons: clicked with the mouse, they never keep the keyboard

  function button(id, action) {
    $(id).addEventListener('click', (event) => {
      event.currentTarget.blur();
      action(event);
    });
  }
  button('start', page.audio.start);
  button('fullscreen', page.picture.toggleFullscreen);
  button('pause', page.keys.togglePause);
  function showMute() {
    $('mute').textContent = page.muted ? 'Sound off' : 'Sound on';
    $('mute').setAttribute('aria-pressed', String(page.muted));
  }
  button('mute', () => {
    page.muted = !page.muted;
    remember('mute', page.muted);
    showMute();
  });
  $('volume').value = String(page.volume);
  $('volume').addEventListener('input', (event) => { page.volume = parseInt(event.target.value, 10); });
  $('volume').addEventListener('change', (event) => {
    remember('volume', page.volume);
    event.target.blur();
  });
  $('square').checked = options.square;
  $('square').addEventListener('change', (event) => {
    options.square = event.target.checked;
    remember('square', options.square);
    page.picture.layout();
    event.target.blur();
  });
  $('look').value = options.look;
  $('look').addEventListener('change', (event) => {
    options.look = event.target.value === 'crt' ? 'crt' : 'sharp';
    remember('look', options.look);
    page.picture.layout();
    event.target.blur();
  });
  $('speaker').value = options.raw ? 'raw' : 'cone';
  $('speaker').addEventListener('change', (event) => {
    options.raw = event.target.value === 'raw';
    remember('speaker', event.target.value);
    event.target.blur();
  });
  button('save-scores', () => {
    const bytes = page.storage.scoreBytes();
    if (bytes) page.download(bytes, page.storage.SCORES, 'application/octet-stream');
    else page.picture.note('No scores yet.');
  });
  button('load-scores', () => $('score-file').click());
  $('score-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) page.tables.load(file);
  });
  let wantRecording = false;
  const KEYS_PLAYED = '/soruk-keys.txt';  // where the device keeps them (web_device.cpp)
  button('record', () => {
    if (!page.ended) {
      wantRecording = true;
      return;
    }
    try {
      page.download(FS.readFile(KEYS_PLAYED), 'soruk-keys.txt', 'text/plain');
    } catch (e) {
      page.picture.note('Nothing played yet.');
    }
  });
  // Touch screens and small windows: the bar's buttons fold into one menu,
  // and the tables open over the picture. One panel at a time, and the
  // game stands still while one covers it.
  function openPanel(name) {
    $('bar').classList.toggle('open', name === 'menu');
    $('menu').setAttribute('aria-expanded', String(name === 'menu'));
    if (name !== 'keys') page.remap.closed();
    $('keys').hidden = name !== 'keys';
    $('keys-button').setAttribute('aria-expanded', String(name === 'keys'));
    $('tables').classList.toggle('open', name === 'tables');
    $('tables-button').setAttribute('aria-expanded', String(name === 'tables'));
    page.keys.stillFor('panel', name !== null);
  }
  const panelOpen = () => $('bar').classList.contains('open') || $('tables').classList.contains('open') ||
                          !$('keys').hidden;
  page.panels = { open: panelOpen, close: () => openPanel(null) };
  button('menu', () => openPanel($('bar').classList.contains('open') ? null : 'menu'));
  button('tables-button', () => openPanel($('tables').classList.contains('open') ? null : 'tables'));
  button('tables-close', () => openPanel(null));
  button('keys-button', () => openPanel($('keys').hidden ? 'keys' : null));
  button('keys-close', () => openPanel(null));
  button('keys-reset', page.remap.reset);
  // A window grown out of the small layout has no panels: none stays open unseen.
  window.addEventListener('resize', () => {
    if (panelOpen() && getComputedStyle($('menu')).display === 'none') openPanel(null);
  });
  showMute();
  if (page.touch.coarse()) $('start').textContent = 'Tap to play';
  page.picture.layout();

  // ---- loading: pictures, the stored score file and replays and the input script, at once

  const pictures = Promise.all((Module.sorukPictures || []).map((name) =>
    fetch('IMAGES/' + name).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)
      .then((data) => [name, data])));
  let unreadable = '';  // why a shared link holds no replay
  const script = shared !== null ? SorukLink.unpack(shared.data).catch((e) => { unreadable = e.message || String(e); return null; })
    : input === null ? Promise.resolve(null)
    : fetch(input).then((r) => (r.ok ? r.text() : null), () => null);
  const storage = page.storage;
  const scores = storage.open().then(() => storage.stored(storage.SCORES));
  const replays = scores.then(() => storage.storedNames()).then((names) => Promise.all(
    names.filter((k) => k.startsWith('replays/')).map((k) => storage.stored(k).then((bytes) => [k.slice(8), bytes]))));
  if (shared !== null) {
    $('note').textContent = proving ? 'Checking a shared replay…' : 'Watching a replay';
    window.addEventListener('hashchange', () => location.reload());
  }
  if (input !== null || shared !== null) {
    $('start').hidden = true;  // a replay runs at once; a click or key still starts the sound
  }

  Module.preRun = [function () {
    if (asked.stateCheck !== null) ENV.SORUK_STATE_CHECK = asked.stateCheck;
    addRunDependency('soruk-files');
    FS.mkdir(page.DIR);
    FS.mkdir(page.DIR + '/IMAGES');
    FS.chdir(page.DIR);
    Promise.all([pictures, script, scores, replays]).then(([files, scriptText, scoreFile, keptReplays]) => {
      for (const [name, data] of files) if (data) FS.writeFile(page.DIR + '/IMAGES/' + name, new Uint8Array(data));
      if (scriptText !== null) FS.writeFile('/soruk-input.txt', scriptText);
      else if (shared !== null) page.picture.print(`soruk: the link holds no replay: ${unreadable}`);
      if (scoreFile) FS.writeFile(storage.SCORE_PATH, scoreFile);
      storage.loaded(scoreFile);
      FS.mkdir(page.tables.REPLAYS);
      for (const [name, bytes] of keptReplays)
        if (bytes && !name.includes('/') && name !== '.' && name !== '..') FS.writeFile(page.tables.REPLAYS + name, bytes);
      removeRunDependency('soruk-files');
    });
  }];
  Module.print = page.picture.print;
  Module.printErr = (line) => { page.picture.print(line); console.warn(line); };
  Module.onExit = (status) => {
    end();
    if (proving) verdict(status);
    window.sorukExit = status;
  };

  // A shared replay's verdict in a sentence, and all the game said behind
  // the details toggle.
  function verdict(status) {
    const { sentence, details } = SorukWords.verdict(status, page.picture.said, unreadable);
    $('verdict-text').textContent = sentence;
    $('verdict-said').textContent = details;
    $('verdict-details').hidden = details === '';
    $('verdict').hidden = false;
    $('again').hidden = true;
    window.sorukVerdict = sentence;
  }

  let holding = false;
  window.sorukWaiting = () => page.waiting === true;
  window.sorukGoOn = () => { holding = false; window.sorukHeld = undefined; };

  function end() {
    if (page.ended) return;
    page.ended = true;
    page.graphics = false;
    page.keys.end();
    page.storage.unlock();
    $('start').hidden = true;
    $('again').hidden = false;
    page.picture.showPanels();
    page.touch.naming(false);
    sayFailed(false);
  }
  button('again', () => location.reload());
  button('verdict-watch', () => page.tables.visit('watch=' + shared.data));
  button('verdict-play', () => { location.href = page.tables.pageAddress(); });

  // After one visit the page plays with no network: the service worker keeps
  // this build's files.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    });
  }

  return {
    option: (name) => (name === 'watch' ? shared !== null && !proving : options[name]) ? 1 : 0,
    inputName: () => (shared !== null ? 'replay' : input || ''),
    present: page.picture.present,
    mode: (mode) => {
      page.graphics = mode === 0x13;
      page.picture.showPanels();
      page.touch.showControls();
    },
    takeKeys: page.keys.takeKeys,
    takeNext: page.keys.takeNext,
    pads: page.pads.pads,
    holds: page.keys.holds,
    rawSpeaker: () => options.raw,
    lockScores: page.storage.lock,
    scoresCurrent: page.storage.current,
    releaseScores: page.storage.unlock,
    storeScores: page.storage.save,
    launched: (largestScoreFile) => {
      page.launched = true;
      page.largestScoreFile = largestScoreFile;
      page.tables.list();
    },
    hidden: () => document.hidden,
    audioRate: page.audio.rate,
    volume: () => page.volume,
    audio: page.audio.play,
    audioRest: page.audio.rest,
    trace: (line) => window.sorukTrace.push(line),
    wantsRecording: () => { const w = wantRecording; wantRecording = false; return w; },
    announced,
    saved: page.tables.saved,
    hold: (name) => { page.picture.draw(); holding = true; window.sorukHeld = name; },
    holding: () => holding,
    ready: () => { window.sorukReadyAt = performance.now(); },
    inPlay: (p) => { page.inPlay = p; },
    // A replay watched is over: it stands a moment, then a new game starts.
    watchOver: () => {
      page.picture.note('The replay is over: a new game follows.');
      setTimeout(() => { location.href = page.tables.pageAddress(); }, 3000);
    },
    waiting: (w) => {
      page.waiting = w;
      page.touch.showControls();
      if (w) sayFailed(true);
    },
    end,
  };
})();
