// IndexedDB keeps the score file and each entry's replay. Two tabs may finish
// a game at once: whenever the game reads or writes its table (as it
// announces) the score file in memory is the one every tab last stored, under
// a lock kept until this tab's write of it is stored too.
function SorukStorage(page) {
  'use strict';
  const SCORES = 'SORUK.SCR';
  const SCORE_PATH = page.DIR + '/' + SCORES;
  let database = null;

  function open() {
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
    }).then((db) => { database = db; return db; });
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
  // Null once the change is stored, else why not: what the browser said
  // (a full quota aborts the transaction as it commits), or that it keeps
  // no files.
  function change(edit) {
    return new Promise((resolve) => {
      if (!database) return resolve('none');
      try {
        const t = database.transaction('files', 'readwrite');
        edit(t.objectStore('files'));
        t.oncomplete = () => resolve(null);
        t.onerror = t.onabort = (event) => resolve(event.target.error || t.error || 'refused');
      } catch (e) {
        resolve(e);
      }
    });
  }
  const keep = (name, bytes) => change((files) => files.put(bytes, name));
  const store = (name, bytes) => keep(name, bytes).then((why) => why === null);
  const forget = (name) => change((files) => files.delete(name)).then((why) => why === null);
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

  function withLock(work) {
    if (navigator.locks && navigator.locks.request) {
      return navigator.locks.request('soruk-scores', () => new Promise((release) => work(release)))
        .catch(() => work(() => {}));
    }
    return work(() => {});
  }

  // The score file as this tab last read it from IndexedDB or stored it there.
  let known = null;
  // The file every tab last stored, made the game's; the game runs only
  // after this, since it waits while it is read.
  async function refresh() {
    const bytes = await stored(SCORES);
    if (bytes && !SorukWords.sameBytes(bytes, scoreBytes())) FS.writeFile(SCORE_PATH, bytes);
    known = bytes || known;
  }

  // The lock: free, asked for, given and being read, held.
  let state = 'free', release = null, current = false, storing = 0;
  let letGo = false;  // let go as soon as the lock is given, read or stored
  function lock() {
    if (!database) return false;
    letGo = false;
    if (state !== 'free') return true;  // held since the last read: no tab wrote meanwhile
    state = 'asking';
    current = false;
    withLock((done) => {
      release = done;
      if (letGo) return unlock();  // the game went on without it
      state = 'reading';
      refresh().then(() => {
        state = 'held';
        if (letGo) return unlock();
        current = true;
      });
    });
    return true;
  }
  function unlock() {
    if (state === 'asking' && !release) {
      letGo = true;
      return;
    }
    if (state === 'reading' || storing > 0) {
      letGo = true;
      return;
    }
    letGo = false;
    if (!release) return;
    const done = release;
    release = null;
    state = 'free';
    current = false;
    done();
  }

  // The game's table work is over: its write (if it made one) is stored,
  // and then the other tabs may read it.
  let persistAsked = false;
  function save() {
    const bytes = scoreBytes();
    if (!bytes || SorukWords.sameBytes(bytes, known)) return unlock();
    letGo = true;
    ++storing;
    store(SCORES, bytes).then((ok) => {
      --storing;
      if (letGo) unlock();
      page.tables.list();
      if (ok) {
        known = bytes;
        window.sorukScoreSaves++;
        // Scores are worth keeping: ask the browser not to clear them under pressure.
        if (!persistAsked && navigator.storage && navigator.storage.persist) {
          persistAsked = true;
          navigator.storage.persist().then((p) => { window.sorukPersisted = p; }, () => {});
        }
      } else {
        page.picture.note('This browser keeps no files for the page: download the scores to keep them.');
      }
    });
  }

  return {
    SCORES, SCORE_PATH, open, available: () => database !== null, stored, keep, store, forget, storedNames,
    scoreBytes, withLock, refresh, lock, current: () => current, unlock, save,
    loaded: (bytes) => { known = bytes; },
  };
}
