// The page's main thread: starts the game and Python workers, forwards the
// player's input to the game, runs the scripting panel, and offers
// window.brixland to JavaScript.
import {outputPanel} from './output-panel.js';
import {worldsPanel} from './worlds-panel.js';

const $ = (id) => document.getElementById(id);
const canvas = $('game');
const editor = $('editor');
const output = $('output');
const runButton = $('run');
const stopButton = $('stop');
const pythonStatus = $('python-status');
const status = $('status');

const timings = {navigationToStarted: null, navigationToFirstFrame: null, pythonReadyMs: null};

// --- The game worker -------------------------------------------------------

const gameWorker = new Worker('game-worker.js');
let nextId = 1;
const pending = new Map();

function ask(message, transfer = []) {
  const id = nextId++;
  return new Promise((resolve) => {
    pending.set(id, resolve);
    gameWorker.postMessage({...message, id}, transfer);
  });
}

let resolveStarted;
let rejectStarted;
const started = new Promise((resolve, reject) => {
  resolveStarted = resolve;
  rejectStarted = reject;
});
let persistedCount = 0;
let playing = false;
let worldShown = null;
const worlds = worldsPanel({ask, focusGame: () => canvas.focus()});

gameWorker.onmessage = (event) => {
  const m = event.data;
  switch (m.type) {
    case 'reply': {
      const resolve = pending.get(m.id);
      pending.delete(m.id);
      resolve(m.value);
      break;
    }
    case 'started':
      timings.navigationToStarted = performance.now();
      status.textContent = '';
      $('download').disabled = false;
      $('upload').disabled = false;
      $('new-world').disabled = false;
      $('sounds').disabled = false;
      soundsFrom = m.assetFiles;
      $('sound-status').textContent = m.assetFiles > 0 ? `Sounds: ${m.assetFiles} files` : 'Silent';
      $('silent').hidden = m.assetFiles === 0;
      resolveStarted();
      startPython();
      break;
    case 'sound':
      play(m.bytes, m.gain);
      break;
    case 'firstFrame':
      timings.navigationToFirstFrame = performance.now();
      break;
    case 'status':
      status.textContent = m.message;
      break;
    case 'playing':
      playing = m.playing;
      // As the desktop grabs the mouse only in the game, the title and pause
      // screens give the pointer back.
      if (!m.playing && document.pointerLockElement === canvas) {
        document.exitPointerLock();
      }
      break;
    case 'persisted':
      persistedCount = m.count;
      break;
    case 'world':
      worldShown = m.world;
      worlds.describe(m.world);
      break;
    case 'failed':
      status.textContent = `The game did not start: ${m.error}`;
      rejectStarted(new Error(m.error));
      break;
  }
};
gameWorker.onerror = (event) => {
  status.textContent = `The game stopped: ${event.message}`;
};

const seedText = new URLSearchParams(location.search).get('seed');
const seed = seedText !== null && /^\d+$/.test(seedText) ? Number(seedText) >>> 0 : null;
// The seed asks for a new world once: reloading the page must bring back the
// world played, not make that seed's world again.
if (seedText !== null) {
  const address = new URL(location.href);
  address.searchParams.delete('seed');
  history.replaceState(null, '', address);
}
const offscreen = canvas.transferControlToOffscreen();
gameWorker.postMessage({type: 'start', canvas: offscreen, seed}, [offscreen]);

// --- Input -----------------------------------------------------------------

// Keys go to the game unless the player types in the editor or another
// control; the game ignores auto-repeat, so repeats are not sent.
function typingInPanel(target) {
  return target instanceof HTMLElement &&
    (target.isContentEditable || ['TEXTAREA', 'INPUT', 'SELECT', 'BUTTON'].includes(target.tagName));
}

// Keys the browser would act on itself (F5 reloads, F3 finds, F6 goes to the
// address bar, Space scrolls...) are kept for the game while it has them.
function forwardKey(event, down) {
  if (typingInPanel(event.target)) {
    return;
  }
  event.preventDefault();
  if (down && event.repeat) {
    return;
  }
  gameWorker.postMessage({type: 'key', code: event.code, down});
}
document.addEventListener('keydown', (event) => forwardKey(event, true));
document.addEventListener('keyup', (event) => forwardKey(event, false));

let escapeSeenAt = -Infinity;
document.addEventListener('keydown', (event) => {
  if (event.code === 'Escape') {
    escapeSeenAt = performance.now();
  }
}, true);

