// Failed loads and saves say which step failed and why, on real files.

#include <gtest/gtest.h>

// Permission bits, links and file size limits are POSIX matters; their
// tests run there only.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <sstream>

#include "game/GameState.h"
#include "storage/FileIo.h"
#include "storage/LevelStorage.h"
#include "storage/PlatformFile.h"
#include "storage/StorageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace brix::storage;
using brix::game::GameState;
using brix::storage::test_support::readFile;
#ifndef _WIN32
using brix::storage::test_support::runUnprivileged;
using brix::storage::test_support::worldInReadOnlyFolder;
#endif
using brix::storage::test_support::TempDir;
using brix::storage::test_support::writeFile;

// A complete version 2 native world; its last line "5 1 0\n" is its only change entry.
const std::string kWorld =
    "BRIX_REFORGED_WORLD 2\ngenerated 0\nseed 3\nspawn 1 2 3\nplayer 1 2 3\nselected 0\n"
    "inventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\nchanges 1\n5 1 0\n";

// One world shared by every save case, read from kWorld on the first call. The static flag keeps
// that read's result, so each later call reports a failed read again through EXPECT_TRUE.
GameState& someWorld() {
    static GameState state;
    static const bool loaded = [] {
        std::istringstream in(kWorld);
        return brix::storage::readNativeWorld(state, in);
    }();
    EXPECT_TRUE(loaded);
    return state;
}

// prepare lays out the fresh directory, and act performs the load or save there and returns its
// result.
struct ErrorCase {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::function<StorageResult(const TempDir&)> act;
    StorageStep step;
    std::string message;  // the whole reason line
};

// Each case gets its own directory. After every failure the directory must hold exactly what
// prepare made.
TEST(StorageError, FailuresNameTheStepAndTheSystemsReason) {
    // load(name) builds an act that loads dir/name into a new state, so a failed load touches no
    // shared state.
    const auto load = [](const char* name) {
        return [name](const TempDir& dir) {
            GameState state;
            return loadLevel(state, dir / name);
        };
    };
    // save(name) builds an act that saves the shared world to dir/name.
    const auto save = [](const char* name) {
        return [name](const TempDir& dir) { return saveLevel(someWorld(), dir / name); };
    };
    const auto nothing = [](const TempDir&) {};
    // content is captured by value, so the closure still owns it after the case table is built.
    const auto file = [](const char* name, std::string content) {
        return [name, content](const TempDir& dir) { writeFile(dir / name, content); };
    };
    // In the "short" case, kWorld minus its last six characters drops "5 1 0\n", leaving "changes
    // 1" with no entry.
    const std::vector<ErrorCase> cases = {
        {"save into a missing directory", nothing, save("missing/world.brixworld"),
         StorageStep::CreateTemporary, "create temporary: No such file or directory"},
        {"save level.dat into a missing directory", nothing, save("missing/level.dat"),
         StorageStep::CreateTemporary, "create temporary: No such file or directory"},
        {"save below a plain file", file("plain", "x"), save("plain/world.brixworld"),
         StorageStep::CreateTemporary, "create temporary: Not a directory"},
        {"save over a directory", [](const TempDir& dir) { fs::create_directory(dir / "d"); },
         save("d"), StorageStep::Open, "open: Is a directory"},
        {"save over a file of unknown content", file("notes.txt", "my notes"), save("notes.txt"),
         StorageStep::Parse, "parse: neither a native world nor a level.dat file"},
        {"load a missing file", nothing, load("none.brixworld"), StorageStep::Open,
         "open: No such file or directory"},
        {"load a directory", [](const TempDir& dir) { fs::create_directory(dir / "d"); }, load("d"),
         StorageStep::Open, "open: Is a directory"},
        {"load an empty file", file("empty", ""), load("empty"), StorageStep::Parse,
         "parse: neither a native world nor a level.dat file"},
        {"load a native file with a bad entry",
         file("bad", "BRIX_REFORGED_WORLD 2\ngenerated 0\nseed 3\nspawn 1 x 3\n"), load("bad"),
         StorageStep::Parse, "parse: bad or missing \"spawn\" entry"},
        {"load a native file of an unknown version", file("v3", "BRIX_REFORGED_WORLD 3\n"),
         load("v3"), StorageStep::Parse, "parse: unknown native format version"},
        {"load a native file that ends early", file("short", kWorld.substr(0, kWorld.size() - 6)),
         load("short"), StorageStep::Parse,
         "parse: the change list ends early or holds a bad entry"},
        {"load a damaged level.dat", file("level.dat", std::string("\3\0\0\0\1\0\0\0\x0b", 9)),
         load("level.dat"), StorageStep::Parse, "parse: damaged NBT data"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.prepare(dir);
        // Entries are taken after prepare and before act, so only files the failing call made or
        // removed count.
        const auto before = dir.entries();
        const StorageResult result = c.act(dir);
        // Every case must fail; a success stops the loop.
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error()->step, c.step);
#ifndef _WIN32
        // On POSIX the whole line is compared, as in "open: No such file or directory".
        EXPECT_EQ(result.reason(), c.message);
#else
        // The system's words differ between Windows versions (and Wine): only
        // the step's part of the line is fixed there.
        const std::string step = c.message.substr(0, c.message.find(':') + 2);
        EXPECT_EQ(result.reason().substr(0, step.size()), step);
        // Some system text must follow the step's part.
        EXPECT_GT(result.reason().size(), step.size());
#endif
        EXPECT_EQ(dir.entries(), before);
    }
}

