// The Keys panel: each of the game's actions on a key and a pad's button of
// the player's choosing, kept in the browser as the other settings are.
// Choose a row's key or button, then press the new one; one that did
// another action swaps with it.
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
  function render() {
    const list = $('key-list');
    list.textContent = '';
    for (const pair of SorukKeys.ACTIONS) {
      const name = pair[0], action = pair[1];
      const row = document.createElement('div');
      row.className = 'key-row';
      const label = document.createElement('span');
      label.textContent = name;
      row.appendChild(label);
      for (const kind of ['key', 'pad']) {
        const b = document.createElement('button');
        b.type = 'button';
        b.tabIndex = -1;
        b.dataset.action = action;
        b.dataset.kind = kind;
        const waiting = listening && listening.action === action && listening.kind === kind;
        const button = now.buttonOf(action);
        b.textContent = waiting ? (kind === 'key' ? 'Press a key…' : 'Press a button…')
                        : kind === 'key' ? keyName(now.keyOf(action))
                                         : button === null ? 'No button' : buttonName(button);
        b.addEventListener('click', (event) => {
          event.currentTarget.blur();
          listen(waiting ? null : { action, kind });
          said = '';
          render();
        });
        row.appendChild(b);
      }
      list.appendChild(row);
    }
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
    said = keys ? '' : 'That key is the page\'s own.';
    if (keys) keep(keys, page.kept.pad);
    else render();
    return true;
  }
  function takeButton(input) {
    if (!listening || listening.kind !== 'pad' || input >= 100) return listening !== null && listening.kind === 'pad';
    const pad = SorukKeys.assignButton(page.kept.pad, listening.action, input);
    listen(null);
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
  return { key: (code) => now.key(code), pad: (input) => now.pad(input), takeKey, takeButton, reset, closed, render };
}
