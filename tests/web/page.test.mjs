// The browser edition in Debian's headless Chromium, offline, served by
// scripts/serve-web: its pictures, its API replies, Python scripts, keys and
// keeping the world, each checked against the native program where one
// answers the same question. Run by tests/web/run.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {
  eventually, launchBrowser, nativeProgram, openPage, request, root, serveSite, startNative,
} from './harness.mjs';

const SEED = 42;
const nativeRender = process.env.BRIX_NATIVE_RENDER || path.join(path.dirname(nativeProgram), '../../tools/brix-render');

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

async function freshPage(query = `?seed=${SEED}`) {
  const context = await browser.newContext();
  const page = await openPage(context, server.url, query);
  return {context, page};
}

// A fresh page of the seed's world, paused like a game nobody plays: the
// native program compared with it runs headless, where no player's frame
// moves the player (and keeps it inside the world) between requests.
async function pausedPage() {
  const fresh = await freshPage();
  await fresh.page.locator('#game').focus();
  await fresh.page.keyboard.press('Escape');
  await eventually(() => fresh.page.evaluate(() => window.brixland.playing() === false), 5000, 'the pause');
  return fresh;
}

// SHA-256 of the RGB bytes of an RGBA picture.
function rgbHash(rgba) {
  const rgb = Buffer.alloc((rgba.length / 4) * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  return crypto.createHash('sha256').update(rgb).digest('hex');
}

// The pixel bytes of a binary PPM (P6, maxval 255).
function ppmPixels(file) {
  const data = fs.readFileSync(file);
  const header = data.subarray(0, 64).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  assert.ok(header, `${file} is no binary PPM`);
  return data.subarray(header[0].length);
}

describe('pictures', () => {
  // Views inside the seed's world: over the spawn, low over a slope, high
  // looking down, in both looks and with more than one chunk radius.
  const views = [
    {x: 128.5, y: 74, z: 128.5, yaw: 0.0, pitch: -0.18, radius: 1, look: 0},
    {x: 100.25, y: 90, z: 150.75, yaw: 2.0, pitch: -0.9, radius: 2, look: 1},
    {x: 131, y: 70.5, z: 119, yaw: -2.6, pitch: 0.1, radius: 1, look: 1},
    {x: 150, y: 100, z: 100, yaw: 0.8, pitch: -1.3, radius: 3, look: 0},
  ];

  test('views drawn in the page have the native renderer\'s pixels', async () => {
    const {context, page} = await freshPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brix-web-views-'));
    try {
      for (const view of views) {
        const rgba = await page.evaluate(async (v) => Array.from(await window.brixland.renderView(v)), view);
        assert.equal(rgba.length, 848 * 480 * 4);
        const out = path.join(folder, 'view.ppm');
        const run = spawnSync(nativeRender, ['--seed', String(SEED), '--camera',
          [view.x, view.y, view.z, view.yaw, view.pitch].join(','), '--radius', String(view.radius),
          '--look', view.look ? 'clear' : 'classic', '--out', out], {encoding: 'utf8'});
        assert.equal(run.status, 0, run.stderr);
        const native = ppmPixels(out);
        const nativeHash = crypto.createHash('sha256').update(native).digest('hex');
        assert.equal(rgbHash(rgba), nativeHash, `view ${JSON.stringify(view)}`);
        // A picture of one colour would match a broken renderer as well.
        assert.ok(new Set(Array.from(native)).size > 32, 'the view shows the world');
      }
    } finally {
      fs.rmSync(folder, {recursive: true, force: true});
      await context.close();
    }
  });
});

// Request lines of every kind: queries, commands without a reply, failures,
// lines the parser drops, a carriage return and text that is not ASCII.
const requestTable = [
  'world.getBlock(0,0,0)',
  'world.getBlock(0,-1,0)',
  'world.getBlockWithData(3,-2,3)',
  'world.getHeight(10,-7)',
  'world.getHeight(500,500)',
  'world.setBlock(2,5,2,45)',
  'world.getBlock(2,5,2)',
  'world.setBlock(3,5,2,35,14)',
  'world.getBlockWithData(3,5,2)',
  'world.setBlocks(-3,6,-3,3,8,3,20)',
  'world.getBlock(-3,8,3)',
  'world.getHeight(0,0)',
  'world.getBlock(1,2)',
  'world.getBlock(a,b,c)',
  'world.getBlock(1,2,3,4)',
  'world.getBlock(0,0,2147483648)',
  'world.getBlock( 2 , 5 , 2 )',
  'world.getBlock(2,5,2)\r',
  'world.getPlayerIds()',
  'world.getPlayerEntityIds()',
  'player.setPos(1.5,20,-2.25)',
  'player.getPos()',
  'player.getTile()',
  'player.setTile(-4,12,7)',
  'player.getPos()',
  'player.getPos(1)',
  'entity.getPos(0)',
  'entity.getTile(0)',
  'entity.getPos(7)',
  'entity.setPos(0,1e3,20,nan)',
  'entity.getPos(0)',
  'player.setPos(0.5,inf,0.5)',
  'player.getPos()',
  'chat.post(héllo, (wörld) ✓)',
  'camera.mode.setFixed()',
  'camera.setPos(1,2,3)',
  'camera.mode.setNormal()',
  'events.block.hits()',
  'events.clear()',
  'world.checkpoint.save()',
  'world.setBlock(0,10,0,1)',
  'world.checkpoint.restore()',
  'world.getBlock(0,10,0)',
  'world.setting(world_immutable,1)',
  'world.setBlock(0,11,0,1)',
  'world.getBlock(0,11,0)',
  'world.setting(world_immutable,0)',
  'nonsense',
  '',
  'world.getBlock(0,0,0',
  'unknown.command()',
  'world.getBlock(0,0,0) trailing',
  'x'.repeat(5000),
];

// Reads what the native program answers to `line`: the bytes before the
// reply to a marker query sent right after it, whose reply the page gives.
async function nativeAnswer(native, line, marker, markerReply) {
  native.socket.write(`${line}\n${marker}\n`);
  let bytes = Buffer.alloc(0);
  const end = Date.now() + 10000;
  while (!bytes.toString('utf8').endsWith(markerReply)) {
    if (Date.now() > end) {
      throw new Error(`no reply to ${JSON.stringify(line)}: got ${JSON.stringify(bytes.toString())}`);
    }
    const chunk = native.socket.read();
    if (chunk) {
      bytes = Buffer.concat([bytes, chunk]);
    } else {
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  }
  const text = bytes.toString('utf8');
  const answer = text.slice(0, text.length - markerReply.length);
  return answer === '' ? null : answer;
}

describe('API', () => {
  let native;
  before(async () => {
    native = await startNative(['--seed', String(SEED)]);
    native.socket.pause();
  });
  after(() => native?.stop());

  test('window.brixland.request answers every line byte for byte as the native program over TCP', async () => {
    const {context, page} = await pausedPage();
    try {
      const marker = 'player.getTile()';
      for (const line of requestTable) {
        const pageAnswer = await request(page, line);
        const markerReply = await request(page, marker);
        const nativeReply = await nativeAnswer(native, line, marker, markerReply);
        assert.equal(pageAnswer, nativeReply, `reply to ${JSON.stringify(line.slice(0, 60))}`);
      }
    } finally {
      await context.close();
    }
  });
});

// Writes one cell 3000 times without waiting, and reads it back now and
// then: each read must see the write sent just before it.
const manyWrites = `
import brixland
with brixland.connect() as g:
    seen = []
    for i in range(3000):
        g.world.set_block(7, 50, 7, 41 if i % 2 else 45)
        if i % 750 == 0:
            seen.append(g.world.get_block(7, 50, 7))
    print(seen, g.world.get_block(7, 50, 7))
`;

describe('Python', () => {
  let context;
  let page;
  before(async () => {
    ({context, page} = await freshPage());
    await page.evaluate(() => window.brixland.pythonReady());
  });
  after(() => context.close());

  const runPython = (source, name) => page.evaluate(([s, n]) => window.brixland.runPython(s, n), [source, name]);
  const example = (name) => fs.readFileSync(path.join(root, 'clients/python/examples', name), 'utf8');

  test('the editor\'s first script, hello.py of the guide, puts its gold block beside the player', async () => {
    await request(page, 'player.setPos(-30.5,25,12.5)');
    const hello = await page.locator('#editor').inputValue();
    assert.match(hello, /import brixland/);
    assert.equal(await runPython(hello, 'hello.py'), 'Next to me: 41\n');
    assert.equal(await request(page, 'world.getBlock(-29,25,12)'), '41\n');
    assert.match(await page.locator('#output').textContent(), /Next to me: 41/);
  });

  test('house.py builds its house: walls, door, windows, roof and torch are in the world', async () => {
    await request(page, 'player.setPos(20.5,30,-10.5)');
    const printed = await runPython(example('house.py'), 'house.py');
    const found = printed.match(/^Built a house at (-?\d+),(-?\d+),(-?\d+)$/m);
    assert.ok(found, printed);
    const [x, y, z] = found.slice(1).map(Number);
    const block = async (dx, dy, dz) => Number(await request(page, `world.getBlock(${x + dx},${y + dy},${z + dz})`));
    assert.equal(await block(0, 0, 0), 5, 'planks at the front left corner');
    assert.equal(await block(6, 3, 5), 5, 'planks at the back right top');
    assert.equal(await block(3, 0, 0), 0, 'the door is open');
    assert.equal(await block(0, 1, 2), 20, 'glass in the left window');
    assert.equal(await block(6, 2, 3), 20, 'glass in the right window');
    assert.equal(await block(-1, 4, -1), 45, 'bricks on the roof overhang');
    assert.equal(await block(1, 0, 4), 50, 'the torch inside');
    assert.equal(await block(3, 1, 3), 0, 'air inside');
    assert.equal(await block(3, -1, 3), 4, 'a cobblestone floor');
  });

  test('sphere.py puts every block of its sphere in the world', async () => {
    const printed = await runPython(example('sphere.py'), 'sphere.py');
    const found = printed.match(/^Drew a sphere of (\d+) blocks around (-?\d+),(-?\d+),(-?\d+)$/m);
    assert.ok(found, printed);
    const [count, cx, cy, cz] = found.slice(1).map(Number);
    let expected = 0;
    for (let dx = -4; dx <= 4; dx++) {
      for (let dy = -4; dy <= 4; dy++) {
        for (let dz = -4; dz <= 4; dz++) {
          expected += dx * dx + dy * dy + dz * dz <= 16 ? 1 : 0;
        }
      }
    }
    assert.equal(count, expected);
    let glass = 0;
    for (let dx = -4; dx <= 4; dx++) {
      for (let dz = -4; dz <= 4; dz++) {
        for (let dy = -4; dy <= 4; dy++) {
          if (dx * dx + dy * dy + dz * dz <= 16 &&
              Number(await request(page, `world.getBlock(${cx + dx},${cy + dy},${cz + dz})`)) === 20) {
            glass++;
          }
        }
      }
    }
    assert.equal(glass, count);
  });

  test('a script\'s raw socket bytes are the native program\'s, including Fail and silence', async () => {
    const native = await startNative(['--seed', String(SEED)]);
    native.socket.pause();
    try {
      // Both worlds start alike: the page's is fresh for this test.
      const fresh = await pausedPage();
      try {
        await fresh.page.evaluate(() => window.brixland.pythonReady());
        // Read in small pieces, as from a socket, until the game has nothing
        // more to say: in the page a read after the last reply times out at once.
        const script = `
import socket
lines = ${JSON.stringify(requestTable)}
with socket.create_connection(("localhost", 4711), timeout=5) as s:
    s.sendall("".join(line + "\\r\\n" for line in lines).encode())
    data = b""
    try:
        while True:
            data += s.recv(7)
    except TimeoutError:
        pass
print(data.hex())
`;
        const printed = await fresh.page.evaluate((s) => window.brixland.runPython(s, 'raw.py'), script);
        const pageBytes = Buffer.from(printed.trim(), 'hex');
        assert.ok(pageBytes.length > 100, printed);
        native.socket.write(requestTable.map((line) => line + '\r\n').join(''));
        let nativeBytes = Buffer.alloc(0);
        await eventually(() => {
          const chunk = native.socket.read();
          if (chunk) {
            nativeBytes = Buffer.concat([nativeBytes, chunk]);
          }
          return nativeBytes.length >= pageBytes.length;
        }, 10000, 'the native replies');
        // Anything the native program says beyond the page's bytes arrives soon.
        await new Promise((resolve) => setTimeout(resolve, 300));
        nativeBytes = Buffer.concat([nativeBytes, native.socket.read() || Buffer.alloc(0)]);
        assert.equal(pageBytes.toString('utf8'), nativeBytes.toString('utf8'));
      } finally {
        await fresh.context.close();
      }
    } finally {
      await native.stop();
    }
  });

  test('thousands of commands without replies all land, in order', async () => {
    assert.equal(await runPython(manyWrites), '[45, 45, 45, 45] 41\n');
    assert.equal(await request(page, 'world.getBlock(7,50,7)'), '41\n');
  });

  test('a failing script rejects with its traceback; a query answered Fail raises CommandFailed', async () => {
    await assert.rejects(runPython('import brixland\nwith brixland.connect() as g:\n    g.query("entity.getPos", 99)\n'),
        /CommandFailed: .*entity\.getPos\(99\)/);
    await assert.rejects(runPython('def f():\n    raise ValueError("not this")\nf()\n'), /ValueError: not this[\s\S]*/);
    await assert.rejects(runPython('import sys\nsys.exit("gave up")\n'), /gave up/);
    assert.equal(await runPython('import sys\nprint("fine")\nsys.exit(0)\n'), 'fine\n');
  });

  test('a looping script freezes neither the page nor the game, and Stop ends it', async () => {
    const looping = page.evaluate(() => window.brixland.runPython(
        'import brixland, time\nwith brixland.connect() as g:\n    while True:\n' +
        '        g.world.set_block(0, 40, 0, 41)\n        time.sleep(0.01)\n').then(() => 'ended', (e) => String(e)));
    await eventually(async () => (await request(page, 'world.getBlock(0,40,0)')) === '41\n', 20000, 'the loop writing');
    // The game answers while the script runs.
    assert.match(await request(page, 'player.getTile()'), /^-?\d+,-?\d+,-?\d+\n$/);
    await page.evaluate(() => window.brixland.stopPython());
    assert.match(await looping, /Stopped/);
    await request(page, 'world.setBlock(0,40,0,0)');
    await page.evaluate(() => window.brixland.pythonReady());
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await request(page, 'world.getBlock(0,40,0)'), '0\n', 'nothing writes after Stop');
    assert.equal(await runPython('print("after stop")\n'), 'after stop\n');
  });
});

describe('keys', () => {
  test('holding W moves the player forward; typing in the editor does not', async () => {
    const {context, page} = await freshPage();
    try {
      await page.locator('#game').focus();
      await request(page, 'player.setPos(0.5,40,0.5)');
      const before = (await request(page, 'player.getPos()')).trim().split(',').map(Number);
      await page.keyboard.down('KeyW');
      await new Promise((resolve) => setTimeout(resolve, 600));
      await page.keyboard.up('KeyW');
      const moved = (await request(page, 'player.getPos()')).trim().split(',').map(Number);
      // Yaw 0 looks along +Z: five blocks a second.
      assert.ok(moved[2] - before[2] > 1, `z ${before[2]} -> ${moved[2]}`);
      assert.ok(Math.abs(moved[0] - before[0]) < 0.01, `x ${before[0]} -> ${moved[0]}`);

      const editorText = await page.locator('#editor').inputValue();
      await page.locator('#editor').focus();
      await page.keyboard.down('KeyW');
      await new Promise((resolve) => setTimeout(resolve, 400));
      await page.keyboard.up('KeyW');
      assert.equal((await request(page, 'player.getPos()')).trim().split(',').map(Number)[2], moved[2]);
      assert.equal((await page.locator('#editor').inputValue()).length, editorText.length + 1, 'the w is typed');
    } finally {
      await context.close();
    }
  });
});

describe('pointer', () => {
  test('a click grabs the mouse, which turns the view; losing the grab pauses and saves as Esc does', async () => {
    const {context, page} = await freshPage();
    try {
      await page.locator('#game').click();
      await eventually(() => page.evaluate(() => document.pointerLockElement !== null), 5000, 'the pointer lock');
      // Turning right by a quarter turn, then walking forward, goes along +X.
      await request(page, 'player.setPos(0.5,40,0.5)');
      await page.mouse.move(400, 240);
      await page.mouse.move(400 + 628, 240, {steps: 4});
      await page.keyboard.down('KeyW');
      await new Promise((resolve) => setTimeout(resolve, 500));
      await page.keyboard.up('KeyW');
      const [x, , z] = (await request(page, 'player.getPos()')).trim().split(',').map(Number);
      assert.ok(x - 0.5 > 1 && Math.abs(z - 0.5) < Math.abs(x - 0.5) / 4, `moved to ${x},${z}`);

      // Closing the tab in the game asks first (Ctrl+W is fly down and forward).
      const savesBeforeDialog = await page.evaluate(() => window.brixland.persistedCount());
      const asked = page.waitForEvent('dialog');
      await page.close({runBeforeUnload: true});
      const dialog = await asked;
      assert.equal(dialog.type(), 'beforeunload');
      await dialog.dismiss();
      assert.equal(await request(page, 'world.getBlock(0,-1000,0)'), '0\n', 'the page stays');

      // The dialog itself may have ended the grab (and so paused and
      // saved); otherwise ending it now must.
      const saves = await page.evaluate(() => window.brixland.persistedCount());
      const stillGrabbed = await page.evaluate(() => document.pointerLockElement !== null);
      if (stillGrabbed) {
        await page.evaluate(() => document.exitPointerLock());
        await eventually(() => page.evaluate((c) => !window.brixland.playing() &&
            window.brixland.persistedCount() > c, saves), 5000, 'the pause and its save');
      } else {
        await eventually(() => page.evaluate((c) => !window.brixland.playing() &&
            window.brixland.persistedCount() > c, savesBeforeDialog), 5000, 'the pause and its save');
      }
    } finally {
      await context.close();
    }
  });
});

describe('keeping the world', () => {
  async function savedBy(page, press) {
    const count = await page.evaluate(() => window.brixland.persistedCount());
    await page.locator('#game').focus();
    await page.keyboard.press(press);
    await eventually(() => page.evaluate((c) => window.brixland.persistedCount() > c, count), 10000, 'the save');
  }

  for (const key of ['F5', 'Escape']) {
    test(`a block placed and saved with ${key} is there after a reload`, async () => {
      const context = await browser.newContext();
      try {
        const page = await openPage(context, server.url, `?seed=${SEED}`);
        await request(page, 'world.setBlock(5,30,5,41)');
        await savedBy(page, key);
        assert.doesNotMatch(page.url(), /seed/);
        await page.reload();
        await page.evaluate(() => window.brixland.ready);
        assert.equal(await request(page, 'world.getBlock(5,30,5)'), '41\n');
        // Enter continues the stored world, as on the desktop's title screen.
        await page.locator('#game').focus();
        await page.keyboard.press('Enter');
        await request(page, 'player.setPos(0.5,40,0.5)');
        await page.keyboard.down('KeyW');
        await new Promise((resolve) => setTimeout(resolve, 400));
        await page.keyboard.up('KeyW');
        assert.ok(Number((await request(page, 'player.getPos()')).split(',')[2]) > 1, 'playing after Enter');
      } finally {
        await context.close();
      }
    });
  }

  test('a downloaded world loads from a file in another browser profile', async () => {
    const first = await freshPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brix-web-download-'));
    try {
      await request(first.page, 'world.setBlock(-7,31,9,57)');
      const [download] = await Promise.all([
        first.page.waitForEvent('download'),
        first.page.locator('#download').click(),
      ]);
      const file = path.join(folder, 'world.brixworld');
      await download.saveAs(file);
      const second = await freshPage('');
      try {
        assert.equal(await request(second.page, 'world.getBlock(-7,31,9)'), '0\n');
        await second.page.locator('#upload').setInputFiles(file);
        await eventually(async () => (await request(second.page, 'world.getBlock(-7,31,9)')) === '57\n',
            10000, 'the loaded world');
      } finally {
        await second.context.close();
      }
    } finally {
      fs.rmSync(folder, {recursive: true, force: true});
      await first.context.close();
    }
  });
});

// A short real WAV file: 8-bit mono PCM, a tenth of a second of a tone.
function toneWav() {
  const rate = 8000;
  const samples = Buffer.alloc(rate / 10);
  for (let i = 0; i < samples.length; i++) {
    samples[i] = 128 + Math.round(60 * Math.sin(i / 4));
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + samples.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate, 28);
  header.writeUInt16LE(1, 32);
  header.writeUInt16LE(8, 34);
  header.write('data', 36);
  header.writeUInt32LE(samples.length, 40);
  return Buffer.concat([header, samples]);
}

describe('sound', () => {
  test('with a sound folder chosen, breaking a block plays its sound through Web Audio', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brix-web-assets-'));
    const {context, page} = await freshPage();
    try {
      fs.mkdirSync(path.join(folder, 'kit/sounds/block'), {recursive: true});
      fs.writeFileSync(path.join(folder, 'kit/sounds/block/break.wav'), toneWav());
      assert.equal(await page.locator('#sound-status').textContent(), 'Silent');
      await Promise.all([
        page.waitForEvent('load'),
        page.locator('#sounds').setInputFiles(path.join(folder, 'kit')),
      ]);
      await page.waitForFunction(() => window.brixland !== undefined);
      await page.evaluate(() => window.brixland.ready);
      assert.equal(await page.locator('#sound-status').textContent(), 'Sounds: 1 files');
      // Continue the kept world, look straight down and break the block underfoot.
      await page.locator('#game').click();
      await page.keyboard.press('Enter');
      await eventually(() => page.evaluate(() => window.brixland.playing()), 5000, 'the game');
      await page.locator('#game').click();
      await eventually(() => page.evaluate(() => document.pointerLockElement !== null), 5000, 'the pointer lock');
      await page.mouse.move(400, 240);
      for (let i = 0; i < 10; i++) {
        await page.mouse.move(400, 240 + 80 * (i + 1));
      }
      await page.mouse.down();
      await page.mouse.up();
      await eventually(() => page.evaluate(() => window.brixland.soundsPlayed() > 0), 5000, 'a sound played');
    } finally {
      fs.rmSync(folder, {recursive: true, force: true});
      await context.close();
    }
  });
});

