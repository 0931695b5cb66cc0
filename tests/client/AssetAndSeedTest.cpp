/*
 * Tests the client's asset source, which layers an optional local tree over the built-in checker
 * fallback. Also tests the choice of a new world seed, taken either from a configured value or
 * from a clock count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/TempDir.h"
#include "client/ClientAssetSource.h"
#include "client/NewWorldSeed.h"

namespace {

using brix::client::ClientAssetSource;
using Bytes = std::vector<std::uint8_t>;

TEST(ClientAssetSource, WithoutLocalTreeOnlyTheFallbackLoads) {
    const ClientAssetSource source(std::nullopt);
    EXPECT_FALSE(source.local().has_value());
    const auto checker = source.load("fallback/checker.rgba");
    ASSERT_TRUE(checker.has_value());
    EXPECT_EQ(checker->size(), 64u);
    EXPECT_EQ(source.load("sounds/block/break.wav"), std::nullopt);
}

TEST(ClientAssetSource, LocalTreeWinsAndFallbackFillsTheGaps) {
    brix::testing::TempDir tmp;
    tmp.write("tree/sounds/block/break.wav", "RIFF");
    // The local tree answers first and the fallback only when the tree lacks the file, while a ..
    // path is still refused rather than passed on.
    const ClientAssetSource source(tmp / "tree");
    ASSERT_TRUE(source.local().has_value());
    EXPECT_EQ(source.load("sounds/block/break.wav"), (Bytes{'R', 'I', 'F', 'F'}));
    EXPECT_EQ(source.load("fallback/checker.rgba")->size(), 64u);
    EXPECT_EQ(source.load("../tree/sounds/block/break.wav"), std::nullopt);

    // Once the tree holds its own checker file, it shadows the built-in one.
    tmp.write("tree/fallback/checker.rgba", "mine");
    EXPECT_EQ(source.load("fallback/checker.rgba"), (Bytes{'m', 'i', 'n', 'e'}));
}

TEST(ClientAssetSource, LocalSourceWithEmptyRootActsLikeTheFallbackAlone) {
    // An empty root makes the local source refuse everything, so only the fallback path loads.
    const ClientAssetSource source(std::filesystem::path{});
    ASSERT_TRUE(source.local().has_value());
    EXPECT_TRUE(source.local()->root().empty());
    EXPECT_EQ(source.load("fallback/checker.rgba")->size(), 64u);
    EXPECT_EQ(source.load("etc/hostname"), std::nullopt);
}

TEST(NewWorldSeed, ConfiguredSeedIsUsedAsIs) {
    for (std::uint32_t seed : {0u, 42u, 4294967295u}) {
        EXPECT_EQ(brix::client::newWorldSeed(seed), seed);
    }
}

TEST(NewWorldSeed, ClockSeedFoldsTheHighHalfIntoTheLow) {
    struct Case {
        std::int64_t t;
        std::uint32_t seed;
    };
    // The seed is the low 32 bits of t XOR (t >> 32): for 0x7FFFFFFF'FFFFFFFF the halves
    // 0x7FFFFFFF and 0xFFFFFFFF give 0x80000000, and for INT64_MIN the high half is all ones and
    // the low half, 0x80000000 after the XOR, is kept.
    const Case cases[] = {
        {0, 0u},
        {0x12345678, 0x12345678u},
        {0x0000000100000000, 0x00000001u},
        {0x00000001'00000001, 0x00000000u},
        {0x7FFFFFFF'FFFFFFFF, 0x80000000u},
        // Negative counts shift in ones: -1 >> 32 is -1, and -1 ^ -1 is 0.
        {-1, 0u},
        {-2, 1u},
        {INT64_MIN, 0x80000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brix::client::seedFromClock(c.t), c.seed) << std::hex << c.t;
    }
}

}  // namespace
