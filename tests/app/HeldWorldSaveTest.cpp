// The save at the end of a headless run writes every world the run holds: a
// loaded world that was never generated keeps what a script wrote into it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProgramRunner.h"
#include "support/LineClient.h"
#include "support/ReadFile.h"

namespace brix::app {
namespace {

namespace fs = std::filesystem;
using ::brix::testing::LineClient;
using testing::RunningProgram;
using testing::TempDir;

TEST(HeldWorldSave, LoadedWorldThatWasNeverGeneratedIsSavedAtTheEnd) {
    TempDir dir;
    const fs::path world = dir.path() / "plain.brixworld";
    std::ofstream(world, std::ios::binary)
        << "BRIX_REFORGED_WORLD 2\ngenerated 0\nseed 5\nspawn 0 0 0\nplayer 1 2 3\nselected 0\n"
           "inventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\nchanges 0\n";
    RunningProgram program({"--headless", "--port", "0", "--world", world.string()}, dir.path());
    const auto port = program.waitForListeningPort();
    ASSERT_TRUE(port.has_value()) << program.standardError();
    {
        LineClient script(*port);
        ASSERT_TRUE(script.sendLine("world.setBlock(7,8,9,45)"));
        ASSERT_EQ(script.ask("world.getBlock(7,8,9)"), "45");
    }
    program.sendSignal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
    const std::string saved = ::brix::testing::readFile(world);
    EXPECT_NE(saved.find("generated 0\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("changes 1\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace brix::app
