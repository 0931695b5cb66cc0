/*
 * Tests the Kite level.dat codec (encodeKiteLevel, parseKiteLevel, narrowToFloat) and
 * KiteLevelStorage, which saves and loads a GameState through that codec. The helpers build test
 * files: hex turns spaced hex text into bytes, and fileWith wraps an NBT root in the 8-byte
 * header. validRoot, with and withPos make roots that differ from an accepted one in a single
 * entry, so each rejection case tests one rule. The codec tests cover exact encoding, required
 * fields and their types, the seed range, framing, and every truncation or one-byte change. The
 * storage tests check that a save keeps only seed, spawn and position, that a load regenerates the
 * rest, and that a failed load leaves the state as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "game/GameState.h"
#include "storage/KiteLevel.h"
#include "storage/LevelStorage.h"
#include "storage/Nbt.h"
#include "storage/StorageTestSupport.h"

namespace {

using namespace brix::storage;
using brix::BlockPos;
using brix::Vec3;
using brix::game::GameState;
using brix::storage::test_support::readFile;
using brix::storage::test_support::snapshot;
using brix::storage::test_support::TempDir;
using brix::storage::test_support::writeFile;

// Spaces are stripped first, then each pair of hex digits becomes one byte; a lone last digit is
// dropped because the loop needs i + 1 < size.
std::string hex(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ') continue;
        out.push_back(c);
    }
    std::string bytes;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The file for seed 12345, spawn (128, 64, 128) and player (128, 64, 128).
// clang-format off
const std::string kExample = hex(
    "03 00 00 00 76 00 00 00"
    "0a 00 00"
    "0a 06 00 50 6c 61 79 65 72"
    "09 03 00 50 6f 73 05 03 00 00 00 00 00 00 43 00 00 80 42 00 00 00 43 00"
    "04 0a 00 52 61 6e 64 6f 6d 53 65 65 64 39 30 00 00 00 00 00 00"
    "03 06 00 53 70 61 77 6e 58 80 00 00 00"
    "03 06 00 53 70 61 77 6e 59 40 00 00 00"
    "03 06 00 53 70 61 77 6e 5a 80 00 00 00"
    "03 0e 00 53 74 6f 72 61 67 65 56 65 72 73 69 6f 6e 03 00 00 00"
    "00");
// clang-format on

const KiteLevelData kExampleData{12345, {128, 64, 128}, 128.0f, 64.0f, 128.0f};

// A level.dat file around a root compound built by the test.
std::string fileWith(const NbtTag& root, std::string trailing = "") {
    // The root is written as an unnamed little-endian tag under kKiteNbtLimits, and `trailing`
    // goes inside the payload, so the header length counts it.
    std::ostringstream payload;
    // A write failure marks the test failed, but a file is still returned.
    EXPECT_TRUE(writeNamedTag(payload, "", root, ByteOrder::LittleEndian, kKiteNbtLimits));
    const std::string bytes = payload.str() + trailing;
    std::string file;
    // Two 32-bit words, version 3 and the payload length, are emitted low byte first; a length of
    // 300 gives 2c 01 00 00.
    for (const std::uint32_t v : {3u, static_cast<std::uint32_t>(bytes.size())})
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return file + bytes;
}

// This root has no StorageVersion, yet the parser accepts it. Each field has a different value, so
// a mix-up between fields shows in the result.
NbtCompound validRoot() {
    return {
        {"Player",
         NbtTag::ofCompound({{"Pos", NbtTag::ofList(NbtTagType::Float,
                                                    {NbtTag::ofFloat(1.5f), NbtTag::ofFloat(70.0f),
                                                     NbtTag::ofFloat(-3.25f)})}})},
        {"RandomSeed", NbtTag::ofLong(42)},
        {"SpawnX", NbtTag::ofInt(10)},
        {"SpawnY", NbtTag::ofInt(65)},
        {"SpawnZ", NbtTag::ofInt(-20)},
    };
}

// The root is taken by value, so each case edits its own copy. nullopt removes the entry; any
// other value adds it or replaces the old one.
NbtTag with(NbtCompound root, const std::string& name, std::optional<NbtTag> value) {
    if (value)
        root.insert_or_assign(name, *value);
    else
        root.erase(name);
    return NbtTag::ofCompound(std::move(root));
}

// Player is replaced by a compound that holds only Pos. The list type is given apart from the
// elements, so a case can use a Double list of Double elements.
NbtTag withPos(std::vector<NbtTag> elements, NbtTagType type = NbtTagType::Float) {
    NbtCompound root = validRoot();
    root["Player"] = NbtTag::ofCompound({{"Pos", NbtTag::ofList(type, std::move(elements))}});
    return NbtTag::ofCompound(std::move(root));
}

// The known data must encode to exactly the reference bytes, and those bytes must parse back to
// the same data, so writer and reader agree on one fixed file.
TEST(KiteLevel, EncodesTheExampleByteForByte) {
    const auto file = encodeKiteLevel(kExampleData);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 126u);
    EXPECT_EQ(*file, kExample);
    EXPECT_EQ(parseKiteLevel(kExample), kExampleData);
}

// Only Player.Pos, RandomSeed and SpawnX/Y/Z are needed. StorageVersion may be absent, and unknown
// entries are ignored, both at the root and inside Player.
TEST(KiteLevel, AcceptsTheFieldsItNeedsAndIgnoresTheRest) {
    const auto minimal = parseKiteLevel(fileWith(NbtTag::ofCompound(validRoot())));
    ASSERT_TRUE(minimal);  // no StorageVersion
    EXPECT_EQ(*minimal, (KiteLevelData{42, {10, 65, -20}, 1.5f, 70.0f, -3.25f}));

    NbtCompound extra = validRoot();
    extra["Unknown"] = NbtTag::ofString("kept elsewhere");
    extra["StorageVersion"] = NbtTag::ofInt(3);
    // mutableCompound gives write access to the Player compound, so an unknown nested entry can be
    // added beside Pos.
    extra["Player"].mutableCompound()["Rotation"] = NbtTag::ofList(NbtTagType::Float, {});
    EXPECT_EQ(parseKiteLevel(fileWith(NbtTag::ofCompound(extra))), minimal);
}

// A Long seed is accepted from -2^31 through 2^32-1 and kept as its low 32 bits: -1 gives
// 4294967295 and -2147483648 gives 2147483648. One step past either end fails the parse.
TEST(KiteLevel, SeedIsTheLowThirtyTwoBitsOfASignedOrUnsignedValue) {
    const std::vector<std::pair<std::int64_t, std::optional<std::uint32_t>>> cases = {
        {-1, 4294967295u},
        {-2147483648LL, 2147483648u},
        {4294967295LL, 4294967295u},
        {4000000000LL, 4000000000u},
        {0, 0u},
        {4294967296LL, std::nullopt},
        {-2147483649LL, std::nullopt},
    };
    for (const auto& [stored, expected] : cases) {
        const auto data =
            parseKiteLevel(fileWith(with(validRoot(), "RandomSeed", NbtTag::ofLong(stored))));
        // Acceptance must match the expectation before the value is compared; streaming `stored`
        // names the failing case.
        ASSERT_EQ(data.has_value(), expected.has_value()) << stored;
        if (data) {
            EXPECT_EQ(data->seed, *expected) << stored;
        }
    }
}

// The required types are a Long RandomSeed, Int spawn values and a Player compound whose Pos is a
// Float list of exactly three elements. An Int StorageVersion of 4 is also refused.
TEST(KiteLevel, RejectsMissingOrMistypedFields) {
    const NbtTag f = NbtTag::ofFloat(1.0f);
    const std::vector<std::pair<const char*, NbtTag>> cases = {
        {"no RandomSeed", with(validRoot(), "RandomSeed", std::nullopt)},
        {"RandomSeed as Int", with(validRoot(), "RandomSeed", NbtTag::ofInt(42))},
        {"no SpawnX", with(validRoot(), "SpawnX", std::nullopt)},
        {"SpawnY as Short", with(validRoot(), "SpawnY", NbtTag::ofShort(64))},
        {"SpawnZ as Long", with(validRoot(), "SpawnZ", NbtTag::ofLong(64))},
        {"no Player", with(validRoot(), "Player", std::nullopt)},
        {"Player as List", with(validRoot(), "Player", NbtTag::ofList(NbtTagType::End, {}))},
        {"Player without Pos", with(validRoot(), "Player", NbtTag::ofCompound({}))},
        {"StorageVersion 4", with(validRoot(), "StorageVersion", NbtTag::ofInt(4))},
        {"Pos of Doubles", withPos({NbtTag::ofDouble(1), NbtTag::ofDouble(2), NbtTag::ofDouble(3)},
                                   NbtTagType::Double)},
        {"Pos with 2 elements", withPos({f, f})},
        {"Pos with 4 elements", withPos({f, f, f, f})},
        {"Pos empty", withPos({})},
    };
    // Every case breaks one rule of an otherwise valid root, so each failure comes from that rule
    // alone.
    for (const auto& [what, root] : cases) EXPECT_FALSE(parseKiteLevel(fileWith(root))) << what;
    // A StorageVersion of another type counts as missing.
    EXPECT_TRUE(parseKiteLevel(fileWith(with(validRoot(), "StorageVersion", NbtTag::ofLong(4)))));
}

// The version word must be 3 and the length must equal the bytes that follow it. The root must use
// up the payload exactly and must be a compound.
TEST(KiteLevel, RejectsBadFramingAndNonCompoundRoots) {
    std::string longerFile = kExample + "x";
    std::string lengthTooSmall = kExample;
    lengthTooSmall[4] = 0x75;  // the payload then has one byte after the root
    std::string version2 = kExample;
    // Byte 0 is the low byte of the version word, so this makes the version 2.
    version2[0] = 2;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"header only", kExample.substr(0, 8)},
        {"file one byte longer than the header says", longerFile},
        {"file one byte shorter", kExample.substr(0, kExample.size() - 1)},
        {"byte after the root inside the payload", fileWith(NbtTag::ofCompound(validRoot()), "x")},
        {"length one short", lengthTooSmall},
        {"version 2", version2},
        {"root is a List", fileWith(NbtTag::ofList(NbtTagType::End, {}))},
        {"root is an Int", fileWith(NbtTag::ofInt(3))},
    };
    for (const auto& [what, file] : cases) EXPECT_FALSE(parseKiteLevel(file)) << what;
}

// Every proper prefix must fail. Then each byte in turn is shifted by 1, 0x80 and 0xFF; the char
// cast wraps, so 0xFF acts as subtracting one.
TEST(KiteLevel, EveryTruncationOrSingleByteDamageIsHandled) {
    for (std::size_t length = 0; length < kExample.size(); ++length)
        EXPECT_FALSE(parseKiteLevel(kExample.substr(0, length))) << length;
    for (std::size_t i = 0; i < kExample.size(); ++i) {
        for (const int delta : {1, 0x80, 0xFF}) {
            std::string damaged = kExample;
            damaged[i] = static_cast<char>(damaged[i] + delta);
            const auto data = parseKiteLevel(damaged);
            // The first 8 bytes are the version and length words, so any change to them must be
            // refused.
            if (i < 8) {
                EXPECT_FALSE(data) << "header byte " << i;
            }
            // Whatever is accepted is a complete level that saves and reads
            // back the same.
            if (data) {
                const auto again = encodeKiteLevel(*data);
                ASSERT_TRUE(again);
                const auto reread = parseKiteLevel(*again);
                ASSERT_TRUE(reread);
                EXPECT_EQ(reread->seed, data->seed);
                EXPECT_EQ(reread->spawn, data->spawn);
            }
        }
    }
}

// Finite values within float range round to the nearest float, and values beyond it become
// infinity with their sign. A value just above float max that rounds down gives max, not infinity,
// and NaN stays NaN.
TEST(KiteLevel, NarrowingToFloatNeverOverflows) {
    EXPECT_EQ(narrowToFloat(128.3), 128.3f);
    EXPECT_EQ(narrowToFloat(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowToFloat(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowToFloat(3.4028235e38 * (1 + 1e-9)), std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isnan(narrowToFloat(std::nan(""))));
}

// A state with edits, a moved player and a changed hotbar, made without
// generating a world (generation is slow in the sanitizer build).
void fillWithoutGenerating(GameState& state) {
    // The text is version 2 and not generated. It has a seed above 2^31, the non-integer player
    // position 128.3 64 -7.1, selected slot 3, a changed inventory, and block 1 placed at
    // (3,120,3). The chat message then gives the Kite load something to discard.
    std::istringstream text(
        "BRIX_REFORGED_WORLD 2 generated 0 seed 4000000000 spawn 5 6 7 player 128.3 64 -7.1 "
        "selected 3 inventory 99 5 1 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0 "
        "changes 1 " +
        std::to_string(brix::game::packedPos(3, 120, 3)) + " 1 0");
    ASSERT_TRUE(brix::storage::readNativeWorld(state, text));
    state.postChat("hello");
}

// A Kite save stores only the seed, the spawn and the position as floats. A Kite load regenerates
// everything else from the seed.
TEST(KiteLevelStorage, SaveThenLoadKeepsOnlySeedSpawnAndPosition) {
    TempDir dir;
    const auto path = dir / "level.dat";
    GameState state;
    fillWithoutGenerating(state);
    ASSERT_EQ(state.getBlock(3, 120, 3), 1);

    ASSERT_TRUE(KiteLevelStorage().save(state, path));
    const auto saved = parseKiteLevel(readFile(path));
    ASSERT_TRUE(saved);
    // The position is narrowed to float, so 128.3 is saved as 128.3f.
    EXPECT_EQ(*saved, (KiteLevelData{4000000000u, {5, 6, 7}, 128.3f, 64.0f, -7.1f}));

    GameState loaded;
    loaded.postChat("old");
    ASSERT_TRUE(KiteLevelStorage().load(loaded, path));
    EXPECT_EQ(loaded.seed(), 4000000000u);
    EXPECT_TRUE(loaded.isGenerated());
    EXPECT_EQ(loaded.getSpawn(), (BlockPos{5, 6, 7}));
    // The float 128.3f widens exactly to the double 128.3000030517578125; the position is not
    // rounded back to 128.3.
    EXPECT_EQ(loaded.getPlayerPos().x, 128.3000030517578125);
    EXPECT_EQ(loaded.getPlayerPos().y, 64.0);
    EXPECT_EQ(loaded.getPlayerPos().z, static_cast<double>(-7.1f));
    EXPECT_EQ(loaded.player().velocity(), (Vec3{}));
    // Everything else comes from generating the seed afresh.
    EXPECT_EQ(loaded.player().inventory().slot(0), (brix::game::InventorySlot{1, 1, 0}));
    EXPECT_EQ(loaded.player().inventory().selected(), 0);
    EXPECT_TRUE(loaded.changes().empty());
    EXPECT_TRUE(loaded.chatMessages().empty());
    // The terrain at column (3,3) lies below y 120 and the block there is air, so the saved edit
    // was not kept.
    EXPECT_LT(loaded.getHeight(3, 3), 120);
    EXPECT_EQ(loaded.getBlock(3, 120, 3), 0);
    const int surface = loaded.getHeight(128, 128);
    // The camera ends at (128, surface height, 128), not at the loaded player position.
    EXPECT_EQ(loaded.getCameraPos(), (Vec3{128.0, static_cast<double>(surface), 128.0}));
}

// A load followed by a save rewrites the file from the known fields only, so the result equals a
// fresh encoding of the same values and the Unknown entry is gone.
TEST(KiteLevelStorage, UnknownEntriesAreDroppedByTheNextSave) {
    TempDir dir;
    const auto path = dir / "level.dat";
    NbtCompound root = validRoot();
    root["Unknown"] = NbtTag::ofInt(1);
    writeFile(path, fileWith(NbtTag::ofCompound(root)));
    GameState state;
    ASSERT_TRUE(KiteLevelStorage().load(state, path));
    ASSERT_TRUE(KiteLevelStorage().save(state, path));
    const auto expected = encodeKiteLevel({42, {10, 65, -20}, 1.5f, 70.0f, -3.25f});
    EXPECT_EQ(readFile(path), expected);
}

// Three loads fail: a file missing SpawnX, a file that does not exist, and a directory. The
// snapshot must match the one taken before all three.
TEST(KiteLevelStorage, FailedLoadLeavesTheStateAlone) {
    TempDir dir;
    GameState state;
    fillWithoutGenerating(state);
    state.saveCheckpoint();
    const auto before = snapshot(state);

    writeFile(dir / "bad.dat", fileWith(with(validRoot(), "SpawnX", std::nullopt)));
    EXPECT_FALSE(KiteLevelStorage().load(state, dir / "bad.dat"));
    EXPECT_FALSE(KiteLevelStorage().load(state, dir / "missing.dat"));
    EXPECT_FALSE(KiteLevelStorage().load(state, dir.path()));
    EXPECT_EQ(snapshot(state), before);
}

}  // namespace
