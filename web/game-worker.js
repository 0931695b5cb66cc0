// The game's worker: runs the wasm module's frame callback, draws its pictures
// into the page's canvas, keeps the worlds in IndexedDB (world-keeper.js),
// and answers API requests from the page and from Python scripts.
'use strict';

importScripts('brixland.js', 'world-store.js', 'world-keeper.js');

// Kept in IndexedDB through the module's IDBFS: the player's asset folder,
// copied to where the game looks for it before the game starts.
const KEPT_DIR = '/brix';
const KEPT_ASSETS = KEPT_DIR + '/assets';
// Changes not yet written (a script's, a click's) reach the store this
// often, so closing the tab loses at most this much.
const KEEP_CHANGES_MS = 2000;
const ASSETS = '/assets';
const HOME = '/home/player';

let game = null;       // the wasm module
let api = null;        // its exported functions
let context = null;    // the canvas's 2D context
let frameImage = null;
let persisting = null; // the running IDBFS write, if any
let persistAgain = false;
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
  key: (m) => {
    // N on the title screen starts a new world beside the kept ones.
    if (m.code === 'KeyN' && m.down && api.onTitle() === 1) {
      WorldKeeper.newWorld(null).catch(report);
      return;
    }
    api.key(m.code, m.down ? 1 : 0);
  },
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
    // The page is being left or hidden: keep the world, as the desktop
    // saves when its window closes.
    WorldKeeper.leave().then(() => reply(m, WorldKeeper.writes()), report);
  },
  exportWorld: (m) => {
    WorldKeeper.download(m.world || WorldKeeper.currentId()).then((file) => {
      self.postMessage({type: 'reply', id: m.id, value: file}, file ? [file.bytes.buffer] : []);
    }, report);
  },
  importWorld: (m) => answer(m, WorldKeeper.importFile(m.name, m.bytes)),
  listWorlds: (m) => answer(m, WorldKeeper.list()),
  playWorld: (m) => answer(m, WorldKeeper.play(m.world)),
  newWorld: (m) => answer(m, WorldKeeper.newWorld(m.seed)),
  renameWorld: (m) => answer(m, WorldKeeper.rename(m.world, m.name)),
  deleteWorld: (m) => answer(m, WorldKeeper.remove(m.world)),
  takeOver: (m) => answer(m, WorldKeeper.takeOver()),
  // A script ended: what it changed is kept now.
  scriptEnded: () => {
    keepWhenServed = true;
    serveSoon();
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
  persisted: (m) => answer(m, WorldKeeper.keepChanges().then(() => WorldKeeper.writes())),
  // The player's asset folder (or none: an empty list), kept for the next
  // start of the game, which reads it once as the desktop does.
  keepAssets: (m) => {
    removeTree(KEPT_ASSETS);
    for (const file of m.files) {
      const target = `${KEPT_ASSETS}/${file.path}`;
      game.FS.mkdirTree(target.slice(0, target.lastIndexOf('/')));
      game.FS.writeFile(target, new Uint8Array(file.bytes));
    }
    WorldKeeper.keepChanges().then(persist).then(() => reply(m, m.files.length), report);
  },
  connectScript: (m) => connectScript(m.script, m.port),
  // A stopped Python worker's connections: their unread replies go.
  dropScript: (m) => {
    const state = scripts.get(m.script);
    if (state) {
      dropStreams(state);
      state.port.close();
      scripts.delete(m.script);
    }
  },
};

function report(error) {
  self.postMessage({type: 'status', message: `Something went wrong: ${error && error.message || error}`});
}

