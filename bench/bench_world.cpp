// Terrain generation (over an existing world, as a new game does, and into an
// empty one) and full light rebuilds.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "world/LightEngine.h"
#include "world/RandomLevelSource.h"

namespace {

using brix::world::LightEngine;
using brix::world::World;

void BM_GenerateWorld(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        brix::world::generateWorld(world, 12345);
        // DoNotOptimize on the chunk count keeps the compiler from dropping the generation whose
        // result is otherwise never read.
        benchmark::DoNotOptimize(world.chunks().size());
    }
}
BENCHMARK(BM_GenerateWorld)->Unit(benchmark::kMillisecond);

// Into a new, empty World each time: every chunk is fresh memory.
void BM_GenerateWorldFresh(benchmark::State& state) {
    for (auto _ : state) {
        auto world = std::make_unique<World>();
        brix::world::generateWorld(*world, 12345);
        benchmark::DoNotOptimize(world->chunks().size());
        // Timing pauses while the world is freed, so each iteration measures allocation and
        // generation only, not the teardown.
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenerateWorldFresh)->Unit(benchmark::kMillisecond);

void BM_RebuildGenerated(benchmark::State& state) {
    World world;
    brix::world::generateWorld(world, 12345);
    const LightEngine engine;
    // The same generated world is relit every iteration, so each rebuild starts from the light the
    // previous one left.
    for (auto _ : state) {
        engine.rebuild(world);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RebuildGenerated)->Unit(benchmark::kMillisecond);

void BM_RebuildWith1000Torches(benchmark::State& state) {
    World world;
    brix::world::generateWorld(world, 12345);
    // A fixed seed places the torches in the same columns on every run, so timings compare across
    // runs.
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> coord(0, 255);
    int placed = 0;
    while (placed < 1000) {
        const int x = coord(rng), z = coord(rng);
        const int y = world.getHeight(x, z);
        // A draw that finds the cell at the column's height already filled, including by an
        // earlier torch, is retried and not counted.
        if (world.getBlock({x, y, z}).id != 0) continue;  // one per column
        world.setBlock({x, y, z}, {50, 0});
        ++placed;
    }
    const LightEngine engine;
    for (auto _ : state) {
        engine.rebuild(world);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RebuildWith1000Torches)->Unit(benchmark::kMillisecond);

}  // namespace
