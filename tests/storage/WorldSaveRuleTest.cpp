// Whether a save may write the world file: only when the game holds a world,
// generated or loaded; a file that fails to load changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/WorldSaveRule.h"
#include "storage/LevelStorage.h"
#include "support/TempDir.h"

namespace brix::game {
namespace {

namespace fs = std::filesystem;
using ::brix::testing::TempDir;

// The unnamed stream is flushed and closed at the end of the statement, before any load reads the
// file.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A complete world with "generated 0", so loading it holds a world that was never generated.
const std::string kNotGeneratedWorld =
    "BRIX_REFORGED_WORLD 2\ngenerated 0\nseed 5\nspawn 1 2 3\nplayer 1 2 3\nselected 0\n"
    "inventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\n"
    "changes 1\n66051 1 0\n";

TEST(WorldSaveRule, OnlyAHeldWorldMayBeWritten) {
    TempDir dir;
    const fs::path empty = dir.path() / "empty.brixworld";
    const fs::path truncated = dir.path() / "truncated.brixworld";
    const fs::path notGenerated = dir.path() / "plain.brixworld";
    writeFile(empty, "");
    // The first 40 characters end right after "seed 5", before its newline, which leaves the file
    // incomplete.
    writeFile(truncated, kNotGeneratedWorld.substr(0, 40));
    writeFile(notGenerated, kNotGeneratedWorld);

    GameState fresh;
    EXPECT_FALSE(saveMayWrite(fresh)) << "nothing generated or loaded yet";

    GameState failed;
    EXPECT_FALSE(storage::loadLevel(failed, empty).ok());
    // Two failed loads in a row still leave the fresh state with nothing to save.
    EXPECT_FALSE(storage::loadLevel(failed, truncated).ok());
    EXPECT_FALSE(saveMayWrite(failed)) << "a file that did not load gives no world";

    GameState generated;
    generated.newWorld(3);
    EXPECT_TRUE(saveMayWrite(generated));
    // The same truncated file fails against a generated world as well, and that world stays
    // savable.
    EXPECT_FALSE(storage::loadLevel(generated, truncated).ok());
    EXPECT_TRUE(saveMayWrite(generated)) << "a failed load keeps the world held before";

    GameState loaded;
    ASSERT_TRUE(storage::loadLevel(loaded, notGenerated).ok());
    EXPECT_FALSE(loaded.isGenerated());
    // Loading alone makes a world savable, whether or not it was generated.
    EXPECT_TRUE(saveMayWrite(loaded)) << "a loaded world that was never generated is held too";
}

}  // namespace
}  // namespace brix::game
