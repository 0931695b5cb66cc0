// Start-up figures of the page, each in a fresh browser profile (nothing
// cached): time from navigation to the game's first picture (the page is
// interactive then; Python loads in the background), and from then until
// Python can run a script. Also the gzipped size of the page's own code
// (module, JavaScript, HTML, CSS, Python transport), Pyodide aside.
// Prints medians.   node tests/web/startup.mjs [RUNS]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {launchBrowser, openPage, serveSite, site} from './harness.mjs';

const runs = Number(process.argv[2] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await serveSite();
const browser = await launchBrowser();
const firstFrame = [];
const pythonReady = [];
for (let i = 0; i < runs; i++) {
  const context = await browser.newContext();
  const page = await openPage(context, server.url);
  await page.waitForFunction(() => window.brixland.timings.navigationToFirstFrame !== null);
  await page.evaluate(() => window.brixland.pythonReady());
  const timings = await page.evaluate(() => window.brixland.timings);
  firstFrame.push(timings.navigationToFirstFrame);
  pythonReady.push(timings.pythonReadyMs);
  await context.close();
}
await browser.close();
server.stop();

let own = 0;
const files = [];
for (const name of fs.readdirSync(site)) {
  const file = path.join(site, name);
  if (fs.statSync(file).isFile()) {
    files.push(name);
    own += zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
  }
}
for (const name of ['page_socket.py', 'manifest.json']) {
  own += zlib.gzipSync(fs.readFileSync(path.join(site, 'python', name)), {level: 9}).length;
}
console.log(`runs ${runs}: first picture after ${median(firstFrame).toFixed(0)} ms ` +
    `(all: ${firstFrame.map((v) => v.toFixed(0)).join(' ')})`);
console.log(`Python ready ${median(pythonReady).toFixed(0)} ms after the game started ` +
    `(all: ${pythonReady.map((v) => v.toFixed(0)).join(' ')})`);
console.log(`page's own code gzipped: ${own} bytes (${files.join(', ')}, python/page_socket.py, python/manifest.json)`);
