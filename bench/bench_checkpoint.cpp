// Checkpoints of a world whose whole game area a script has written, saved
// and restored a thousand times: the time of one save, of one restore and of
// a round of both, and the resident memory the process ends with.
//
// Counters (MB): edited is the resident memory after the edit and before the
// first checkpoint, end after the last round, peak the highest resident
// memory from the edit on (Linux), world the bytes the world's chunks hold.
// A checkpoint holds at most one world's worth of memory when end - edited
// stays near world.
//
// The game runs on a thread of its own, as the API server runs every request
// on its accept thread, whose heap is not the main thread's.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "game/GameState.h"
#include "world/Chunk.h"

namespace {

using brix::game::GameState;

double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    return -1.0;
}

enum class Round { Save, Restore, SaveAndRestore };

void checkpointRounds(benchmark::State& st, Round round) {
    std::thread game([&] {
        auto state = std::make_unique<GameState>();
        state->setBlocks(0, 0, 0, 255, 127, 255, 1, 0);
        // Reset the peak to the current size, so the peak is that of the rounds.
        std::ofstream("/proc/self/clear_refs") << "5";
        const double edited = statusMegabytes("VmRSS");
        if (round == Round::Restore) state->saveCheckpoint();
        for (auto _ : st) {
            if (round != Round::Restore) state->saveCheckpoint();
            if (round != Round::Save) state->restoreCheckpoint();
        }
        st.counters["edited_MB"] = edited;
        st.counters["end_MB"] = statusMegabytes("VmRSS");
        st.counters["peak_MB"] = statusMegabytes("VmHWM");
        st.counters["world_MB"] =
            static_cast<double>(state->world().chunks().size() * sizeof(brix::world::Chunk)) /
            (1024.0 * 1024.0);
    });
    game.join();
}

void BM_CheckpointSave(benchmark::State& st) {
    checkpointRounds(st, Round::Save);
}
void BM_CheckpointRestore(benchmark::State& st) {
    checkpointRounds(st, Round::Restore);
}
void BM_CheckpointSaveAndRestore(benchmark::State& st) {
    checkpointRounds(st, Round::SaveAndRestore);
}
BENCHMARK(BM_CheckpointSave)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckpointRestore)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckpointSaveAndRestore)
    ->Iterations(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
