// The page's scripts meet the TCP server's limits, in Debian's headless
// Chromium: raw request bytes get the native server's reply bytes (NUL bytes,
// over-long and unfinished lines included), a script that never reads or
// sends one endless line leaves the tab's memory bounded and the game
// answering, and the script panel keeps the newest lines only.
// Run by tests/web/run.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import {after, before, describe, test} from 'node:test';

import {launchBrowser, openPage, request, serveSite, startNative} from './harness.mjs';

const SEED = 42;
const MIB = 1 << 20;

let server;
let browser;

before(async () => {
  server = await serveSite();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.stop();
});

// Raw inputs, each sent on a connection of its own as one piece.
const rawInputs = [
  ['a NUL byte inside a line', 'world.getBlock(0,-1,0)\u0000junk\nworld.getHeight(3,4)\n'],
  ['a NUL byte at the start', '\u0000player.getTile()\nplayer.getTile()\n'],
  ['CR LF and empty lines', 'world.getBlock(0,-1,0)\r\n\n\r\nworld.getHeight(3,4)\r\n'],
  ['an unfinished last line', 'player.getTile()\nworld.getHeight(3,4)'],
  ['a line of exactly 1 MiB', `${'a'.repeat(MIB)}\nplayer.getTile()\n`],
  ['a line over 1 MiB ends the connection', `player.getTile()\n${'x'.repeat(MIB + 10)}\nworld.getHeight(3,4)\n`],
  ['an endless line of 3 MiB', 'player.getTile()\n' + 'y'.repeat(3 * MIB)],
];

// What the native server sends back for the bytes, until it closes or has
// been quiet for a while.
function nativeBytes(port, text) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let got = Buffer.alloc(0);
    let quiet = null;
    const done = () => {
      clearTimeout(quiet);
      socket.destroy();
      resolve(got);
    };
    const wait = () => {
      clearTimeout(quiet);
      quiet = setTimeout(done, 1500);
    };
    socket.on('connect', () => {
      socket.write(Buffer.from(text, 'latin1'));
      wait();
    });
    socket.on('data', (data) => {
      got = Buffer.concat([got, data]);
      wait();
    });
    socket.on('close', done);
    socket.on('error', (error) => (error.code === 'ECONNRESET' || error.code === 'EPIPE' ? done() : reject(error)));
  });
}

// The same bytes from a script in the page, through its socket.
const pageScript = (text) => `
import socket
data = b""
with socket.create_connection(("localhost", 4711), timeout=1.5) as s:
    try:
        s.sendall(${JSON.stringify(text)}.encode("latin-1"))
    except OSError:
        pass
    try:
        while True:
            piece = s.recv(4096)
            if not piece:
                break
            data += piece
    except (TimeoutError, OSError):
        pass
print(data.hex())
`;

// The resident memory of this run's Chromium renderers (the page with its
// workers), in bytes.
function rendererMemory() {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) || []), Number(entry)]);
    } catch (error) {
      // gone meanwhile
    }
  }
  let total = 0;
  const visit = (pid) => {
    for (const child of children.get(pid) || []) {
      try {
        const cmdline = fs.readFileSync(`/proc/${child}/cmdline`, 'utf8');
        if (cmdline.includes('--type=renderer')) {
          const status = fs.readFileSync(`/proc/${child}/status`, 'utf8');
          total += Number(status.match(/VmRSS:\s+(\d+) kB/)[1]) * 1024;
        }
      } catch (error) {
        // gone meanwhile
      }
      visit(child);
    }
  };
  visit(process.pid);
  return total;
}

// How long the game takes to answer a request, in milliseconds.
async function answerTime(page) {
  const begin = Date.now();
  const reply = await request(page, 'world.getBlock(0,-1000,0)');
  assert.equal(reply, '0\n');
  return Date.now() - begin;
}

