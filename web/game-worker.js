// The game's worker: runs the wasm module's frame callback, draws its pictures
// into the page's canvas, keeps the world file in IndexedDB, and answers API
// requests from the page and from Python scripts.
'use strict';

importScripts('brixland.js');

const WORLD_DIR = '/brix';
const WORLD_FILE = WORLD_DIR + '/world.brixworld';
// The player's asset folder, kept in IndexedDB beside the world and copied
// to where the game looks for it before the game starts.
const KEPT_ASSETS = WORLD_DIR + '/assets';
const ASSETS = '/assets';
const HOME = '/home/player';

let game = null;       // the wasm module
let api = null;        // its exported functions
let context = null;    // the canvas's 2D context
let frameImage = null;
let persisting = null; // the running IndexedDB write, if any
let persistAgain = false;
let syncCount = 0;
let lastMessage = '';
const scripts = new Map(); // Python worker number -> its port and its connections' unread replies

self.onmessage = (event) => {
  const message = event.data;
  const handler = pageMessages[message.type];
  if (!handler) {
    throw new Error(`game worker: unknown message ${message.type}`);
  }
  handler(message);
};

const pageMessages = {
  start: (m) => start(m).catch((error) => {
    self.postMessage({type: 'failed', error: String(error && error.stack || error)});
  }),
  key: (m) => api.key(m.code, m.down ? 1 : 0),
  mouseMove: (m) => api.mouseMove(m.dx, m.dy),
  mouseButton: (m) => api.mouseButton(m.button, m.down ? 1 : 0),
  wheel: (m) => api.wheel(m.deltaY),
  focus: (m) => api.focus(m.focused ? 1 : 0),
  // The pointer lock ended without a key press the page could see (the
  // browser keeps the Esc that ends it): a player leaving the game expects
  // what Esc does, a save and the pause screen.
  lockLost: () => {
    if (api.playing() === 1) {
      api.key('Escape', 1);
      api.key('Escape', 0);
    }
  },
  request: (m) => reply(m, requestFromText(m.line)),
  leave: (m) => {
    // The page is being left or hidden: keep the world in IndexedDB, as the
    // desktop saves when its window closes.
    saveHeldWorld();
    persist().then(() => reply(m, syncCount));
  },
  exportWorld: (m) => {
    saveHeldWorld();
    persist();
    let bytes = null;
    try {
      bytes = game.FS.readFile(WORLD_FILE);
    } catch (error) {
      bytes = null; // no world was ever saved
    }
    self.postMessage({type: 'reply', id: m.id, value: bytes}, bytes ? [bytes.buffer] : []);
  },
  importWorld: (m) => {
    game.FS.writeFile(WORLD_FILE, new Uint8Array(m.bytes));
    const result = api.loadWorld();
    persist().then(() => reply(m, result));
  },
  renderView: (m) => {
    const v = m.view;
    const result = api.renderView(v.x, v.y, v.z, v.yaw, v.pitch, v.radius, v.look);
    const pixels = result === 0 ? currentPixels().slice() : null;
    if (pixels) {
      draw(pixels);
    }
    self.postMessage({type: 'reply', id: m.id, value: pixels}, pixels ? [pixels.buffer] : []);
  },
  benchView: (m) => {
    // Frame times of the renderer in this page, for the benchmark page.
    const v = m.view;
    const times = [];
    for (let i = 0; i < m.frames; i++) {
      const begin = performance.now();
      api.renderView(v.x, v.y, v.z, v.yaw, v.pitch, v.radius, v.look);
      times.push(performance.now() - begin);
    }
    reply(m, times);
  },
  persisted: (m) => persist().then(() => reply(m, syncCount)),
  // The player's asset folder (or none: an empty list), kept for the next
  // start of the game, which reads it once as the desktop does.
  keepAssets: (m) => {
    removeTree(KEPT_ASSETS);
    for (const file of m.files) {
      const target = `${KEPT_ASSETS}/${file.path}`;
      game.FS.mkdirTree(target.slice(0, target.lastIndexOf('/')));
      game.FS.writeFile(target, new Uint8Array(file.bytes));
    }
    saveHeldWorld();
    persist().then(() => reply(m, m.files.length));
  },
  connectScript: (m) => connectScript(m.script, m.port),
  // A stopped Python worker's connections: their unread replies go.
  dropScript: (m) => {
    const state = scripts.get(m.script);
    if (state) {
      state.port.close();
      scripts.delete(m.script);
    }
  },
};

// Saves the world the game holds. Every world the game can hold has been
// written once (N and a seed save the new world at once, L and the start
// read the file), so without a file there is nothing to keep, and saving
// would write an empty world over nothing.
function saveHeldWorld() {
  if (game.FS.analyzePath(WORLD_FILE).exists) {
    api.save();
  }
}

