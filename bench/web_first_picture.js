// Run by web_first_picture.sh: node web_first_picture.js FOLDER RUNS
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [folder, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 20);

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
  await browser.close();
  server.close();
  const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor((s.length - 1) / 2)]; };
  const slowest = (a) => Math.max(...a);
  const met = (v, limit) => (v <= limit ? 'met' : 'NOT met');
  console.log(`first picture of the window: median ${median(first).toFixed(0)} ms, slowest ${slowest(first).toFixed(0)} ms (${runs} runs): ${met(median(first), 100)} (<= 100 ms)`);
  console.log(`  the same picture alone on a bare page: median ${median(floor).toFixed(0)} ms, slowest ${slowest(floor).toFixed(0)} ms`);
  console.log(`window module painting and answering: median ${median(ready).toFixed(0)} ms, slowest ${slowest(ready).toFixed(0)} ms`);
  const folderBytes = fs.readdirSync(folder).filter((n) => !n.startsWith('.')).reduce((t, n) => t + fs.statSync(path.join(folder, n)).size, 0);
  console.log(`loaded: ${median(sizes)} bytes (folder ${folderBytes} bytes): ${met(median(sizes), 2000000)} (<= 2 MB)`);
})();
