// The Keys panel: each of the game's actions and the page's own (Pause,
// Fast) on a key and a pad's button of the player's choosing, kept in the
// browser as the other settings are. Choose a row's key or button, then
// press the new one; one that did another action swaps with it, and the
// panel says so.
function SorukRemap(page) {
  'use strict';
  const $ = page.$;
  const kept = () => [page.kept.keys, page.kept.pad];
  let now = SorukKeys.bindings(...kept());
  let listening = null;  // { action, kind: 'key' | 'pad' }
  let said = '';
  // The game stands still under the panel and reads no pads: the panel reads
  // them itself while it waits for a button.
  let reading = 0;
  function listen(on) {
    listening = on;
    clearInterval(reading);
    reading = on && on.kind === 'pad' ? setInterval(page.pads.pads, 50) : 0;
  }

  const keyName = (code) => code.replace(/^Key|^Digit/, '').replace(/^Arrow/, '');
  const buttonName = (i) => SorukKeys.BUTTONS[i].charAt(0).toUpperCase() + SorukKeys.BUTTONS[i].slice(1);
  function row(list, name, action, pageOwn) {
    const row = document.createElement('div');
    row.className = 'key-row';
    const label = document.createElement('span');
    label.textContent = name;
    row.appendChild(label);
    const add = (kind, text, chosen) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.tabIndex = -1;
      b.dataset.action = action;
      b.dataset.kind = kind;
      b.textContent = text;
      b.addEventListener('click', (event) => {
        event.currentTarget.blur();
        chosen();
        render();
      });
      row.appendChild(b);
    };
    for (const kind of ['key', 'pad']) {
      const waiting = listening && listening.action === action && listening.kind === kind;
      const button = now.buttonOf(action);
      add(kind, waiting ? (kind === 'key' ? 'Press a key…' : 'Press a button…')
                : kind === 'key' ? keyName(now.keyOf(action))
                                 : button === null ? 'No button' : buttonName(button),
          () => { listen(waiting ? null : { action, kind }); said = ''; });
    }
    // A page's action may have no button at all; the button it leaves goes on as any.
    if (pageOwn && listening && listening.action === action && listening.kind === 'pad')
      add('none', 'No button', () => {
        listen(null);
        const pad = SorukKeys.assignButton(page.kept.pad, action, null);
        said = SorukKeys.moved(page.kept.pad, pad, action, 'pad', keyName, buttonName);
        keep(page.kept.keys, pad);
      });
    list.appendChild(row);
  }
  function render() {
    const list = $('key-list');
    list.textContent = '';
    for (const pair of SorukKeys.ACTIONS) row(list, pair[0], pair[1], null);
    const head = document.createElement('div');
    head.className = 'key-head';
    head.textContent = 'The page\'s own';
    list.appendChild(head);
    for (const a of SorukKeys.PAGE_ACTIONS) row(list, a[0], a[1], true);
    $('key-said').textContent = said;
  }

  function keep(keys, pad) {
    page.remember('keys', keys);
    page.remember('pad', pad);
    now = SorukKeys.bindings(...kept());
    render();
  }
  // The press that picks a key never reaches the game; Escape keeps the old one.
  function takeKey(event) {
    if (!listening || listening.kind !== 'key') return false;
    event.preventDefault();
    if (event.type !== 'keydown' || event.repeat) return true;
    const action = listening.action;
    listen(null);
    if (event.code === 'Escape') return render(), true;
    const keys = SorukKeys.assignKey(page.kept.keys, action, event.code);
    said = keys ? SorukKeys.moved(page.kept.keys, keys, action, 'key', keyName, buttonName)
                : 'That key is the browser\'s own.';
    if (keys) keep(keys, page.kept.pad);
    else render();
    return true;
  }
  function takeButton(input) {
    if (!listening || listening.kind !== 'pad' || input >= 100) return listening !== null && listening.kind === 'pad';
    const action = listening.action;
    const pad = SorukKeys.assignButton(page.kept.pad, action, input);
    listen(null);
    said = pad ? SorukKeys.moved(page.kept.pad, pad, action, 'pad', keyName, buttonName) : '';
    if (pad) keep(page.kept.keys, pad);
    return true;
  }
  function reset() {
    listen(null);
    said = 'Every key and button as at first.';
    keep({}, {});
  }
  function closed() {
    listen(null);
    said = '';
  }

  render();
  return { key: (code) => now.key(code), pad: (input) => now.pad(input), page: (code) => now.page(code),
           padPage: (input) => now.padPage(input), takeKey, takeButton, reset, closed, render };
}