// Copies a folder tree; returns the number of files copied.
function copyTree(from, to) {
  if (!game.FS.analyzePath(from).exists) {
    return 0;
  }
  game.FS.mkdirTree(to);
  let count = 0;
  for (const name of game.FS.readdir(from)) {
    if (name === '.' || name === '..') {
      continue;
    }
    const source = `${from}/${name}`;
    if (game.FS.isDir(game.FS.stat(source).mode)) {
      count += copyTree(source, `${to}/${name}`);
    } else {
      game.FS.writeFile(`${to}/${name}`, game.FS.readFile(source));
      count++;
    }
  }
  return count;
}

function removeTree(path) {
  if (!game.FS.analyzePath(path).exists) {
    return;
  }
  for (const name of game.FS.readdir(path)) {
    if (name === '.' || name === '..') {
      continue;
    }
    const entry = `${path}/${name}`;
    if (game.FS.isDir(game.FS.stat(entry).mode)) {
      removeTree(entry);
    } else {
      game.FS.unlink(entry);
    }
  }
  game.FS.rmdir(path);
}

function reply(m, value) {
  self.postMessage({type: 'reply', id: m.id, value});
}

async function start(m) {
  const t0 = performance.now();
  game = await createBrixland({
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  });
  api = {
    start: game.cwrap('brix_start', 'number', ['number', 'number']),
    frame: game.cwrap('brix_frame', 'number', ['number']),
    pixels: game.cwrap('brix_pixels', 'number', []),
    width: game.cwrap('brix_width', 'number', []),
    height: game.cwrap('brix_height', 'number', []),
    key: game.cwrap('brix_key', null, ['string', 'number']),
    mouseMove: game.cwrap('brix_mouse_move', null, ['number', 'number']),
    mouseButton: game.cwrap('brix_mouse_button', null, ['number', 'number']),
    wheel: game.cwrap('brix_wheel', null, ['number']),
    focus: game.cwrap('brix_focus', null, ['number']),
    save: game.cwrap('brix_save', 'number', []),
    savesSinceLastCall: game.cwrap('brix_saves_since_last_call', 'number', []),
    loadWorld: game.cwrap('brix_load_world', 'number', []),
    lastMessage: game.cwrap('brix_last_message', 'string', []),
    playing: game.cwrap('brix_playing', 'number', []),
    soundCount: game.cwrap('brix_sound_count', 'number', []),
    soundData: game.cwrap('brix_sound_data', 'number', ['number']),
    soundSize: game.cwrap('brix_sound_size', 'number', ['number']),
    soundGain: game.cwrap('brix_sound_gain', 'number', ['number']),
    soundsClear: game.cwrap('brix_sounds_clear', null, []),
    renderView: game.cwrap('brix_render_view', 'number',
        ['number', 'number', 'number', 'number', 'number', 'number', 'number']),
  };

  // The world file lives in IndexedDB: bring it into the file system before
  // the game looks for it, as the desktop finds its file at start-up.
  game.FS.mkdir(WORLD_DIR);
  game.FS.mount(game.FS.filesystems.IDBFS, {}, WORLD_DIR);
  await syncFiles(true);
  const assetFiles = copyTree(KEPT_ASSETS, ASSETS);
  // The game also looks for asset folders in its working directory, where
  // the world folder would pass for one: start it in an empty home.
  game.FS.mkdirTree(HOME);
  game.FS.chdir(HOME);

  const hasSeed = m.seed !== null && m.seed !== undefined;
  if (api.start(hasSeed ? 1 : 0, hasSeed ? m.seed >>> 0 : 0) !== 0) {
    throw new Error('the game did not start');
  }
  const width = api.width();
  const height = api.height();
  m.canvas.width = width;
  m.canvas.height = height;
  context = m.canvas.getContext('2d', {alpha: false});
  frameImage = context.createImageData(width, height);
  self.postMessage({type: 'started', startMs: performance.now() - t0, width, height, assetFiles});
  requestFrame();
}

const nextFrame = self.requestAnimationFrame
  ? (callback) => self.requestAnimationFrame(callback)
  : (callback) => setTimeout(() => callback(performance.now()), 16);

function requestFrame() {
  nextFrame(onFrame);
}

let firstFrameSent = false;
let wasPlaying = false;

function onFrame() {
  if (api.frame(performance.now()) === 1) {
    draw(currentPixels());
    if (!firstFrameSent) {
      firstFrameSent = true;
      self.postMessage({type: 'firstFrame'});
    }
  }
  if (api.savesSinceLastCall() > 0) {
    persist();
  }
  // The sounds the game started: the page plays them (Web Audio lives on
  // the main thread).
  const sounds = api.soundCount();
  for (let i = 0; i < sounds; i++) {
    const address = api.soundData(i);
    const bytes = game.HEAPU8.slice(address, address + api.soundSize(i));
    self.postMessage({type: 'sound', bytes, gain: api.soundGain(i)}, [bytes.buffer]);
  }
  if (sounds > 0) {
    api.soundsClear();
  }
  const playing = api.playing() === 1;
  if (playing !== wasPlaying) {
    wasPlaying = playing;
    self.postMessage({type: 'playing', playing});
  }
  const message = api.lastMessage() || '';
  if (message !== lastMessage) {
    lastMessage = message;
    self.postMessage({type: 'status', message});
  }
  requestFrame();
}

