// Game state edits: single changing writes and boxes against a full light
// rebuild, checkpoints, and a write of the whole game area.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "game/GameState.h"
#include "world/LightEngine.h"

namespace {

using brix::game::GameState;

GameState& generatedState() {
    static GameState* state = [] {
        auto* s = new GameState;
        s->newWorld(12345);
        return s;
    }();
    return *state;
}

// The reference cost: every light level of the generated world from scratch.
void BM_FullRebuild(benchmark::State& state) {
    GameState& game = generatedState();
    brix::world::World world = game.world();
    const brix::world::LightEngine engine;
    for (auto _ : state) {
        engine.rebuild(world);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullRebuild)->Unit(benchmark::kMicrosecond);

// A block that alternates between stone and air on the surface, so that every
// call changes the world.
void BM_SetBlockChanging(benchmark::State& state) {
    GameState& game = generatedState();
    const int y = game.getHeight(100, 100);
    int i = 0;
    for (auto _ : state) game.setBlock(100, y, 100, (i++ & 1) ? 0 : 1, 0);
    game.setBlock(100, y, 100, 0, 0);
}
BENCHMARK(BM_SetBlockChanging)->Unit(benchmark::kMicrosecond);

// The same with a torch: its light is spread and taken back each time.
void BM_SetBlockChangingTorch(benchmark::State& state) {
    GameState& game = generatedState();
    const int y = game.getHeight(100, 100);
    int i = 0;
    for (auto _ : state) game.setBlock(100, y, 100, (i++ & 1) ? 0 : 50, 0);
    game.setBlock(100, y, 100, 0, 0);
}
BENCHMARK(BM_SetBlockChangingTorch)->Unit(benchmark::kMicrosecond);

// A 10 x 10 x 10 box above the surface, alternating glass and air.
void BM_SetBlocks10Cube(benchmark::State& state) {
    GameState& game = generatedState();
    int i = 0;
    for (auto _ : state) game.setBlocks(60, 80, 60, 69, 89, 69, (i++ & 1) ? 0 : 1, 0);
    game.setBlocks(60, 80, 60, 69, 89, 69, 0, 0);
}
BENCHMARK(BM_SetBlocks10Cube)->Unit(benchmark::kMicrosecond);

void BM_CheckpointSaveRestore(benchmark::State& state) {
    GameState& game = generatedState();
    for (auto _ : state) {
        game.saveCheckpoint();
        game.restoreCheckpoint();
    }
}
BENCHMARK(BM_CheckpointSaveRestore)->Unit(benchmark::kMillisecond);

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// The whole 256 x 128 x 256 area in one call, on a fresh generated world each
// time. Reports the growth of the peak resident memory over the start.
void BM_SetBlocksWholeArea(benchmark::State& state) {
    long peakGrowthKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<GameState>();
        game->newWorld(12345);
        // Reset the peak to the current size (Linux), so the growth is ours.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKilobytes("VmRSS");
        state.ResumeTiming();
        game->setBlocks(0, 0, 0, 255, 127, 255, 1, 0);
        state.PauseTiming();
        peakGrowthKb = std::max(peakGrowthKb, statusKilobytes("VmHWM") - before);
        game.reset();
        state.ResumeTiming();
    }
    state.counters["peak_growth_MB"] = static_cast<double>(peakGrowthKb) / 1024.0;
    GameState game;
    game.setBlocks(0, 0, 0, 255, 127, 255, 1, 0);
    state.counters["changes_MB"] =
        static_cast<double>(game.changes().memoryBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SetBlocksWholeArea)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
