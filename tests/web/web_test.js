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
    args: ['--no-sandbox', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1', '--allow-file-access-from-files=false'],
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
async function open({ url = fileUrl(), scale = 1, focused = false } = {}) {
  const b = await launch();
  const page = await b.newPage();
  const requests = [], errors = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.setViewport({ width: 1000, height: 700, deviceScaleFactor: scale });
  if (!focused) await page.evaluateOnNewDocument(() => { Document.prototype.hasFocus = () => false; });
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
    if (Date.now() > end) assert.fail(what + ' (' + last + ')');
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
};

const chosen = group === 'all' ? Object.keys(groups) : [group];
for (const g of chosen) {
  if (!groups[g]) throw new Error('no group ' + g);
  groups[g]();
}
