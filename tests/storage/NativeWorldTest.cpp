/*
 * Tests the native text world format through readNativeWorld, writeNativeWorld and
 * test_support::nativeText. A file is the magic word and version, then keyed fields in a fixed
 * order: generated, seed, spawn, player and selected, then an inventory (version 2) or a hotbar
 * (version 1), and a counted list of change entries, each a packed position, an id and a data
 * value. A world that was not generated is rebuilt from its entries alone; a generated one is
 * regenerated and then the entries are applied. The tests cover clamping, old-version slots,
 * duplicate keys, whitespace, malformed input that must fail without touching the state, every
 * truncation, the writer's exact layout and a round trip through a file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "game/GameState.h"
#include "storage/StorageTestSupport.h"

namespace {

using brix::Block;
using brix::BlockPos;
using brix::Vec3;
using brix::game::GameState;
using brix::game::InventorySlot;
using brix::game::packedPos;
using brix::storage::test_support::nativeText;
using brix::storage::test_support::readFile;
using brix::storage::test_support::snapshot;
using brix::storage::test_support::TempDir;
using brix::storage::test_support::writeFile;

// Nine slots, each given as an id, a count and a data value.
const std::string kDefaultInventory =
    "inventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0";

// A file for a world that was not generated, with the given tail from the
// "selected" line on.
std::string notGenerated(const std::string& tail, int version = 2) {
    return "BRIX_REFORGED_WORLD " + std::to_string(version) +
           "\ngenerated 0\nseed 77\nspawn 1 2 3\nplayer 0.5 10 -0.5\n" + tail;
}

// Parses from a string stream; a failure is reported by the return value.
bool load(GameState& state, const std::string& text) {
    std::istringstream in(text);
    return brix::storage::readNativeWorld(state, in);
}

// The lines of a file with the change lines sorted, since their order is not
// fixed.
std::vector<std::string> canonicalLines(const std::string& text) {
    // The first 8 lines, from the magic through the change count, keep their order; only the
    // change lines after them are sorted.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() > 8) std::sort(lines.begin() + 8, lines.end());
    return lines;
}

// Ids are stored in the world as their low 8 bits (300 becomes 44) and data as its low 4 bits (17
// becomes 1). The change list keeps the full values and the full key, high bit included.
TEST(NativeWorld, NotGeneratedWorldHoldsExactlyTheListedBlocks) {
    GameState state;
    state.postChat("stays");
    state.setCameraMode(2);
    const std::string text = notGenerated(
        "selected 4\n" + kDefaultInventory + "\nchanges 4\n" + std::to_string(packedPos(1, 2, 3)) +
        " 7 0\n" + std::to_string(packedPos(255, 127, 255)) + " 300 17\n" +
        std::to_string(packedPos(9, 9, 9)) + " 0 0\n" +
        // Bits above the game area do not move the block.
        std::to_string(packedPos(4, 5, 6) | 0x80000000u) + " 20 0\n");
    ASSERT_TRUE(load(state, text));
    EXPECT_FALSE(state.isGenerated());
    EXPECT_EQ(state.seed(), 77u);
    EXPECT_EQ(state.getSpawn(), (BlockPos{1, 2, 3}));
    EXPECT_EQ(state.getPlayerPos(), (Vec3{0.5, 10, -0.5}));
    // The camera is placed at the loaded player position.
    EXPECT_EQ(state.getCameraPos(), (Vec3{0.5, 10, -0.5}));
    EXPECT_EQ(state.player().inventory().selected(), 4);
    EXPECT_EQ(state.getBlock(1, 2, 3), 7);
    EXPECT_EQ(state.getBlock(255, 127, 255), 300 & 0xFF);
    EXPECT_EQ(state.getBlockData(255, 127, 255), 17 & 0xF);
    EXPECT_EQ(state.getBlock(4, 5, 6), 20);
    EXPECT_EQ(state.changes().size(), 4u);
    EXPECT_EQ(state.changes().find(packedPos(255, 127, 255)), (Block{300, 17}));
    EXPECT_EQ(state.changes().find(packedPos(4, 5, 6) | 0x80000000u), (Block{20, 0}));
    // This walks every loaded chunk. The entry with id 0 still counts as a change but leaves air,
    // so only three blocks are not air.
    int nonAir = 0;
    for (const auto& [pos, chunk] : state.world().chunks())
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 128; ++y) nonAir += chunk.getBlock({x, y, z}).id != 0 ? 1 : 0;
    EXPECT_EQ(nonAir, 3);
    // Not generating keeps the chat and the camera mode.
    EXPECT_EQ(state.chatMessages().size(), 1u);
    EXPECT_EQ(state.getCameraMode(), 2);
    // The light was rebuilt around the new blocks.
    EXPECT_EQ(state.world().getSkyLight({1, 3, 3}), 15);
}

// The selected slot is clamped to 0..8 in both versions. A version 1 hotbar gives nine slots of
// count 1 and data 0, and keeps the id -1 as it is.
TEST(NativeWorld, VersionOneHotbarAndSelectionClamping) {
    const std::vector<std::tuple<std::string, int, int>> cases = {
        {"selected 12", 2, 8},
        {"selected -3", 2, 0},
        {"selected 8", 2, 8},
        {"selected 12", 1, 8},
    };
    for (const auto& [selected, version, expected] : cases) {
        GameState state;
        const std::string slots = version == 1 ? "hotbar -1 2 3 4 5 6 7 8 9" : kDefaultInventory;
        ASSERT_TRUE(load(state, notGenerated(selected + "\n" + slots + "\nchanges 0\n", version)));
        EXPECT_EQ(state.player().inventory().selected(), expected) << selected;
        if (version == 1) {
            EXPECT_EQ(state.player().inventory().slot(0), (InventorySlot{-1, 1, 0}));
            EXPECT_EQ(state.player().inventory().slot(8), (InventorySlot{9, 1, 0}));
        }
    }
}

// Two entries for one key collapse into a single change that holds the later values.
TEST(NativeWorld, LaterEntryForTheSameKeyWins) {
    GameState state;
    const auto key = std::to_string(packedPos(8, 8, 8));
    ASSERT_TRUE(load(state, notGenerated("selected 0\n" + kDefaultInventory + "\nchanges 2\n" +
                                         key + " 5 1\n" + key + " 6 2\n")));
    EXPECT_EQ(state.changes().size(), 1u);
    EXPECT_EQ(state.changes().find(packedPos(8, 8, 8)), (Block{6, 2}));
    EXPECT_EQ(state.getBlock(8, 8, 8), 6);
}

// Tokens may be split by any run of whitespace. Whitespace before the magic and anything after the
// last expected entry are ignored, so all variants give the reference snapshot.
TEST(NativeWorld, LineBreaksAndSpacingDoNotMatter) {
    const std::string lines = notGenerated("selected 1\n" + kDefaultInventory + "\nchanges 1\n" +
                                           std::to_string(packedPos(2, 3, 4)) + " 4 0\n");
    std::string oneLine = lines;
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    std::string tabs;
    for (const char c : lines)
        tabs += (c == ' ' || c == '\n') ? std::string(" \t\r\n  ") : std::string(1, c);
    GameState reference;
    ASSERT_TRUE(load(reference, lines));
    for (const std::string& text : {oneLine, tabs, "  \n" + lines + " trailing garbage \x01"}) {
        GameState state;
        ASSERT_TRUE(load(state, text));
        EXPECT_EQ(snapshot(state), snapshot(reference));
    }
}

// Each case must fail and leave the snapshot unchanged. The state first gets blocks, a checkpoint
// and chat, so a partial load would show. The seed must be a decimal within 0..2^32-1. Spawn
// values must be int32 integers, every number must be a whole token, and the change count may not
// exceed 8388608, which is 256*256*128.
TEST(NativeWorld, RejectsMalformedFilesWithoutTouchingTheState) {
    const std::string inv = kDefaultInventory;
    const std::string body = "selected 0\n" + inv + "\nchanges 0\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"wrong magic", "BRIX_REFORGED_WORLDS 2 generated 0"},
        {"version 3", notGenerated(body, 3)},
        {"version 0", notGenerated(body, 0)},
        {"version 1 with inventory", notGenerated(body, 1)},
        {"version 2 with hotbar",
         notGenerated("selected 0\nhotbar 1 2 3 4 5 6 7 8 9\nchanges 0\n")},
        {"misspelt key", "BRIX_REFORGED_WORLD 2\nGenerated 0\nseed 1\n"},
        {"keys out of order", "BRIX_REFORGED_WORLD 2\nseed 1\ngenerated 0\n"},
        {"seed that does not parse", "BRIX_REFORGED_WORLD 2 generated 0 seed x"},
        {"negative seed",
         "BRIX_REFORGED_WORLD 2 generated 0 seed -1 spawn 1 2 3 player 0 0 0 " + body},
        {"seed above 32 bits",
         "BRIX_REFORGED_WORLD 2 generated 0 seed 4294967296 spawn 1 2 3 "
         "player 0 0 0 " +
             body},
        {"spawn above int32",
         "BRIX_REFORGED_WORLD 2 generated 0 seed 1 spawn 2147483648 2 3 "
         "player 0 0 0 " +
             body},
        {"fractional spawn",
         "BRIX_REFORGED_WORLD 2 generated 0 seed 1 spawn 1.5 2 3 "
         "player 0 0 0 " +
             body},
        {"player number with junk",
         "BRIX_REFORGED_WORLD 2 generated 0 seed 1 spawn 1 2 3 "
         "player 0 0x 0 " +
             body},
        {"negative slot count",
         notGenerated("selected 0\ninventory 1 -1 0" + inv.substr(15) + "\nchanges 0\n")},
        {"too few slot values", notGenerated("selected 0\ninventory 1 1 0\nchanges 0\n")},
        {"change count above the game area",
         notGenerated("selected 0\n" + inv + "\nchanges 8388609\n")},
        {"fewer entries than announced",
         notGenerated("selected 0\n" + inv + "\nchanges 2\n" + std::to_string(packedPos(1, 1, 1)) +
                      " 1 0\n")},
        {"entry cut short", notGenerated("selected 0\n" + inv + "\nchanges 1\n5 1")},
        {"entry id above int32",
         notGenerated("selected 0\n" + inv + "\nchanges 1\n5 2147483648 0")},
        {"negative key", notGenerated("selected 0\n" + inv + "\nchanges 1\n-5 1 0")},
        {"overlong token", "BRIX_REFORGED_WORLD 2 generated " + std::string(100000, '0') + "1"},
        {"binary noise", std::string("BRIX_REFORGED_WORLD\0\xff\xfe", 23)},
    };
    GameState state;
    ASSERT_TRUE(load(state, notGenerated("selected 2\n" + inv + "\nchanges 1\n" +
                                         std::to_string(packedPos(3, 4, 5)) + " 9 1\n")));
    state.saveCheckpoint();
    state.postChat("chat");
    const auto before = snapshot(state);
    for (const auto& [what, text] : cases) {
        EXPECT_FALSE(load(state, text)) << what;
        EXPECT_EQ(snapshot(state), before) << what;
    }
    // The largest count passes the count check and fails only for lack of
    // entries.
    EXPECT_FALSE(load(state, notGenerated("selected 0\n" + inv + "\nchanges 8388608\n")));
    EXPECT_EQ(snapshot(state), before);
}

// Every prefix of a valid written text must fail and leave a fresh state. Lengths stop two short
// of the full text, so the longest prefix drops the final newline and the last digit.
TEST(NativeWorld, EveryTruncationFailsCleanly) {
    GameState source;
    ASSERT_TRUE(load(source, notGenerated("selected 1\n" + kDefaultInventory + "\nchanges 2\n" +
                                          std::to_string(packedPos(1, 1, 1)) + " 1 0\n" +
                                          std::to_string(packedPos(2, 2, 2)) + " 2 0\n")));
    const std::string text = nativeText(source);
    const auto before = snapshot(GameState());
    for (std::size_t length = 0; length + 1 < text.size(); ++length) {
        GameState state;
        // The last number is a single digit, so every cut loses something.
        EXPECT_FALSE(load(state, text.substr(0, length))) << length;
        EXPECT_EQ(snapshot(state), before) << length;
    }
}

// Doubles are written with 17 significant digits, so 0.1 appears as 0.10000000000000001, while 128
// is written without a fraction. A negative id and data above 15 are written as stored.
TEST(NativeWorld, WriterLayoutOfAStateWithoutGeneration) {
    GameState state;
    ASSERT_TRUE(load(state, notGenerated("selected 2\ninventory 1 2 3 4 5 6 7 8 9 10 11 12 13 "
                                         "14 15 16 17 18 19 20 21 22 23 24 25 26 27\nchanges 1\n" +
                                         std::to_string(packedPos(1, 2, 3)) + " -4 300\n")));
    state.setPlayerPos({0.1, 128.0, -1e-7});
    EXPECT_EQ(nativeText(state),
              "BRIX_REFORGED_WORLD 2\ngenerated 0\nseed 77\nspawn 1 2 3\n"
              "player 0.10000000000000001 128 -9.9999999999999995e-08\nselected 2\n"
              "inventory 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27\n"
              "changes 1\n" +
                  std::to_string(packedPos(1, 2, 3)) + " -4 300\n");
}

// A fresh world from seed 12345 has its spawn and player at (128, surface, 128), the default
// inventory and no changes. After the position, spawn, selection and one slot are changed, a write
// and read gives the same snapshot, apart from the camera, which a load puts at the player
// position.
TEST(NativeWorld, GeneratedWorldRoundTripsThroughAFile) {
    TempDir dir;
    const auto path = dir / "world.brixworld";
    GameState original;
    original.newWorld(12345);
    const int surface = original.getSpawn().y;
    EXPECT_EQ(nativeText(original), "BRIX_REFORGED_WORLD 2\ngenerated 1\nseed 12345\nspawn 128 " +
                                        std::to_string(surface) + " 128\nplayer 128 " +
                                        std::to_string(surface) + " 128\nselected 0\n" +
                                        kDefaultInventory + "\nchanges 0\n");

    // Without changes the file reproduces the generated world exactly.
    original.setPlayerPos({130.25, 80.5, 127.0});
    original.setSpawn({1, 2, 3});
    original.selectHotbarSlot(5);
    original.player().inventory().slot(1) = {7, 64, 3};
    ASSERT_TRUE(brix::storage::writeNativeWorld(original, path));
    GameState copy;
    ASSERT_TRUE(brix::storage::readNativeWorld(copy, path));
    auto expected = snapshot(original);
    expected.cameraPos = original.getPlayerPos();
    EXPECT_EQ(snapshot(copy), expected);

    // Edits survive: a generated block removed with id 0, new blocks placed.
    ASSERT_NE(copy.getBlock(10, 1, 10), 0);
    copy.setBlock(10, 1, 10, 0, 0);
    copy.setBlocks(20, 90, 20, 22, 91, 21, 89, 0);
    copy.setBlock(0, 0, 0, 44, 3);
    ASSERT_TRUE(brix::storage::writeNativeWorld(copy, path));
    GameState again;
    // The chat posted before the read is not in the snapshot of `copy`, so the load must clear it.
    again.postChat("dropped");
    ASSERT_TRUE(brix::storage::readNativeWorld(again, path));
    EXPECT_EQ(again.getBlock(10, 1, 10), 0);
    EXPECT_EQ(again.getBlock(21, 91, 21), 89);
    // The block light rebuilt on load must match the light present after the edits.
    EXPECT_EQ(again.world().getBlockLight({21, 92, 21}), copy.world().getBlockLight({21, 92, 21}));
    EXPECT_EQ(snapshot(again), snapshot(copy));
    // The order of the change lines is not fixed, so both texts are compared with those lines
    // sorted.
    EXPECT_EQ(canonicalLines(nativeText(again)), canonicalLines(readFile(path)));
    EXPECT_EQ(again.changes().size(), 1u + 12u + 1u);
}

}  // namespace
