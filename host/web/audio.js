// The sound: the game renders the speaker; the page queues it back to back.
function SorukAudio(page) {
  'use strict';
  let audio = null, gain = null, cursor = 0;
  const LEAD = 0.06;  // seconds queued ahead: covers the page's timer jitter

  // The first key or tap starts the sound (a gesture lets a page play).
  function start() {
    if (page.started) return;
    page.started = true;
    page.$('start').hidden = true;
    page.touch.showControls();
    if (!page.options.fast) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (Context) {
        audio = new Context({ latencyHint: 'interactive' });
        gain = audio.createGain();
        gain.connect(audio.destination);
        audio.resume();
      }
    }
    page.picture.canvas.focus();
  }

  function rate() {
    return audio && audio.state === 'running' && !page.muted ? audio.sampleRate : 0;
  }

  function play(pointer, count) {
    const now = audio.currentTime;
    if (cursor < now + 0.005 || cursor > now + 4 * LEAD) {
      if (cursor > 0 && cursor < now) window.sorukAudioGaps++;
      cursor = now + LEAD;
    }
    const buffer = audio.createBuffer(1, count, audio.sampleRate);
    buffer.copyToChannel(HEAPF32.subarray(pointer >> 2, (pointer >> 2) + count), 0);
    const node = audio.createBufferSource();
    node.buffer = buffer;
    node.connect(gain);
    node.start(cursor);
    cursor += count / audio.sampleRate;
  }
  // Silence: the queue runs on without a sound of it, and a sound after it
  // starts afresh (no gap: nothing was missing).
  function rest(count) {
    if (cursor > 0 && cursor + count / audio.sampleRate > audio.currentTime) cursor += count / audio.sampleRate;
    else cursor = 0;
  }

  return { start, rate, play, rest, state: () => (audio ? audio.state : 'none') };
}
