#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "game/BlockChanges.h"

namespace brix::game {
namespace {

TEST(BlockChanges, PackedPosLayout) {
    EXPECT_EQ(packedPos(0, 0, 0), 0u);
    EXPECT_EQ(packedPos(255, 0, 0), 0xFFu);
    EXPECT_EQ(packedPos(0, 0, 255), 0xFF00u);
    EXPECT_EQ(packedPos(0, 127, 0), 0x7F0000u);
    EXPECT_EQ(packedPos(1, 2, 3), 1u | (3u << 8) | (2u << 16));
}

// Behaves exactly like a map from key to the last value written.
TEST(BlockChanges, BehavesLikeAMapOfLastValues) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::uint32_t> anyKey(0, BlockChanges::kAreaKeys - 1);
    std::uniform_int_distribution<std::uint32_t> rowKey(0, 255);
    std::uniform_int_distribution<std::uint32_t> hugeKey(BlockChanges::kAreaKeys, UINT32_MAX);
    std::uniform_int_distribution<int> value(-2, 3);
    std::uniform_int_distribution<int> kind(0, 9);
    BlockChanges changes;
    std::map<std::uint32_t, Block> expected;
    for (int i = 0; i < 20000; ++i) {
        std::uint32_t key;
        switch (kind(rng)) {
            case 0:
                key = hugeKey(rng);
                break;
            case 1:
            case 2:
            case 3:
                key = anyKey(rng);
                break;
            default:
                key = (7u << 8) | rowKey(rng);
                break;  // one busy row
        }
        // Mostly one value, so that rows start uniform and then split.
        const Block block = kind(rng) < 7 ? Block{1, 0} : Block{value(rng) * 1000, value(rng)};
        changes.set(key, block);
        expected[key] = block;
        if (i % 997 == 0) {
            ASSERT_EQ(changes.size(), expected.size());
            ASSERT_EQ(changes.find(key), block);
        }
    }
    ASSERT_EQ(changes.size(), expected.size());
    std::map<std::uint32_t, Block> seen;
    changes.forEach([&](std::uint32_t key, const Block& block) {
        EXPECT_TRUE(seen.emplace(key, block).second) << "key twice: " << key;
    });
    EXPECT_EQ(seen, expected);
    // In key order: the order of the map, keys above the game area included.
    std::vector<std::pair<std::uint32_t, Block>> ordered;
    changes.forEachInKeyOrder(
        [&](std::uint32_t key, const Block& block) { ordered.emplace_back(key, block); });
    EXPECT_EQ(ordered,
              (std::vector<std::pair<std::uint32_t, Block>>(expected.begin(), expected.end())));
    for (const auto& [key, block] : expected) ASSERT_EQ(changes.find(key), block);

    const BlockChanges copy = changes;
    EXPECT_TRUE(copy == changes);
    changes.set(3, {77, 77});
    EXPECT_FALSE(copy == changes);
    changes.clear();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(changes.find(3), std::nullopt);
    EXPECT_EQ(copy.size(), expected.size());
}

// Assignment reuses the target's rows; afterwards it holds exactly the
// source's entries, whatever it held before, and neither shares with the other.
TEST(BlockChanges, AssignmentOverOtherEntriesHoldsExactlyTheSources) {
    const std::uint32_t above = BlockChanges::kAreaKeys;
    BlockChanges source;
    source.set(5, {1, 0});
    source.set(6, {2, 0});    // row 0 with one value per key
    source.set(300, {3, 0});  // row 1 with one value for all
    source.set(above + 9, {4, 0});
    BlockChanges target;
    target.set(7, {9, 9});  // row 0 with one value for all
    target.set(310, {1, 1});
    target.set(311, {2, 2});  // row 1 with one value per key
    target.set(600, {8, 0});  // row 2, which the source lacks
    target.set(above + 10, {5, 0});
    target = source;
    std::vector<std::pair<std::uint32_t, Block>> entries;
    target.forEachInKeyOrder(
        [&](std::uint32_t key, const Block& block) { entries.emplace_back(key, block); });
    const std::vector<std::pair<std::uint32_t, Block>> expected = {
        {5, {1, 0}}, {6, {2, 0}}, {300, {3, 0}}, {above + 9, {4, 0}}};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(target.size(), 4u);
    target.set(5, {0, 0});
    target.set(301, {6, 0});
    EXPECT_EQ(source.find(5), (Block{1, 0}));
    EXPECT_EQ(source.find(301), std::nullopt);
    source = BlockChanges();
    target = source;
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(target.find(6), std::nullopt);
}

TEST(BlockChanges, UniformRowSplitsOnASecondValue) {
    BlockChanges changes;
    for (std::uint32_t x = 0; x < 256; ++x) changes.set(x, {5, 1});
    changes.set(17, {6, 0});
    changes.set(17, {5, 1});
    changes.set(18, {300, -4});
    EXPECT_EQ(changes.size(), 256u);
    EXPECT_EQ(changes.find(17), (Block{5, 1}));
    EXPECT_EQ(changes.find(18), (Block{300, -4}));
    EXPECT_EQ(changes.find(255), (Block{5, 1}));
    EXPECT_EQ(changes.find(256), std::nullopt);
}

}  // namespace
}  // namespace brix::game