describe('the request path', () => {
  let native;
  let context;
  let page;
  before(async () => {
    native = await startNative(['--seed', String(SEED)]);
    native.socket.destroy();
    context = await browser.newContext();
    page = await openPage(context, server.url, `?seed=${SEED}`);
    await page.evaluate(() => window.brixland.pythonReady());
  });
  after(async () => {
    await context?.close();
    await native?.stop();
  });

  test('raw request bytes get the native server\'s reply bytes, byte for byte', async () => {
    for (const [what, text] of rawInputs) {
      const expected = await nativeBytes(native.port, text);
      const printed = await page.evaluate((s) => window.brixland.runPython(s), pageScript(text));
      const got = Buffer.from(printed.trim(), 'hex');
      assert.equal(got.toString('latin1'), expected.toString('latin1'), what);
    }
  });

  test('a script that never reads leaves the tab\'s memory bounded and the game answering', async () => {
    const before = rendererMemory();
    // Every line gets a reply of some 40 bytes, three times the bytes sent:
    // unread and unbounded, they pile up as fast as the script can send.
    const never = page.evaluate(() => window.brixland.runPython(
        'import socket\ns = socket.create_connection(("localhost", 4711))\nwhile True:\n' +
        '    s.sendall(b"player.getPos()\\n" * 1000)\n').catch((error) => String(error)));
    let slowest = 0;
    for (let i = 0; i < 16; i++) {
      await new Promise((resolve) => setTimeout(resolve, 500));
      slowest = Math.max(slowest, await answerTime(page));
    }
    const grown = rendererMemory() - before;
    await page.evaluate(() => window.brixland.stopPython());
    assert.match(await never, /Stopped/);
    assert.ok(grown < 64 * MIB, `the tab grew by ${(grown / MIB).toFixed(0)} MiB`);
    assert.ok(slowest < 1000, `a request took ${slowest} ms`);
    await page.evaluate(() => window.brixland.pythonReady());
  });

  test('a script sending 60 MB without a line feed is cut off, and the game answers', async () => {
    const before = rendererMemory();
    const printed = await page.evaluate(() => window.brixland.runPython(`
import socket
sent = 0
with socket.create_connection(("localhost", 4711)) as s:
    try:
        for _ in range(60):
            s.sendall(b"z" * (1 << 20))
            sent += 1
    except OSError as error:
        print("cut off after", sent, "MiB:", type(error).__name__)
`));
    assert.match(printed, /^cut off after \d MiB: BrokenPipeError\n$/);
    const grown = rendererMemory() - before;
    assert.ok(grown < 256 * MIB, `the tab grew by ${(grown / MIB).toFixed(0)} MiB`);
    assert.ok(await answerTime(page) < 1000);
  });

  test('the panel keeps the newest 10,000 printed lines and says how many it dropped', async () => {
    await page.evaluate(() => window.brixland.runPython('for i in range(12000):\n    print("line", i)\n'));
    await new Promise((resolve) => setTimeout(resolve, 300));
    const shown = await page.locator('#output').textContent();
    const lines = shown.split('\n').filter((line) => line !== '');
    // Earlier tests printed a few lines too.
    assert.match(lines[0], /^\(20\d\d earlier lines not shown: the panel keeps the newest 10000\)$/);
    assert.equal(lines[1], 'line 2000');
    assert.equal(lines[lines.length - 1], 'line 11999');
    assert.equal(lines.length, 10001);
  });

  test('Run while a script runs stops that script first', async () => {
    await page.locator('#editor').fill('import time\nprint("first")\nwhile True:\n    time.sleep(0.05)\n');
    await page.locator('#run').click();
    await page.waitForFunction(() => document.getElementById('output').textContent.includes('first'));
    await page.locator('#editor').fill('print("second")\n');
    await page.locator('#run').click();
    await page.waitForFunction(() => document.getElementById('output').textContent.includes('second'), null,
        {timeout: 30000});
    assert.equal((await page.locator('#output').textContent()).includes('first'), false);
  });
});
