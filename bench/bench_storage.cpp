// Saving and loading worlds through the storage entry points: a generated
// world with 1,000,000 change entries, a generated world without changes
// (compared with newWorld itself) and a level.dat file. Each benchmark
// reports the process's peak resident memory; run one benchmark per process
// (--benchmark_filter) to read its own peak.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/GameState.h"
#include "storage/LevelStorage.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 12345;
constexpr int kChanges = 1'000'000;

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A directory for the benchmark's files, removed at exit.
const fs::path& workDirectory() {
    static const brix::testing::TempDir directory;
    return directory.path();
}

// Writes a native file of a generated world with kChanges entries straight
// from text, so that no GameState holds them before the benchmark starts.
const fs::path& worldWithChanges() {
    static const fs::path path = [] {
        const fs::path file = workDirectory() / "million.brixworld";
        std::ofstream out(file, std::ios::binary);
        out << "BRIX_REFORGED_WORLD 2\ngenerated 1\nseed " << kSeed
            << "\nspawn 128 72 128\nplayer 128 72 128\nselected 0\n"
               "inventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\n"
            << "changes " << kChanges << "\n";
        // Layers from y 100 up, every column: blocks of many kinds high in
        // the sky, where the light has to be recomputed around them.
        for (int i = 0; i < kChanges; ++i) {
            const int x = i % 256, z = (i / 256) % 256, y = 100 + i / 65536;
            out << brix::game::packedPos(x, y, z) << ' ' << (1 + i % 50) << ' ' << (i % 16) << '\n';
        }
        return file;
    }();
    return path;
}

void reportPeak(benchmark::State& state) {
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}

void BM_LoadWorldWithMillionChanges(benchmark::State& state) {
    const fs::path& path = worldWithChanges();
    brix::game::GameState game;
    for (auto _ : state) {
        if (!brix::storage::loadLevel(game, path)) state.SkipWithError("load failed");
    }
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
    reportPeak(state);
}
BENCHMARK(BM_LoadWorldWithMillionChanges)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveWorldWithMillionChanges(benchmark::State& state) {
    brix::game::GameState game;
    if (!brix::storage::loadLevel(game, worldWithChanges())) state.SkipWithError("load failed");
    const double peakBefore = peakResidentMiB();
    const fs::path path = workDirectory() / "saved.brixworld";
    for (auto _ : state) {
        if (!brix::storage::saveLevel(game, path)) state.SkipWithError("save failed");
    }
    state.counters["entries"] = static_cast<double>(game.changes().size());
    state.counters["peak_rss_before_save_MiB"] = peakBefore;
    reportPeak(state);
}
BENCHMARK(BM_SaveWorldWithMillionChanges)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NewWorld(benchmark::State& state) {
    brix::game::GameState game;
    for (auto _ : state) game.newWorld(kSeed);
    reportPeak(state);
}
BENCHMARK(BM_NewWorld)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadGeneratedWorldWithoutChanges(benchmark::State& state) {
    const fs::path path = workDirectory() / "fresh.brixworld";
    {
        brix::game::GameState source;
        source.newWorld(kSeed);
        if (!brix::storage::saveLevel(source, path)) state.SkipWithError("save failed");
    }
    brix::game::GameState game;
    for (auto _ : state) {
        if (!brix::storage::loadLevel(game, path)) state.SkipWithError("load failed");
    }
    reportPeak(state);
}
BENCHMARK(BM_LoadGeneratedWorldWithoutChanges)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveLevelDat(benchmark::State& state) {
    brix::game::GameState game;
    game.setPlayerPos({128.3, 70.0, 127.9});
    const fs::path path = workDirectory() / "level.dat";
    for (auto _ : state) {
        if (!brix::storage::saveLevel(game, path)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveLevelDat)->Unit(benchmark::kMicrosecond);

}  // namespace
