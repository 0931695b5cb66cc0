// The program's loads and saves as a real process: what the user sees when a
// save or a load fails, and that nothing on the way ends the program.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ProgramRunner.h"
#include "support/LineClient.h"

namespace brix::app {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::RunningProgram;
using testing::TempDir;

// A native world that was not generated, with `changes` stone blocks.
std::string nativeWorld(int changes) {
    std::string text =
        "BRIX_REFORGED_WORLD 2\ngenerated 1\nseed 8\nspawn 128 70 128\nplayer 128 70 128\n"
        "selected 0\ninventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\n"
        "changes " +
        std::to_string(changes) + "\n";
    for (int i = 0; i < changes; ++i) text += std::to_string(i) + " 1 0\n";
    return text;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ProgramStorage, SaveBeyondTheFileSizeLimitIsAFailedSaveWithItsReason) {
    TempDir dir;
    const fs::path world = dir.path() / "world.brixworld";
    const std::string old = nativeWorld(2000);
    writeFile(world, old);
    RunningProgram program({"--headless", "--port", "0", "--world", world.string()}, dir.path());
    ASSERT_TRUE(program.waitForListeningPort().has_value()) << program.standardError();
    // The world file needs more than this; the messages fit.
    const rlimit limit{8192, 8192};
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    program.sendSignal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 4);
    EXPECT_EQ(program.standardError(),
              "Could not save world: " + world.string() + "\nReason: write: File too large\n");
    EXPECT_EQ(readFile(world), old);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".world.brixworld.tmp"), std::string::npos)
            << entry.path();
}

TEST(ProgramStorage, FileSystemErrorAtTheShutdownSaveIsReported) {
    TempDir dir;
    // Absent at start-up, so a world is generated; a loop of links by the
    // time of the save, so that not even its existence can be told.
    const fs::path world = dir.path() / "loop" / "world.brixworld";
    RunningProgram program({"--headless", "--port", "0", "--seed", "3", "--world", world.string()},
                           dir.path());
    ASSERT_TRUE(program.waitForListeningPort().has_value()) << program.standardError();
    fs::create_symlink("loop", dir.path() / "loop");
    program.sendSignal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 4);
    // At start-up the directory is missing: the user hears it at once.
    EXPECT_EQ(program.standardError(), "Warning: the world cannot be saved to " + world.string() +
                                           "\nReason: create temporary: No such file or directory\n"
                                           "Could not save world: " +
                                           world.string() +
                                           "\nReason: open: Too many levels of symbolic links\n");
}

TEST(ProgramStorage, WorldThatDoesNotLoadIsReportedWithTheReason) {
    TempDir dir;
    const fs::path world = dir.path() / "world.brixworld";
    std::string damaged = nativeWorld(3);
    damaged.resize(damaged.size() - 4);
    writeFile(world, damaged);
    RunningProgram program({"--headless", "--port", "0", "--world", world.string()}, dir.path());
    EXPECT_EQ(program.waitForExit(), 3);
    EXPECT_EQ(program.standardError(),
              "Could not load world: " + world.string() +
                  "\nReason: parse: the change list ends early or holds a bad entry\n");
    EXPECT_EQ(readFile(world), damaged);
}

// A device or a named pipe given as the world is refused with the cause in
// words, not the system's "Invalid argument"; nothing is written to it.
TEST(ProgramStorage, WorldThatIsNotARegularFileIsNamedSo) {
    TempDir dir;
    const fs::path fifo = dir.path() / "pipe.brixworld";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const fs::path& world : {fs::path("/dev/full"), fifo}) {
        SCOPED_TRACE(world.string());
        RunningProgram program({"--headless", "--port", "0", "--world", world.string()},
                               dir.path());
        EXPECT_EQ(program.waitForExit(), 3);
        EXPECT_EQ(program.standardError(),
                  "Could not load world: " + world.string() + "\nReason: open: not a regular file\n");
    }
}

// A level.dat keeps no block changes: said at start, and once more at the
// end of a run that made some.
TEST(ProgramStorage, LevelDatWorldRemindsAtTheEndThatBlockChangesAreDropped) {
    TempDir dir;
    const fs::path world = dir.path() / "level.dat";
    const std::string atStart = "Warning: block changes are not saved in a level.dat world: " +
                                world.string() +
                                "\nIt keeps the seed, the spawn point and the player position "
                                "only; a .brixworld file keeps everything.\n";
    const std::string atEnd =
        "Reminder: the block changes of this run are not kept in a level.dat world: " +
        world.string() + "\nSave to a .brixworld file (--world NAME.brixworld) to keep them.\n";
    for (const bool changeABlock : {false, true}) {
        SCOPED_TRACE(changeABlock ? "a block changed" : "no block changed");
        RunningProgram program(
            {"--headless", "--port", "0", "--seed", "4", "--world", world.string()}, dir.path());
        const auto port = program.waitForListeningPort();
        ASSERT_TRUE(port.has_value()) << program.standardError();
        if (changeABlock) {
            ::brix::testing::LineClient script(*port);
            ASSERT_TRUE(script.sendLine("world.setBlock(0,20,0,41)"));
            EXPECT_EQ(script.ask("world.getBlock(0,20,0)"), "41");
        }
        program.sendSignal(SIGTERM);
        EXPECT_EQ(program.waitForExit(), 0);
        EXPECT_EQ(program.standardError(), atStart + (changeABlock ? atEnd : ""));
    }
}

// chmod 444 is the user's word, also for root: said at start, the save at
// the end refused with its reason and exit code 4, the file as it was.
TEST(ProgramStorage, ReadOnlyWorldFileIsLeftAlone) {
    TempDir dir;
    const fs::path world = dir.path() / "world.brixworld";
    const std::string old = nativeWorld(3);
    writeFile(world, old);
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(world, readOnly);
    RunningProgram program({"--headless", "--port", "0", "--world", world.string()}, dir.path());
    ASSERT_TRUE(program.waitForListeningPort().has_value()) << program.standardError();
    const std::string reason = "Reason: rename: the file is marked read-only (Permission denied)\n";
    EXPECT_EQ(program.standardError(),
              "Warning: the world cannot be saved to " + world.string() + "\n" + reason);
    program.sendSignal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 4);
    EXPECT_EQ(program.standardError(), "Warning: the world cannot be saved to " + world.string() +
                                           "\n" + reason + "Could not save world: " +
                                           world.string() + "\n" + reason);
    EXPECT_EQ(readFile(world), old);
    EXPECT_EQ(fs::status(world).permissions(), readOnly);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
        << "the world, stdout.txt and stderr.txt only";
}

}  // namespace
}  // namespace brix::app
