// The web export in headless chromium, checked on the screen.
//   node web_test.js WORK BROCHURE GROUP
// WORK holds export/<id>-web (the page) and preview/ (the brochure tool's
// pictures of every page and screenful) from setup.sh. Every request the
// page makes is recorded, and nothing may leave 127.0.0.1: the browser
// resolves no other host at all.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { PNG } = require('pngjs');

const [work, brochureDir, group] = process.argv.slice(2).map((a, i) => (i < 2 ? path.resolve(a) : a));
const manifest = JSON.parse(fs.readFileSync(path.join(brochureDir, 'brochure.json'), 'utf8'));
const exportDir = path.join(work, 'export', manifest.id + '-web');
const previewDir = path.join(work, 'preview');
const failures = path.join(work, 'failures');
const W = 802, H = 633;
// The section buttons' centres in window coordinates, in the manifest's order.
const sectionCentres = [[75, 158], [75, 255], [75, 355], [75, 462]];

// ---------------------------------------------------------------- browser

let browser = null;
async function launch() {
  if (browser) return browser;
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    protocolTimeout: 60000,
    // The real rule: no sound before the visitor's click or key.
    args: ['--no-sandbox', '--autoplay-policy=user-gesture-required', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1', '--allow-file-access-from-files=false'],
  });
  return browser;
}
test.after(async () => { if (browser) await browser.close(); if (server) server.close(); });

