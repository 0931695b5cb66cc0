// Which world the game plays and how it is kept: the game plays one world
// file in memory; every time the game writes it, its bytes go to the world
// store. A world is written by one tab only, the one holding its lock.
'use strict';

const WorldKeeper = (() => {
  const FOLDER = '/worlds';
  const UPLOAD = '/upload';
  // The largest world file the page takes; a file with this many block
  // changes is far beyond any world played by hand or by script.
  const MAX_UPLOAD_BYTES = 128 * 1024 * 1024;
  // Legacy: before the list, the page kept one world in IDBFS here.
  const LEGACY_FILE = '/brix/world.brixworld';

  let game = null;
  let api = null;
  let say = () => {};
  // The world played: {id, name, path, owner, listed, releaseLock}.
  let current = null;
  let writing = Promise.resolve();
  let writes = 0;

  function pathOf(id) {
    return `${FOLDER}/${id}.brixworld`;
  }

  // One world operation at a time: switching, writing, importing.
  let chain = Promise.resolve();
  function serial(fn) {
    const result = chain.then(fn);
    chain = result.catch(() => {});
    return result;
  }

  function quoted(name) {
    return `\u201c${name}\u201d`;
  }

  // --- Locks: one tab writes a world -----------------------------------------

  function lockName(id) {
    return `brixland-world-${id}`;
  }

  // Takes the world's lock: true when this tab holds it now. With steal, a
  // tab that held it loses it (and learns so).
  function takeLock(world, steal) {
    if (!self.navigator || !navigator.locks) {
      return Promise.resolve(true);
    }
    return new Promise((resolve) => {
      navigator.locks.request(lockName(world.id), steal ? {steal: true} : {ifAvailable: true}, (lock) => {
        if (!lock) {
          resolve(false);
          return undefined;
        }
        resolve(true);
        return new Promise((release) => {
          world.releaseLock = release;
        });
      }).catch(() => {
        // Another tab took the world over.
        if (current === world && world.owner) {
          world.owner = false;
          world.releaseLock = null;
          api.setKeptElsewhere(1);
          tell();
        }
      });
    });
  }

  function releaseLock(world) {
    if (world && world.releaseLock) {
      world.releaseLock();
      world.releaseLock = null;
    }
    if (world) {
      world.owner = false;
    }
  }

  async function isOpenElsewhere(id) {
    if (!self.navigator || !navigator.locks) {
      return false;
    }
    const state = await navigator.locks.query();
    return state.held.some((lock) => lock.name === lockName(id));
  }

  // --- Writing ---------------------------------------------------------------

  // Sends the world file the game wrote to the store, once the last write
  // has finished; a world held elsewhere or by nothing is not written.
  function store() {
    const world = current;
    writing = writing.then(async () => {
      if (!world || !world.owner || current !== world) {
        return;
      }
      let bytes;
      try {
        bytes = game.FS.readFile(world.path);
      } catch (error) {
        return; // the game has not written this world yet
      }
      const entry = {
        id: world.id, name: world.name, seed: api.seed() >>> 0, lastPlayed: Date.now(), size: bytes.length,
      };
      try {
        await WorldStore.put(entry, bytes);
        world.listed = true;
        writes++;
        self.postMessage({type: 'persisted', count: writes});
      } catch (error) {
        say(`The world could not be kept in this browser: ${error}`);
      }
    });
    return writing;
  }

  // The game's own saves (F5, Esc, N) already wrote the file; changes since
  // the last write (a script's, a click's) are written now.
  function keepChanges() {
    if (!current || !current.owner) {
      return writing;
    }
    const kept = api.keepChanges();
    if (kept === 2) {
      say(`The world could not be saved: ${api.problem()}`);
    }
    return kept === 1 ? store() : writing;
  }

  // --- Which world plays -----------------------------------------------------

  async function nextName() {
    const names = new Set((await WorldStore.list()).map((world) => world.name));
    for (let n = names.size + 1; ; n++) {
      if (!names.has(`World ${n}`)) {
        return `World ${n}`;
      }
    }
  }

  // Leaves the world played: what changed is written, the lock goes.
  async function leaveCurrent() {
    if (!current) {
      return;
    }
    keepChanges();
    await writing;
    releaseLock(current);
    try {
      game.FS.unlink(current.path);
    } catch (error) {
      // never written
    }
  }

  // Plays a world: `begin` 'keep' loads its file (from the store), 'new'
  // makes a new world there (of seed, when given).
  async function play(world, begin, seed) {
    await leaveCurrent();
    world.path = pathOf(world.id);
    world.owner = false;
    game.FS.mkdirTree(FOLDER);
    if (begin === 'keep') {
      const bytes = await WorldStore.bytes(world.id);
      if (bytes) {
        game.FS.writeFile(world.path, bytes);
      }
    }
    current = world;
    world.owner = await takeLock(world, false);
    const hasSeed = seed !== null && seed !== undefined;
    if (api.start(world.path, begin === 'new' ? 1 : 0, hasSeed ? 1 : 0, hasSeed ? seed >>> 0 : 0) !== 0) {
      throw new Error('the game did not start');
    }
    api.setKeptElsewhere(world.owner ? 0 : 1);
    api.savesSinceLastCall();
    if (begin === 'new') {
      await store();
    } else if (world.listed && world.owner && api.holdsWorld() === 1) {
      // Last played now.
      const entry = await WorldStore.get(world.id);
      if (entry) {
        await WorldStore.put({...entry, lastPlayed: Date.now()});
      }
    }
    tell();
  }

  // What the page shows about the world played.
  function tell() {
    if (!current) {
      return;
    }
    self.postMessage({
      type: 'world',
      world: {
        id: current.id, name: current.name, owner: current.owner, holds: api.holdsWorld() === 1,
        problem: api.startProblem(), listed: current.listed,
      },
    });
  }

  async function newWorld(seed) {
    const world = {id: WorldStore.newId(), name: await nextName(), listed: false};
    if (seed !== null && seed !== undefined) {
      world.name = `Seed ${seed >>> 0}`;
    }
    await play(world, 'new', seed);
  }

  async function playListed(id) {
    if (current && current.id === id && current.owner) {
      return;
    }
    const entry = await WorldStore.get(id);
    if (!entry) {
      throw new Error('no such world');
    }
    await play({id, name: entry.name, listed: true}, 'keep');
  }

  // The kept worlds of a page from before the list, once.
  async function adoptLegacyWorld() {
    if (await WorldStore.meta('adoptedLegacy')) {
      return;
    }
    for (const [file, name] of [[LEGACY_FILE, 'My world'], [`${LEGACY_FILE}.bak`, 'My world (backup)']]) {
      if (game.FS.analyzePath(file).exists) {
        const bytes = game.FS.readFile(file);
        const at = game.FS.stat(file).mtime.getTime();
        await WorldStore.put({id: WorldStore.newId(), name, seed: null, lastPlayed: at, size: bytes.length}, bytes);
      }
    }
    await WorldStore.setMeta('adoptedLegacy', true);
  }

  // --- What the page asks ----------------------------------------------------

  async function begin(options) {
    ({game, api, say} = options);
    await adoptLegacyWorld();
    if (options.seed !== null && options.seed !== undefined) {
      await newWorld(options.seed);
      return;
    }
    const worlds = await WorldStore.list();
    if (worlds.length > 0) {
      await play({id: worlds[0].id, name: worlds[0].name, listed: true}, 'keep');
    } else {
      // Nothing kept yet: the title screen, where N makes the first world.
      await play({id: WorldStore.newId(), name: await nextName(), listed: false}, 'keep');
    }
  }

  async function list() {
    const worlds = await WorldStore.list();
    return worlds.map((world) => ({...world, current: current !== null && world.id === current.id}));
  }

  // The bytes of a world as a file: the one played as the game holds it
  // now, any other (or one that did not load) as it is kept.
  async function download(id) {
    if (current && current.id === id && api.holdsWorld() === 1) {
      api.save();
      await (current.owner ? store() : writing);
      try {
        return {name: current.name, bytes: game.FS.readFile(current.path)};
      } catch (error) {
        return null;
      }
    }
    const entry = await WorldStore.get(id);
    const bytes = await WorldStore.bytes(id);
    return entry && bytes ? {name: entry.name, bytes} : null;
  }

  async function rename(id, name) {
    const clean = String(name).trim().slice(0, 80);
    if (!clean) {
      return;
    }
    const entry = await WorldStore.get(id);
    if (entry) {
      await WorldStore.put({...entry, name: clean});
    }
    if (current && current.id === id) {
      current.name = clean;
      tell();
    }
  }

  // Deletes a kept world; not one that another tab plays. Deleting the
  // world played leaves the title screen, where N makes a new one.
  async function remove(id) {
    const mine = current && current.id === id;
    if (!mine && await isOpenElsewhere(id)) {
      return `${quoted((await WorldStore.get(id))?.name || 'That world')} is open in another tab; close it there first.`;
    }
    if (mine && !current.owner) {
      return `${quoted(current.name)} is open in another tab; close it there first.`;
    }
    await WorldStore.remove(id);
    if (mine) {
      current.listed = false;
      current.owner = false; // nothing more is written for it
      await play({id: WorldStore.newId(), name: await nextName(), listed: false}, 'keep');
    }
    return '';
  }

  // A world file given by the player: read apart from every kept world, and
  // kept as a new world only once it loads.
  async function importFile(fileName, bytes) {
    const name = String(fileName || 'Loaded world').replace(/\.(brixworld|dat)$/i, '') || 'Loaded world';
    const what = quoted(fileName);
    if (bytes.byteLength === 0) {
      return {ok: false, message: `${what} is empty, so nothing was loaded; your worlds are untouched.`};
    }
    if (bytes.byteLength > MAX_UPLOAD_BYTES) {
      return {ok: false, message: `${what} is larger than ${MAX_UPLOAD_BYTES >> 20} MiB, more than any world ` +
          'file holds, so it was not loaded; your worlds are untouched.'};
    }
    game.FS.mkdirTree(UPLOAD);
    game.FS.mkdirTree(FOLDER);
    const from = `${UPLOAD}/given`;
    const id = WorldStore.newId();
    const to = pathOf(id);
    let format = 0;
    try {
      game.FS.writeFile(from, new Uint8Array(bytes));
      format = api.importWorld(from, to);
    } finally {
      try {
        game.FS.unlink(from);
      } catch (error) {
        // not written
      }
    }
    if (format === 0) {
      return {ok: false, message: `${what} is not a world this game can load (${api.problem()}); ` +
          'your worlds are untouched.'};
    }
    const kept = game.FS.readFile(to);
    game.FS.unlink(to);
    await WorldStore.put({id, name, seed: null, lastPlayed: Date.now(), size: kept.length}, kept);
    await playListed(id);
    return {
      ok: true,
      message: format === 2
        ? `Loaded ${what}. A level.dat keeps no block changes, so this world is now kept as a .brixworld, which keeps them.`
        : `Loaded ${what} as ${quoted(name)}.`,
    };
  }

  // Takes the world played over from the tab that writes it: that tab stops
  // writing, and this one plays the world as it was last kept.
  async function takeOver() {
    if (!current || current.owner) {
      return;
    }
    const world = {id: current.id, name: current.name, listed: current.listed};
    await leaveCurrent();
    current = null;
    world.owner = await takeLock(world, true);
    const bytes = await WorldStore.bytes(world.id);
    world.path = pathOf(world.id);
    game.FS.mkdirTree(FOLDER);
    if (bytes) {
      game.FS.writeFile(world.path, bytes);
    }
    current = world;
    api.start(world.path, 0, 0, 0);
    api.setKeptElsewhere(world.owner ? 0 : 1);
    api.savesSinceLastCall();
    tell();
  }

  // The page is hidden or left: the world is saved as when the desktop's
  // window closes (the game writes only a world it holds).
  function leave() {
    if (!current || !current.owner) {
      return writing;
    }
    api.save();
    api.savesSinceLastCall();
    return store();
  }

  return {
    leave: () => serial(leave),
    begin: (options) => serial(() => begin(options)),
    newWorld: (seed) => serial(() => newWorld(seed)),
    play: (id) => serial(() => playListed(id)),
    list: () => serial(list),
    download: (id) => serial(() => download(id)),
    rename: (id, name) => serial(() => rename(id, name)),
    remove: (id) => serial(() => remove(id)),
    importFile: (name, bytes) => serial(() => importFile(name, bytes)),
    takeOver: () => serial(takeOver),
    keepChanges: () => serial(keepChanges),
    store: () => serial(store),
    // The game wrote its file (F5, Esc, N, ...).
    gameWrote: () => serial(store),
    currentId: () => (current ? current.id : null),
    writes: () => writes,
  };
})();