canvas.addEventListener('click', () => {
  canvas.focus();
  if (document.pointerLockElement !== canvas) {
    canvas.requestPointerLock();
  }
});
canvas.addEventListener('mousedown', (event) => {
  if (document.pointerLockElement === canvas) {
    gameWorker.postMessage({type: 'mouseButton', button: event.button, down: true});
  }
});
canvas.addEventListener('mouseup', (event) => {
  if (document.pointerLockElement === canvas) {
    gameWorker.postMessage({type: 'mouseButton', button: event.button, down: false});
  }
});
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
document.addEventListener('mousemove', (event) => {
  if (document.pointerLockElement === canvas && (event.movementX || event.movementY)) {
    gameWorker.postMessage({type: 'mouseMove', dx: event.movementX, dy: event.movementY});
  }
});
canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  gameWorker.postMessage({type: 'wheel', deltaY: event.deltaY});
}, {passive: false});

document.addEventListener('pointerlockchange', () => {
  if (document.pointerLockElement !== canvas) {
    // The Esc that ends a pointer lock never reaches the page: unless a key
    // press the page saw did it, tell the game the player left.
    setTimeout(() => {
      if (performance.now() - escapeSeenAt > 300) {
        gameWorker.postMessage({type: 'lockLost'});
      }
    }, 100);
  }
});

// Keys held while the game loses the keyboard would stay down: let go.
function releaseKeys() {
  gameWorker.postMessage({type: 'focus', focused: false});
}
window.addEventListener('blur', releaseKeys);
editor.addEventListener('focus', releaseKeys);

// --- Keeping the world -----------------------------------------------------

function leave() {
  return started.then(() => ask({type: 'leave'}));
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') {
    releaseKeys();
    leave();
  }
});
window.addEventListener('pagehide', () => leave());
// Ctrl (fly down) with W closes a browser tab: in the game, ask first. The
// save starts at once, so the world is kept whatever the player answers.
window.addEventListener('beforeunload', (event) => {
  if (playing && document.pointerLockElement === canvas) {
    leave();
    event.preventDefault();
    event.returnValue = '';
  }
});


// --- Sound -----------------------------------------------------------------

// The game is silent unless the player gives a folder of assets; the page
// keeps it, and the game reads it when it starts, so choosing one restarts
// the page (the world is saved first).
let soundsFrom = 0;
let audio = null;
let soundsPlayed = 0;

// Browsers start audio only after the player did something on the page.
function wakeAudio() {
  if (!audio && soundsFrom > 0) {
    audio = new AudioContext();
  }
  if (audio && audio.state === 'suspended') {
    audio.resume();
  }
}
document.addEventListener('pointerdown', wakeAudio);
document.addEventListener('keydown', wakeAudio);

async function play(bytes, gainValue) {
  wakeAudio();
  if (!audio) {
    return;
  }
  try {
    const sound = await audio.decodeAudioData(bytes.buffer);
    const source = new AudioBufferSourceNode(audio, {buffer: sound});
    const gain = new GainNode(audio, {gain: gainValue});
    source.connect(gain).connect(audio.destination);
    source.start();
    soundsPlayed++;
  } catch (error) {
    status.textContent = `A sound of the asset folder could not be played: ${error.message}`;
  }
}

$('sounds').addEventListener('change', async (event) => {
  // Paths inside the chosen folder, without the folder's own name.
  const files = [];
  for (const file of event.target.files) {
    const relative = file.webkitRelativePath || file.name;
    files.push({path: relative.slice(relative.indexOf('/') + 1), bytes: await file.arrayBuffer()});
  }
  event.target.value = '';
  await ask({type: 'keepAssets', files}, files.map((file) => file.bytes));
  location.reload();
});
$('silent').addEventListener('click', async () => {
  await ask({type: 'keepAssets', files: []});
  location.reload();
});

// --- Python ----------------------------------------------------------------

let pythonWorker = null;
let pythonReady = null;
let running = null; // {id, resolve, reject} of the script that runs
let queue = Promise.resolve();

let pythonNumber = 0;

// A Python script waits for the game's replies, which a worker can do on
// shared memory (a cross-origin isolated page) or through WebAssembly stack
// switching; a browser with neither cannot run scripts in the page.
const canRunScripts = self.crossOriginIsolated ||
  'Suspending' in WebAssembly || 'Suspender' in WebAssembly;
const cannotRunScripts = 'This browser cannot run Python scripts in this page: use a Chromium-based browser ' +
  '(Chrome, Edge) version 137 or newer, a web host that sends the Cross-Origin-Opener-Policy and ' +
  'Cross-Origin-Embedder-Policy headers, or the desktop game.';

