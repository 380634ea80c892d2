// The CRT look over the game's canvas, at the display's own pixels: each of
// the 200 lines a beam with a dark gap, an aperture grille, a slight glow
// (the window's look, host/sdl/gl_picture.cpp, in the same figures). WebGL2
// where there is one; else the 2D canvas: the picture drawn large, then one
// precomputed layer of scanlines and stripes multiplied over it and the
// picture blurred on top for the glow.
function SorukCrt(canvas) {
  'use strict';
  const W = 320, H = 200;
  const VERTEX = `#version 300 es
in vec2 corner;
out vec2 uv;
void main() {
  uv = corner;
  gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}`;
  // Two passes, so that the beams are worked out once a column of the game
  // rather than once a display pixel (a browser that draws on the CPU pays
  // for every one): first each of the 320 columns' light down every display
  // row, then that drawn across at the display's width, blended only in the
  // one pixel where two columns meet, with the grille's stripes.
  const BEAMS = `#version 300 es
precision highp float;
uniform sampler2D picture;
uniform float rows;
out vec4 colour;
vec3 beam(vec3 c, float d) {
  vec3 r = d / (0.16 + 0.16 * c);
  return c * exp(-0.5 * r * r);
}
void main() {
  float y = gl_FragCoord.y / rows * ${H}.0;
  float line = floor(y);
  float d = y - line - 0.5;
  int x = int(gl_FragCoord.x), l = int(line);
  vec3 c = texelFetch(picture, ivec2(x, l), 0).rgb;
  vec3 above = texelFetch(picture, ivec2(x, max(l - 1, 0)), 0).rgb;
  vec3 below = texelFetch(picture, ivec2(x, min(l + 1, ${H - 1})), 0).rgb;
  vec3 light = beam(c, d) + beam(above, d + 1.0) + beam(below, d - 1.0);
  vec3 wide = 0.5 * c + 0.25 * (above + below);
  colour = vec4(clamp(light * 1.45 + 0.12 * wide * wide, 0.0, 1.0), 1.0);
}`;
  const ACROSS = `#version 300 es
precision highp float;
uniform sampler2D light;
uniform vec2 size;
in vec2 uv;
out vec4 colour;
void main() {
  float scale = size.x / ${W}.0;
  float x = uv.x * ${W}.0;
  float s = fract(x) - 0.5;
  float range = 0.5 - 0.5 / scale;
  float sharp = floor(x) + 0.5 + (s - clamp(s, -range, range)) * scale;
  vec3 c = texture(light, vec2(sharp / ${W}.0, uv.y)).rgb;
  float stripe = mod(floor(gl_FragCoord.x), 3.0);
  vec3 grille = vec3(stripe < 0.5 ? 1.0 : 0.7, stripe > 0.5 && stripe < 1.5 ? 1.0 : 0.7, stripe > 1.5 ? 1.0 : 0.7);
  colour = vec4(c * grille, 1.0);
}`;

  function webgl() {
    const gl = canvas.getContext('webgl2', { alpha: false, antialias: false, preserveDrawingBuffer: false });
    if (!gl) return null;
    const shader = (kind, text) => {
      const s = gl.createShader(kind);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      return gl.getShaderParameter(s, gl.COMPILE_STATUS) ? s : null;
    };
    const program = (fragment) => {
      const v = shader(gl.VERTEX_SHADER, VERTEX), f = shader(gl.FRAGMENT_SHADER, fragment);
      if (!v || !f) return null;
      const p = gl.createProgram();
      gl.attachShader(p, v);
      gl.attachShader(p, f);
      gl.bindAttribLocation(p, 0, 'corner');
      gl.linkProgram(p);
      return gl.getProgramParameter(p, gl.LINK_STATUS) ? p : null;
    };
    const beams = program(BEAMS), across = program(ACROSS);
    if (!beams || !across) return null;
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    const texture = (filter) => {
      const t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    };
    const picture = texture(gl.NEAREST);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, W, H);
    // The columns' light, one row a display row: made again when the height changes.
    let light = null, rows = 0;
    const frame = gl.createFramebuffer();
    gl.useProgram(beams);
    gl.uniform1i(gl.getUniformLocation(beams, 'picture'), 0);
    const rowsAt = gl.getUniformLocation(beams, 'rows');
    gl.useProgram(across);
    gl.uniform1i(gl.getUniformLocation(across, 'light'), 1);
    const size = gl.getUniformLocation(across, 'size');
    return {
      kind: 'webgl2',
      draw(pixels) {
        const width = canvas.width, height = canvas.height;
        if (rows !== height) {
          if (light) gl.deleteTexture(light);
          gl.activeTexture(gl.TEXTURE1);
          light = texture(gl.LINEAR);
          gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, W, height);
          gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
          gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, light, 0);
          rows = height;
          gl.activeTexture(gl.TEXTURE0);
        }
        gl.bindTexture(gl.TEXTURE_2D, picture);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, W, H, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
        gl.viewport(0, 0, W, height);
        gl.useProgram(beams);
        gl.uniform1f(rowsAt, height);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        gl.viewport(0, 0, width, height);
        gl.useProgram(across);
        gl.uniform2f(size, width, height);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      },
    };
  }

  // The 2D canvas: the layer of scanlines and stripes made once a size.
  function flat() {
    const g = canvas.getContext('2d', { alpha: false });
    const make = (width, height) => Object.assign(document.createElement('canvas'), { width, height });
    const small = make(W, H), smallContext = small.getContext('2d');
    const image = smallContext.createImageData(W, H);
    let layer = null;
    function makeLayer(width, height) {
      const c = make(width, height), lc = c.getContext('2d');
      const data = lc.createImageData(width, height);
      for (let y = 0; y < height; ++y) {
        const p = (y + 0.5) * H / height, d = Math.abs(p - Math.floor(p) - 0.5);
        const light = Math.min(1, Math.exp(-0.5 * (d / 0.24) * (d / 0.24)) * 1.45);  // a mid-bright beam
        for (let x = 0; x < width; ++x) {
          const i = (y * width + x) * 4, stripe = x % 3;
          for (let k = 0; k < 3; ++k) data.data[i + k] = Math.round(255 * light * (k === stripe ? 1 : 0.7));
          data.data[i + 3] = 255;
        }
      }
      lc.putImageData(data, 0, 0);
      return { c, width, height };
    }
    return {
      kind: '2d',
      draw(pixels) {
        const width = canvas.width, height = canvas.height;
        if (!layer || layer.width !== width || layer.height !== height) layer = makeLayer(width, height);
        image.data.set(pixels);
        smallContext.putImageData(image, 0, 0);
        g.globalCompositeOperation = 'copy';
        g.globalAlpha = 1;
        g.imageSmoothingEnabled = false;
        g.drawImage(small, 0, 0, width, height);
        g.globalCompositeOperation = 'multiply';
        g.drawImage(layer.c, 0, 0);
        g.globalCompositeOperation = 'lighter';
        g.globalAlpha = 0.12;
        g.imageSmoothingEnabled = true;
        g.drawImage(small, 0, 0, width, height);
      },
    };
  }

  // ?crt2d=1 asks for the 2D canvas, as a browser without WebGL2 has it.
  const wanted2d = new URLSearchParams(location.search).get('crt2d') === '1';
  return (!wanted2d && webgl()) || flat();
}
