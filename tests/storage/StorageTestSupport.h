#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/GameState.h"
#include "storage/NativeWorldFormat.h"
#include "support/ReadFile.h"
#include "support/TempDir.h"

namespace brix::storage::test_support {

using TempDir = brix::testing::TempDir;

using ::brix::testing::readFile;

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string nativeText(const game::GameState& state) {
    std::ostringstream out;
    brix::storage::writeNativeWorld(state, out);
    return out.str();
}

// What a failed load must not touch, in a form that compares cheaply: every
// scalar of the state, the changes, the height of every column and the full
// contents of a few columns.
struct StateSnapshot {
    std::uint32_t seed = 0;
    bool generated = false;
    BlockPos spawn;
    Vec3 position, velocity, cameraPos;
    bool onGround = false;
    std::int32_t cameraMode = 0;
    std::vector<game::InventorySlot> slots;
    std::int32_t selected = 0;
    bool checkpoint = false;
    std::vector<std::string> chat;
    game::BlockChanges changes;
    std::vector<int> heights;
    std::vector<int> columns;  // id, data, sky light, block light per cell
    friend bool operator==(const StateSnapshot&, const StateSnapshot&) = default;
};

inline StateSnapshot snapshot(const game::GameState& state) {
    StateSnapshot s;
    s.seed = state.seed();
    s.generated = state.isGenerated();
    s.spawn = state.getSpawn();
    s.position = state.getPlayerPos();
    s.velocity = state.player().velocity();
    s.onGround = state.player().onGround();
    s.cameraPos = state.getCameraPos();
    s.cameraMode = state.getCameraMode();
    for (int i = 0; i < game::Inventory::kSlots; ++i)
        s.slots.push_back(state.player().inventory().slot(i));
    s.selected = state.player().inventory().selected();
    s.checkpoint = state.hasCheckpoint();
    s.chat.assign(state.chatMessages().begin(), state.chatMessages().end());
    s.changes = state.changes();
    for (int x = 0; x < 256; ++x)
        for (int z = 0; z < 256; ++z) s.heights.push_back(state.world().getHeight(x, z));
    for (const int x : {0, 1, 5, 128, 255})
        for (const int z : {0, 7, 128, 255})
            for (int y = 0; y < 128; ++y) {
                const Block block = state.world().getBlock({x, y, z});
                s.columns.push_back(block.id);
                s.columns.push_back(block.data);
                s.columns.push_back(state.world().getSkyLight({x, y, z}));
                s.columns.push_back(state.world().getBlockLight({x, y, z}));
            }
    return s;
}

// Runs body in a child process with the rights of an unprivileged user when
// the tests run as root, so that permission checks apply; body's result is
// the child's exit status. Returns -1 if the child could not run.
#ifndef _WIN32
// dir/ro/world.brixworld holding content, in a folder that everybody may read
// and search but nobody (bar root) may write: saves into it must fail.
inline void worldInReadOnlyFolder(const TempDir& dir, const std::string& content) {
    namespace fs = std::filesystem;
    fs::create_directory(dir / "ro");
    writeFile(dir / "ro/world.brixworld", content);
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "ro/world.brixworld", fs::perms::all);
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
}

template <typename Body>
int runUnprivileged(Body body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
#endif

}  // namespace brix::storage::test_support