describe('without cross-origin isolation', () => {
  test('a browser with neither shared memory nor stack switching is told in one sentence what works', async () => {
    const plain = await serveSite({isolated: false});
    const context = await browser.newContext();
    try {
      // Such a browser, as the page sees it: WebAssembly without stack switching.
      await context.addInitScript(() => {
        delete WebAssembly.Suspending;
        delete WebAssembly.Suspender;
        delete WebAssembly.promising;
      });
      const page = await openPage(context, plain.url, `?seed=${SEED}`);
      assert.equal(await page.evaluate(() => crossOriginIsolated || 'Suspending' in WebAssembly), false);
      const said = await page.locator('#python-status').textContent();
      assert.match(said, /^This browser cannot run Python scripts in this page: use a Chromium-based browser .*, a web host that sends the Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy headers, or the desktop game\.$/);
      assert.equal(await page.locator('#run').isDisabled(), true);
      await assert.rejects(page.evaluate(() => window.brixland.runPython('print(1)')), /cannot run Python scripts/);
      // The game itself plays.
      assert.equal(await request(page, 'world.getBlock(0,-1000,0)'), '0\n');
    } finally {
      await context.close();
      plain.stop();
    }
  });

  test('Python reaches the game through stack switching instead of shared memory', async () => {
    const plain = await serveSite({isolated: false});
    const context = await browser.newContext();
    try {
      const page = await openPage(context, plain.url, `?seed=${SEED}`);
      assert.equal(await page.evaluate(() => crossOriginIsolated), false);
      await page.evaluate(() => window.brixland.pythonReady());
      const printed = await page.evaluate(() => window.brixland.runPython(
          'import brixland\nwith brixland.connect() as g:\n    g.world.set_block(1, 33, 1, 45)\n' +
          '    print(g.world.get_block(1, 33, 1), g.world.get_height(300, 0))\n'));
      assert.equal(printed, '45 ' + (await request(page, 'world.getHeight(300,0)')));
      assert.equal(await page.evaluate((s) => window.brixland.runPython(s), manyWrites), '[45, 45, 45, 45] 41\n');
    } finally {
      await context.close();
      plain.stop();
    }
  });
});
