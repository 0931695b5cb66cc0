// Frame time of the renderer in the page against the native renderer, in
// one run: the same three views of seed 42's world (from the spawn column at
// eye height; level, looking down a little, looking down steeply), 848 x 480,
// chunk radius 1, classic look, one thread, drawn as the game draws its
// frames (meshes kept from frame to frame, as bench_render's BM_DrawFrame
// does natively). Prints medians in milliseconds.
//   node tests/web/bench.mjs BENCH_BUILD [FRAMES]
// BENCH_BUILD is a Release build with the benchmarks (bench/bench_render);
// the site is the one tests/web/run assembles (or BRIX_WEB_SITE).
import {spawnSync} from 'node:child_process';
import path from 'node:path';

import {launchBrowser, openPage, request, serveSite} from './harness.mjs';

const benchBuild = process.argv[2];
const frames = Number(process.argv[3] || 40);
if (!benchBuild) {
  console.error('usage: node tests/web/bench.mjs BENCH_BUILD [FRAMES]');
  process.exit(2);
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const pitches = [0.0, -0.35, -0.9];

const server = await serveSite();
const browser = await launchBrowser();
const page = await openPage(await browser.newContext(), server.url, '?seed=42');
// Paused, the game draws no frames of its own while the views are timed.
await page.locator('#game').focus();
await page.keyboard.press('Escape');
// The spawn's height: the bedrock floor lies at height 0 of the world.
let spawnY = 0;
for (let depth = 1; depth < 128; depth++) {
  if ((await request(page, `world.getBlock(0,${-depth},0)`)) !== '0\n') {
    spawnY = depth;
  }
}
const pageMs = [];
for (const pitch of pitches) {
  const view = {x: 128.5, y: spawnY + 1.62, z: 128.5, yaw: 0.6, pitch, radius: 1, look: 0};
  await page.evaluate((v) => window.brixland.benchView(v, 5), view);
  pageMs.push(median(await page.evaluate(([v, n]) => window.brixland.benchView(v, n), [view, frames])));
}
await browser.close();
server.stop();

const run = spawnSync(path.join(benchBuild, 'bench/bench_render'), [
  '--benchmark_filter=^BM_DrawFrame/view:[012]/threads:1/look:0/',
  '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true', '--benchmark_format=json',
], {encoding: 'utf8'});
if (run.status !== 0) {
  console.error(run.stderr);
  process.exit(1);
}
const nativeMs = JSON.parse(run.stdout).benchmarks
    .filter((b) => b.aggregate_name === 'median')
    .map((b) => b.real_time);
console.log(`spawn height ${spawnY}; medians in ms per frame, page (${frames} frames) vs native (5 repetitions):`);
pitches.forEach((pitch, i) => {
  console.log(`view ${i} pitch ${pitch}: page ${pageMs[i].toFixed(2)}  native ${nativeMs[i].toFixed(2)}  ` +
      `ratio ${(pageMs[i] / nativeMs[i]).toFixed(2)}`);
});