#ifndef _WIN32
// The save into the read-only folder must fail while creating its temporary, with
// permission_denied. It runs unprivileged because root ignores the folder's missing write bits.
// Exit codes 1 to 3 name the failed check.
TEST(StorageError, ReadOnlyDirectoryIsAPermissionError) {
    TempDir dir;
    worldInReadOnlyFolder(dir, kWorld);
    const int status = runUnprivileged([&] {
        const StorageResult result = saveLevel(someWorld(), dir / "ro/world.brixworld");
        if (result.ok()) return 1;
        if (result.error()->step != StorageStep::CreateTemporary) return 2;
        if (result.error()->system != std::errc::permission_denied) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // The world already in the folder is untouched.
    EXPECT_EQ(readFile(dir / "ro/world.brixworld"), kWorld);
}
#endif  // _WIN32

#ifndef _WIN32
// The save runs in a forked child whose file size limit is 4096 bytes. Going past that limit
// raises SIGXFSZ, which by default ends the process, so the child ignores the signal and expects
// the write to fail instead.
TEST(StorageError, FileSizeLimitIsAWriteErrorNotTheEndOfTheProcess) {
    TempDir dir;
    writeFile(dir / "world.brixworld", kWorld);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::ignoreFileSizeLimitSignal();
        const rlimit limit{4096, 4096};
        // Exit codes 10 and 11 mark failures in the child's own setup, apart from the save's
        // checks 1 and 2.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        // Keeps kWorld up to "changes" and puts 5000 entries after it. At six bytes or more per
        // entry, the text alone is far above 4096 bytes.
        std::string big = kWorld.substr(0, kWorld.find("changes")) + "changes 5000\n";
        for (int i = 0; i < 5000; ++i) big += std::to_string(i) + " 1 0\n";
        GameState state;
        std::istringstream in(big);
        if (!brix::storage::readNativeWorld(state, in)) ::_exit(11);
        const StorageResult result = saveLevel(state, dir / "world.brixworld");
        if (result.ok()) ::_exit(1);
        // _exit ends the child without running exit handlers or flushing streams copied from the
        // parent; the exit code alone carries the result.
        if (result.reason() != "write: File too large") ::_exit(2);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by the size-limit signal fails here, with the signal number in the message.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The failed save leaves the old world in place and no temporary beside it.
    EXPECT_EQ(readFile(dir / "world.brixworld"), kWorld);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"world.brixworld"});
}
#endif  // _WIN32

