// Whatever the readers accept, the writers write in a form the readers accept
// again, to the same state: a save must never strand a world.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "game/GameState.h"
#include "storage/GameStateDifference.h"
#include "storage/KiteLevel.h"
#include "storage/LevelStorage.h"
#include "storage/Nbt.h"
#include "storage/StorageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace brix::storage;
using brix::game::GameState;
using brix::storage::test_support::gameStateDifference;
using brix::storage::test_support::readFile;
using brix::storage::test_support::TempDir;
using brix::storage::test_support::writeFile;

// Builds the six header lines of a native world from the given version, generated flag, player
// position and slot line. The seed and spawn are fixed at the 32-bit limits 4294967295 and
// 2147483647, so every case carries them through a save.
std::string nativeHead(const std::string& version, const std::string& generated,
                       const std::string& player, const std::string& slots) {
    return "BRIX_REFORGED_WORLD " + version + "\ngenerated " + generated +
           "\nseed 4294967295\nspawn -7 300 2147483647\nplayer " + player + "\nselected 3\n" +
           slots + "\n";
}

// Nine hotbar ids that include negatives and the smallest 32-bit int, for the version 1 cases.
const std::string kNegativeHotbar = "hotbar -1 3 -2147483648 5 20 45 46 57 89";
// The version 2 slot line has 27 numbers after the word, read as nine groups of three; the last
// group is all zeros.
const std::string kInventory =
    "inventory 1 1 0 3 64 2 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 0 0 0";

// Level.dat bytes around a root compound.
std::string kiteFile(const NbtTag& root) {
    // The root is written little-endian under the name "root" with the Kite reader's own limits;
    // the EXPECT flags a root those limits refuse.
    std::ostringstream payload;
    EXPECT_TRUE(writeNamedTag(payload, "root", root, ByteOrder::LittleEndian, kKiteNbtLimits));
    const std::string bytes = payload.str();
    std::string file;
    // Emits 3 and then the payload size, each as four bytes lowest first: a 300-byte payload gets
    // 03 00 00 00 2C 01 00 00 in front.
    for (const std::uint32_t v : {3u, static_cast<std::uint32_t>(bytes.size())})
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return file + bytes;
}

// The root holds the player's position as a list of three floats, the seed, and a spawn with an
// extreme Y. Its LevelName entry need not survive, because the test compares loaded states and
// never the input bytes.
NbtTag kiteRoot(std::int64_t seed, float x, float y, float z) {
    return NbtTag::ofCompound({
        {"Player",
         NbtTag::ofCompound(
             {{"Pos", NbtTag::ofList(NbtTagType::Float,
                                     {NbtTag::ofFloat(x), NbtTag::ofFloat(y), NbtTag::ofFloat(z)})},
              {"Health", NbtTag::ofShort(20)}})},
        {"RandomSeed", NbtTag::ofLong(seed)},
        {"SpawnX", NbtTag::ofInt(-1)},
        {"SpawnY", NbtTag::ofInt(2147483647)},
        {"SpawnZ", NbtTag::ofInt(5)},
        {"LevelName", NbtTag::ofString("extra entries are dropped")},
    });
}

// Negating the quiet NaN sets its sign bit, giving the value the text cases spell "-nan".
float negativeNan() {
    float value = -std::numeric_limits<float>::quiet_NaN();
    return value;
}

// One accepted input: a name for the failure trace and the exact bytes put on disk.
struct Case {
    const char* name;
    std::string file;
};