// Replies with what the promise gives, or with the error's text.
function answer(m, promise) {
  promise.then((value) => reply(m, value), (error) => {
    report(error);
    reply(m, {error: String(error && error.message || error)});
  });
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
    start: game.cwrap('brix_start', 'number', ['string', 'number', 'number', 'number']),
    holdsWorld: game.cwrap('brix_holds_world', 'number', []),
    startProblem: game.cwrap('brix_start_problem', 'string', []),
    seed: game.cwrap('brix_seed', 'number', []),
    onTitle: game.cwrap('brix_on_title', 'number', []),
    keepChanges: game.cwrap('brix_keep_changes', 'number', []),
    setKeptElsewhere: game.cwrap('brix_set_kept_elsewhere', null, ['number']),
    importWorld: game.cwrap('brix_import_world', 'number', ['string', 'string']),
    problem: game.cwrap('brix_problem', 'string', []),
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
    requestBytes: game.cwrap('brix_request_bytes', 'number', ['number', 'number']),
    replySize: game.cwrap('brix_reply_size', 'number', []),
    streamReceive: (stream, bytes) => withBytes(bytes, (at, size) => game._brix_stream_receive(stream, at, size)),
    streamClose: game.cwrap('brix_stream_close', null, ['number']),
    streamDrop: game.cwrap('brix_stream_drop', null, ['number']),
    streamsTurn: game.cwrap('brix_streams_turn', 'number', []),
    streamState: game.cwrap('brix_stream_state', 'number', ['number']),
    streamCaughtUp: game.cwrap('brix_stream_caught_up', 'number', ['number']),
    streamReplySize: game.cwrap('brix_stream_reply_size', 'number', ['number', 'number']),
    streamReplyData: game.cwrap('brix_stream_reply_data', 'number', ['number']),
    streamTaken: game.cwrap('brix_stream_taken', null, ['number', 'number']),
    renderView: game.cwrap('brix_render_view', 'number',
        ['number', 'number', 'number', 'number', 'number', 'number', 'number']),
  };

  // The asset folder (and the one world kept before the list of worlds)
  // lives in IDBFS: bring it into the file system before the game starts.
  game.FS.mkdir(KEPT_DIR);
  game.FS.mount(game.FS.filesystems.IDBFS, {}, KEPT_DIR);
  await syncFiles(true);
  const assetFiles = copyTree(KEPT_ASSETS, ASSETS);
  // The game also looks for asset folders in its working directory, where
  // the world folder would pass for one: start it in an empty home.
  game.FS.mkdirTree(HOME);
  game.FS.chdir(HOME);

  await WorldKeeper.begin({game, api, seed: m.seed, say: (message) => {
    self.postMessage({type: 'status', message});
  }});
  setInterval(() => WorldKeeper.keepChanges().catch(report), KEEP_CHANGES_MS);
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
    WorldKeeper.gameWrote().catch(report);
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

// Writes the kept folder (the assets) to IndexedDB; a change that comes while
// a write runs is written after it.
function persist() {
  if (persisting) {
    persistAgain = true;
    return persisting;
  }
  persisting = syncFiles(false).then(() => {}, (error) => {
    self.postMessage({type: 'status', message: `The sound folder could not be kept in this browser: ${error}`});
  }).then(() => {
    persisting = null;
    if (persistAgain) {
      persistAgain = false;
      return persist();
    }
  });
  return persisting;
}

// Copies bytes into the module's memory for the call fn(address, size).
function withBytes(bytes, fn) {
  const address = game._malloc(Math.max(1, bytes.length));
  if (address === 0) {
    throw new Error('the game is out of memory');
  }
  try {
    game.HEAPU8.set(bytes, address);
    return fn(address, bytes.length);
  } finally {
    game._free(address);
  }
}

