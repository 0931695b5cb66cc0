// What the browser tests share: the site served by scripts/serve-web on a
// free port, Debian's Chromium driven headless and offline by playwright-core,
// and the native program started on a free port for comparisons.
import {spawn} from 'node:child_process';
import {once} from 'node:events';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const site = process.env.BRIX_WEB_SITE || path.join(root, 'build/web-site');
export const nativeProgram = process.env.BRIX_NATIVE || path.join(root, 'build/test/src/app/brixland');
const browserPath = process.env.BRIX_CHROMIUM || '/usr/bin/chromium';

const {chromium} = await import(pathToFileURL(
    path.join(root, 'build/web-deps/node_modules/playwright-core/index.mjs')).href);

// Starts the same server scripts/run-web uses; resolves with its address.
export async function serveSite({isolated = true} = {}) {
  const args = [path.join(root, 'scripts/serve-web'), '--root', site, '--port', '0'];
  if (!isolated) {
    args.push('--no-isolation');
  }
  const server = spawn('python3', args, {stdio: ['ignore', 'pipe', 'inherit']});
  let text = '';
  // The stream stays open and read after the address line: a closed pipe
  // would end the server at its next write.
  return new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/http:\/\/[\d.]+:\d+\//);
      if (found) {
        resolve({url: found[0], stop: () => server.kill()});
      }
    });
    server.on('exit', () => reject(new Error(`the site server did not start: ${text}`)));
  });
}

// A headless Chromium with a fresh profile that reaches nothing but the
// loopback server.
export async function launchBrowser() {
  return chromium.launch({
    executablePath: browserPath,
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      // A hidden headless page must still draw and run its timers.
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    ],
  });
}

// Opens the page (with ?query) in a context whose storage persists across
// reloads of that context; resolves once the game has started.
export async function openPage(context, url, query = '') {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      errors.push(message.text());
    }
  });
  await page.goto(url + query);
  await page.waitForFunction(() => window.brixland !== undefined);
  await page.evaluate(() => window.brixland.ready);
  page.brixErrors = errors;
  return page;
}

export function request(page, line) {
  return page.evaluate((text) => window.brixland.request(text), line);
}

// Polls fn until it returns a truthy value, at most `ms` milliseconds.
export async function eventually(fn, ms = 10000, what = 'the condition') {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    last = await fn();
    if (last) {
      return last;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`${what} did not hold within ${ms} ms (last: ${JSON.stringify(last)})`);
}

export async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const {port} = server.address();
  server.close();
  return port;
}

// The native program, headless, in a temporary folder; its API on a free
// loopback port. Resolves once it answers.
export async function startNative(extraArgs = []) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brix-web-native-'));
  const port = await freePort();
  const child = spawn(nativeProgram, ['--headless', '--bind', '127.0.0.1', '--port', String(port),
    '--world', path.join(folder, 'world.brixworld'), ...extraArgs],
  {cwd: folder, stdio: ['ignore', 'ignore', 'inherit']});
  const end = Date.now() + 20000;
  for (;;) {
    try {
      const socket = net.connect(port, '127.0.0.1');
      await once(socket, 'connect');
      return {
        port, socket, folder,
        stop: async () => {
          socket.destroy();
          if (child.exitCode === null) {
            child.kill();
            await once(child, 'exit');
          }
          fs.rmSync(folder, {recursive: true, force: true});
        },
      };
    } catch (error) {
      if (Date.now() > end || child.exitCode !== null) {
        throw new Error(`the native program did not listen on ${port}: ${error}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}
