// Run by web_first_picture.sh: node web_first_picture.js FOLDER RUNS
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [folder, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 20);
const traceRuns = Math.max(3, Math.min(10, Math.floor(runs / 2)));

// A trace's events of the renderer that showed the page, summed in
// processor time ('tdur') from the navigation's start to the first picture.
function breakdown(events, shownMs) {
  const threads = {};
  for (const e of events) if (e.name === 'thread_name') threads[e.pid + ':' + e.tid] = e.args.name;
  const start = events.find((e) => e.name === 'navigationStart' && e.args && e.args.data &&
                                   /^http/.test(e.args.data.documentLoaderURL || ''));
  if (!start) return {};
  const renderer = start.pid, t0 = start.ts, t1 = start.ts + shownMs * 1000;
  const sum = (test) => events.filter((e) => e.ph === 'X' && e.tdur && e.pid === renderer && e.ts >= t0 && e.ts <= t1 && test(e))
    .reduce((t, e) => t + e.tdur / 1000, 0);
  const main = (e) => threads[e.pid + ':' + e.tid] === 'CrRendererMain';
  const task = (e) => e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask';
  return {
    'the main thread, all of it': sum((e) => main(e) && task(e)),
    '  parsing the HTML': sum((e) => main(e) && e.name === 'ParseHTML'),
    '  running scripts': sum((e) => main(e) && (e.name === 'EvaluateScript' || e.name === 'FunctionCall')),
    '  style, layout, paint': sum((e) => main(e) && ['UpdateLayoutTree', 'Layout', 'PrePaint', 'Paint', 'Layerize'].includes(e.name)),
    'decoding the picture': sum((e) => e.name === 'Decode Image'),
    'rastering': sum((e) => e.name === 'RasterTask'),
  };
}

(async () => {
  // The floor: a bare page holding nothing but the same picture.
  const bare = '<!doctype html><meta charset="utf-8"><img src="first.png" alt="" elementtiming="first-picture">';
  const server = http.createServer((req, res) => {
    if (req.url === '/bare.html') { res.writeHead(200, { 'content-type': 'text/html' }); res.end(bare); return; }
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(folder, name);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    const type = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.png': 'image/png' }[path.extname(file)];
    res.writeHead(200, { 'content-type': type || 'application/octet-stream' });
    res.end(fs.readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const url = 'http://127.0.0.1:' + server.address().port + '/index.html';
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'],
  });
  const first = [], ready = [], sizes = [], floor = [];
  // One tab, as a visitor's, with its cache off: every run asks the server
  // for everything again.
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  await page.setCacheEnabled(false);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  for (let i = 0; i < runs; i++) {
    bytes = 0;
    await page.goto('about:blank');
    await page.evaluateOnNewDocument(() => {
      window.__firstPicture = new Promise((done) => new PerformanceObserver((list) => {
        for (const e of list.getEntries()) if (e.identifier === 'first-picture') done(e.renderTime || e.loadTime);
      }).observe({ type: 'element', buffered: true }));
    });
    await page.goto(url.replace('index.html', 'bare.html'));
    floor.push(await page.evaluate(() => window.__firstPicture));
    await page.goto('about:blank');
    bytes = 0;
    await page.goto(url);
    await page.waitForSelector('#face.ready');
    first.push(await page.evaluate(() => window.__firstPicture));
    ready.push(await page.evaluate(() => performance.getEntriesByName('infofile-ready')[0].startTime));
    // The music's script is deferred: wait until it is in before counting.
    await page.waitForFunction(() => window.infofileMusic !== undefined);
    await new Promise((r) => setTimeout(r, 100));
    sizes.push(bytes);
  }
  // Where the time goes, in processor time (which another program's load
  // moves far less than the clock): a few more loads of each page under
  // Chromium's trace, every event of the page's process summed from the
  // request to the first picture, by what it was.
  const traced = { page: {}, bare: {} };
  for (let i = 0; i < traceRuns; i++) {
    for (const [which, address] of [['page', url], ['bare', url.replace('index.html', 'bare.html')]]) {
      await page.goto('about:blank');
      await page.tracing.start({ categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing', 'loading', 'toplevel'] });
      await page.goto(address);
      const shown = await page.evaluate(() => window.__firstPicture);
      const events = JSON.parse(Buffer.from(await page.tracing.stop()).toString()).traceEvents;
      for (const [what, ms] of Object.entries(breakdown(events, shown))) (traced[which][what] = traced[which][what] || []).push(ms);
      if (which === 'page') await page.waitForSelector('#face.ready');
    }
  }
  await browser.close();
  server.close();
  const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor((s.length - 1) / 2)]; };
  const slowest = (a) => Math.max(...a);
  const met = (v, limit) => (v <= limit ? 'met' : 'NOT met');
  console.log(`first picture of the window: median ${median(first).toFixed(0)} ms, slowest ${slowest(first).toFixed(0)} ms (${runs} runs): ${met(median(first), 100)} (<= 100 ms)`);
  console.log(`  the same picture alone on a bare page: median ${median(floor).toFixed(0)} ms, slowest ${slowest(floor).toFixed(0)} ms`);
  console.log(`window module painting and answering: median ${median(ready).toFixed(0)} ms, slowest ${slowest(ready).toFixed(0)} ms`);
  const folderBytes = fs.readdirSync(folder).filter((n) => !n.startsWith('.')).reduce((t, n) => t + fs.statSync(path.join(folder, n)).size, 0);
  console.log(`processor time from the request to the first picture, median of ${traceRuns} traced loads (page / bare page):`);
  for (const what of Object.keys(traced.page)) {
    const a = traced.page[what], b = traced.bare[what] || [0];
    console.log(`  ${what.padEnd(44)} ${median(a).toFixed(1).padStart(6)} ms / ${median(b).toFixed(1).padStart(6)} ms`);
  }
  console.log(`loaded: ${median(sizes)} bytes (folder ${folderBytes} bytes): ${met(median(sizes), 2000000)} (<= 2 MB)`);
})();
