// One game frame's player move with collision, at the largest frame step
// (0.45 blocks per axis), through generated terrain around the spawn.

#include <benchmark/benchmark.h>

#include "game/GameState.h"

namespace {

void BM_MovePlayerThroughTerrain(benchmark::State& state) {
    brix::game::GameState game;
    game.newWorld(0);
    const brix::Vec3 start = game.getPlayerPos();
    int frame = 0;
    for (auto _ : state) {
        // Fly in a slow square so the box keeps meeting and sliding on terrain.
        const double sign = (frame / 64) % 2 == 0 ? 1.0 : -1.0;
        game.movePlayer({0.45 * sign, -0.45, 0.45 * sign});
        if (++frame % 256 == 0) game.setPlayerPos(start);
        benchmark::DoNotOptimize(game.getPlayerPos());
    }
}
BENCHMARK(BM_MovePlayerThroughTerrain);

}  // namespace
