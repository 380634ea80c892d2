// The tables beside the picture, as the game's own reader lists them (the
// page knows no record of the score file), each entry with its replay's
// Watch and Share while IndexedDB keeps it; the replays kept there as the
// session saves and removes them, and a note for one the browser refuses; a
// score file loaded, checked by the game's own validator.
function SorukTables(page) {
  'use strict';
  const $ = page.$, storage = page.storage;
  const REPLAYS = page.DIR + '/replays/';

  // The game's exports. Neither sleeps, so they may be called while the
  // game waits; they read what the game reads.
  function listed() {
    const text = Module._soruk_tables();
    try {
      return JSON.parse(UTF8ToString(text));
    } finally {
      Module._free(text);
    }
  }
  function fault(bytes) {
    const at = Module._malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, at);
    const text = Module._soruk_score_fault(at, bytes.length);
    Module._free(at);
    try {
      return UTF8ToString(text);
    } finally {
      Module._free(text);
    }
  }

  // A file the session saved: an entry's replay kept or removed, the keys played.
  let replayWrites = Promise.resolve();
  const wrote = () => { window.sorukReplayWrites = (window.sorukReplayWrites || 0) + 1; };
  function saved(file) {
    if (file.kind === 'recording') {
      if (file.ok) page.download(FS.readFile(file.path), 'soruk-keys.txt', 'text/plain');
      else page.picture.note('The recording could not be saved: ' + file.why, true);
      return;
    }
    // Only the player's own replays: a shared replay plays on a folder of its own.
    const name = SorukWords.nameIn(REPLAYS, file.path, FS.cwd());
    if (!name || !file.ok) return;
    if (file.kind === 'replay') {
      let bytes;
      try {
        bytes = FS.readFile(REPLAYS + name);
      } catch (e) {
        return;
      }
      replayWrites = replayWrites.then(() => storage.keep('replays/' + name, bytes))
        .then((why) => { if (why !== null) notKept(name, why); }).then(list).then(wrote);
    } else if (file.kind === 'replayRemoved') {
      replayWrites = replayWrites.then(() => storage.forget('replays/' + name)).then(list).then(wrote);
    }
  }
  // A replay the browser refused is gone from the game's folder too, so that
  // the game pairs its entries as it will after a reload. A browser that
  // keeps no files at all has said so for the scores, and the replays stay
  // for this visit as the tables do.
  function notKept(name, why) {
    if (!storage.available()) return;
    const entry = listed().find((e) => e.replay === name) || null;
    try {
      FS.unlink(REPLAYS + name);
    } catch (e) { /* gone already */ }
    page.picture.note(SorukWords.replayNotKept(entry, why), true);
  }

  // Every tab's replays in the game's folder, so that the game's listing
  // pairs them with their entries: the names stored, or null when the
  // browser keeps no files.
  async function gatherReplays() {
    if (!storage.available()) return null;
    const names = (await storage.storedNames()).filter((k) => k.startsWith('replays/')).map((k) => k.slice(8));
    for (const name of names) {
      if (name.includes('/') || name === '.' || name === '..' || FS.analyzePath(REPLAYS + name).exists) continue;
      const bytes = await storage.stored('replays/' + name);
      if (bytes && !FS.analyzePath(REPLAYS + name).exists) FS.writeFile(REPLAYS + name, bytes);
    }
    return new Set(names);
  }
  async function replayBytes(name) {
    const kept = await storage.stored('replays/' + name);
    if (kept) return kept;
    try {
      return FS.readFile(REPLAYS + name);
    } catch (e) {
      return null;
    }
  }

  // One listing at a time, each of the files as they are when it starts.
  let listing = Promise.resolve();
  function list() {
    listing = listing.then(render, render);
    return listing;
  }
  async function render() {
    if (!page.launched) return;
    const kept = await gatherReplays();
    const entries = listed();
    const tables = $('table-list');
    tables.textContent = '';
    let level = null, body = null;
    for (const e of entries) {
      if (e.level !== level) {
        level = e.level;
        const table = document.createElement('table');
        table.createCaption().textContent = 'Level ' + level;
        body = table.createTBody();
        tables.appendChild(table);
      }
      const row = body.insertRow();
      row.dataset.level = e.level;
      row.dataset.rank = e.rank;
      for (const value of [e.rank, e.name, e.score]) row.insertCell().textContent = String(value);
      const cell = row.insertCell();
      // Watch and Share only for a replay a reload would still have.
      if (e.replay === null || (kept && !kept.has(e.replay))) continue;
      row.dataset.replay = e.replay;
      for (const label of ['Watch', 'Share']) {
        const action = label === 'Watch' ? watch : share;
        const b = document.createElement('button');
        b.type = 'button';
        b.tabIndex = -1;
        b.textContent = label;
        b.className = label.toLowerCase();
        b.addEventListener('click', (event) => {
          event.currentTarget.blur();
          action(e.replay);
        });
        cell.appendChild(b);
      }
    }
    $('tables').hidden = entries.length === 0;
    window.sorukListed = (window.sorukListed || 0) + 1;
  }

  const pageAddress = () => new URL('index.html', location.href.split('#')[0]).href;
  function visit(fragment) {
    const target = pageAddress() + '#' + fragment;
    const same = location.href.split('#')[0] === pageAddress();
    location.href = target;
    if (same) location.reload();  // a new fragment alone loads nothing
  }
  async function watch(name) {
    if (page.inPlay && !page.ended && !window.confirm('A game is under way. Leave it to watch this replay?')) return;
    const bytes = await replayBytes(name);
    if (bytes) visit('watch=' + (await SorukLink.pack(bytes)));
    else page.picture.note('That replay is no longer kept.');
  }
  async function share(name) {
    const bytes = await replayBytes(name);
    if (!bytes) return page.picture.note('That replay is no longer kept.');
    const link = pageAddress() + '#replay=' + (await SorukLink.pack(bytes));
    window.sorukShared = link;
    try {
      await navigator.clipboard.writeText(link);
      page.picture.note(`The link to this replay is copied (${link.length} characters).`);
    } catch (e) {
      page.picture.note('The link could not be copied: this browser keeps the clipboard to itself.', true);
    }
  }

  // A score file of the player's, checked by the game's validator: no file
  // the game could not have written replaces the tables.
  async function load(file) {
    const note = page.picture.note;
    if (!storage.available()) return note('This browser keeps no files for the page.');
    if (!page.launched) return note('The game is still loading: load the scores once it shows.');
    // Past the largest score file the game reads, the rest cannot matter.
    const bytes = new Uint8Array(await file.slice(0, page.largestScoreFile + 1).arrayBuffer());
    const wrong = fault(bytes);
    if (wrong) return note(SorukWords.refused(file.name, wrong), true);
    // The tables kept here, as every tab last stored them.
    await storage.withLock(async (release) => {
      await storage.refresh();
      release();
    });
    if (listed().length > 0 && !window.confirm(`Replace the scores kept here with those of ${file.name}?`)) return;
    let ok = false;
    await storage.withLock(async (release) => {
      ok = await storage.store(storage.SCORES, bytes);
      release();
    });
    if (ok) location.reload();  // the game reads its tables as it starts
    else note('The scores could not be kept.', true);
  }

  return { REPLAYS, saved, list, load, visit, pageAddress };
}
