// The Python worker: Pyodide with the unmodified brixland package, whose
// socket is replaced by a connection to the game's worker (page_socket.py).
// A script blocks this worker while it runs, never the page or the game;
// Stop ends the worker.
import {loadPyodide} from './pyodide/pyodide.mjs';

const HOME = '/home/pyodide';
// Replies are read in pieces of at most this size, as from a socket.
const SHARED_BYTES = 8 + 256 * 1024;
// Requests without a reply go out without waiting; after this many lines,
// or this many bytes, the script waits until the game has run them, so a
// script that loops (or sends one endless line) cannot queue requests
// without bound, as a socket's sender waits once the server stops reading.
const MOST_UNANSWERED = 1000;
const MOST_UNANSWERED_BYTES = 1 << 20;

let pyodide = null;
let gamePort = null;
let shared = null;       // SharedArrayBuffer when the page is cross-origin isolated
let control = null;
let unanswered = 0;
let unansweredBytes = 0;
let serial = 0;
const waiting = new Map(); // receive serial -> resolve, without shared memory
let output = [];

self.onmessage = (event) => {
  const m = event.data;
  if (m.type === 'init') {
    init(m).catch((error) => self.postMessage({type: 'failed', error: String(error && error.stack || error)}));
  } else if (m.type === 'run') {
    run(m);
  }
};

async function init(m) {
  const t0 = performance.now();
  gamePort = m.port;
  if (self.crossOriginIsolated) {
    shared = new SharedArrayBuffer(SHARED_BYTES);
    control = new Int32Array(shared, 0, 2);
  }
  gamePort.onmessage = (event) => {
    const reply = event.data;
    const resolve = waiting.get(reply.serial);
    if (resolve) {
      waiting.delete(reply.serial);
      resolve(reply.bytes === null ? undefined : reply.bytes);
    }
  };
  gamePort.postMessage({type: 'hello', shared});

  pyodide = await loadPyodide({indexURL: new URL('./pyodide/', import.meta.url).href});
  pyodide.setStdout({batched: (text) => emit(text)});
  pyodide.setStderr({batched: (text) => emit(text, true)});

  const manifest = await (await fetch('python/manifest.json')).json();
  for (const name of manifest.files) {
    const text = await (await fetch(`python/${name}`)).text();
    const path = `${HOME}/${name}`;
    pyodide.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    pyodide.FS.writeFile(path, text);
  }
  pyodide.registerJsModule('brixpage_transport', {
    send, receive, close: closeConnection, shared_memory: shared !== null,
  });
  pyodide.runPython(`
import sys
sys.path.insert(0, ${JSON.stringify(HOME)})
import page_socket
page_socket.install()
import brixland
`);
  self.postMessage({type: 'ready', ms: performance.now() - t0, sharedMemory: shared !== null});
}

function emit(text, error = false) {
  output.push(text + '\n');
  self.postMessage({type: 'output', text: text + '\n', error});
}

// The transport's three calls from Python (see page_socket.py).

function send(connection, bytes) {
  const data = bytes.toJs ? bytes.toJs() : bytes;
  const copy = new Uint8Array(data);
  for (const byte of copy) {
    if (byte === 10) {
      unanswered++;
    }
  }
  unansweredBytes += copy.length;
  gamePort.postMessage({type: 'send', connection, bytes: copy}, [copy.buffer]);
  if (unanswered >= MOST_UNANSWERED || unansweredBytes >= MOST_UNANSWERED_BYTES) {
    // Empty bytes once caught up, undefined when the connection has ended;
    // a promise of that without shared memory: the script waits on it.
    return receive(connection, 0, null);
  }
  return true;
}

// Returns up to `most` reply bytes, an empty array after a catch-up (most
// 0), or undefined (None in Python) when no reply is coming or none came
// within timeoutMs (null: wait as long as it takes).
function receive(connection, most, timeoutMs) {
  unanswered = 0;
  unansweredBytes = 0;
  if (shared) {
    Atomics.store(control, 0, 0);
    gamePort.postMessage({type: 'receive', connection, most});
    const outcome = Atomics.wait(control, 0, 0, timeoutMs === null || timeoutMs === undefined ? Infinity : timeoutMs);
    if (outcome === 'timed-out') {
      return undefined;
    }
    const count = Atomics.load(control, 1);
    return count < 0 ? undefined : new Uint8Array(shared, 8, count).slice();
  }
  // Without shared memory the script waits on a promise through the
  // WebAssembly stack switching that pyodide.ffi.run_sync uses.
  const id = ++serial;
  const answer = new Promise((resolve) => {
    waiting.set(id, resolve);
    if (timeoutMs !== null && timeoutMs !== undefined) {
      setTimeout(() => {
        if (waiting.delete(id)) {
          resolve(undefined);
        }
      }, timeoutMs);
    }
  });
  gamePort.postMessage({type: 'receive', connection, most, serial: id});
  return answer;
}

function closeConnection(connection) {
  gamePort.postMessage({type: 'close', connection});
}

async function run(m) {
  output = [];
  try {
    pyodide.globals.set('_brix_source', m.source);
    pyodide.globals.set('_brix_name', m.name || '<editor>');
    await pyodide.runPythonAsync('page_socket.run_script(_brix_source, _brix_name)');
    self.postMessage({type: 'done', id: m.id, output: output.join('')});
  } catch (error) {
    const text = String(error && error.message || error);
    self.postMessage({type: 'error', id: m.id, output: output.join(''), error: text});
  }
}
