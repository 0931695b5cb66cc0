// Checks the WebAssembly module against the native program, in Node:
//  - a table of request lines gets the same reply bytes from the module as
//    from the native brixland --headless over TCP, started on the same seed;
//  - brix_render_view draws the same pixels as the native brix-render for
//    fixed views;
//  - the client runs in the module: a frame is painted, W walks the player.
// Usage: node tests/web/module_check.mjs <web build dir> <native build dir>
// (the native build dir holds src/app/brixland and tools/brix-render).

import { spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const [webDir, nativeDir] = process.argv.slice(2);
if (!webDir || !nativeDir) {
    console.error('usage: node module_check.mjs <web build dir> <native build dir>');
    process.exit(2);
}
const seed = 4242;
const port = 20000 + (process.pid % 20000);
let failures = 0;
const fail = (what) => { failures += 1; console.log(`FAIL ${what}`); };
const pass = (what) => console.log(`ok   ${what}`);

const require = createRequire(import.meta.url);
async function loadModule() {
    const factory = require(path.resolve(webDir, 'brixland.js'));
    // Node's fetch cannot read a file path, so the module gets the bytes.
    return factory({ wasmBinary: fs.readFileSync(path.resolve(webDir, 'brixland.wasm')),
                     print: () => {}, printErr: () => {} });
}

// Requests of every kind: queries, changes, bad syntax, no reply, odd numbers.
const requests = [
    'world.getBlock(0,0,0)', 'world.getBlock(0,-1,0)', 'world.getBlockWithData(1,-1,1)',
    'world.getHeight(5,7)', 'world.getHeight(-40,33)', 'player.getPos()', 'player.getTile()',
    'world.setBlock(1,2,3,4)', 'world.getBlock(1,2,3)', 'world.setBlocks(0,5,0,3,7,3,5,2)',
    'world.getBlocks(0,5,0,3,7,3)', 'world.getBlockWithData(2,6,2)', 'player.setPos(1.5,20.25,-3.75)',
    'player.getPos()', 'player.setTile(4,30,4)', 'player.getTile()', 'chat.post(hello, web world)',
    'world.getPlayerEntityIds()', 'camera.mode.setNormal()', 'world.setting(world_immutable,1)',
    'world.setBlock(9,9,9,1)', 'world.getBlock(9,9,9)', 'world.setting(world_immutable,0)',
    'events.block.hits()', 'events.clear()', 'world.getBlock(1e400,0,0)', 'world.getBlock(a,b,c)',
    'nosuch.command()', 'world.getBlock(0,0', '', '   ', 'world.getBlock( 3 , -2 , 1 )',
    'player.setPos(nan,1,1)', 'player.getPos()', 'player.setPos(0.1,33.3,-7.123456789e-5)',
    'player.getPos()', 'world.setBlock(2147483647,0,0,1)',
    'world.getHeight(2147483647,-2147483648)', 'world.setBlocks(0,0,0,1,1,1,400)',
    'world.getBlock(0,0,0)',
];

function nativeReplies(lines) {
    return new Promise((resolve, reject) => {
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brix-module-check-'));
        const program = spawn(path.resolve(nativeDir, 'src', 'app', 'brixland'),
            ['--headless', '--seed', String(seed), '--port', String(port),
             '--world', path.join(dir, 'world.brixworld')], { stdio: 'ignore' });
        // The program saves the world when it is stopped; the file comes
        // back with the replies.
        const finish = (replies, error) => {
            program.on('exit', () => {
                let world = null;
                try { world = fs.readFileSync(path.join(dir, 'world.brixworld')); } catch { }
                fs.rmSync(dir, { recursive: true, force: true });
                if (error) reject(error); else resolve({ replies, world });
            });
            program.kill('SIGTERM');
        };
        let tries = 0;
        const connect = () => {
            const socket = net.connect(port, '127.0.0.1');
            let received = Buffer.alloc(0);
            socket.on('connect', () => {
                socket.write(lines.map((line) => line + '\n').join(''));
                socket.end();
            });
            socket.on('data', (data) => { received = Buffer.concat([received, data]); });
            socket.on('close', () => { if (socket.connected !== false) finish(received); });
            socket.on('error', (error) => {
                socket.connected = false;
                if (error.code === 'ECONNREFUSED' && ++tries < 100) setTimeout(connect, 100);
                else finish(null, error);
            });
        };
        setTimeout(connect, 100);
    });
}

function sha(bytes) { return createHash('sha256').update(bytes).digest('hex').slice(0, 16); }

// brix_start: the world file, then 1 for a new world (of the seed when
// hasSeed is 1) or 0 to keep the file.
const WORLD = '/brix/world.brixworld';
const startIn = (mod, newWorld, hasSeed, seedValue, file = WORLD) =>
    mod.ccall('brix_start', 'number', ['string', 'number', 'number', 'number'], [file, newWorld, hasSeed, seedValue]);

const m = await loadModule();
const request = m.cwrap('brix_request', 'number', ['string']);
const call = (line) => { const at = request(line); return at ? m.UTF8ToString(at) : null; };

// (a) API replies.
if (startIn(m, 1, 1, seed) !== 0) fail('brix_start');
const moduleReplies = requests.map(call);
const expected = Buffer.from(moduleReplies.filter((r) => r !== null).join(''), 'utf8');
const { replies: native, world: nativeWorld } = await nativeReplies(requests);
if (Buffer.compare(native, expected) === 0) {
    pass(`${requests.length} requests: ${moduleReplies.filter((r) => r !== null).length} replies, ` +
         `${expected.length} bytes identical to the native server's (sha256 ${sha(expected)})`);
} else {
    fail(`API replies differ from the native server's\n  module: ${JSON.stringify(expected.toString())}` +
         `\n  native: ${JSON.stringify(native.toString())}`);
}

// The world file the module writes (numbers written and read through the
// browser's own stand-ins for to_chars/from_chars) is the native one, and it
// loads back.
m.FS.mkdir('/brix');
if (m._brix_save() !== 0) fail('brix_save');
const moduleWorld = Buffer.from(m.FS.readFile('/brix/world.brixworld'));
if (nativeWorld && Buffer.compare(moduleWorld, nativeWorld) === 0) {
    pass(`saved world file identical to the native program's (${moduleWorld.length} bytes)`);
} else {
    fail(`saved world files differ: module ${moduleWorld.length} bytes, native ${nativeWorld?.length}`);
}
const savedPos = call('player.getPos()');
call('player.setPos(0,90,0)');
if (m._brix_load_world() !== 0) fail('brix_load_world');
if (call('player.getPos()') === savedPos) pass(`reloaded world puts the player back at ${savedPos.trim()}`);
else fail(`reloaded player at ${call('player.getPos()')} not ${savedPos}`);
if (m._brix_saves_since_last_call() >= 1) pass('saves are counted for the page'); else fail('saves not counted');
if (m._brix_saves_since_last_call() === 0) pass('the count starts again'); else fail('save count not reset');

// (b) Views drawn by brix_render_view against the native brix-render.
startIn(m, 1, 1, seed);
// Around the spawn point (128, 64, 128), where the world has terrain.
const views = [
    { camera: [128.5, 72, 128.5, 0.3, -0.3], radius: 1, look: 'classic' },
    { camera: [140.25, 80, 110.5, 2.4, -0.6], radius: 2, look: 'clear' },
    { camera: [120.5, 70, 135, -1.1, -0.4], radius: 1, look: 'classic' },
];
const width = m._brix_width();
const height = m._brix_height();
for (const view of views) {
    const [x, y, z, yaw, pitch] = view.camera;
    m._brix_render_view(x, y, z, yaw, pitch, view.radius, view.look === 'clear' ? 1 : 0);
    const at = m._brix_pixels();
    const rgba = m.HEAPU8.subarray(at, at + width * height * 4);
    const rgb = Buffer.alloc(width * height * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
        rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
    }
    const out = path.join(os.tmpdir(), `brix-module-check-${process.pid}.ppm`);
    const args = ['--seed', String(seed), '--camera', view.camera.join(','), '--radius',
                  String(view.radius), '--look', view.look, '--out', out];
    const run = spawnSync(path.resolve(nativeDir, 'tools', 'brix-render'), args);
    if (run.status !== 0) { fail(`brix-render ${args.join(' ')}: ${run.stderr}`); continue; }
    const ppm = fs.readFileSync(out);
    fs.rmSync(out);
    const nativeRgb = ppm.subarray(ppm.length - width * height * 3);
    const what = `view ${view.camera.join(',')} r${view.radius} ${view.look}`;
    // A view of nearly nothing would prove little.
    const colours = new Set();
    for (let i = 0; i < rgb.length; i += 3) colours.add((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
    if (colours.size < 50) fail(`${what}: only ${colours.size} colours drawn`);
    if (Buffer.compare(nativeRgb, rgb) === 0) pass(`${what}: pixels identical (sha256 ${sha(rgb)})`);
    else fail(`${what}: module ${sha(rgb)} native ${sha(nativeRgb)}`);
}

// (c) The client in the module: the new world is played at once, W walks.
startIn(m, 1, 1, seed);
let now = 1000;
const frame = () => { now += 16; return m._brix_frame(now); };
if (frame() === 1 && m._brix_playing() === 1) pass('first frame paints the game screen');
else fail('first frame did not paint the game screen');
const before = call('player.getPos()');
const keyW = m.cwrap('brix_key', null, ['string', 'number']);
keyW('KeyW', 1);
for (let i = 0; i < 30; i += 1) frame();
keyW('KeyW', 0);
const after = call('player.getPos()');
if (before !== after) pass(`W walks: ${before.trim()} -> ${after.trim()}`);
else fail(`W did not move the player from ${before.trim()}`);
keyW('Escape', 1); keyW('Escape', 0); frame();
if (m._brix_playing() === 0) pass('Escape pauses'); else fail('Escape did not pause');
keyW('Escape', 1); keyW('Escape', 0); frame();
if (m._brix_playing() === 1) pass('Escape resumes'); else fail('Escape did not resume');
// Turning the view a little each frame makes every frame draw the world.
const times = [];
for (let i = 0; i < 21; i += 1) {
    m._brix_mouse_move(4, 0);
    const t0 = performance.now();
    const drew = frame();
    times.push(performance.now() - t0);
    if (drew !== 1) { fail('a turned view was not drawn'); break; }
}
times.sort((a, b) => a - b);
console.log(`info game frame 848x480 radius 1 with HUD: median ${times[10].toFixed(2)} ms in Node`);

// Losing focus lets go of held keys: the player stops although W was never
// released.
keyW('KeyW', 1);
for (let i = 0; i < 5; i += 1) frame();
m._brix_focus(0);
frame();
const stopped = call('player.getPos()');
for (let i = 0; i < 10; i += 1) frame();
if (call('player.getPos()') === stopped) pass('focus lost: held keys are let go');
else fail('the player kept walking after the page lost focus');
m._brix_focus(1);

// (c2) The title screen: a page started without a seed shows it; N makes a
// new world and plays it, saving it at once; Escape on the title keeps the
// world and shows the title again.
{
    const tm = await loadModule();
    tm.FS.mkdir('/brix');
    startIn(tm, 0, 0, 0);
    let t = 1000;
    const press = tm.cwrap('brix_key', null, ['string', 'number']);
    const tap = (code) => { press(code, 1); press(code, 0); return tm._brix_frame(t += 16); };
    if (tm._brix_frame(t += 16) === 1 && tm._brix_playing() === 0) pass('no seed: the title screen shows');
    else fail('no seed: the title screen did not show');
    tap('KeyL');
    const said = tm.UTF8ToString(tm._brix_last_message());
    if (tm._brix_playing() === 0 && said.length > 0) pass(`L without a saved world stays: "${said}"`);
    else fail(`L without a saved world: playing ${tm._brix_playing()}, said "${said}"`);
    tap('KeyN');
    if (tm._brix_playing() === 1 && tm._brix_saves_since_last_call() === 1) pass('N plays a new world and saves it');
    else fail('N did not play and save a new world');
    // Function keys in the game: F6 switches the look, F5 saves, F3 shows the
    // overlay; an idle frame paints nothing new.
    tm._brix_frame(t += 16);
    const idle = tm._brix_frame(t += 16);
    tap('F6');
    const look = tm.UTF8ToString(tm._brix_last_message());
    tap('F5');
    const f5Saves = tm._brix_saves_since_last_call();
    tm._brix_frame(t += 16);
    // The overlay's dark backing covers the upper left corner.
    const corner = () => { const at = tm._brix_pixels() + (4 * 848 + 4) * 4; return [...tm.HEAPU8.subarray(at, at + 3)].join(','); };
    const cornerBefore = corner();
    const overlay = tap('F3');
    const cornerAfter = corner();
    if (idle === 0 && look.startsWith('Clear look on') && f5Saves === 1 && overlay === 1 &&
        cornerBefore !== '0,0,0' && cornerAfter === '0,0,0') {
        pass(`F6 ("${look}"), F5 (one save) and F3 (the overlay) work; idle frames paint nothing`);
    } else {
        fail(`function keys: idle ${idle}, F6 said "${look}", F5 saves ${f5Saves}, F3 drew ${overlay} ` +
             `corner ${cornerBefore} -> ${cornerAfter}`);
    }
    tap('Escape');
    tap('KeyT');
    tap('Escape');
    const savedAtQuit = tm._brix_saves_since_last_call();
    if (tm._brix_playing() === 0 && savedAtQuit >= 1 && tap('Enter') !== undefined && tm._brix_playing() === 1) {
        pass('Escape on the title saves and the world can be continued with Enter');
    } else {
        fail(`Escape on the title: ${savedAtQuit} saves, playing ${tm._brix_playing()}`);
    }
}

// (c3) A world another tab keeps: F5, Esc and the timed keep write nothing
// here, and the log says why instead of "World saved"; once this tab keeps
// the world, F5 saves again.
{
    const em = await loadModule();
    em.FS.mkdirTree('/worlds');
    const file = '/worlds/shared.brixworld';
    startIn(em, 1, 1, seed, file);
    const written = Buffer.from(em.FS.readFile(file));
    em._brix_saves_since_last_call();
    let t = 1000;
    const press = em.cwrap('brix_key', null, ['string', 'number']);
    const tap = (code) => { press(code, 1); press(code, 0); return em._brix_frame(t += 16); };
    const said = () => em.UTF8ToString(em._brix_last_message());
    const change = em.cwrap('brix_request', 'number', ['string']);
    em._brix_frame(t += 16);
    em._brix_set_kept_elsewhere(1);
    change('world.setBlock(1,40,1,45)');
    tap('F5');
    const f5Said = said();
    const kept = em._brix_keep_changes();
    tap('F6');  // a line of its own, so Esc's line is seen
    tap('Escape');
    const escSaid = said();
    const unchanged = Buffer.compare(Buffer.from(em.FS.readFile(file)), written) === 0;
    const withheldSaves = em._brix_saves_since_last_call();
    tap('Enter');
    em._brix_set_kept_elsewhere(0);
    tap('F5');
    const ownSaid = said();
    const ownSaves = em._brix_saves_since_last_call();
    const NOT_SAVED_HERE = 'This world is not saved here: it is open in another tab.';
    if (f5Said === NOT_SAVED_HERE && escSaid === NOT_SAVED_HERE && kept === 0 && unchanged && withheldSaves === 0 &&
        ownSaid === 'World saved' && ownSaves === 1) {
        pass(`a world kept by another tab is not written here ("${f5Said}"); once kept here, F5 saves`);
    } else {
        fail(`kept elsewhere: F5 said "${f5Said}", Esc said "${escSaid}", keep ${kept}, file unchanged ${unchanged}, ` +
             `saves ${withheldSaves}; kept here: F5 said "${ownSaid}", saves ${ownSaves}`);
    }
}

// (d) Sounds reach the page: with an asset folder at /assets, breaking the
// block underfoot queues the break sound's bytes.
{
    const sm = await loadModule();
    const wav = Buffer.from('RIFF....WAVEfmt not really a wav, the page decodes it');
    sm.FS.mkdirTree('/assets/sounds/block');
    sm.FS.writeFile('/assets/sounds/block/break.wav', wav);
    startIn(sm, 1, 1, seed);
    let t = 1000;
    sm._brix_frame(t += 16);
    const get = sm.cwrap('brix_request', 'number', ['string']);
    const ask = (line) => sm.UTF8ToString(get(line));
    sm._brix_mouse_move(0, 800);  // look straight down
    sm._brix_frame(t += 16);
    const below = ask('player.getTile()').trim().split(',').map(Number);
    const cell = `${below[0]},${below[1] - 1},${below[2]}`;
    const blockBefore = ask(`world.getBlock(${cell})`).trim();
    sm._brix_mouse_button(0, 1);
    sm._brix_mouse_button(0, 0);
    sm._brix_frame(t += 16);
    const count = sm._brix_sound_count();
    const bytes = count === 1
        ? Buffer.from(sm.HEAPU8.subarray(sm._brix_sound_data(0), sm._brix_sound_data(0) + sm._brix_sound_size(0)))
        : Buffer.alloc(0);
    const gain = count === 1 ? sm._brix_sound_gain(0) : 0;
    if (count === 1 && Buffer.compare(bytes, wav) === 0 && gain > 0 && gain <= 1) {
        pass(`breaking block ${blockBefore} at ${cell} queues the break sound (gain ${gain.toFixed(3)})`);
    } else {
        fail(`break sound: ${count} queued, ${bytes.length} bytes, gain ${gain}; block ${blockBefore} at ${cell} ` +
             `is now ${ask(`world.getBlock(${cell})`).trim()}`);
    }
    sm._brix_sounds_clear();
    if (sm._brix_sound_count() === 0) pass('taken sounds are cleared'); else fail('sounds not cleared');
}

// (e) Keeping worlds: a file that does not load is never written over, and
// a world file given to the page is read apart from the game; a big world
// loads on the module's own stack.
{
    const km = await loadModule();
    km.FS.mkdirTree('/worlds');
    const problem = () => km.UTF8ToString(km._brix_problem());
    const native = (changes) => `BRIX_REFORGED_WORLD 2\ngenerated 1\nseed 77\nspawn 128 70 128\nplayer 128 90 128\n` +
        `selected 0\ninventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\nchanges ${changes.length}\n` +
        changes.map(([key, id]) => `${key} ${id} 0\n`).join('');
    const truncated = native([[1, 1], [2, 1]]).slice(0, 150);
    km.FS.writeFile('/worlds/broken.brixworld', truncated);
    startIn(km, 0, 0, 0, '/worlds/broken.brixworld');
    let t = 1000;
    const press = km.cwrap('brix_key', null, ['string', 'number']);
    km._brix_frame(t += 16);
    press('Escape', 1); press('Escape', 0); km._brix_frame(t += 16);
    const saveResult = km._brix_save();
    const kept = km._brix_keep_changes();
    const after = km.FS.readFile('/worlds/broken.brixworld', { encoding: 'utf8' });
    const why = km.UTF8ToString(km._brix_start_problem());
    if (km._brix_holds_world() === 0 && saveResult === 1 && kept === 0 && after === truncated && why.length > 0) {
        pass(`a kept world that does not load is never saved over (saves refused; "${why}")`);
    } else {
        fail(`broken world: holds ${km._brix_holds_world()}, save ${saveResult}, keep ${kept}, ` +
             `file kept ${after === truncated}, problem "${why}"`);
    }

    // Imports: garbage and empty files load nothing and write nothing; a
    // native file is kept as it loads.
    const cases = [['garbage', 'not a world at all\n', 0], ['empty', '', 0], ['truncated', truncated, 0],
                   ['native', native([[66051, 45]]), 1]];
    for (const [name, text, expected] of cases) {
        km.FS.writeFile('/upload', text);
        const to = `/worlds/${name}.brixworld`;
        const got = km.ccall('brix_import_world', 'number', ['string', 'string'], ['/upload', to]);
        const written = km.FS.analyzePath(to).exists;
        if (got === expected && written === (expected !== 0)) pass(`import ${name}: ${got ? 'kept' : `refused (${problem()})`}`);
        else fail(`import ${name}: result ${got}, written ${written}, problem "${problem()}"`);
    }

    // A world of many changes loads (the reader's buffer is off the stack).
    const many = [];
    for (let i = 0; i < 200000; i += 1) many.push([(i % 256) | (((i >> 8) % 256) << 8) | ((100 + (i >> 16)) << 16), 45]);
    km.FS.writeFile('/worlds/big.brixworld', native(many));
    startIn(km, 0, 0, 0, '/worlds/big.brixworld');
    const big = km.cwrap('brix_request', 'number', ['string']);
    const spawnRelative = (x, y, z) => km.UTF8ToString(big(`world.getBlock(${x - 128},${y - 70},${z - 128})`));
    if (km._brix_holds_world() === 1 && spawnRelative(255, 102, 13) === '45\n') {
        pass(`a world of ${many.length} changes loads`);
    } else {
        fail(`big world: holds ${km._brix_holds_world()}, block ${JSON.stringify(spawnRelative(255, 102, 13))}, ` +
             `problem "${km.UTF8ToString(km._brix_start_problem())}"`);
    }
}

console.log(failures === 0 ? 'module check passed' : `module check: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