function currentPixels() {
  const size = api.width() * api.height() * 4;
  const address = api.pixels();
  return game.HEAPU8.subarray(address, address + size);
}

function draw(pixels) {
  frameImage.data.set(pixels);
  context.putImageData(frameImage, 0, 0);
}

function syncFiles(populate) {
  return new Promise((resolve, reject) => {
    game.FS.syncfs(populate, (error) => (error ? reject(error) : resolve()));
  });
}

// Writes the world folder to IndexedDB; a save that comes while a write runs
// is written after it, so the last save always reaches the database.
function persist() {
  if (persisting) {
    persistAgain = true;
    return persisting;
  }
  persisting = syncFiles(false).then(() => {
    syncCount++;
    self.postMessage({type: 'persisted', count: syncCount});
  }, (error) => {
    self.postMessage({type: 'status', message: `The world could not be kept in this browser: ${error}`});
  }).then(() => {
    persisting = null;
    if (persistAgain) {
      persistAgain = false;
      return persist();
    }
  });
  return persisting;
}

// Requests arrive as the bytes of one line without its newline; the reply is
// the game's reply bytes, or null for a command that has none.
function requestFromBytes(lineBytes) {
  const argument = new Uint8Array(lineBytes.length + 1);
  argument.set(lineBytes);
  const address = game.ccall('brix_request', 'number', ['array'], [argument]);
  if (address === 0) {
    return null;
  }
  let end = address;
  while (game.HEAPU8[end] !== 0) {
    end++;
  }
  return game.HEAPU8.slice(address, end);
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function requestFromText(line) {
  const replyBytes = requestFromBytes(encoder.encode(line));
  return replyBytes === null ? null : decoder.decode(replyBytes);
}

// A Python worker's connections. It sends request bytes without waiting, as
// a script writes to a socket, and asks for reply bytes when it reads one.
// Messages on a port arrive in order, so a read is answered after every
// request sent before it has run. With shared memory the reply goes into the
// script's buffer and wakes it; without, it goes back as a message.
function connectScript(script, port) {
  const state = {port, shared: null, connections: new Map()};
  scripts.set(script, state);
  port.onmessage = (event) => {
    const m = event.data;
    if (m.type === 'hello') {
      state.shared = m.shared;
    } else if (m.type === 'send') {
      runLines(state, m.connection, m.bytes);
    } else if (m.type === 'receive') {
      answerReceive(port, state, m);
    } else if (m.type === 'close') {
      state.connections.delete(m.connection);
    }
  };
}

function connectionOf(state, id) {
  let connection = state.connections.get(id);
  if (!connection) {
    connection = {partial: new Uint8Array(0), replies: []};
    state.connections.set(id, connection);
  }
  return connection;
}

function runLines(state, id, bytes) {
  const connection = connectionOf(state, id);
  let data = bytes;
  if (connection.partial.length > 0) {
    data = new Uint8Array(connection.partial.length + bytes.length);
    data.set(connection.partial);
    data.set(bytes, connection.partial.length);
  }
  let begin = 0;
  for (let i = 0; i < data.length; i++) {
    if (data[i] === 10) {
      const answer = requestFromBytes(data.subarray(begin, i));
      if (answer !== null) {
        connection.replies.push(answer);
      }
      begin = i + 1;
    }
  }
  connection.partial = data.slice(begin);
}

function takeReplyBytes(connection, most) {
  const parts = [];
  let size = 0;
  while (connection.replies.length > 0 && size < most) {
    const head = connection.replies[0];
    const take = Math.min(head.length, most - size);
    parts.push(head.subarray(0, take));
    size += take;
    if (take === head.length) {
      connection.replies.shift();
    } else {
      connection.replies[0] = head.subarray(take);
    }
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// Shared buffer layout: Int32 [0] state (0 waiting, 1 answered), [1] byte
// count (-1: no reply will come), then the bytes from offset 8.
function answerReceive(port, state, m) {
  const connection = connectionOf(state, m.connection);
  const nothing = connection.replies.length === 0;
  if (state.shared) {
    const control = new Int32Array(state.shared, 0, 2);
    const room = state.shared.byteLength - 8;
    const bytes = takeReplyBytes(connection, Math.min(m.most, room));
    new Uint8Array(state.shared, 8, bytes.length).set(bytes);
    Atomics.store(control, 1, m.most === 0 ? 0 : (nothing ? -1 : bytes.length));
    Atomics.store(control, 0, 1);
    Atomics.notify(control, 0);
  } else {
    const bytes = m.most === 0 ? new Uint8Array(0) : (nothing ? null : takeReplyBytes(connection, m.most));
    port.postMessage({type: 'received', serial: m.serial, bytes});
  }
}
