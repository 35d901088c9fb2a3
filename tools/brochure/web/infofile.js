// The brochure's window in the page: the program's own window code, built
// as a WebAssembly module (ui/web/), runs here one turn at a time. This
// script is only the window system around it: it hands the module the
// page's pointer, keys, wheel, focus and time, and copies what the module
// painted onto the canvas. Every rule of how the window looks and behaves
// is the module's. The text layer the export wrote over the canvas follows
// the module's pages (which shows, how far it scrolled).
'use strict';
(() => {
  const face = document.getElementById('face');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const errorLine = document.getElementById('error');
  const reopen = document.getElementById('reopen');
  const mute = document.getElementById('mute');
  const pages = Array.from(face.querySelectorAll('.page'));
  const sections = Array.from(face.querySelectorAll('.section'));
  const pageLinks = pages.map((p) => Array.from(p.querySelectorAll('a')));
  // A page's frame is moved only by the module (its lines follow it): a
  // link focused below the frame must not scroll the frame itself.
  for (const p of pages) p.addEventListener('scroll', () => { p.scrollTop = 0; p.scrollLeft = 0; });

  // The widget layer's input kinds (ui/platform.h, InputEvent::Kind), keys
  // (ui/types.h, keys) and modifier bits (TShiftState).
  const Kind = { MouseMove: 0, MouseDown: 1, MouseUp: 2, Wheel: 3, PointerLeft: 4, KeyDown: 5, KeyUp: 6, Activate: 7, Deactivate: 8 };
  const Keys = { ArrowDown: 0x28, ArrowUp: 0x26, PageDown: 0x22, PageUp: 0x21, Home: 0x24, End: 0x23 };
  const kSpace = 0x20;

  let module = null;   // the instance's exports
  let memory = null;
  let image = null;    // the canvas's pixels, kept between frames
  let timer = 0;
  let closed = false;
  const decoder = new TextDecoder();

  function fail(text) {
    errorLine.textContent = text;
    console.error(text);
  }

  function bytesOf(b64) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(b64);
    const s = atob(b64);
    const out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
    return out;
  }

  async function gunzip(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  function text(ptr, len) { return decoder.decode(new Uint8Array(memory.buffer, ptr, len)); }

  // The little of WASI the module's C library asks for: its error output
  // goes to the console; it has no files and no environment.
  const wasi = {
    fd_write(fd, iovs, count, written) {
      const view = new DataView(memory.buffer);
      let all = '', n = 0;
      for (let i = 0; i < count; i++) {
        const p = view.getUint32(iovs + 8 * i, true), l = view.getUint32(iovs + 8 * i + 4, true);
        all += text(p, l);
        n += l;
      }
      view.setUint32(written, n, true);
      if (all.trim()) console.log(all.trimEnd());
      return 0;
    },
    fd_close() { return 8; },
    fd_seek() { return 8; },
    environ_sizes_get(count, size) {
      const view = new DataView(memory.buffer);
      view.setUint32(count, 0, true);
      view.setUint32(size, 0, true);
      return 0;
    },
    environ_get() { return 0; },
    proc_exit(code) { throw new Error('the window module ended (' + code + ')'); },
  };

  const host = {
    open_url(ptr, len) {
      // The logo's own link opens the address when it is clicked; this is
      // the module asking by any other way.
      window.open(text(ptr, len), '_blank', 'noopener');
    },
    message(ptr, len) { fail(text(ptr, len)); },
    move_window(left, top) {
      offset = { x: left, y: top };
      place();
    },
  };

  // Centred, on whole pixels: a half pixel would smooth every pixel.
  let offset = { x: 0, y: 0 };
  function place() {
    const w = canvas.width, h = canvas.height;
    face.style.left = (Math.max(0, Math.floor((window.innerWidth - w) / 2)) + offset.x) + 'px';
    face.style.top = (Math.max(0, Math.floor((window.innerHeight - h) / 2)) + offset.y) + 'px';
    face.classList.add('placed');
  }
  window.addEventListener('resize', place);

  // ------------------------------------------------------------ frames

  function blit() {
    const n = module.web_dirty();
    if (n === 0) return;
    const rects = new Int32Array(memory.buffer, module.web_dirty_rects(), 4 * n);
    const w = module.web_width(), h = module.web_height(), stride = module.web_stride();
    const px = new Uint32Array(memory.buffer, module.web_pixels(), stride * h);
    const out = image.data;
    for (let r = 0; r < n; r++) {
      const x0 = Math.max(0, rects[4 * r]), y0 = Math.max(0, rects[4 * r + 1]);
      const x1 = Math.min(w, rects[4 * r] + rects[4 * r + 2]), y1 = Math.min(h, rects[4 * r + 1] + rects[4 * r + 3]);
      if (x1 <= x0 || y1 <= y0) continue;
      for (let y = y0; y < y1; y++) {
        let s = y * stride + x0, d = 4 * (y * w + x0);
        for (let x = x0; x < x1; x++, s++, d += 4) {
          const v = px[s];
          out[d] = (v >>> 16) & 255;
          out[d + 1] = (v >>> 8) & 255;
          out[d + 2] = v & 255;
          out[d + 3] = 255;
        }
      }
      context.putImageData(image, 0, 0, x0, y0, x1 - x0, y1 - y0);
    }
  }

  const cursors = ['default', 'default', 'pointer'];
  function follow() {
    for (let i = 0; i < pages.length; i++) {
      const off = !module.web_page_visible(i);
      if (off !== pages[i].classList.contains('off')) {
        pages[i].classList.toggle('off', off);
        // Tab reaches only the links of the page that shows.
        for (const a of pageLinks[i]) a.tabIndex = off ? -1 : 0;
      }
      pages[i].firstElementChild.style.transform = 'translateY(' + module.web_page_scroll(i) + 'px)';
    }
    face.style.cursor = cursors[module.web_cursor()] || 'default';
  }

  // One turn of the window's loop, then the next when its earliest timer is due.
  function pump() {
    if (!module || closed) return;
    clearTimeout(timer);
    timer = 0;
    const next = module.web_step(performance.now());
    blit();
    if (next === -2) { close(); return; }
    follow();
    if (next >= 0) timer = setTimeout(pump, next);
  }

  function send(kind, x = 0, y = 0, button = 0, wheel = 0, key = 0, shift = 0) {
    if (!module || closed) return;
    module.web_input(kind, x, y, button, wheel, key, shift);
    pump();
  }

  // ------------------------------------------------------------ input

  function shiftOf(e) {
    let s = 0;
    if (e.shiftKey) s |= 1;
    if (e.altKey) s |= 2;
    if (e.ctrlKey) s |= 4;
    if (e.buttons !== undefined) {
      if (e.buttons & 1) s |= 8;
      if (e.buttons & 2) s |= 16;
      if (e.buttons & 4) s |= 32;
    }
    return s;
  }
  function where(e) {
    const r = face.getBoundingClientRect();
    return [Math.floor(e.clientX - r.left), Math.floor(e.clientY - r.top)];
  }
  const buttonOf = (b) => (b === 2 ? 1 : b === 1 ? 2 : 0);

  face.addEventListener('pointermove', (e) => send(Kind.MouseMove, ...where(e), 0, 0, 0, shiftOf(e)));
  // The links (the logo's, and a page's over its words) open by themselves,
  // as links do: the window is not told of the press, or it would open them too.
  const onLink = (e) => e.target.closest && e.target.closest('a') !== null;
  face.addEventListener('pointerdown', (e) => {
    startMusic();
    if (onLink(e)) return;
    const onText = e.target.classList && e.target.classList.contains('run');
    // A press on the window holds the pointer until release, as on the
    // desktop; on text it is left to the browser, which selects.
    if (!onText) {
      face.setPointerCapture(e.pointerId);
      e.preventDefault();
    }
    send(Kind.MouseDown, ...where(e), buttonOf(e.button), 0, 0, shiftOf(e));
  });
  face.addEventListener('pointerup', (e) => {
    if (onLink(e)) return;
    send(Kind.MouseUp, ...where(e), buttonOf(e.button), 0, 0, shiftOf(e));
  });
  face.addEventListener('pointerleave', (e) => {
    if (e.buttons) return;  // still held: the window keeps the pointer
    // Chromium also says the pointer left when the element under it changes
    // from one of the face's own to another (seen on the section buttons):
    // only a pointer outside the face has left the window.
    const [x, y] = where(e);
    if (x >= 0 && y >= 0 && x < canvas.width && y < canvas.height) return;
    send(Kind.PointerLeft);
  });
  face.addEventListener('contextmenu', (e) => { if (!e.target.classList.contains('run')) e.preventDefault(); });
  // The window scrolls by the wheel's notches, three lines each (ui/flat.cpp),
  // as SDL reports them to the program whatever the system's setting. The
  // browser gives pixels, lines or pages: a notch is 100 pixels (Chromium's
  // and Windows' notch), three lines (Firefox's notch in lines) or a page
  // (a system set to scroll a screen a notch, still one notch to SDL).
  // What is less than a notch is kept for the next turn of the wheel, so a
  // touchpad's small steps add up rather than each scrolling three lines.
  const perNotch = [100, 3, 1];
  let wheelRest = 0;
  face.addEventListener('wheel', (e) => {
    e.preventDefault();
    if (e.deltaY === 0) return;
    const turn = -e.deltaY / (perNotch[e.deltaMode] || 100);
    if (Math.sign(turn) !== Math.sign(wheelRest)) wheelRest = 0;
    wheelRest += turn;
    const notches = Math.trunc(wheelRest + Math.sign(wheelRest) * 1e-9);
    wheelRest -= notches;
    if (notches !== 0) send(Kind.Wheel, ...where(e), 0, notches, 0, shiftOf(e));
  }, { passive: false });

  window.addEventListener('keydown', (e) => {
    startMusic();
    const key = Keys[e.key];
    if (key === undefined || closed) return;
    e.preventDefault();
    send(Kind.KeyDown, 0, 0, 0, 0, key, shiftOf(e));
  });
  window.addEventListener('keyup', (e) => {
    const key = Keys[e.key];
    if (key === undefined || closed) return;
    e.preventDefault();
    send(Kind.KeyUp, 0, 0, 0, 0, key, shiftOf(e));
  });

  // The section buttons from the keyboard (Enter or Space on a focused
  // button): the window's button is focused and clicked by Space, as in
  // the program. A pointer's click went to the window already.
  sections.forEach((b, i) => b.addEventListener('click', (e) => {
    if (e.detail !== 0 || !module) return;
    module.web_focus_section(i);
    send(Kind.KeyDown, 0, 0, 0, 0, kSpace, 0);
    send(Kind.KeyUp, 0, 0, 0, 0, kSpace, 0);
  }));

  window.addEventListener('focus', () => send(Kind.Activate));
  window.addEventListener('blur', () => send(Kind.Deactivate));

  // ------------------------------------------------------------ music

  // Browsers start sound only after the visitor's first click or key.
  const audio = { context: null, gain: null, analyser: null, source: null, buffer: null, muted: false, wanted: false };
  window.infofileAudio = audio;  // the audio graph, for whoever wants to listen in

  async function startMusic() {
    if (audio.wanted || closed) return;
    audio.wanted = true;
    if (!audio.context) {
      // At the rate the music was rendered at: decoding resamples to the
      // context's rate, which would change the loop's length.
      audio.context = new AudioContext({ sampleRate: 44100 });
      audio.gain = audio.context.createGain();
      audio.analyser = audio.context.createAnalyser();
      audio.gain.connect(audio.analyser);
      audio.analyser.connect(audio.context.destination);
      audio.gain.gain.value = audio.muted ? 0 : 1;
    }
    if (audio.context.state === 'suspended') audio.context.resume();
    play();
  }

  // The time of a frame as the double that the audio graph turns back into
  // exactly that frame (it multiplies by the rate): frame / rate alone can
  // land a hair short, and a loop point off the frame is read between
  // samples, smoothed.
  const time = new Float64Array(1), timeBits = new BigInt64Array(time.buffer);
  function atFrame(frame, rate) {
    time[0] = frame / rate;
    for (let i = 0; i < 8 && time[0] * rate !== frame; i++) timeBits[0] += time[0] * rate < frame ? 1n : -1n;
    return time[0];
  }

  async function play() {
    if (!audio.wanted || audio.source || !window.infofileMusic) return;
    if (!audio.buffer) {
      const encoded = bytesOf(window.infofileMusic);
      audio.buffer = await audio.context.decodeAudioData(encoded.buffer);
    }
    if (!audio.wanted || audio.source) return;
    // Looped by the audio graph itself, no gap at the seam, from the frame
    // where the program's player wraps back to the song's restart.
    audio.source = audio.context.createBufferSource();
    audio.source.buffer = audio.buffer;
    audio.source.loop = true;
    const [loopStart, loopEnd] = window.infofileMusicLoop || [0, audio.buffer.length];
    audio.source.loopStart = atFrame(loopStart, audio.buffer.sampleRate);
    audio.source.loopEnd = atFrame(loopEnd, audio.buffer.sampleRate);
    audio.source.connect(audio.gain);
    audio.source.start();
  }
  const musicScript = document.querySelector('main').dataset.music;

  function stopMusic() {
    audio.wanted = false;
    if (audio.source) {
      audio.source.stop();
      audio.source.disconnect();
      audio.source = null;
    }
  }

  mute.addEventListener('click', () => {
    audio.muted = !audio.muted;
    if (audio.gain) audio.gain.gain.value = audio.muted ? 0 : 1;
    mute.textContent = audio.muted ? 'Music: off' : 'Music: on';
    mute.setAttribute('aria-pressed', audio.muted ? 'true' : 'false');
  });
  if (!musicScript) mute.hidden = true;

  // ------------------------------------------------------------ closing

  function close() {
    closed = true;
    clearTimeout(timer);
    stopMusic();
    face.classList.add('closed');
    reopen.hidden = false;
    reopen.focus();
  }

  function open() {
    if (module.web_start(performance.now()) !== 0) { fail('the brochure does not start'); return; }
    closed = false;
    offset = { x: 0, y: 0 };
    place();
    face.classList.remove('closed');
    reopen.hidden = true;
    blit();
    if (document.hasFocus()) module.web_input(Kind.Activate, 0, 0, 0, 0, 0, 0);
    pump();
    face.classList.add('ready');
    document.body.classList.add('running');
    performance.mark('infofile-ready');
  }

  reopen.addEventListener('click', () => {
    open();
    audio.wanted = false;
    startMusic();
  });

  // ------------------------------------------------------------ start

  // The window's data and music are big scripts, loaded as this one is:
  // after the first picture is on the screen (index.html).
  function load(src) {
    return new Promise((done, failed) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = done;
      s.onerror = () => failed(new Error('cannot load ' + src));
      document.body.appendChild(s);
    });
  }

  async function start() {
    place();
    await load('infofile-data.js');
    // The music as soon as it is in, if the visitor already asked for it.
    if (musicScript) load(musicScript).then(play, (e) => fail(e.message));
    performance.mark('infofile-unpack');
    const [code, pack] = await Promise.all([gunzip(bytesOf(infofileData.module)), gunzip(bytesOf(infofileData.pack))]);
    performance.mark('infofile-compile');
    const { instance } = await WebAssembly.instantiate(code, { wasi_snapshot_preview1: wasi, infofile: host });
    performance.mark('infofile-build');
    module = instance.exports;
    memory = module.memory;
    module._initialize();
    // Asked first: making room may grow the memory, which replaces its buffer.
    const at = module.web_pack_buffer(pack.length);
    new Uint8Array(memory.buffer, at, pack.length).set(pack);
    image = context.createImageData(canvas.width, canvas.height);
    open();
    // The text layer's lines take the width the window's font gives them
    // (measured once the layer is laid out, with the window running).
    for (const run of face.querySelectorAll('.run')) {
      const natural = run.getBoundingClientRect().width;
      if (natural > 0) run.style.transform = 'scaleX(' + (Number(run.dataset.w) / natural) + ')';
    }
  }
  start().catch((e) => fail('the brochure does not start: ' + e.message));
})();
