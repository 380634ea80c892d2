// Touch: buttons over the picture, a tap on it goes on, and in the name
// entry (as the game announces it) a field for the system's keyboard.
function SorukTouch(page) {
  'use strict';
  const $ = page.$;
  const pad = $('pad'), nameForm = $('name-form'), nameField = $('name');
  const coarse = () => window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  let touching = false;  // the last input was a touch: the controls show
  let naming = false;    // the game waits for the player's name

  function showControls() {
    pad.hidden = !(touching && page.started && page.graphics && !page.ended && !naming);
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
      if (!page.started) page.audio.start();
      fingers.set(event.pointerId, code);
      page.keys.hold(code, 'finger' + event.pointerId, true);
    });
    const lift = (event) => {
      if (fingers.get(event.pointerId) !== code) return;
      fingers.delete(event.pointerId);
      page.keys.hold(code, 'finger' + event.pointerId, false);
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
    if (event.target.closest('button, form, #verdict')) return;
    // A tap beside an open panel closes it, and only that.
    if (page.panels && page.panels.open()) {
      page.panels.close();
      return;
    }
    if (page.ended) return;
    if (!page.started) {
      page.audio.start();  // the first tap starts the sound; the game does not see it
      return;
    }
    if (!naming) page.keys.goOn();
  }
  page.picture.stage.addEventListener('pointerdown', onStagePointer);
  // In the name entry a tap on the picture opens the system's keyboard: the
  // focus moves in the tap itself, after the canvas has taken it.
  page.picture.stage.addEventListener('click', (event) => {
    if (naming && !event.target.closest('button, form')) nameField.focus();
  });

  function showNameField() {
    const show = touching && naming && !page.ended;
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
  nameField.addEventListener('input', () => {
    const now = SorukKeys.nameText(nameField.value);
    for (const code of SorukKeys.nameTaps(typedName, now)) page.keys.tap(code);
    typedName = now;
  });
  function nameDone() {
    nameField.blur();
    nameField.value = '';
    typedName = '';
  }
  nameForm.addEventListener('submit', (event) => {
    event.preventDefault();
    page.keys.tap('Enter');
    nameDone();
  });

  return {
    showControls, fadeControls, coarse,
    // The game's name entry begins or ends.
    naming: (on) => {
      naming = on;
      showControls();
    },
    typedEnter: () => { if (document.activeElement === nameField) nameDone(); },
  };
}
