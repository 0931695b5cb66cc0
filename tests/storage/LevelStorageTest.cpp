/*
 * Tests how a level format is chosen and the entry points that use that choice: loadLevel,
 * saveLevel, detectLevelFormat, formatFromExtension and checkSaveTarget. An existing file's format
 * comes from its content, either the native magic text or a complete Kite frame. A new file's
 * format comes from its name, where ".dat" means Kite. Content that matches neither format is
 * neither loaded nor overwritten. The SafeSave tests check on POSIX that failed saves leave the
 * old file and no temporary behind. They also check that permission bits survive a replace, that a
 * file without write bits is never replaced, and that a symbolic link stays a link.
 */
#include <gtest/gtest.h>

// Permission bits, symbolic links, named pipes and file size limits are
// POSIX matters; their tests run there only.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <sstream>

#include "game/GameState.h"
#include "storage/KiteLevel.h"
#include "storage/LevelStorage.h"
#include "storage/StorageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using brix::game::GameState;
using brix::game::packedPos;
using brix::storage::detectLevelFormat;
using brix::storage::formatFromExtension;
using brix::storage::LevelFormat;
using brix::storage::loadLevel;
using brix::storage::saveLevel;
using brix::storage::StorageStep;
using brix::storage::test_support::nativeText;
using brix::storage::test_support::readFile;
#ifndef _WIN32
using brix::storage::test_support::runUnprivileged;
#endif
using brix::storage::test_support::snapshot;
using brix::storage::test_support::TempDir;
using brix::storage::test_support::writeFile;

// A native file for a world that was not generated, with `changes` entries.
std::string nativeFile(int changes, int seed = 9) {
    // The text is native version 2 and not generated. Change i goes to x = i % 256, z = (i / 256)
    // % 256, y = (i / 65536) % 128, so i = 300 gives (44, 0, 1), and keys stay distinct up to
    // 256*256*128 entries.
    std::string text = "BRIX_REFORGED_WORLD 2\ngenerated 0\nseed " + std::to_string(seed) +
                       "\nspawn 4 5 6\nplayer 1.5 2.5 3.5\nselected 1\n"
                       "inventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\n"
                       "changes " +
                       std::to_string(changes) + "\n";
    for (int i = 0; i < changes; ++i)
        text += std::to_string(packedPos(i % 256, (i / 65536) % 128, (i / 256) % 256)) + " 1 0\n";
    return text;
}

// A state with content, made without generating a world.
void fill(GameState& state, int changes, int seed = 9) {
    // An ASSERT inside a void helper only returns from the helper; the calling test goes on.
    std::istringstream in(nativeFile(changes, seed));
    ASSERT_TRUE(brix::storage::readNativeWorld(state, in));
}

// Only the seed varies; spawn and position are fixed. The result is dereferenced on the assumption
// that the encode succeeds.
std::string kiteFile(std::uint32_t seed) {
    return *brix::storage::encodeKiteLevel({seed, {1, 2, 3}, 4.0f, 5.0f, 6.0f});
}

