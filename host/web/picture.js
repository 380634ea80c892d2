// The picture: one canvas of the game's own 320 x 200, scaled by the
// compositor; what the program printed in text mode; the note line.
function SorukPicture(page) {
  'use strict';
  const W = 320, H = 200;
  const $ = page.$;
  const stage = $('stage'), canvas = $('screen'), text = $('text');
  canvas.width = W;
  canvas.height = H;
  const context = canvas.getContext('2d', { alpha: false });
  const picture = context.createImageData(W, H);
  // The CRT look: a canvas at the display's pixels over the game's own,
  // made on first use, and shown only where the picture is at least three
  // display pixels a line (the window's rule).
  const crtCanvas = $('crt');
  let crt = null, crtShown = false;

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const aspect = page.options.square ? W / H : 4 / 3;
    const box = stage.getBoundingClientRect();
    let width = Math.floor(box.width * ratio), height = Math.floor(box.height * ratio);
    if (width <= 0 || height <= 0) return;
    if (width > height * aspect) width = Math.round(height * aspect);
    else height = Math.round(width / aspect);
    // Whole device pixels from the stage's corner: a canvas at a fraction of
    // a pixel would be resampled once more.
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    const side = Math.floor((box.width * ratio - width) / 2) / ratio;
    canvas.style.left = side + 'px';
    // The room beside the picture, where the note line goes on a phone on its side.
    document.body.style.setProperty('--side', side + 'px');
    canvas.style.top = Math.floor((box.height * ratio - height) / 2) / ratio + 'px';
    crtShown = page.options.look === 'crt' && height >= 3 * H;
    if (crtShown) {
      for (const p of ['width', 'height', 'left', 'top']) crtCanvas.style[p] = canvas.style[p];
      if (crtCanvas.width !== width || crtCanvas.height !== height) Object.assign(crtCanvas, { width, height });
      if (!crt) crt = SorukCrt(crtCanvas);
      window.sorukLook = crt.kind;
      crt.draw(picture.data);
    } else {
      window.sorukLook = 'sharp';
    }
    showPanels();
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
    if (crtShown) crt.draw(picture.data);
    window.sorukPresents++;
    if (window.sorukFirstPictureAt === undefined) window.sorukFirstPictureAt = performance.now();
    showPanels();
  }

  // Mode 13h shows the canvas; in text mode what the program printed shows,
  // except while a shared replay is proved: its verdict holds what it said.
  function showPanels() {
    canvas.hidden = !page.graphics;
    crtCanvas.hidden = !page.graphics || !crtShown;
    text.hidden = page.graphics || page.options.verify || text.textContent.length === 0;
  }

  const said = [];  // what the game printed, for a shared replay's verdict
  function print(line) {
    said.push(line);
    text.textContent += line + '\n';
    showPanels();
  }

  // A passing message; the holds (Paused, Fast) show when there is none.
  let noting = 0;
  function note(message, long = false) {
    $('note').textContent = message;
    clearTimeout(noting);
    noting = setTimeout(() => {
      noting = 0;
      page.keys.showHolds();
    }, long ? 10000 : 4000);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);

  return { stage, canvas, layout, present, draw, showPanels, print, said, note, noting: () => noting !== 0,
           toggleFullscreen };
}