let server = null, serverUrl = null;
async function serve() {
  if (server) return serverUrl;
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript' };
  server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(exportDir, name);
    if (!file.startsWith(exportDir + path.sep) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  serverUrl = 'http://127.0.0.1:' + server.address().port + '/index.html';
  return serverUrl;
}
const fileUrl = () => 'file://' + path.join(exportDir, 'index.html');

// Opens the page. focused: false opens it as a window that never had the
// focus, as the preview's window never had it: headless chromium gives
// every page the focus and draws no page behind another, so the page is
// told it has none (the window then never hears that it is active).
// elementTiming: false opens it in a browser that cannot tell when a
// picture was shown, as some other browsers cannot.
async function open({ url = fileUrl(), scale = 1, focused = false, elementTiming = true } = {}) {
  const b = await launch();
  const page = await b.newPage();
  const requests = [], errors = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.setViewport({ width: 1000, height: 700, deviceScaleFactor: scale });
  if (!focused) await page.evaluateOnNewDocument(() => { Document.prototype.hasFocus = () => false; });
  if (!elementTiming) {
    await page.evaluateOnNewDocument(() => {
      const types = PerformanceObserver.supportedEntryTypes.filter((t) => t !== 'element');
      Object.defineProperty(PerformanceObserver, 'supportedEntryTypes', { get: () => types });
    });
  }
  await page.goto(url);
  await page.waitForSelector('#face.ready', { timeout: 30000 });
  const box = await page.evaluate(() => {
    const r = document.getElementById('face').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  return { page, box, scale, requests, errors };
}

// The window's pixels as the screen shows them.
async function shot(w) {
  const png = await w.page.screenshot({ clip: { x: w.box.x, y: w.box.y, width: W, height: H } });
  return PNG.sync.read(png);
}

function preview(name) { return PNG.sync.read(fs.readFileSync(path.join(previewDir, name + '.png'))); }

// Pixels that differ between the screen and the preview enlarged by the
// scale, each preview pixel a square; the screen is saved on a difference.
function differing(screen, ref, scale, name) {
  assert.equal(screen.width, ref.width * scale);
  assert.equal(screen.height, ref.height * scale);
  let n = 0;
  for (let y = 0; y < screen.height; y++) {
    for (let x = 0; x < screen.width; x++) {
      const s = 4 * (y * screen.width + x), r = 4 * (Math.floor(y / scale) * ref.width + Math.floor(x / scale));
      if (screen.data[s] !== ref.data[r] || screen.data[s + 1] !== ref.data[r + 1] || screen.data[s + 2] !== ref.data[r + 2]) n++;
    }
  }
  if (n) {
    fs.mkdirSync(failures, { recursive: true });
    fs.writeFileSync(path.join(failures, name + '-x' + scale + '.png'), PNG.sync.write(screen));
  }
  return n;
}

// Window coordinates to the page's.
async function move(w, x, y) { await w.page.mouse.move(w.box.x + x + 0.5, w.box.y + y + 0.5); }
async function click(w, x, y) { await move(w, x, y); await w.page.mouse.down(); await w.page.mouse.up(); }
async function away(w) { await w.page.mouse.move(2, 2); }

// Waits until the screen shows what `check` wants; fails after a generous bound.
async function until(w, check, what, bound = 15000) {
  const end = Date.now() + bound;
  let last;
  for (;;) {
    const s = await shot(w);
    last = await check(s);
    if (last === true) return s;
    if (Date.now() > end) {
      fs.mkdirSync(failures, { recursive: true });
      const file = path.join(failures, what.replace(/[^a-z0-9]+/gi, '-') + '.png');
      fs.writeFileSync(file, PNG.sync.write(s));
      assert.fail(what + ' (' + last + '; the screen: ' + file + ')');
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}
const pixel = (s, x, y) => { const i = 4 * (y * s.width + x); return (s.data[i] << 16) | (s.data[i + 1] << 8) | s.data[i + 2]; };

function noOutsideRequests(w) {
  for (const u of w.requests) assert.match(u, /^(file:|data:|http:\/\/127\.0\.0\.1[:/])/, 'a request left the machine: ' + u);
  assert.deepEqual(w.errors, []);
}

// The preview's pictures in the order the preview takes them, with the
// way to reach each on the page: a section's button, then the keys that
// scroll its page to the screenful.
function previewStates() {
  const names = fs.readdirSync(previewDir).filter((n) => /^\d-page(-at-\d+)?\.png$/.test(n)).map((n) => n.slice(0, -4));
  return names.sort().map((name) => {
    const m = /^(\d)-page(?:-at-(\d+))?$/.exec(name);
    return { name, section: Number(m[1]) - 1, position: m[2] ? Number(m[2]) : 0 };
  });
}

async function reach(w, state) {
  await click(w, ...sectionCentres[state.section]);
  await away(w);
  await w.page.keyboard.press('Home');
  for (let i = 0; i < state.position; i++) await w.page.keyboard.press('ArrowDown');
}

// ---------------------------------------------------------------- groups

const groups = {};

// Every page and screenful against the preview: the first at the first
// picture, the rest reached by clicks and keys, from file:// at a device
// scale of 1 and from a server at 2.
groups.pixels = () => {
  for (const [where, scale] of [['file', 1], ['server', 2]]) {
    test(`every page and screenful from ${where} at scale ${scale} is the preview's`, async () => {
      const w = await open({ url: where === 'file' ? fileUrl() : await serve(), scale });
      // The first picture, shown before any script runs, is the window's first frame.
      assert.equal(differing(PNG.sync.read(fs.readFileSync(path.join(exportDir, 'first.png'))), preview('0-start'), 1, 'first'), 0,
                   'first.png is not the first frame');
      assert.equal(differing(await shot(w), preview('0-start'), scale, '0-start'), 0, '0-start');
      for (const state of previewStates()) {
        await reach(w, state);
        const ref = preview(state.name);
        await until(w, (s) => differing(s, ref, scale, state.name) === 0 || `${differing(s, ref, scale, state.name)} pixels differ`,
                    state.name + ' differs from the preview');
      }
      // Centred on whole pixels.
      assert.equal(w.box.x, Math.floor((1000 - W) / 2));
      assert.equal(w.box.y, Math.floor((700 - H) / 2));
      noOutsideRequests(w);
      await w.page.close();
    });
  }

  // Where the browser has no Element Timing, the window's script still
  // comes only after the first picture, and the window then works.
  test('without Element Timing the window starts after its first picture', async () => {
    const w = await open({ url: await serve(), elementTiming: false });
    assert.equal(await w.page.evaluate(() => PerformanceObserver.supportedEntryTypes.includes('element')), false);
    const first = w.requests.findIndex((u) => u.endsWith('/first.png'));
    const script = w.requests.findIndex((u) => u.endsWith('/infofile.js'));
    assert.ok(first >= 0 && script > first, 'requests in order: ' + w.requests.join(' '));
    assert.equal(differing(await shot(w), preview('0-start'), 1, 'no-element-timing-start'), 0, '0-start');
    const state = previewStates().find((st) => st.section === 1 && st.position === 0);
    await reach(w, state);
    await until(w, (sc) => differing(sc, preview(state.name), 1, state.name) === 0 || 'differs', state.name + ' differs from the preview');
    noOutsideRequests(w);
    await w.page.close();
  });

  // At a device scale of 3 every pixel is a sharp 3 × 3 square: the start
  // and a scrolled screenful, against the preview enlarged.
  test('at scale 3 each pixel is a sharp square of the preview', async () => {
    const w = await open({ scale: 3 });
    assert.equal(differing(await shot(w), preview('0-start'), 3, '0-start'), 0, '0-start');
    const state = previewStates().filter((s) => s.position > 0).concat(previewStates()).find(Boolean);
    await reach(w, state);
    const ref = preview(state.name);
    await until(w, (s) => differing(s, ref, 3, state.name) === 0 || `${differing(s, ref, 3, state.name)} pixels differ`,
                state.name + ' differs from the preview at scale 3');
    noOutsideRequests(w);
    await w.page.close();
  });
};

// Regions of the window, [x0, y0, x1, y1), to compare or to watch.
function sameIn(a, b, [x0, y0, x1, y1], except = null) {
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      if (except && x >= except[0] && x < except[2] && y >= except[1] && y < except[3]) continue;
      const i = 4 * (y * a.width + x);
      if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) return false;
    }
  }
  return true;
}
const whole = [0, 0, W, H];

// The page that scrolls, and its bar (x, y, width, height), as the export placed them.
async function scrolling(w) {
  return w.page.evaluate(() => {
    const p = document.querySelector('.page[data-bar]');
    return p ? { section: Number(p.id.slice(5)), bar: p.dataset.bar.split(',').map(Number) } : null;
  });
}

// The scrolling page shown, at its top (the preview's picture of it) and
// at its end (where End takes it: the preview stops at the screenful that
// shows the last line, the bar may go further).
async function ends(w, section) {
  const top = preview(previewStates().find((s) => s.section === section).name);
  await click(w, ...sectionCentres[section]);
  await away(w);
  await until(w, (s) => sameIn(s, top, whole) || 'page not shown', 'the page shows at its top');
  await w.page.keyboard.press('End');
  const end = await until(w, (s) => !sameIn(s, top, whole) || 'not moved', 'End moves the page');
  await w.page.keyboard.press('Home');
  await until(w, (s) => sameIn(s, top, whole) || 'not back', 'Home takes the page back to its top');
  return { top, end };
}

// The pointer held on a place until the screen, leaving the bar itself out
// (it lights under the pointer), shows `want`; then released and moved off,
// and the whole screen, bar included, must show it. A page whose bar goes
// on past its last line looks the same at every such position but for the
// bar's thumb: then it is held again.
async function holdUntil(w, x, y, want, bar, what) {
  const barRect = [bar[0], bar[1], bar[0] + bar[2], bar[1] + bar[3]];
  for (let round = 0; round < 20; round++) {
    await move(w, x, y);
    await w.page.mouse.down();
    await until(w, (s) => sameIn(s, want, whole, barRect) || 'not yet', what);
    await w.page.mouse.up();
    await away(w);
    const end = Date.now() + 2000;
    while (Date.now() < end) {
      if (sameIn(await shot(w), want, whole)) return;
    }
  }
  assert.fail(what + ', with the bar');
}

// Repeats a step until the screen shows `want`.
async function stepUntil(w, step, want, what, most = 200) {
  for (let i = 0; i < most; i++) {
    await step();
    if (sameIn(await shot(w), want, whole)) return;
  }
  assert.fail(what);
}

groups.behaviour = () => {
  test('the scrolling page goes to its end and back by arrows, track, thumb, wheel and each key', async () => {
    const w = await open();
    const sc = await scrolling(w);
    assert.ok(sc, 'no page scrolls');
    const { top, end } = await ends(w, sc.section);
    const [bx, by, bw, bh] = sc.bar;
    const cx = bx + Math.floor(bw / 2);

    // The arrows, held: they repeat to the end and back.
    await holdUntil(w, cx, by + bh - 5, end, sc.bar, 'the down arrow held reaches the end');
    await holdUntil(w, cx, by + 5, top, sc.bar, 'the up arrow held reaches the top');
    // The track below and above the thumb: a page a click.
    const onTrack = (y) => async () => { await click(w, cx, y); await away(w); };
    await stepUntil(w, onTrack(by + bh - bw - 1), end, 'the track below the thumb reaches the end', 30);
    await stepUntil(w, onTrack(by + bw + 1), top, 'the track above the thumb reaches the top', 30);
    // The thumb, dragged to the bottom and back (it starts just below the up arrow).
    await move(w, cx, by + 20);
    await w.page.mouse.down();
    await move(w, cx, by + bh + 40);
    await w.page.mouse.up();
    await away(w);
    await until(w, (s) => sameIn(s, end, whole) || 'not at the end', 'the thumb dragged down reaches the end');
    const thumbAtEnd = by + bh - 20;
    await move(w, cx, thumbAtEnd);
    await w.page.mouse.down();
    await move(w, cx, by - 60);
    await w.page.mouse.up();
    await away(w);
    await until(w, (s) => sameIn(s, top, whole) || 'not at the top', 'the thumb dragged up reaches the top');
    // The wheel over the page.
    const over = async (notch) => { await move(w, 400, 300); await w.page.mouse.wheel({ deltaY: notch * 100 }); await away(w); };
    await stepUntil(w, () => over(1), end, 'the wheel reaches the end');
    await stepUntil(w, () => over(-1), top, 'the wheel reaches the top');
    // Each key.
    const key = (k) => () => w.page.keyboard.press(k);
    await stepUntil(w, key('ArrowDown'), end, 'Down reaches the end');
    await stepUntil(w, key('ArrowUp'), top, 'Up reaches the top');
    await stepUntil(w, key('PageDown'), end, 'Page Down reaches the end', 30);
    await stepUntil(w, key('PageUp'), top, 'Page Up reaches the top', 30);
    await stepUntil(w, key('End'), end, 'End reaches the end', 1);
    await stepUntil(w, key('Home'), top, 'Home reaches the top', 1);
    noOutsideRequests(w);
    await w.page.close();
  });

  // The wheel in each of the browser's units scrolls the lines the program
  // scrolls for the same turn: a notch (100 pixels, three lines or a page)
  // is three lines, and less than a notch adds up with the next.
  test('the wheel in pixels, lines and pages scrolls the lines the program would', async () => {
    const w = await open();
    const sc = await scrolling(w);
    const { top } = await ends(w, sc.section);
    const downs = async (n) => {
      await w.page.keyboard.press('Home');
      for (let i = 0; i < n; i++) await w.page.keyboard.press('ArrowDown');
      return shot(w);
    };
    const cases = [
      { deltaMode: 0, deltas: [100], lines: 3 },
      { deltaMode: 0, deltas: [50, 50], lines: 3 },
      { deltaMode: 0, deltas: [40, 1], lines: 0, then: 1 },  // under a notch: nothing yet
      { deltaMode: 1, deltas: [3], lines: 3 },
      { deltaMode: 1, deltas: [1, 1, 1], lines: 3 },
      { deltaMode: 1, deltas: [6], lines: 6 },
      { deltaMode: 2, deltas: [1], lines: 3 },
      { deltaMode: 2, deltas: [2], lines: 6 },
      { deltaMode: 2, deltas: [2, -1], lines: 3 },
    ];
    for (const c of cases) {
      const want = await downs(c.lines + (c.then || 0));
      await w.page.keyboard.press('Home');
      await until(w, (s) => sameIn(s, top, whole) || 'not at the top', 'Home before the wheel');
      await w.page.evaluate((c, x, y) => {
        for (const deltaY of c.deltas) {
          document.elementFromPoint(x, y).dispatchEvent(new WheelEvent('wheel', { deltaY, deltaMode: c.deltaMode, clientX: x, clientY: y, bubbles: true, cancelable: true }));
        }
      }, c, w.box.x + 400, w.box.y + 300);
      // A turn under a notch leaves the page where it was: the key after it
      // then moves it by its one line alone.
      for (let i = 0; i < (c.then || 0); i++) await w.page.keyboard.press('ArrowDown');
      await until(w, (s) => sameIn(s, want, whole) || 'not there', `the wheel ${JSON.stringify(c)} scrolls ${c.lines} lines`);
    }
    noOutsideRequests(w);
    await w.page.close();
  });

  // Hover and hint: what the pointer does to each place, seen on the screen.
  const hovers = [
    ...sectionCentres.map((c, i) => ({ what: 'section button ' + i, at: c, lights: true })),
    { what: 'the credits picture', at: [25, 608], lights: false },
    { what: 'the logo', at: [775, 620], lights: false },
  ];
  for (const h of hovers) {
    test(`hover over ${h.what}: ${h.lights ? 'it lights, then ' : ''}its hint shows, and both go when the pointer leaves`, async () => {
      const w = await open();
      const start = preview('0-start');
      await move(w, ...h.at);
      const near = [Math.max(0, h.at[0] - 160), h.at[1] - 40, Math.min(W, h.at[0] + 320), Math.min(H, h.at[1] + 60)];
      if (h.lights) {
        const button = [0, h.at[1] - 24, 150, h.at[1] + 24];
        await until(w, (s) => !sameIn(s, start, button) || 'not lit', h.what + ' lights under the pointer');
      }
      // The hint: something new beside the pointer, outside what lit.
      const outside = h.lights ? [0, h.at[1] - 24, 150, h.at[1] + 24] : [h.at[0] - 40, h.at[1] - 20, h.at[0] + 40, h.at[1] + 20];
      const lit = await shot(w);
      await until(w, (s) => !sameIn(s, lit, near, outside) || 'no hint', h.what + ' shows its hint');
      await away(w);
      await until(w, (s) => sameIn(s, start, whole) || 'still lit or hinted', 'all back as it was after the pointer left ' + h.what);
      await w.page.close();
    });
  }

  test('the title strip has the active colours while the page has the focus', async () => {
    const w = await open({ focused: true });
    const strip = (s) => pixel(s, 300, 3);
    const active = strip(await shot(w));
    await w.page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
    const inactive = strip(await until(w, async (s) => strip(s) !== active || 'unchanged', 'the strip changes on blur'));
    assert.equal(active, parseInt(manifest.colours.strip.slice(1), 16));
    assert.equal(inactive, parseInt(manifest.colours.strip_inactive.slice(1), 16));
    await w.page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
    await until(w, (s) => strip(s) === active || 'still inactive', 'the strip is active again on focus');
    await w.page.close();
  });

  test('the logo is a link (rel noopener) that opens the web address in a new tab', async () => {
    const w = await open();
    const a = await w.page.$eval('#link', (l) => ({ href: l.href, target: l.target, rel: l.rel }));
    const address = /:\/\//.test(manifest.web_address) ? manifest.web_address : 'https://' + manifest.web_address;
    assert.equal(a.href.replace(/\/$/, ''), address.replace(/\/$/, ''));
    assert.equal(a.target, '_blank');
    assert.match(a.rel, /\bnoopener\b/);
    const opened = browser.waitForTarget((t) => t.url().startsWith(address), { timeout: 15000 });
    await click(w, 775, 620);
    await opened;
    noOutsideRequests(w);
    await w.page.close();
  });

  test('dragging the title strip moves the window on the page', async () => {
    const w = await open();
    await move(w, 300, 15);
    await w.page.mouse.down();
    await move(w, 340, 45);
    await move(w, 360, 55);
    await w.page.mouse.up();
    await away(w);
    // Found on the screen where the drag took it: 60 right, 40 down (the
    // page's mute button, at the corner of the browser's window, left out).
    const moved = { ...w, box: { x: w.box.x + 60, y: w.box.y + 40 } };
    await until(moved, (s) => sameIn(s, preview('0-start'), [0, 40, W - 80, H]) || 'not there', 'the window is where it was dragged');
    await w.page.close();
  });

  test('quit closes the window, which opens again as it started', async () => {
    const w = await open();
    await click(w, ...sectionCentres[2]);
    await click(w, 789, 14);
    await w.page.waitForSelector('#face.closed');
    await w.page.waitForSelector('#reopen:not([hidden])');
    await w.page.click('#reopen');
    await w.page.waitForSelector('#face:not(.closed)');
    await away(w);
    await until(w, (s) => sameIn(s, preview('0-start'), whole) || 'not as at the start', 'the window opens again at its start');
    await w.page.close();
  });
};

groups.text = () => {
  test('every line is text in the accessibility tree, placed over its pixels', async () => {
    const w = await open({ url: await serve() });
    const lines = await w.page.$$eval('.run', (runs) => runs.map((r) => r.textContent));
    if (manifest.id === 'kelvora-party-3') {
      // The default brochure's four pages: 173 lines, every one in the page.
      const captions = [];
      for (const s of manifest.sections) {
        for (const l of JSON.parse(fs.readFileSync(path.join(brochureDir, s.page), 'utf8'))) captions.push(l.properties.Caption);
      }
      assert.equal(captions.length, 173);
      assert.deepEqual([...lines].sort(), [...captions].sort());
    }
    assert.ok(lines.length > 20);
    const cdp = await w.page.createCDPSession();
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const texts = new Set(nodes.filter((n) => n.role && n.role.value === 'StaticText').map((n) => n.name && n.name.value.trim()));
    const norm = (t) => t.replace(/\s+/g, ' ').trim();
    const normTexts = new Set([...texts].map(norm));
    const missing = lines.filter((l) => l.trim() && !normTexts.has(norm(l)));
    assert.deepEqual(missing, [], 'lines missing from the accessibility tree');
    const buttons = nodes.filter((n) => n.role && n.role.value === 'button').map((n) => n.name.value);
    for (const s of manifest.sections) assert.ok(buttons.includes(s.title), 'no button named ' + s.title);
    const links = nodes.filter((n) => n.role && n.role.value === 'link').map((n) => n.name.value);
    assert.ok(links.includes(manifest.web_address), 'no link named ' + manifest.web_address);

    // Each line of the page that shows lies over its pixels: the run's box
    // starts where the label does and is as wide as the window's font draws it.
    await click(w, ...sectionCentres[1]);
    await away(w);
    const boxes = await w.page.$$eval('#page-1 .run', (runs) => runs.map((r) => {
      const b = r.getBoundingClientRect(), f = document.getElementById('face').getBoundingClientRect();
      const p = r.closest('.page').getBoundingClientRect();
      return { x: b.left - p.left, y: b.top - f.top, w: b.width, want: Number(r.dataset.w), left: parseFloat(r.style.left),
               top: parseFloat(r.parentElement.style.top) + p.top - f.top, text: r.textContent };
    }));
    for (const b of boxes.filter((b) => b.text.trim())) {
      assert.ok(Math.abs(b.x - b.left) < 0.5 && Math.abs(b.y - b.top) < 0.5 && Math.abs(b.w - b.want) < 0.5,
                'misplaced: ' + JSON.stringify(b));
    }
    // Findable, selectable.
    const some = boxes.find((b) => b.text.trim().length > 8).text.trim();
    assert.ok(await w.page.evaluate((t) => window.find(t), some), 'find does not find ' + some);
    assert.equal(norm(await w.page.evaluate(() => String(window.getSelection()))), norm(some));
    await w.page.close();
  });

  // The links a brochure's pages hold, as the brochure tool's check lets
  // them be written: a bare address, or [words](address).
  function pageLinks() {
    const found = [];
    manifest.sections.forEach((s, section) => {
      if (!s.page.endsWith('.txt')) return;
      const text = fs.readFileSync(path.join(brochureDir, s.page), 'utf8');
      for (const m of text.matchAll(/\[([^\]]*)\]\((https?:\/\/[^)\s]+)\)|(https?:\/\/[^\s)]+?)(?=[.,;:!?)]?(\s|$))/g)) {
        found.push({ section, name: m[1] !== undefined ? m[1].replace(/[*_]/g, '') : m[3], href: m[2] || m[3] });
      }
    });
    return found;
  }

  test('each link of the pages is a real link over its words, and a click on the screen opens it in a new tab', async () => {
    const want = pageLinks();
    if (manifest.id === 'faro-pixel-2027') assert.equal(want.length, 2, 'the Faro example has two links in its pages');
    const w = await open({ url: await serve() });
    // In the accessibility tree: a link named by its words, to its address.
    const cdp = await w.page.createCDPSession();
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const axLinks = [];
    for (const n of nodes.filter((n) => n.role && n.role.value === 'link' && n.backendDOMNodeId)) {
      const { object } = await cdp.send('DOM.resolveNode', { backendNodeId: n.backendDOMNodeId });
      const { result } = await cdp.send('Runtime.callFunctionOn', { objectId: object.objectId, functionDeclaration: 'function () { return this.closest(".page") ? this.href : null; }', returnByValue: true });
      if (result.value) axLinks.push({ name: n.name.value, href: result.value });
    }
    assert.deepEqual(axLinks, want.map(({ name, href }) => ({ name, href })));
    // Every request of every tab from here on passes through the test: the
    // machine's own go on, any other is stopped and noted (the browser
    // could not resolve its host anyway).
    const intercept = { session: await browser.target().createCDPSession(), stopped: [] };
    intercept.session.on('Fetch.requestPaused', (e) => {
      const local = /^(file:|data:|http:\/\/127\.0\.0\.1[:/])/.test(e.request.url);
      if (!local) intercept.stopped.push(e.request.url);
      intercept.session.send(local ? 'Fetch.continueRequest' : 'Fetch.failRequest',
                             local ? { requestId: e.requestId } : { requestId: e.requestId, errorReason: 'BlockedByClient' }).catch(() => {});
    });
    await intercept.session.send('Fetch.enable', { patterns: [{ urlPattern: '*' }] });
    for (const l of want) {
      const a = await w.page.evaluate((section, href) => {
        const a = [...document.querySelectorAll(`#page-${section} a`)].find((e) => e.getAttribute('href') === href);
        return a && { target: a.target, rel: a.rel, w: Number(a.dataset.w) };
      }, l.section, l.href);
      assert.ok(a, 'no link to ' + l.href);
      assert.equal(a.target, '_blank');
      assert.match(a.rel, /\bnoopener\b/);
      // Its page shown and, if the link lies below the frame, scrolled to it.
      await click(w, ...sectionCentres[l.section]);
      await away(w);
      const where = () => w.page.evaluate((section, href) => {
        const page = document.getElementById('page-' + section);
        const a = [...page.querySelectorAll('a')].find((e) => e.getAttribute('href') === href);
        const b = a.getBoundingClientRect(), p = page.getBoundingClientRect(), f = document.getElementById('face').getBoundingClientRect();
        return { x: b.left - f.left, y: b.top - f.top, w: b.width, h: b.height, inside: b.top >= p.top && b.bottom <= p.bottom };
      }, l.section, l.href);
      for (let i = 0; i < 200 && !(await where()).inside; i++) await w.page.keyboard.press('ArrowDown');
      const box = await where();
      assert.ok(box.inside, 'the link to ' + l.href + ' never comes into its frame');
      assert.ok(Math.abs(box.w - a.w) < 0.5, 'the link is not as wide as its words: ' + JSON.stringify(box));
      // Over its pixels: the words are underlined in the window, so the
      // row just below the link's box differs from the page around it.
      const underlined = (s) => {
        for (let y = Math.round(box.y) + 9; y < Math.round(box.y + box.h); y++) {
          let dark = 0;
          for (let x = Math.ceil(box.x); x < Math.floor(box.x + box.w); x++) if ((pixel(s, x, y) & 0xffffff) < 0x404040) dark++;
          if (dark >= box.w - 2) return true;
        }
        return 'no dark line across the box';
      };
      await until(w, underlined, 'the link to ' + l.href + ' lies over its underlined words');
      const opened = browser.waitForTarget((t) => t.url() === l.href, { timeout: 15000 });
      await click(w, Math.round(box.x + box.w / 2), Math.round(box.y + box.h / 2));
      const tab = await opened;
      // Opened without a way back to the brochure's page (noopener).
      const session = await browser.target().createCDPSession();
      const { targetInfos } = await session.send('Target.getTargets');
      const info = targetInfos.find((t) => t.url === l.href);
      // Opened once: by the link, not again by the window behind it.
      assert.equal(targetInfos.filter((t) => t.url === l.href).length, 1, 'the address opened more than once');
      assert.equal(info.canAccessOpener, false, 'the new tab can reach the brochure\'s page');
      await session.detach();
      const p = await tab.page();
      if (p) await p.close();
    }
    await intercept.session.send('Fetch.disable');
    await intercept.session.detach();
    // Each tab's request was stopped in the browser before it could leave.
    assert.deepEqual(intercept.stopped, want.map((l) => l.href));
    // Only the links of the page that shows are reached by Tab.
    if (want.length) {
      const focusable = await w.page.$$eval('.page a', (as) => as.map((a) => ({ page: a.closest('.page').id, tab: a.tabIndex, off: a.closest('.page').classList.contains('off') })));
      for (const f of focusable) assert.equal(f.tab, f.off ? -1 : 0, JSON.stringify(f));
    }
    noOutsideRequests(w);
    await w.page.close();
  });

  test('the lines follow the page as it scrolls', async () => {
    const w = await open();
    const sc = await scrolling(w);
    const { end } = await ends(w, sc.section);
    const lastTop = async () => w.page.$eval(`#page-${sc.section}`, (p) => {
      const runs = p.querySelectorAll('.run');
      return runs[runs.length - 1].getBoundingClientRect().bottom - p.getBoundingClientRect().bottom;
    });
    assert.ok(await lastTop() > 0, 'the last line shows before scrolling');
    await w.page.keyboard.press('End');
    await until(w, (s) => sameIn(s, end, whole) || 'not at the end', 'End scrolls to the end');
    assert.ok(await lastTop() <= 0, 'the last line is not inside the frame at the end');
    await w.page.close();
  });

  for (const key of ['Enter', 'Space']) test(`Tab reaches the four section buttons in order, and ${key} shows each page`, async () => {
    const w = await open();
    for (let i = 0; i < 4; i++) {
      await w.page.keyboard.press('Tab');
      assert.equal(await w.page.evaluate(() => document.activeElement.id), 'section-' + i);
      await w.page.keyboard.press(key);
      // The page that shows is the section's (the button itself stays lit).
      const ref = preview((i + 1) + '-page');
      await until(w, (s) => sameIn(s, ref, [152, 40, W, 560]) || 'not shown', key + ' on button ' + i + ' shows its page');
    }
    await w.page.keyboard.press('Tab');
    assert.equal(await w.page.evaluate(() => document.activeElement.id), 'link');
    await w.page.close();
  });
};

