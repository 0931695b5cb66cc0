// Request bytes of any kind through the whole request path: cut into lines as
// the server does, parsed, and dispatched onto a game state. Nothing may
// crash; at every empty line and at the end (a frame of the client, which
// runs between batches of requests) the chunk meshes that the frame's cache
// keeps around the player are the ones built afresh from the world; and
// whatever the requests did, the world saves and loads again to the same state.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "NativeRoundTrip.h"
#include "api/CommandDispatcher.h"
#include "api/LineSplitter.h"
#include "api/RequestSyntax.h"
#include "game/GameState.h"
#include "render/ChunkMeshCache.h"
#include "render/MeshComparison.h"
#include "render/WorkerPool.h"
#include "storage/GameStateDifference.h"

using brix::game::GameState;
using brix::storage::test_support::savedStateDifference;

namespace {

// The server's line cap.
constexpr std::size_t kMaxLineBytes = 1024 * 1024;
// Box writes of the whole world take minutes under the sanitizers and find
// nothing that smaller ones do not; an input stops at the request that would
// pass this many written cells. The benchmarks and tests cover the big boxes.
constexpr std::int64_t kMaxCellsPerInput = 1 << 16;

// The cells a world.setBlocks request writes at most: its box, cut to the
// size of the game area.
std::int64_t cellsWritten(const brix::api::Command& command) {
    if (command.name != "world.setBlocks" || command.args.size() < 6) return 1;
    std::int64_t cells = 1;
    const std::int64_t limits[] = {256, 128, 256};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const auto from = brix::api::parseIntArg(command.args[axis]);
        const auto to = brix::api::parseIntArg(command.args[axis + 3]);
        if (!from || !to) return 0;
        const std::int64_t span = std::abs(static_cast<std::int64_t>(*to) - *from) + 1;
        cells *= std::min(span, limits[axis]);
    }
    return cells;
}

// The cache as a game frame fills it, with the camera at the player and the
// nearest columns in range; any mesh that differs from a fresh one is a finding.
void checkCachedMeshes(brix::render::ChunkMeshCache& cache, brix::render::WorkerPool& pool,
                       const GameState& state) {
    const brix::Vec3 player = state.getPlayerPos();
    const brix::render::Camera eye{player.x, player.y, player.z, 0.0, 0.0, 0};
    cache.snapshot(
        state.world(), [&state](brix::ChunkPos pos) { return state.columnVersion(pos); }, eye, 1);
    const auto look = brix::render::Look::Classic;
    const std::string stale = brix::render::testing::staleMeshes(state.world(), cache.columns(),
                                                                 cache.meshes(pool, look), look);
    BRIX_FUZZ_CHECK(stale.empty(), stale);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GameState state;
    brix::render::ChunkMeshCache cache;
    brix::render::WorkerPool pool(1);
    brix::api::LineSplitter lines(kMaxLineBytes);
    lines.append(std::string_view(reinterpret_cast<const char*>(data), size));
    std::int64_t cells = 0;
    for (auto next = lines.next(); next.status == brix::api::LineSplitter::Status::Line;
         next = lines.next()) {
        if (next.line.empty()) checkCachedMeshes(cache, pool, state);
        const auto command = brix::api::parseCommand(next.line);
        if (!command) continue;
        cells += cellsWritten(*command);
        if (cells > kMaxCellsPerInput) break;
        brix::api::dispatchCommand(state, *command);
    }
    checkCachedMeshes(cache, pool, state);

    checkNativeRoundTrip(state, savedStateDifference);
    return 0;
}