// Kite is chosen only when the file name ends in lower-case ".dat" with something before it. So
// "..dat" counts, while ".dat", upper case, a later suffix and a ".dat" directory name do not.
TEST(LevelFormat, ExtensionDecidesOnlyForNewFiles) {
    const std::vector<std::pair<const char*, LevelFormat>> cases = {
        {"level.dat", LevelFormat::Kite},
        {"dir/x.tar.dat", LevelFormat::Kite},
        {"..dat", LevelFormat::Kite},
        {"level.DAT", LevelFormat::Legacy},
        {"level.Dat", LevelFormat::Legacy},
        {".dat", LevelFormat::Legacy},
        {"world", LevelFormat::Legacy},
        {"world.brixworld", LevelFormat::Legacy},
        {"level.dat.bak", LevelFormat::Legacy},
        {"dir.dat/world", LevelFormat::Legacy},
        {".", LevelFormat::Legacy},
        {"..", LevelFormat::Legacy},
        {"", LevelFormat::Legacy},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(formatFromExtension(path), format) << path;
}

// Names play no part here: a Kite file named .brixworld is still Kite. Kite needs a header length
// that exactly matches the bytes after it, and zero or over 16 MiB is refused. Legacy needs the
// full case-sensitive magic at the start, whatever follows it.
TEST(LevelFormat, DetectionLooksAtContentOnly) {
    TempDir dir;
    const std::string kite = kiteFile(5);
    std::string zeroLength = kite.substr(0, 8);
    zeroLength[4] = 0;
    std::string hugeLength = kite;
    // Bytes 4 to 7 are the little-endian length word.
    hugeLength[4] = 1, hugeLength[5] = 0, hugeLength[6] = 0, hugeLength[7] = 1;  // 16 MiB + 1
    const std::vector<std::tuple<const char*, std::string, LevelFormat>> cases = {
        {"kite.brixworld", kite, LevelFormat::Kite},
        {"kite-long.dat", kite + "x", LevelFormat::None},
        {"kite-short.dat", kite.substr(0, kite.size() - 1), LevelFormat::None},
        {"zero-length.dat", zeroLength, LevelFormat::None},
        {"huge-length.dat", hugeLength, LevelFormat::None},
        {"native.dat", nativeFile(0), LevelFormat::Legacy},
        {"magic-then-junk", "BRIX_REFORGED_WORLD\xff\x01", LevelFormat::Legacy},
        {"magic-only", "BRIX_REFORGED_WORLD", LevelFormat::Legacy},
        {"magic-cut", "BRIX_REFORGED_WORL", LevelFormat::None},
        {"lower-case", "brix_reforged_world 2", LevelFormat::None},
        {"empty", "", LevelFormat::None},
    };
    for (const auto& [name, content, format] : cases) {
        writeFile(dir / name, content);
        EXPECT_EQ(detectLevelFormat(dir / name), format) << name;
    }
    EXPECT_EQ(detectLevelFormat(dir / "missing"), LevelFormat::None);
    EXPECT_EQ(detectLevelFormat(dir.path()), LevelFormat::None);
#ifndef _WIN32
    // A named pipe is refused at once instead of waiting for a writer.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Load and save refuse the pipe as well, instead of blocking.
    EXPECT_EQ(detectLevelFormat(dir / "pipe"), LevelFormat::None);
    GameState state;
    EXPECT_FALSE(loadLevel(state, dir / "pipe"));
    EXPECT_FALSE(saveLevel(state, dir / "pipe"));
#endif
}

// The reader is picked from the content, not the extension. Unknown, empty or unsupported content
// fails, and so does a missing file. The native magic with version 7 is seen as native but is then
// rejected by the native reader.
TEST(LevelStorage, LoadPicksTheReaderByContent) {
    TempDir dir;
    writeFile(dir / "native.dat", nativeFile(3, 4242));
    GameState state;
    ASSERT_TRUE(loadLevel(state, dir / "native.dat"));
    EXPECT_EQ(state.seed(), 4242u);
    EXPECT_EQ(state.changes().size(), 3u);

    const auto before = snapshot(state);
    writeFile(dir / "unknown.brixworld", "hello");
    writeFile(dir / "empty.brixworld", "");
    writeFile(dir / "broken.brixworld", "BRIX_REFORGED_WORLD 7");
    for (const char* name : {"unknown.brixworld", "empty.brixworld", "broken.brixworld", "none"})
        EXPECT_FALSE(loadLevel(state, dir / name)) << name;
    // None of the failed loads may leave a trace in the state.
    EXPECT_EQ(snapshot(state), before);

    // A level.dat under a native name is still read as level.dat.
    writeFile(dir / "kite.brixworld", kiteFile(31));
    ASSERT_TRUE(loadLevel(state, dir / "kite.brixworld"));
    // A Kite load regenerates the world from the seed, so the three changes loaded before are
    // gone.
    EXPECT_TRUE(state.isGenerated());
    EXPECT_EQ(state.seed(), 31u);
    EXPECT_EQ(state.getSpawn(), (brix::BlockPos{1, 2, 3}));
    EXPECT_TRUE(state.changes().empty());
}

TEST(LevelStorage, SaveKeepsTheFormatOfAnExistingFile) {
    TempDir dir;
    GameState state;
    fill(state, 2);
    const std::string native = nativeText(state);

    // New files: by extension.
    ASSERT_TRUE(saveLevel(state, dir / "new.dat"));
    // A new ".dat" file holds the Kite encoding of the state's seed 9, spawn 4 5 6 and position
    // 1.5 2.5 3.5.
    EXPECT_EQ(readFile(dir / "new.dat"),
              kiteFile(9).substr(0, 0) +
                  *brix::storage::encodeKiteLevel({9, {4, 5, 6}, 1.5f, 2.5f, 3.5f}));
    // (A name of its own for the upper-case one: on Windows "new.DAT" is the
    // file "new.dat" that now exists.)
    for (const char* name : {"upper.DAT", "new", "new.brixworld", ".dat"}) {
        ASSERT_TRUE(saveLevel(state, dir / name)) << name;
        EXPECT_EQ(readFile(dir / name), native) << name;
    }

    // Existing files: by content, whatever the name.
    writeFile(dir / "kite.brixworld", kiteFile(1));
    ASSERT_TRUE(saveLevel(state, dir / "kite.brixworld"));
    EXPECT_EQ(detectLevelFormat(dir / "kite.brixworld"), LevelFormat::Kite);
    EXPECT_EQ(brix::storage::parseKiteLevel(readFile(dir / "kite.brixworld"))->seed, 9u);
    writeFile(dir / "native.dat", nativeFile(0, 1));
    ASSERT_TRUE(saveLevel(state, dir / "native.dat"));
    EXPECT_EQ(readFile(dir / "native.dat"), native);

    // Unknown content is never overwritten.
    writeFile(dir / "notes.txt", "my notes");
    // A valid Kite file with one byte added is no longer recognised, so the save refuses to
    // replace it, just as it refuses plain text and a directory.
    std::string almostKite = kiteFile(1) + "!";
    writeFile(dir / "almost.dat", almostKite);
    EXPECT_FALSE(saveLevel(state, dir / "notes.txt"));
    EXPECT_FALSE(saveLevel(state, dir / "almost.dat"));
    EXPECT_FALSE(saveLevel(state, dir.path()));
    EXPECT_EQ(readFile(dir / "notes.txt"), "my notes");
    EXPECT_EQ(readFile(dir / "almost.dat"), almostKite);
}

#ifndef _WIN32
// A link that points to itself makes the existence check fail. Load and save both report the Open
// step with the too-many-links error, and detection gives None.
TEST(LevelStorage, ExistenceThatCannotBeToldIsAFailureToOpen) {
    TempDir dir;
    fs::create_symlink("loop", dir / "loop");
    GameState state;
    for (const auto& result : {loadLevel(state, dir / "loop" / "world.brixworld"),
                               saveLevel(state, dir / "loop" / "world.brixworld")}) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error()->step, StorageStep::Open);
        EXPECT_EQ(result.error()->system, std::errc::too_many_symbolic_link_levels);
    }
    EXPECT_EQ(detectLevelFormat(dir / "loop" / "world.brixworld"), LevelFormat::None);
}
#endif  // _WIN32

