// Learning before any save whether a world file will keep the world: the
// format a save would write, and whether it could be written at all, on
// real files; the check itself leaves nothing behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "game/GameState.h"
#include "storage/FileIo.h"
#include "storage/LevelStorage.h"
#include "storage/StorageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace brix::storage;
using brix::storage::test_support::readFile;
using brix::storage::test_support::TempDir;
using brix::storage::test_support::writeFile;
#ifndef _WIN32
using brix::storage::test_support::runUnprivileged;
using brix::storage::test_support::worldInReadOnlyFolder;
#endif

// A version 2 native world that serves as an existing, readable target.
const std::string kNative =
    "BRIX_REFORGED_WORLD 2\ngenerated 0\nseed 3\nspawn 1 2 3\nplayer 1 2 3\nselected 0\n"
    "inventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\nchanges 1\n5 1 0\n";

// The format comes from an existing file's content when it can be read, else from the extension.
// ".dat" gives Kite, and any other name, even one without an extension, gives Legacy. An existing
// file of unknown content gives None.
TEST(SaveTarget, FormatIsTheExistingFilesOwnElseTheExtensions) {
    TempDir dir;
    brix::game::GameState state;
    // Saving to a ".dat" name writes the level.dat form, which the next line copies under a native
    // extension.
    ASSERT_TRUE(saveLevel(state, dir / "kite.dat"));
    // The copied content outweighs the ".brixworld" extension in the cases below.
    writeFile(dir / "kite-named.brixworld", readFile(dir / "kite.dat"));
    writeFile(dir / "native-named.dat", kNative);
    writeFile(dir / "neither.brixworld", "not a world");
    struct Case {
        fs::path path;
        LevelFormat format;
    };
    const std::vector<Case> cases = {
        {dir / "new.dat", LevelFormat::Kite},
        {dir / "new.brixworld", LevelFormat::Legacy},
        {dir / "new", LevelFormat::Legacy},
        {dir / "kite-named.brixworld", LevelFormat::Kite},
        {dir / "native-named.dat", LevelFormat::Legacy},
        {dir / "neither.brixworld", LevelFormat::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        EXPECT_EQ(saveFormatOf(c.path), c.format);
    }
}

TEST(SaveTarget, CheckFailsWhereTheSaveWouldAndLeavesNothingBehind) {
    TempDir dir;
    writeFile(dir / "world.brixworld", kNative);
    writeFile(dir / "neither.brixworld", "not a world");
    struct Case {
        fs::path path;
        bool ok;
        StorageStep step;
        std::optional<std::errc> system;  // none: the content was at fault
    };
    const auto noSuchFile = std::errc::no_such_file_or_directory;
    // The first three targets must pass, both existing and new ones. A missing directory and an
    // empty path both fail where the temporary would be made, with the system's no-such-file
    // error.
    const std::vector<Case> cases = {
        {dir / "world.brixworld", true, {}, {}},
        {dir / "new.brixworld", true, {}, {}},
        {dir / "new.dat", true, {}, {}},
        {dir / "missing" / "world.brixworld", false, StorageStep::CreateTemporary, noSuchFile},
        {fs::path(), false, StorageStep::CreateTemporary, noSuchFile},
        // A save never replaces a file it does not understand.
        {dir / "neither.brixworld", false, StorageStep::Parse, {}},
    };
    // Entries are listed once before all checks, so every check is held to the same list.
    const auto before = dir.entries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const StorageResult checked = checkSaveTarget(c.path);
        ASSERT_EQ(checked.ok(), c.ok) << checked.reason();
        if (!c.ok) {
            EXPECT_EQ(checked.error()->step, c.step);
            if (c.system) {
                EXPECT_TRUE(checked.error()->system == *c.system) << checked.reason();
            } else {
                // A Parse failure carries no system error.
                EXPECT_FALSE(checked.error()->system) << checked.reason();
            }
        }
        EXPECT_EQ(dir.entries(), before) << "the check created or removed a file";
    }
    // The existing world keeps its content after every check.
    EXPECT_EQ(readFile(dir / "world.brixworld"), kNative);
}

#ifndef _WIN32
// checkWritable runs in a child whose rights are dropped when the tests run as root, since root
// would write into the read-only folder anyway. The child exits with 1, 2 or 3 to name the failed
// expectation, and with 0 on success.
TEST(SaveTarget, ReadOnlyDirectoryIsFoundOutBeforeAnySave) {
    TempDir dir;
    worldInReadOnlyFolder(dir, kNative);
    const int status = runUnprivileged([&] {
        const StorageResult result = checkWritable(dir / "ro/world.brixworld");
        if (result.ok()) return 1;
        if (result.error()->step != StorageStep::CreateTemporary) return 2;
        if (result.error()->system != std::errc::permission_denied) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // The world in the read-only folder keeps its content.
    EXPECT_EQ(readFile(dir / "ro/world.brixworld"), kNative);
}
#endif

}  // namespace
