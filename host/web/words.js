// What the page tells the player in words, and where the game's files are
// named. Pure, so that node can test it without a browser.
var SorukWords = (function () {
  'use strict';

  // The game's news the note line gives: S turns the game's sound (not the
  // page's, which the Sound button turns). Empty for the rest.
  function noteFor(news) {
    if (news.kind === 'soundOff') return "The game's sound is off (S)";
    if (news.kind === 'soundOn') return "The game's sound is on (S)";
    return '';
  }

  // A shared replay's verdict from its exit status and what the game said:
  // its "verified:" lines, or why not.
  function verdict(status, said, unreadable) {
    const verified = said.filter((l) => l.startsWith('verified: '));
    if (status === 0 && verified.length > 0) return verified.join('\n');
    if (status === 0) return 'The same game throughout, but it made no entry in a table.';
    const why = unreadable ? 'the link holds no replay: ' + unreadable
      : said.filter((l) => !l.startsWith('verified: ')).pop() || `the game ended with status ${status}`;
    return 'This replay does not verify: ' + why.replace(/^soruk: /, '');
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

  return { noteFor, verdict, refused, replayNotKept, nameIn, sameBytes };
})();
