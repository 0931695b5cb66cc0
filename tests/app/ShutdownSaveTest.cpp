// The save at the end of a headless run as a script meets it: every change
// the program confirmed is in the saved world, whenever the stop signal
// comes; and what the user is told at start-up about the world file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ConfirmingScript.h"
#include "ProgramRunner.h"

namespace brix::app {
namespace {

namespace fs = std::filesystem;
using ::brix::testing::ConfirmingScript;
using ::brix::testing::LineClient;
using ::brix::testing::writesMissingFrom;
using testing::RunningProgram;
using testing::TempDir;
using namespace std::chrono_literals;

// A script writes and reads back distinct cells without pause while the
// stop signal arrives, at a different moment in each round. A write whose
// read-back reply the script received must be in the saved world.
TEST(ShutdownSave, EveryWriteAScriptSawConfirmedIsSaved) {
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        const auto delay = std::chrono::milliseconds(round * 17 % 90);
        SCOPED_TRACE("round " + std::to_string(round) + ", SIGTERM " +
                     std::to_string(delay.count()) + " ms into the writes");
        TempDir dir;
        const fs::path world = dir.path() / "world.brixworld";
        RunningProgram program(
            {"--headless", "--port", "0", "--seed", "11", "--world", world.string()}, dir.path());
        const auto port = program.waitForListeningPort();
        ASSERT_TRUE(port.has_value()) << program.standardError();

        ConfirmingScript script(*port);
        ASSERT_TRUE(script.connected());
        // The script is in full flow before the signal.
        ASSERT_TRUE(script.waitForConfirmed(200, 120s)) << program.standardError();
        std::this_thread::sleep_for(delay);
        program.sendSignal(SIGTERM);
        EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
        script.join();

        EXPECT_EQ(script.wrongReplies(), 0u);
        EXPECT_EQ(writesMissingFrom(world, script.confirmed()), 0)
            << "of " << script.confirmed() << " confirmed writes";
        EXPECT_EQ(program.standardError(), "");
    }
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A world the run will save to but cannot, and a level.dat that keeps no
// block changes, are both said at start-up, before any work is done; the
// run goes on. Nothing is said for a world that is never saved.
TEST(ShutdownSave, StartUpTellsWhatTheSaveWillNotKeep) {
    const std::string cannotSave = "Warning: the world cannot be saved to ";
    const std::string levelDat = "Warning: block changes are not saved in a level.dat world: ";
    const std::string levelDatDetail =
        "It keeps the seed, the spawn point and the player position only; a .brixworld file "
        "keeps everything.\n";
    struct Case {
        std::string name;
        std::vector<std::string> args;  // after --headless --port 0
        std::string world;              // as given to --world, "" for none
        std::string expectedStart;      // standard error once listening
    };
    TempDir dir;
    const std::string missingDir = (dir.path() / "missing" / "world.brixworld").string();
    const std::string dat = (dir.path() / "level.dat").string();
    const std::string missingDat = (dir.path() / "missing" / "level.dat").string();
    const std::string native = (dir.path() / "native.brixworld").string();
    // A native world saved under a .dat name stays native and keeps all.
    const std::string nativeAsDat = (dir.path() / "native.dat").string();
    writeFile(nativeAsDat,
              "BRIX_REFORGED_WORLD 2\ngenerated 1\nseed 8\nspawn 128 70 128\nplayer 128 70 128\n"
              "selected 0\ninventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\n"
              "changes 0\n");
    const std::vector<Case> cases = {
        {"missing directory",
         {"--seed", "1"},
         missingDir,
         cannotSave + missingDir + "\nReason: create temporary: No such file or directory\n"},
        {"empty path",
         {"--seed", "1"},
         "",
         cannotSave + "\nReason: create temporary: No such file or directory\n"},
        {"level.dat", {"--seed", "1"}, dat, levelDat + dat + "\n" + levelDatDetail},
        {"level.dat in a missing directory",
         {"--seed", "1"},
         missingDat,
         levelDat + missingDat + "\n" + levelDatDetail + cannotSave + missingDat +
             "\nReason: create temporary: No such file or directory\n"},
        {"native world named .dat", {}, nativeAsDat, ""},
        {"writable native world", {"--seed", "1"}, native, ""},
        // Without a seed and without a file nothing is ever saved.
        {"never saved", {}, missingDat, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--headless", "--port", "0", "--world", c.world};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunningProgram program(args, dir.path());
        const auto port = program.waitForListeningPort();
        ASSERT_TRUE(port.has_value()) << program.standardError();
        EXPECT_EQ(program.standardError(), c.expectedStart);
        LineClient script(*port);
        EXPECT_EQ(script.ask("world.getBlock(0,-1000,0)"), "0") << "the run goes on";
        program.sendSignal(SIGTERM);
        const bool savable = c.expectedStart.find(cannotSave) == std::string::npos;
        EXPECT_EQ(program.waitForExit(), savable ? 0 : 4) << program.standardError();
    }
    // The level.dat was written, and only the one.
    EXPECT_TRUE(fs::is_regular_file(dat));
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

}  // namespace
}  // namespace brix::app
