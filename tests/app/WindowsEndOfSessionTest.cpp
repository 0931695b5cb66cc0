// Logging off and shutting down on Windows: the program learns of them
// through a hidden window and saves before the session ends.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "ProgramRunner.h"
#include "game/GameState.h"
#include "storage/LevelStorage.h"
#include "support/LineClient.h"

namespace brix::app {
namespace {

using testing::endSessionFor;
using testing::RunningProgram;
using testing::TempDir;

TEST(WindowsEndOfSession, LoggingOffSavesTheWorldBeforeTheSessionEnds) {
    TempDir dir;
    const std::filesystem::path world = dir.path() / "world.brixworld";
    RunningProgram program({"--headless", "--port", "0", "--seed", "11", "--world", world.string()},
                           dir.path());
    const auto port = program.waitForListeningPort();
    ASSERT_TRUE(port.has_value()) << program.standardError();
    {
        ::brix::testing::LineClient client(*port);
        ASSERT_TRUE(client.sendLine("world.setBlock(1,2,3,45)"));
        ASSERT_EQ(client.ask("world.getBlock(1,2,3)"), "45");
    }

    // A session that goes on after all leaves the program running.
    ASSERT_EQ(endSessionFor(program.pid(), true), 0u);
    EXPECT_FALSE(program.hasEnded());
    {
        ::brix::testing::LineClient client(*port);
        EXPECT_EQ(client.ask("world.getBlock(1,2,3)"), "45");
    }
    EXPECT_FALSE(std::filesystem::exists(world));

    // The session ends: once the program has let the session go, the world
    // is on the disk.
    ASSERT_EQ(endSessionFor(program.pid(), false), 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(world));
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(30)), 0) << program.standardError();
    EXPECT_EQ(program.standardError(), "");
    game::GameState loaded;
    ASSERT_TRUE(storage::loadLevel(loaded, world));
    // The API's coordinates are relative to the spawn point.
    const BlockPos spawn = loaded.getSpawn();
    EXPECT_EQ(loaded.getBlock(spawn.x + 1, spawn.y + 2, spawn.z + 3), 45);
}

}  // namespace
}  // namespace brix::app

#endif  // _WIN32