// A save to a target removes the plain, unheld files named ".<target file
// name>.tmp<digits>-<digits>". Every near miss, the held file, the directory and the link must
// stay.
TEST(AbandonedTemporaries, ASaveRemovesThoseOfItsTargetThatNoSaveHolds) {
    TempDir dir;
    const std::vector<std::string> abandoned = {
        ".world.brixworld.tmp123-0", ".world.brixworld.tmp99999-17", ".level.dat.tmp5-5"};
    std::vector<std::string> kept = {
        ".world.brixworld.tmp1-x",      // not the pattern
        ".world.brixworld.tmp-1",       // no process number
        "world.brixworld.tmp1-1",       // no leading dot
        ".other.brixworld.tmp1-1",      // another target
        ".world.brixworld.tmp7-7.bak",  // more after the counter
        ".world.brixworld.tmp8-8",      // held by a running save (below)
        ".world.brixworld.tmp9-9",      // a directory
    };
#ifndef _WIN32
    // Making links needs a privilege on Windows.
    kept.push_back(".world.brixworld.tmp10-10");  // a link
#endif
    // The abandoned temporaries are plain files with partial content.
    for (const auto& name : abandoned) writeFile(dir / name, "half a world");
    for (const auto& name : kept) {
        // tmp9-9 becomes a directory and tmp10-10 a link to the target. tmp8-8 is skipped here
        // because it is created and held open below.
        if (name == ".world.brixworld.tmp9-9")
            fs::create_directory(dir / name);
        else if (name == ".world.brixworld.tmp10-10")
            fs::create_symlink("world.brixworld", dir / name);
        else if (name != ".world.brixworld.tmp8-8")
            writeFile(dir / name, "someone else's");
    }
    // Created and held the way a running save holds its temporary.
    std::error_code error;
    // createNew makes the file and keeps its handle open across both saves.
    const platform::FileHandle held = platform::createNew(dir / ".world.brixworld.tmp8-8", error);
    ASSERT_NE(held, platform::kNoFile) << error.message();

    // This save must clear world.brixworld's two abandoned temporaries, and the next must clear
    // ".level.dat.tmp5-5".
    ASSERT_TRUE(saveLevel(someWorld(), dir / "world.brixworld").ok());
    ASSERT_TRUE(saveLevel(someWorld(), dir / "level.dat").ok());
    // The handle is closed only after both saves, so tmp8-8 was held while each of them ran.
    ASSERT_TRUE(platform::closeFile(held, error));

    // Expected: every kept name plus the two saved files, sorted to compare against dir.entries().
    std::vector<std::string> expected = kept;
    expected.push_back("world.brixworld");
    expected.push_back("level.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
}

TEST(AbandonedTemporaries, NamesFollowOneFixedPattern) {
    // The prefix is a dot, the file name without its directory, and ".tmp".
    EXPECT_EQ(temporaryNamePrefix("dir/world.brixworld"), ".world.brixworld.tmp");
    // A match needs digits, a dash and more digits after the prefix.
    EXPECT_TRUE(isTemporaryNameOf(".world.brixworld.tmp1-0", "dir/world.brixworld"));
    EXPECT_FALSE(isTemporaryNameOf(".world.brixworld.tmp1-", "dir/world.brixworld"));
    EXPECT_FALSE(isTemporaryNameOf(".world.brixworld.tmp-", "dir/world.brixworld"));
    // The target's file name must match exactly, and "world" is not "world.brixworld".
    EXPECT_FALSE(isTemporaryNameOf(".world.brixworld.tmp1-0", "dir/world"));
    // Long names are shortened in the temporary's name, the same way each time.
    const std::string longName(300, 'w');
    // A 300-character file name gives a prefix holding 100 of its characters.
    EXPECT_EQ(temporaryNamePrefix(longName), "." + std::string(100, 'w') + ".tmp");
    EXPECT_TRUE(isTemporaryNameOf("." + std::string(100, 'w') + ".tmp3-4", longName));
}

}  // namespace