// One request line (its bytes, without the line feed) served as the TCP
// server serves a connection; the reply bytes, or null when there are none.
function requestFromBytes(lineBytes) {
  const address = withBytes(lineBytes, (at, size) => api.requestBytes(at, size));
  if (address === 0) {
    return null;
  }
  return game.HEAPU8.slice(address, address + api.replySize());
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function requestFromText(line) {
  const replyBytes = requestFromBytes(encoder.encode(line));
  return replyBytes === null ? null : decoder.decode(replyBytes);
}

// A Python worker's connections. It sends request bytes without waiting, as
// a script writes to a socket, and asks for reply bytes when it reads one.
// The bytes go to the game's own connection code (its line cap, its cap on
// unread replies, its turns), which runs the lines in turns between frames;
// a read is answered once a reply is there, or once every request sent
// before it has run. With shared memory the reply goes into the script's
// buffer and wakes it; without, it goes back as a message.
let nextStream = 1;
const STATE_READY = 0;
const STATE_PENDING = 1;
const STATE_CLOSED = 3;

function connectScript(script, port) {
  const state = {port, shared: null, streams: new Map(), reads: []};
  scripts.set(script, state);
  port.onmessage = (event) => {
    const m = event.data;
    if (m.type === 'hello') {
      state.shared = m.shared;
    } else if (m.type === 'send') {
      const stream = streamOf(state, m.connection);
      if (api.streamReceive(stream, m.bytes) === 0) {
        state.refused = state.refused || new Set();
        state.refused.add(m.connection);
      }
      serveSoon();
    } else if (m.type === 'receive') {
      state.reads.push(m);
      serveSoon();
    } else if (m.type === 'close') {
      closeStream(state, m.connection);
    }
  };
}

function streamOf(state, connection) {
  let stream = state.streams.get(connection);
  if (!stream) {
    stream = nextStream++;
    state.streams.set(connection, stream);
  }
  return stream;
}

// The script closed the connection: what it sent still runs.
function closeStream(state, connection) {
  const stream = state.streams.get(connection);
  if (stream) {
    api.streamClose(stream);
    state.streams.delete(connection);
    serveSoon();
  }
}

// The script was stopped: nothing more of it runs.
function dropStreams(state) {
  for (const stream of state.streams.values()) {
    api.streamDrop(stream);
  }
  state.streams.clear();
}

// Turns run in slices of the worker's time, so frames and messages go on
// between them however much the scripts send.
const SERVE_SLICE_MS = 8;
const serveChannel = new MessageChannel();
let keepWhenServed = false;
let serveQueued = false;
serveChannel.port1.onmessage = () => {
  serveQueued = false;
  serve();
};

function serveSoon() {
  if (!serveQueued) {
    serveQueued = true;
    serveChannel.port2.postMessage(null);
  }
}

function serve() {
  const end = performance.now() + SERVE_SLICE_MS;
  let more = true;
  while (more && performance.now() < end) {
    more = api.streamsTurn() === 1;
    answerReads();
  }
  answerReads();
  if (more) {
    serveSoon();
  } else if (keepWhenServed) {
    // A script ended: what it changed is kept once its lines have run.
    keepWhenServed = false;
    WorldKeeper.keepChanges().catch(report);
  }
}

function answerReads() {
  for (const state of scripts.values()) {
    state.reads = state.reads.filter((m) => !answerRead(state, m));
  }
}

// Answers one read when it can be answered now; true when it was.
// Shared buffer layout: Int32 [0] state (0 waiting, 1 answered), [1] byte
// count (-1: no reply will come), then the bytes from offset 8.
function answerRead(state, m) {
  const refused = state.refused && state.refused.has(m.connection);
  const stream = state.streams.get(m.connection);
  const now = refused ? STATE_CLOSED : (stream ? api.streamState(stream) : 2);
  if (now === STATE_PENDING) {
    return false;
  }
  // A catch-up (most 0) asks only whether every request has run; null
  // answers that none can: the connection ended. Replies left unread do not
  // end the wait, or a script that never reads would queue lines without
  // bound.
  if (m.most === 0 && now !== STATE_CLOSED && stream && api.streamCaughtUp(stream) === 0) {
    return false;
  }
  let bytes = null;
  if (m.most === 0) {
    bytes = now === STATE_CLOSED ? null : new Uint8Array(0);
  } else if (now === STATE_READY) {
    const room = state.shared ? state.shared.byteLength - 8 : m.most;
    const size = api.streamReplySize(stream, Math.min(m.most, room));
    const address = api.streamReplyData(stream);
    bytes = game.HEAPU8.slice(address, address + size);
    api.streamTaken(stream, size);
  } else if (now === STATE_CLOSED) {
    bytes = new Uint8Array(0); // the end of the stream, as a closed socket reads
  }
  if (state.shared) {
    const control = new Int32Array(state.shared, 0, 2);
    if (bytes) {
      new Uint8Array(state.shared, 8, bytes.length).set(bytes);
    }
    Atomics.store(control, 1, bytes ? bytes.length : -1);
    Atomics.store(control, 0, 1);
    Atomics.notify(control, 0);
  } else {
    state.port.postMessage({type: 'received', serial: m.serial, bytes});
  }
  return true;
}
