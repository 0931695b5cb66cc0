/*
 * Checks keepPreviousWorld, which copies an existing world file to the path backupPathOf gives and
 * reports the outcome both as a BackupResult and as MessageLog entries. A regular file yields
 * Kept, one log line and a single backup beside the world, with no temporary file left behind. A
 * missing path or a directory yields NothingToKeep and no log. A backup that cannot be written or
 * a world that cannot be read yields Failed, with the same two lines on standard error and in the
 * log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "client/WorldBackup.h"
#include "support/ReadFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using brix::client::backupPathOf;
using brix::client::BackupResult;
using brix::client::keepPreviousWorld;
using brix::client::MessageLog;

using brix::testing::readFile;

class WorldBackupTest : public ::testing::Test {
protected:
    brix::testing::TempDir tmp_;
    MessageLog log_;
};

TEST_F(WorldBackupTest, KeepsOneGenerationBesideTheWorld) {
    const fs::path world = tmp_ / "my world.brixworld";
    EXPECT_EQ(backupPathOf(world), tmp_ / "my world.brixworld.bak");
    // Each byte is the low eight bits of i * 7, so the content holds zero bytes throughout (i = 0
    // gives 0, i = 37 gives 259, stored as 3); the copy must be byte for byte and must not stop at
    // a NUL.
    std::string content(300000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    tmp_.write("my world.brixworld", content);
    // The older backup must be replaced, not kept beside the new one and not appended to.
    tmp_.write("my world.brixworld.bak", "an older backup");

    EXPECT_EQ(keepPreviousWorld(world, log_, 4.0), BackupResult::Kept);
    EXPECT_EQ(readFile(backupPathOf(world)), content);
    EXPECT_EQ(readFile(world), content) << "the world itself is only read";
    ASSERT_EQ(log_.entries().size(), 1u);
    EXPECT_EQ(log_.entries()[0].text, "Previous world kept as " + backupPathOf(world).string());
    // The entry carries the time passed to keepPreviousWorld.
    EXPECT_EQ(log_.entries()[0].time, 4.0);
    // Nothing but the world and its backup: the temporary file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp_.path()), fs::directory_iterator()), 2);
}

TEST_F(WorldBackupTest, NothingToKeepWithoutARegularFile) {
    tmp_.makeDir("folder.brixworld");
    // A missing path and a directory are treated alike: no backup appears and nothing is logged.
    for (const fs::path& world : {tmp_ / "missing.brixworld", tmp_ / "folder.brixworld"}) {
        EXPECT_EQ(keepPreviousWorld(world, log_, 1.0), BackupResult::NothingToKeep);
        EXPECT_FALSE(fs::exists(backupPathOf(world)));
    }
    EXPECT_TRUE(log_.entries().empty());
}

TEST_F(WorldBackupTest, AFileThatCannotBeKeptIsReportedAndTheWorldStays) {
    const fs::path world = tmp_.write("world.brixworld", "the player's building");
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& world);
        bool rootIgnores;  // root reads whatever the permissions say
        std::string reason;
    };
    const Case cases[] = {
        {"backup path is a directory",
         [](const fs::path& w) { fs::create_directories(backupPathOf(w) / "inside"); }, false,
         "Reason: rename: Is a directory"},
        {"world file cannot be read",
         [](const fs::path& w) { fs::permissions(w, fs::perms::none); }, true,
         "Reason: open: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootIgnores && ::geteuid() == 0) continue;
        MessageLog log;
        c.prepare(world);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(keepPreviousWorld(world, log, 2.0), BackupResult::Failed);
        const std::string line = "Could not keep previous world as " + backupPathOf(world).string();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line + "\n" + c.reason + "\n");
        ASSERT_EQ(log.entries().size(), 2u);
        EXPECT_EQ(log.entries()[0].text, line);
        EXPECT_EQ(log.entries()[1].text, c.reason);
        // Restores read access so the check below can read the world again.
        fs::permissions(world, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(readFile(world), "the player's building");
        // Each case must start without a backup; the first case leaves a directory at that path.
        fs::remove_all(backupPathOf(world));
    }
}

}  // namespace