// A save into a missing directory fails for both formats. It neither creates the directory nor
// leaves anything in the test directory.
TEST(SafeSave, MissingDirectoryFailsAndCreatesNothing) {
    TempDir dir;
    GameState state;
    fill(state, 1);
    for (const char* name : {"missing/world.brixworld", "missing/level.dat"}) {
        EXPECT_FALSE(saveLevel(state, dir / name)) << name;
    }
    EXPECT_TRUE(dir.entries().empty());
}

#ifndef _WIN32
// The outer directory gets read and search bits for everyone, so the unprivileged run can reach
// "ro". "ro" has no write bits for anyone, so no file can be created in it.
TEST(SafeSave, ReadOnlyDirectoryFailsAndKeepsTheOldFile) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec |
                                    fs::perms::others_read | fs::perms::group_exec |
                                    fs::perms::group_read);
    fs::create_directory(dir / "ro");
    const std::string old = nativeFile(1, 1);
    writeFile(dir / "ro/world.brixworld", old);
    writeFile(dir / "ro/level.dat", kiteFile(2));
    fs::permissions(dir / "ro/world.brixworld", fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir / "ro/level.dat", fs::perms::owner_read | fs::perms::owner_write |
                                              fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // The lambda's code must be 0. A code of 10 means the state could not be built. Bits 1, 2 and
    // 4 flag a native, Kite or new-file save that succeeded.
    const int status = runUnprivileged([&] {
        GameState state;
        std::istringstream in(nativeFile(5, 5));
        if (!brix::storage::readNativeWorld(state, in)) return 10;
        const bool native = saveLevel(state, dir / "ro/world.brixworld").ok();
        const bool kite = saveLevel(state, dir / "ro/level.dat").ok();
        const bool fresh = saveLevel(state, dir / "ro/new.brixworld").ok();
        return (native ? 1 : 0) | (kite ? 2 : 0) | (fresh ? 4 : 0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(dir / "ro/world.brixworld"), old);
    EXPECT_EQ(readFile(dir / "ro/level.dat"), kiteFile(2));
    // Only the two original files may be left: no temporary and no new.brixworld.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "ro"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"level.dat", "world.brixworld"}));
}
#endif  // _WIN32

#ifndef _WIN32
TEST(SafeSave, WriteFailureMidwayKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string old = nativeFile(2, 1);
    writeFile(dir / "world.brixworld", old);
    // The save runs in a child process, so the file size limit does not affect the test runner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Files may not grow past 4 KiB: the save runs out of room like on
        // a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        // 5000 change lines take far more than 4096 bytes. SIGXFSZ is ignored, so a write past the
        // limit returns an error instead of killing the child.
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        GameState state;
        std::istringstream in(nativeFile(5000, 5));
        if (!brix::storage::readNativeWorld(state, in)) ::_exit(11);
        ::_exit(saveLevel(state, dir / "world.brixworld") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(dir / "world.brixworld"), old);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"world.brixworld"}));
}
#endif  // _WIN32

