// What the page tells the player in words, and where the game's files are
// named. Pure, so that node can test it without a browser.
var SorukWords = (function () {
  'use strict';

  // 1st, 2nd, 3rd, 4th ... 11th, 12th, 13th ... 21st.
  function ordinal(n) {
    const teen = Math.floor(n / 10) % 10 === 1;
    const suffix = teen ? 'th' : ['th', 'st', 'nd', 'rd'][n % 10] || 'th';
    return n + suffix;
  }

  // A level's end in words: passed, with its place on the table when the
  // entry that follows gives one; failed, the same level comes again, or
  // the game ended there (Esc).
  function levelPassed(passed, rank) {
    const words = `Level ${passed.level} passed: ${passed.score}`;
    return rank ? `${words} — ${ordinal(rank)} on the table` : words;
  }
  function levelFailed(failed, again) {
    return again ? `${failed.score} of ${failed.mark}: level ${failed.level} again`
      : `${failed.score} of ${failed.mark} on level ${failed.level}`;
  }

  // The game's news the note line gives: S turns the game's sound (not the
  // page's, which the Sound button turns), a level passed and then its
  // entry (passed is the levelPassed news before it). Empty for the rest; a
  // level failed waits to learn whether the game goes on (levelFailed).
  function noteFor(news, passed = null) {
    if (news.kind === 'soundOff') return "The game's sound is off (S)";
    if (news.kind === 'soundOn') return "The game's sound is on (S)";
    if (news.kind === 'levelPassed') return levelPassed(news, 0);
    if (news.kind === 'entry' && passed && passed.level === news.level && passed.score === news.score)
      return levelPassed(passed, news.rank);
    return '';
  }

  // A shared replay's verdict from its exit status and what the game said
  // (its "verified:" lines, or why not): one plain sentence, and the
  // details, all the game said, for whoever asks.
  function verdict(status, said, unreadable) {
    const details = said.join('\n');
    const verified = said.filter((l) => l.startsWith('verified: ')).map((l) => l.slice(10));
    let sentence;
    if (unreadable || status === 2) {
      sentence = 'This link is cut short or damaged';
    } else if (status === 0 && verified.length > 0) {
      const last = verified.pop();
      sentence = 'Verified: ' + (verified.length ? verified.join(', ') + ' and ' + last : last);
    } else if (status === 0) {
      sentence = 'The same game throughout, but it made no entry in a table';
    } else {
      const why = said.filter((l) => !l.startsWith('verified: ')).pop();
      // The game names the replay's line: the sentence needs only what went otherwise.
      const what = why ? why.replace(/^soruk: /, '').replace(/^replay(:\d+)?: /, '') : '';
      sentence = status === 7 && what ? 'This replay was changed: ' + what
        : 'This replay does not verify: ' + (what || `the game ended with status ${status}`);
    }
    return { sentence, details };
  }

  const refused = (file, fault) => `${file} is not a score file: ${fault}. The scores are kept as they were.`;

  // Why the browser did not keep a replay: its error (a DOMException or
  // the like) in the player's words.
  function whyNotKept(error) {
    if (error && error.name === 'QuotaExceededError') return "the browser's storage for this page is full";
    const said = error && typeof error === 'object' ? String(error.message || error.name || '') : '';
    return said.replace(/\.$/, '') || 'the browser refused it';
  }
  // The note for an entry's replay the browser did not keep; entry is the
  // table's entry it was kept for ({ level, score, name }), or null.
  function replayNotKept(entry, error) {
    const whose = !entry ? 'A replay'
      : `The replay of ${entry.name ? entry.name + "'s" : 'the'} ${entry.score} on level ${entry.level}`;
    return `${whose} could not be kept: ${whyNotKept(error)}.`;
  }

  // The name of the file a path (as the game named it, from the directory
  // cwd) is in the folder dir, or null when it is anywhere else.
  function nameIn(dir, path, cwd) {
    const parts = [];
    for (const part of ((path[0] === '/' ? '' : cwd + '/') + path).split('/')) {
      if (part === '' || part === '.') continue;
      if (part === '..') parts.pop();
      else parts.push(part);
    }
    const folder = dir.split('/').filter((p) => p !== '');
    if (parts.length !== folder.length + 1 || folder.some((p, i) => parts[i] !== p)) return null;
    return parts[parts.length - 1];
  }

  const sameBytes = (a, b) => !!a && !!b && a.length === b.length && a.every((v, i) => v === b[i]);

  return { ordinal, noteFor, levelFailed, verdict, refused, replayNotKept, nameIn, sameBytes };
})();
