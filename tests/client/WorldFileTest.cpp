/*
 * Checks the client's world file functions: worldFileExists answers true, false or nullopt, and
 * loadWorldFile and saveWorldFile return whether they succeeded. Success prints nothing and logs
 * nothing, and so does loading a file that is not there. Every other failure writes a "Could not
 * ..." line and a "Reason: ..." line to standard error, and adds both lines to the MessageLog at
 * the time passed in. The self-referencing link made in SetUp gives a file system error that is
 * not "not found".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "client/WorldFile.h"
#include "game/GameState.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using brix::client::loadWorldFile;
using brix::client::MessageLog;
using brix::client::saveWorldFile;
using brix::client::worldFileExists;

class WorldFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A link to itself: any question about a path below it fails with an
        // error other than "not found".
        fs::create_symlink("loop", tmp_ / "loop");
    }

    // Runs action with standard error captured and returns what it wrote.
    template <typename Action>
    static std::string stderrOf(Action action) {
        ::testing::internal::CaptureStderr();
        action();
        return ::testing::internal::GetCapturedStderr();
    }

    brix::testing::TempDir tmp_;
    brix::game::GameState state_;
    MessageLog log_;
};

TEST_F(WorldFileTest, SuccessfulSaveAndLoadReportNothing) {
    state_.newWorld(5);
    const fs::path world = tmp_ / "world.brixworld";
    const std::string err = stderrOf([&] {
        // Before the save the file is simply absent, which gives false and not nullopt.
        EXPECT_EQ(worldFileExists(world, log_, 1.0), false);
        EXPECT_TRUE(saveWorldFile(state_, world, log_, 1.0));
        EXPECT_EQ(worldFileExists(world, log_, 1.0), true);
        brix::game::GameState loaded;
        EXPECT_TRUE(loadWorldFile(loaded, world, log_, 1.0));
        EXPECT_TRUE(loaded.isGenerated());
        EXPECT_EQ(loaded.seed(), 5u);
    });
    EXPECT_EQ(err, "");
    EXPECT_TRUE(log_.entries().empty());
}

TEST_F(WorldFileTest, OnlyAMissingFileLoadsWithoutAWord) {
    state_.newWorld(5);
    tmp_.write("garbage.brixworld", "not a world");
    const std::string missing = stderrOf(
        [&] { EXPECT_FALSE(loadWorldFile(state_, tmp_ / "missing.brixworld", log_, 1.0)); });
    EXPECT_EQ(missing, "");
    EXPECT_TRUE(log_.entries().empty());

    // A file that is there but is no world says so: the player would
    // otherwise wonder why L did nothing.
    const fs::path garbage = tmp_ / "garbage.brixworld";
    const std::string line = "Could not load world: " + garbage.string();
    const std::string reason = "Reason: parse: neither a native world nor a level.dat file";
    const std::string err =
        stderrOf([&] { EXPECT_FALSE(loadWorldFile(state_, garbage, log_, 1.0)); });
    EXPECT_EQ(err, line + "\n" + reason + "\n");
    // The log holds the same two lines as standard error, queried at the time the load was made.
    EXPECT_EQ(log_.visible(1.0, 10.0), (std::vector<std::string>{line, reason}));
    EXPECT_TRUE(state_.isGenerated()) << "a failed load leaves the state alone";
    EXPECT_EQ(brix::client::noSavedWorldLine(tmp_ / "missing.brixworld"),
              "No saved world yet: " + (tmp_ / "missing.brixworld").string() + " (N creates one)");
}

TEST_F(WorldFileTest, FailedSavesAreReportedOnStandardErrorAndInTheLog) {
    // The text is 14 bytes long; the size check after the loop compares against that number to
    // show the save left the file untouched.
    tmp_.write("unknown.brixworld", "neither format");
    // The message stays as it was; the storage layer's reason follows it.
    const std::pair<fs::path, std::string> cases[] = {
        {tmp_ / "no-such-directory" / "world.brixworld",
         "Reason: create temporary: No such file or directory"},
        {tmp_ / "unknown.brixworld",  // existing file of no known format
         "Reason: parse: neither a native world nor a level.dat file"},
        {tmp_ / "loop" / "world.brixworld", "Reason: open: Too many levels of symbolic links"},
    };
    // In the unknown-format case the save fails with a parse reason, so an existing file is read
    // before it is overwritten.
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        MessageLog log;
        // Starts as true, so the expectation below passes only if saveWorldFile really returned
        // false.
        bool saved = true;
        const std::string err = stderrOf([&] { saved = saveWorldFile(state_, path, log, 7.5); });
        const std::string line = "Could not save world: " + path.string();
        EXPECT_FALSE(saved);
        EXPECT_EQ(err, line + "\n" + reason + "\n");
        EXPECT_EQ(log.visible(7.5, 10.0), (std::vector<std::string>{line, reason}));
    }
    EXPECT_EQ(
        fs::exists(tmp_ / "unknown.brixworld") && fs::file_size(tmp_ / "unknown.brixworld") == 14,
        true)
        << "a file of unknown format is left as it was";
}

TEST_F(WorldFileTest, FileSystemErrorsOnLoadAreReportedNotThrown) {
    const fs::path world = tmp_ / "loop" / "world.brixworld";
    const std::string line = "Could not load world: " + world.string();
    // Starts as true so the check below can only pass if worldFileExists returned nullopt.
    std::optional<bool> exists = true;
    bool loaded = true;
    const std::string err = stderrOf([&] {
        exists = worldFileExists(world, log_, 2.0);
        loaded = loadWorldFile(state_, world, log_, 3.0);
    });
    EXPECT_EQ(exists, std::nullopt);
    EXPECT_FALSE(loaded);
    const std::string reason = "Too many levels of symbolic links";
    // The existence check's reason has no "open:" prefix, while the load's has one; together they
    // give four lines in order.
    EXPECT_EQ(err, line + "\nReason: " + reason + "\n" + line + "\nReason: open: " + reason + "\n");
    // Entries 0 and 1 come from worldFileExists at time 2.0, and entries 2 and 3 from the load at
    // time 3.0.
    ASSERT_EQ(log_.entries().size(), 4u);
    EXPECT_EQ(log_.entries()[2].text, line);
    EXPECT_EQ(log_.entries()[3].text, "Reason: open: " + reason);
    EXPECT_EQ(log_.entries()[3].time, 3.0);
}

}  // namespace