// Native text of versions 1 and 2 is mixed with binary level.dat files, so each reader's accepted
// edge cases pass through a save.
std::vector<Case> acceptedFiles() {
    return {
        // A version 1 hotbar may hold negative ids; version 2 cannot.
        {"version 1 hotbar with negative ids",
         nativeHead("1", "0", "0.5 64 0.5", kNegativeHotbar) + "changes 2\n5 1 0\n6 -9 -3\n"},
        {"generated version 1 hotbar with negative ids",
         nativeHead("1", "1", "128 70 128", kNegativeHotbar) + "changes 1\n" +
             std::to_string(brix::game::packedPos(128, 70, 128)) + " 89 0\n"},
        {"version 1 hotbar with plain ids",
         nativeHead("1", "0", "1 2 3", "hotbar 1 2 3 4 5 6 7 8 9") + "changes 0\n"},
        // Keys above the game area land on cells that other entries name too.
        {"keys that share a cell",
         nativeHead("2", "0", "1 2 3", kInventory) +
             "changes 5\n16777221 4 0\n5 1 0\n8388613 3 0\n4294967295 2 1\n25165829 89 0\n"},
        {"later entries replace earlier ones",
         nativeHead("2", "0", "1 2 3", kInventory) + "changes 3\n7 1 0\n7 2 0\n7 0 0\n"},
        {"extreme numbers",
         nativeHead("2", "7", "-nan inf -0", kInventory) + "changes 1\n9 -2147483648 2147483647\n"},
        {"tiny and huge positions",
         nativeHead("2", "-1", "4.9406564584124654e-324 1.7976931348623157e308 +0.1", kInventory) +
             "changes 0\n"},
        {"spacing, signs, clamped selection and trailing text",
         "BRIX_REFORGED_WORLD\t+2 generated 0 seed 12 spawn 1 1 1 player 1 1 1 selected 12\r\n"
         "inventory 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 changes 1 1 1 1 "
         "trailing words"},
        {"level.dat with extra entries", kiteFile(kiteRoot(-1, 1.5f, -0.0f, 1e-45f))},
        // A signalling NaN turns quiet in the game's doubles; still a NaN.
        {"level.dat with a signalling NaN position",
         kiteFile(kiteRoot(7, std::numeric_limits<float>::signaling_NaN(), 0.0f, 1.0f))},
        {"level.dat with NaN and infinite positions",
         kiteFile(kiteRoot(4294967295, negativeNan(), std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::max()))},
    };
}

// Loads, saves, loads again and compares the two states, then saves the second state and compares
// bytes. A writer that loses a value shows as a state difference; one whose output drifts shows as
// differing bytes.
TEST(RoundTrip, EveryAcceptedFileLoadsAgainToTheSameStateAfterASave) {
    for (const Case& c : acceptedFiles()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "world";
        writeFile(path, c.file);

        GameState first;
        const StorageResult loaded = loadLevel(first, path);
        ASSERT_TRUE(loaded.ok()) << loaded.reason();
        const StorageResult saved = saveLevel(first, path);
        ASSERT_TRUE(saved.ok()) << saved.reason();
        const std::string written = readFile(path);

        GameState second;
        const StorageResult again = loadLevel(second, path);
        // On failure the written text is printed, since that is what the reader refused.
        ASSERT_TRUE(again.ok()) << again.reason() << "\n" << written;
        // gameStateDifference returns an empty string when the states match.
        EXPECT_EQ(gameStateDifference(first, second), "") << written;

        // The written form is a fixed point: saving what it loads gives it
        // back byte for byte.
        ASSERT_TRUE(saveLevel(second, path).ok());
        EXPECT_EQ(readFile(path), written);
        // Only the world file remains, so the save left no temporary beside it.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"world"});
    }
}

// A version 1 world with a negative hotbar goes from a stream and back to a stream, with no file
// in between.
TEST(RoundTrip, NegativeHotbarIsWrittenInTheFormThatHoldsIt) {
    GameState state;
    std::istringstream in(nativeHead("1", "0", "0 0 0", kNegativeHotbar) + "changes 0\n");
    ASSERT_TRUE(brix::storage::readNativeWorld(state, in));
    std::ostringstream out;
    ASSERT_TRUE(brix::storage::writeNativeWorld(state, out));
    // The output is the input byte for byte, version line included, so the writer kept version 1
    // for this hotbar.
    EXPECT_EQ(out.str(),
              "BRIX_REFORGED_WORLD 1\ngenerated 0\nseed 4294967295\nspawn -7 300 2147483647\n"
              "player 0 0 0\nselected 3\n" +
                  kNegativeHotbar + "\nchanges 0\n");
}

}  // namespace