groups.music = () => {
  test('the music plays after the first click, not before, loops, and mute silences it', async () => {
    const w = await open();
    const level = () => w.page.evaluate(() => {
      const a = window.infofileAudio;
      if (!a.analyser || !a.context || a.context.state !== 'running') return 0;
      const d = new Float32Array(a.analyser.fftSize);
      a.analyser.getFloatTimeDomainData(d);
      return d.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    });
    const levelUntil = async (test, what) => {
      const end = Date.now() + 20000;
      for (;;) {
        const l = await level();
        if (test(l)) return l;
        if (Date.now() > end) assert.fail(what + ' (level ' + l + ')');
        await new Promise((r) => setTimeout(r, 50));
      }
    };
    // Before any click or key: no sound at all.
    await w.page.waitForFunction(() => window.infofileMusic !== undefined);
    assert.equal(await level(), 0);
    assert.equal(await w.page.evaluate(() => window.infofileAudio.context), null);
    await click(w, 400, 300);
    await levelUntil((l) => l > 0.01, 'music after the first click');
    // Looped by the audio graph, over exactly the song's length: no gap at
    // the seam; from and to the very frames the export found (the graph
    // reads its loop points as time × rate: exactly those frames).
    assert.equal(await w.page.evaluate(() => window.infofileAudio.source.loop), true);
    assert.deepEqual(await w.page.evaluate(() => [window.infofileAudio.buffer.length, window.infofileAudio.buffer.sampleRate]),
                     [await w.page.evaluate(() => window.infofileMusicFrames), 44100]);
    const loop = await w.page.evaluate(() => {
      const s = window.infofileAudio.source, rate = s.buffer.sampleRate;
      return { want: window.infofileMusicLoop, got: [s.loopStart * rate, s.loopEnd * rate] };
    });
    assert.deepEqual(loop.got, loop.want);
    assert.ok(loop.want[0] < loop.want[1] && loop.want[1] <= await w.page.evaluate(() => window.infofileMusicFrames));
    await w.page.click('#mute');
    await levelUntil((l) => l === 0, 'silence once muted');
    assert.equal(await w.page.$eval('#mute', (m) => m.getAttribute('aria-pressed')), 'true');
    await w.page.click('#mute');
    await levelUntil((l) => l > 0.01, 'music again once unmuted');
    await click(w, 789, 14);
    await levelUntil((l) => l === 0, 'silence once the window is closed');
    noOutsideRequests(w);
    await w.page.close();
  });
};

const chosen = group === 'all' ? Object.keys(groups) : [group];
for (const g of chosen) {
  if (!groups[g]) throw new Error('no group ' + g);
  groups[g]();
}