#ifndef _WIN32
// For three modes and both formats, a first save creates the file, its mode is then set, and a
// second save replaces it. The mode must survive the replace, group write included.
TEST(SafeSave, ReplacedFileKeepsItsPermissionBits) {
    TempDir dir;
    GameState state;
    fill(state, 3);
    for (const auto mode :
         {fs::perms::owner_read | fs::perms::owner_write,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
              fs::perms::others_read,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write}) {
        for (const char* name : {"world.brixworld", "level.dat"}) {
            const auto path = dir / name;
            // The file is removed first, so the first save always creates a new one.
            fs::remove(path);
            ASSERT_TRUE(saveLevel(state, path));
            fs::permissions(path, mode);
            ASSERT_TRUE(saveLevel(state, path));
            EXPECT_EQ(fs::status(path).permissions(), mode) << name;
        }
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"level.dat", "world.brixworld"}));
}
#endif  // _WIN32

#ifndef _WIN32
// The bits are the user's word whoever saves: this runs as the tester, who
// may be root, whom the system itself would let write. Through a link too.
TEST(SafeSave, FileWithoutWriteBitsIsNeverReplaced) {
    TempDir dir;
    GameState state;
    fill(state, 3);
    const std::string old = nativeFile(1, 1);
    // None of the three modes has owner write, and the link case checks the mode of the link's
    // target.
    for (const auto mode : {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                            fs::perms::owner_read, fs::perms::owner_read | fs::perms::owner_exec}) {
        for (const char* name : {"world.brixworld", "level.dat", "link.brixworld"}) {
            SCOPED_TRACE(name);
            const fs::path real = dir / (std::string(name) == "link.brixworld" ? "real" : name);
            fs::remove(dir / name);
            fs::remove(real);
            writeFile(real, old);
            if (real != dir / name) fs::create_symlink("real", dir / name);
            fs::permissions(real, mode);
            for (const auto& result :
                 {saveLevel(state, dir / name), brix::storage::checkSaveTarget(dir / name)}) {
                ASSERT_FALSE(result.ok());
                EXPECT_EQ(result.reason(),
                          "rename: the file is marked read-only (Permission denied)");
            }
            // The failed save must not change the target's mode.
            EXPECT_EQ(fs::status(real).permissions(), mode);
            fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(readFile(real), old);
            fs::remove(real);
            fs::remove(dir / name);
        }
    }
    // Every file and link was removed, so an empty directory shows that no temporaries were left.
    EXPECT_TRUE(dir.entries().empty());
}
#endif  // _WIN32

#ifndef _WIN32
// There is a relative link, plus an absolute link reached through a second link. After saving, all
// links are still links, their final targets hold the new content, and neither directory gains a
// file.
TEST(SafeSave, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    TempDir dir;
    fs::create_directory(dir / "real");
    writeFile(dir / "real/world.brixworld", nativeFile(0, 1));
    writeFile(dir / "real/level.dat", kiteFile(1));
    // A relative link, and a chain of two links.
    fs::create_symlink("real/world.brixworld", dir / "link.brixworld");
    fs::create_symlink(dir / "real/level.dat", dir / "inner.dat");
    fs::create_symlink("inner.dat", dir / "outer.dat");

    GameState state;
    fill(state, 4, 77);
    ASSERT_TRUE(saveLevel(state, dir / "link.brixworld"));
    ASSERT_TRUE(saveLevel(state, dir / "outer.dat"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.brixworld"));
    EXPECT_TRUE(fs::is_symlink(dir / "outer.dat"));
    EXPECT_TRUE(fs::is_symlink(dir / "inner.dat"));
    EXPECT_EQ(readFile(dir / "real/world.brixworld"), nativeText(state));
    EXPECT_EQ(brix::storage::parseKiteLevel(readFile(dir / "real/level.dat"))->seed, 77u);
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"inner.dat", "link.brixworld", "outer.dat", "real"}));
    std::vector<std::string> real;
    for (const auto& entry : fs::directory_iterator(dir / "real"))
        real.push_back(entry.path().filename().string());
    EXPECT_EQ(real.size(), 2u);
}
#endif  // _WIN32

// 70000 changes pass 65536, so keys with y = 1 are used too. The change set must survive save and
// load, and only the world file may remain.
TEST(SafeSave, LargeWorldRoundTripsThroughTheEntryPoints) {
    TempDir dir;
    GameState state;
    fill(state, 70000);
    ASSERT_TRUE(saveLevel(state, dir / "world.brixworld"));
    GameState loaded;
    ASSERT_TRUE(loadLevel(loaded, dir / "world.brixworld"));
    EXPECT_EQ(loaded.changes(), state.changes());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"world.brixworld"}));
}

}  // namespace
