// Keeping the player's worlds in the page, in Debian's headless Chromium:
// files that do not load replace nothing, a kept world that does not load is
// never saved over, every world stays in the list until the player deletes
// it, changes are kept without F5, and two tabs never both write one world.
// Run by tests/web/run.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {eventually, launchBrowser, openPage, request, serveSite, startNative} from './harness.mjs';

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

// The worlds kept in the profile, read from IndexedDB as the page keeps
// them: [{id, name, seed, bytes (latin1 text)}], newest played first.
function keptWorlds(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const opening = indexedDB.open('brixland-worlds');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const tx = opening.result.transaction(['worlds', 'files'], 'readonly');
      const listing = tx.objectStore('worlds').getAll();
      const files = {};
      const cursor = tx.objectStore('files').openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (at) {
          files[at.key] = new TextDecoder('latin1').decode(at.value);
          at.continue();
        }
      };
      tx.oncomplete = () => {
        opening.result.close();
        resolve(listing.result.sort((a, b) => b.lastPlayed - a.lastPlayed)
            .map((world) => ({...world, bytes: files[world.id]})));
      };
    };
  }));
}

// Writes bytes over a kept world's file, as a damaged or newer file would be.
function damageKeptWorld(page, id, text) {
  return page.evaluate(([worldId, bytes]) => new Promise((resolve, reject) => {
    const opening = indexedDB.open('brixland-worlds');
    opening.onsuccess = () => {
      const tx = opening.result.transaction(['files'], 'readwrite');
      tx.objectStore('files').put(new TextEncoder().encode(bytes), worldId);
      tx.oncomplete = () => {
        opening.result.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  }), [id, text]);
}

async function pressInGame(page, key) {
  await page.locator('#game').focus();
  await page.keyboard.press(key);
}

async function savedWith(page, key) {
  const count = await page.evaluate(() => window.brixland.persistedCount());
  await pressInGame(page, key);
  await eventually(() => page.evaluate((c) => window.brixland.persistedCount() > c, count), 10000, `the save by ${key}`);
}

// The page's hidden-tab save, as when the player switches tabs.
async function hidePage(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

async function reopen(context, page, query = '') {
  await page.close();
  return openPage(context, server.url, query);
}

function noticeText(page) {
  return page.locator('#notice-text').textContent();
}

describe('a world file that does not load', () => {
  test('replaces nothing: after a bad upload F5, Esc and a reload keep the old world', async () => {
    const context = await browser.newContext();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brix-web-upload-'));
    try {
      let page = await openPage(context, server.url, '?seed=42');
      await request(page, 'world.setBlock(4,30,4,57)');
      await savedWith(page, 'F5');
      const good = `BRIX_REFORGED_WORLD 2\ngenerated 1\nseed 3\nspawn 128 70 128\nplayer 128 90 128\nselected 0\n` +
        'inventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\nchanges 2\n1 1 0\n2 1 0\n';
      const bad = [
        ['empty.brixworld', Buffer.alloc(0), /is empty/],
        ['noise.brixworld', Buffer.from(Array.from({length: 3000}, (_, i) => (i * 7919) % 251)), /not a world/],
        ['cut.brixworld', Buffer.from(good.slice(0, 160)), /not a world/],
        ['header.brixworld', Buffer.from('BRIX_REFORGED_WORLD 2\n'), /not a world/],
      ];
      for (const [name, bytes, said] of bad) {
        const file = path.join(folder, name);
        fs.writeFileSync(file, bytes);
        await page.locator('#upload').setInputFiles(file);
        await eventually(async () => said.test(await noticeText(page)), 10000, `the sentence for ${name}`);
        assert.match(await noticeText(page), /your worlds are untouched/);
        assert.equal(await request(page, 'world.getBlock(4,30,4)'), '57\n', `the world played after ${name}`);
      }
      assert.equal((await keptWorlds(page)).length, 1, 'no world was added');
      // Saving still works, and a reload brings the world back.
      await request(page, 'world.setBlock(5,30,4,41)');
      await savedWith(page, 'F5');
      await savedWith(page, 'Escape');
      page = await reopen(context, page);
      assert.equal(await request(page, 'world.getBlock(4,30,4)'), '57\n');
      assert.equal(await request(page, 'world.getBlock(5,30,4)'), '41\n');
      assert.deepEqual(page.brixErrors, []);
    } finally {
      fs.rmSync(folder, {recursive: true, force: true});
      await context.close();
    }
  });

  test('a level.dat loads as the desktop loads it and is kept as a .brixworld from then on', async () => {
    const dat = path.join(os.tmpdir(), `brix-web-level-${process.pid}.dat`);
    const context = await browser.newContext();
    try {
      // The native program writes its level.dat when it is stopped (the
      // last --world given is the one it uses).
      const native = await startNative(['--seed', '99', '--world', dat]);
      await native.stop();
      assert.ok(fs.existsSync(dat), 'the native program wrote a level.dat');
      let page = await openPage(context, server.url, '?seed=42');
      await page.locator('#upload').setInputFiles(dat);
      await eventually(async () => /level\.dat keeps no block changes/.test(await noticeText(page)), 10000,
          'the level.dat sentence');
      const heightHere = await request(page, 'world.getHeight(10,10)');
      await request(page, 'world.setBlock(1,60,1,45)');
      await savedWith(page, 'F5');
      page = await reopen(context, page);
      assert.equal(await request(page, 'world.getBlock(1,60,1)'), '45\n', 'the block change is kept');
      assert.equal(await request(page, 'world.getHeight(10,10)'), heightHere);
      const kept = await keptWorlds(page);
      assert.equal(kept.length, 2);
      assert.match(kept[0].bytes, /^BRIX_REFORGED_WORLD 2\ngenerated 1\nseed 99\n/);
    } finally {
      fs.rmSync(dat, {force: true});
      await context.close();
    }
  });
});

describe('a kept world that does not load', () => {
  test('survives hiding the page, F5, Esc and the autosave; the page says why and offers it as it is', async () => {
    const context = await browser.newContext();
    try {
      let page = await openPage(context, server.url, '?seed=42');
      await request(page, 'world.setBlock(4,30,4,57)');
      await savedWith(page, 'F5');
      const [world] = await keptWorlds(page);
      const damaged = world.bytes.slice(0, 90);
      // Damaged while no tab plays it (leaving a tab saves its world).
      await page.close();
      const other = await context.newPage();
      await other.goto(`${server.url}style.css`);
      await damageKeptWorld(other, world.id, damaged);
      await other.close();
      page = await openPage(context, server.url);
      assert.equal((await page.evaluate(() => window.brixland.world())).holds, false);
      assert.match(await noticeText(page), /did not load \(.+\)\. It is kept as it is/);
      await pressInGame(page, 'F5');
      await pressInGame(page, 'Escape');
      await hidePage(page);
      await page.evaluate(() => window.brixland.persisted());
      await new Promise((resolve) => setTimeout(resolve, 2500));
      const [after] = await keptWorlds(page);
      assert.equal(after.bytes, damaged, 'the kept file is as it was');
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.getByRole('button', {name: 'Download it as it is'}).click(),
      ]);
      const file = await download.path();
      assert.equal(fs.readFileSync(file, 'latin1'), damaged);
      // A new world starts beside it.
      await page.getByRole('button', {name: 'New world'}).first().click();
      await eventually(async () => (await keptWorlds(page)).length === 2, 10000, 'the new world');
      assert.equal((await keptWorlds(page)).find((w) => w.id === world.id).bytes, damaged);
    } finally {
      await context.close();
    }
  });
});

describe('the list of worlds', () => {
  test('?seed=N starts a new world beside a built one, which stays and can be continued', async () => {
    const context = await browser.newContext();
    try {
      let page = await openPage(context, server.url, '?seed=42');
      await request(page, 'world.setBlock(6,30,6,45)');
      await savedWith(page, 'F5');
      page = await reopen(context, page, '?seed=7');
      assert.equal(await request(page, 'world.getBlock(6,30,6)'), '0\n', 'the seed\'s new world');
      const kept = await keptWorlds(page);
      assert.deepEqual(kept.map((world) => world.seed), [7, 42]);
      // N on the title screen adds another one.
      await pressInGame(page, 'Escape');
      await pressInGame(page, 'KeyT');
      await pressInGame(page, 'KeyN');
      await eventually(async () => (await keptWorlds(page)).length === 3, 10000, 'N\'s new world');
      // Continue the built world from the list.
      const item = page.locator('#worlds li', {hasText: 'Seed 42'});
      await item.getByRole('button', {name: 'Continue'}).click();
      await eventually(async () => (await request(page, 'world.getBlock(6,30,6)')) === '45\n', 10000, 'the built world');
      // Rename it, and delete another one (the page asks first).
      page.once('dialog', (dialog) => dialog.accept('My castle'));
      await item.getByRole('button', {name: 'Rename'}).click();
      await eventually(async () => (await keptWorlds(page)).some((world) => world.name === 'My castle'), 5000, 'the rename');
      const other = page.locator('#worlds li', {hasText: 'Seed 7'});
      page.once('dialog', (dialog) => dialog.dismiss());
      await other.getByRole('button', {name: 'Delete'}).click();
      assert.equal((await keptWorlds(page)).length, 3, 'a delete not confirmed deletes nothing');
      page.once('dialog', (dialog) => dialog.accept());
      await other.getByRole('button', {name: 'Delete'}).click();
      await eventually(async () => (await keptWorlds(page)).length === 2, 5000, 'the delete');
      page = await reopen(context, page);
      assert.equal(await request(page, 'world.getBlock(6,30,6)'), '45\n', 'the last played world comes back');
    } finally {
      await context.close();
    }
  });
});

// Ends the tab as the browser may end a closing one: its renderer goes at
// once, so the save on leaving never reaches the store and only what was
// already kept is there.
async function endAbruptly(context, page) {
  const ended = page.waitForEvent('crash');
  const devtools = await context.newCDPSession(page);
  devtools.send('Page.crash').catch(() => {});  // answered by no one: the renderer is gone
  await ended;
}

describe('changes kept without F5', () => {
  test('a script\'s changes survive closing the tab 5 s after its last change', async () => {
    const context = await browser.newContext();
    try {
      let page = await openPage(context, server.url, '?seed=42');
      await page.evaluate(() => window.brixland.pythonReady());
      await page.evaluate(() => window.brixland.runPython(
          'import brixland\nwith brixland.connect() as g:\n    for x in range(5):\n' +
          '        g.world.set_block(x, 35, 9, 45)\n'));
      await request(page, 'world.setBlock(9,35,9,41)');
      await new Promise((resolve) => setTimeout(resolve, 5000));
      await endAbruptly(context, page);
      page = await reopen(context, page);
      for (let x = 0; x < 5; x++) {
        assert.equal(await request(page, `world.getBlock(${x},35,9)`), '45\n', `the script's block at x ${x}`);
      }
      assert.equal(await request(page, 'world.getBlock(9,35,9)'), '41\n', 'the request\'s block');
    } finally {
      await context.close();
    }
  });
});

// What the game's message log says last, as the page shows it.
function statusText(page) {
  return page.locator('#status').textContent();
}

const NOT_SAVED_HERE = 'This world is not saved here: it is open in another tab.';

describe('two tabs', () => {
  test('the second tab of one world does not write it, until it takes the world over', async () => {
    const context = await browser.newContext();
    try {
      const first = await openPage(context, server.url, '?seed=42');
      await request(first, 'world.setBlock(3,30,3,45)');
      await savedWith(first, 'F5');
      const second = await openPage(context, server.url);
      assert.equal(await request(second, 'world.getBlock(3,30,3)'), '45\n', 'the same world');
      assert.equal((await second.evaluate(() => window.brixland.world())).owner, false);
      assert.match(await noticeText(second), /is open in another tab/);
      const before = (await keptWorlds(first))[0].bytes;
      await request(second, 'world.setBlock(3,31,3,41)');
      await pressInGame(second, 'Enter');
      await pressInGame(second, 'F5');
      await eventually(async () => await statusText(second) === NOT_SAVED_HERE, 10000,
          'the second tab\'s F5 saying why nothing was saved');
      await hidePage(second);
      await new Promise((resolve) => setTimeout(resolve, 2500));
      assert.equal((await keptWorlds(first))[0].bytes, before, 'the second tab wrote nothing');
      // The first still writes.
      await request(first, 'world.setBlock(3,32,3,20)');
      await savedWith(first, 'F5');
      // Taking over: the second tab plays the world as the first kept it and
      // writes it; the first stops writing and says so.
      await second.getByRole('button', {name: 'Take it over here'}).click();
      await eventually(() => second.evaluate(() => window.brixland.world()?.owner === true), 10000, 'the take-over');
      assert.equal(await request(second, 'world.getBlock(3,32,3)'), '20\n');
      await eventually(async () => /is open in another tab/.test(await noticeText(first)), 10000, 'the first tab told');
      await request(second, 'world.setBlock(3,33,3,57)');
      await savedWith(second, 'F5');
      const taken = (await keptWorlds(second))[0].bytes;
      await request(first, 'world.setBlock(3,34,3,1)');
      await pressInGame(first, 'F5');
      await eventually(async () => await statusText(first) === NOT_SAVED_HERE, 10000,
          'the first tab\'s F5 saying why nothing was saved');
      await new Promise((resolve) => setTimeout(resolve, 2500));
      assert.equal((await keptWorlds(second))[0].bytes, taken, 'the first tab writes no more');
    } finally {
      await context.close();
    }
  });
});