function startPython() {
  if (!canRunScripts) {
    pythonStatus.textContent = cannotRunScripts;
    runButton.disabled = true;
    pythonReady = Promise.reject(new Error(cannotRunScripts));
    pythonReady.catch(() => {});
    return;
  }
  const channel = new MessageChannel();
  pythonNumber++;
  gameWorker.postMessage({type: 'connectScript', script: pythonNumber, port: channel.port1}, [channel.port1]);
  const t0 = performance.now();
  pythonWorker = new Worker('python-worker.mjs', {type: 'module'});
  pythonStatus.textContent = 'Python is loading...';
  runButton.disabled = true;
  pythonReady = new Promise((resolve, reject) => {
    const worker = pythonWorker;
    worker.onmessage = (event) => {
      const m = event.data;
      if (m.type === 'ready') {
        timings.pythonReadyMs = performance.now() - t0;
        pythonStatus.textContent = m.sharedMemory ? 'Python is ready' : 'Python is ready (without shared memory)';
        runButton.disabled = false;
        resolve();
      } else if (m.type === 'failed') {
        pythonStatus.textContent = `Python did not start: ${m.error}`;
        reject(new Error(m.error));
      } else if (m.type === 'output') {
        show(m.text, m.error);
      } else if (m.type === 'done' || m.type === 'error') {
        // What the script changed is kept now, without F5.
        gameWorker.postMessage({type: 'scriptEnded'});
        const script = running;
        running = null;
        stopButton.disabled = true;
        if (m.type === 'done') {
          script.resolve(m.output);
        } else {
          show(m.error + '\n', true);
          script.reject(new Error(m.error));
        }
      }
    };
    worker.onerror = (event) => reject(new Error(event.message));
  });
  pythonReady.catch(() => {});
  pythonWorker.postMessage({type: 'init', port: channel.port2}, [channel.port2]);
}

const printed = outputPanel(output);
const show = printed.show;

// Runs scripts one after another; resolves with what the script printed.
function runPython(source, name) {
  const result = queue.then(() => started).then(() => pythonReady).then(() => new Promise((resolve, reject) => {
    const id = nextId++;
    running = {id, resolve, reject};
    stopButton.disabled = false;
    pythonWorker.postMessage({type: 'run', id, source, name});
  }));
  queue = result.catch(() => {});
  return result;
}

// Stop ends the Python worker with whatever it runs, and starts a fresh one.
function stopPython() {
  if (!pythonWorker) {
    return;
  }
  pythonWorker.terminate();
  gameWorker.postMessage({type: 'dropScript', script: pythonNumber});
  if (running) {
    const script = running;
    running = null;
    show('Stopped.\n', true);
    script.reject(new Error('Stopped'));
  }
  stopButton.disabled = true;
  startPython();
}

// Run while a script runs stops that script first.
runButton.addEventListener('click', () => {
  if (running) {
    stopPython();
  }
  printed.clear();
  runPython(editor.value, currentExample).catch(() => {});
});
stopButton.addEventListener('click', stopPython);

// Tab in the editor indents instead of leaving it.
editor.addEventListener('keydown', (event) => {
  if (event.key === 'Tab' && !event.shiftKey) {
    event.preventDefault();
    editor.setRangeText('    ', editor.selectionStart, editor.selectionEnd, 'end');
  }
});

let currentExample = null;
fetch('python/manifest.json').then((response) => response.json()).then((manifest) => {
  const examples = $('examples');
  for (const name of manifest.files.filter((file) => file.startsWith('examples/'))) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name.slice('examples/'.length);
    examples.append(option);
  }
  examples.addEventListener('change', async () => {
    if (!examples.value) {
      return;
    }
    editor.value = await (await fetch(`python/${examples.value}`)).text();
    currentExample = examples.value.slice('examples/'.length);
    examples.value = '';
  });
});

// --- window.brixland -------------------------------------------------------

window.brixland = {
  // One request line of the BRIX API; resolves with the reply line (with its
  // newline) or null for a command that has none.
  request: (line) => started.then(() => ask({type: 'request', line: String(line)})),
  // Runs a Python script; resolves with its printed output once it ends,
  // rejects with the traceback's text if it fails.
  runPython: (source, name) => runPython(source, name),
  stopPython,
  ready: started,
  pythonReady: () => started.then(() => pythonReady),
  // For tests and measurements.
  renderView: (view) => started.then(() => ask({type: 'renderView', view})),
  benchView: (view, frames) => started.then(() => ask({type: 'benchView', view, frames})),
  persisted: () => started.then(() => ask({type: 'persisted'})),
  persistedCount: () => persistedCount,
  // The world played: {id, name, owner, holds, problem, listed}.
  world: () => worldShown,
  worlds: () => started.then(() => ask({type: 'listWorlds'})),
  playing: () => playing,
  soundsPlayed: () => soundsPlayed,
  timings,
};
