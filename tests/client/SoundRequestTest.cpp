/*
 * Tests SoundPlayer. request checks a sound's name and hearing distance, then fetches its bytes
 * from an asset source, trying the nested path before the flat one, and keeps the result as the
 * one pending sound. takePending hands that sound over once. RecordingAssetSource serves bytes
 * from its files map and lists every path it is asked for, so the tests check both the outcome and
 * which files were requested, in order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "client/Sound.h"
#include "support/RecordingAssetSource.h"

namespace {

using brix::Vec3;
using brix::client::flatSoundPath;
using brix::client::nestedSoundPath;
using brix::client::SoundPlayer;
using Bytes = std::vector<std::uint8_t>;

using RecordingSource = brix::testing::RecordingAssetSource;

// Places a camera at x, y, z with its other three values zero.
brix::render::Camera cameraAt(double x, double y, double z) {
    return {x, y, z, 0, 0, 0};
}

TEST(SoundPathTest, NestedReplacesDotsAndFlatKeepsThem) {
    // The nested path turns each dot into a slash, and the flat one keeps the dots. Both add
    // "sounds/" and ".wav", so "a..b" leaves an empty folder name.
    EXPECT_EQ(nestedSoundPath("block.break"), "sounds/block/break.wav");
    EXPECT_EQ(flatSoundPath("block.break"), "sounds/block.break.wav");
    EXPECT_EQ(nestedSoundPath("a..b"), "sounds/a//b.wav");
    EXPECT_EQ(flatSoundPath("x"), "sounds/x.wav");
}

TEST(SoundRequestTest, GainFallsLinearlyWithTheDistanceToTheCamera) {
    RecordingSource source;
    source.files["sounds/block/break.wav"] = {1, 2, 3};
    SoundPlayer player(source);
    struct Case {
        double distance;
        std::optional<float> gain;  // absent: silent
    };
    // Gain is 1 minus distance over hearing distance: 2 / 16 gives 0.875, and 15.9 / 16 gives
    // 0.00625. From 16 on, the sound is silent, so the hearing distance itself is already out of
    // reach.
    const std::vector<Case> cases{
        {0.0, 1.0f},      {2.0, 0.875f},        {4.0, 0.75f},
        {15.9, 0.00625f}, {16.0, std::nullopt}, {40.0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The sound is offset along z only, so its distance from the camera is exactly c.distance.
        const bool pending = player.request("block.break", {10.5, 64.5, 10.5 + c.distance},
                                            cameraAt(10.5, 64.5, 10.5), 16.0);
        // Taking the pending sound every round keeps a sound from one case out of the next.
        const auto sound = player.takePending();
        EXPECT_EQ(pending, c.gain.has_value()) << c.distance;
        ASSERT_EQ(sound.has_value(), c.gain.has_value()) << c.distance;
        if (sound) {
            EXPECT_NEAR(sound->gain, *c.gain, 1e-6) << c.distance;
            EXPECT_EQ(sound->name, "block.break");
            EXPECT_EQ(sound->bytes, (Bytes{1, 2, 3}));
        }
    }
}

TEST(SoundRequestTest, NoHearingDistanceOrAnUnplaceableCameraIsSilent) {
    RecordingSource source;
    source.files["sounds/block/break.wav"] = {1};
    SoundPlayer player(source);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // These cases cover a zero, negative or NaN hearing distance, a camera at NaN or infinity, and
    // a camera at huge coordinates; each one returns false.
    EXPECT_FALSE(player.request("block.break", {0, 0, 0}, cameraAt(0, 0, 0), 0.0));
    EXPECT_FALSE(player.request("block.break", {0, 0, 0}, cameraAt(0, 0, 0), -3.0));
    EXPECT_FALSE(player.request("block.break", {0, 0, 0}, cameraAt(0, 0, 0), nan));
    EXPECT_FALSE(player.request("block.break", {0, 0, 0}, cameraAt(nan, 0, 0), 16.0));
    EXPECT_FALSE(player.request("block.break", {0, 0, 0}, cameraAt(inf, 0, 0), 16.0));
    EXPECT_FALSE(player.request("block.break", {0, 0, 0}, cameraAt(1e300, 1e300, 0), 16.0));
    EXPECT_FALSE(player.takePending().has_value());
    // Silence is decided before any file is read.
    EXPECT_TRUE(source.requested.empty());
}

TEST(SoundRequestTest, BadNamesAreRejectedWithoutFileAccess) {
    RecordingSource source;
    SoundPlayer player(source);
    // Each name breaks the rules: it is empty, longer than 96 characters, or holds a character
    // outside the allowed set. The zero-byte name is built with an explicit length of 3 so the
    // byte is kept.
    const std::vector<std::string> rejected{
        "",
        std::string(97, 'a'),
        "block/break",
        "block break",
        "block\\break",
        "..\x2f..\x2fx",
        "caf\xc3\xa9",
        std::string("a\0b", 3),
        "a:b",
    };
    for (const std::string& name : rejected) {
        EXPECT_FALSE(player.request(name, {0, 0, 0}, cameraAt(0, 0, 0), 16.0)) << name;
    }
    EXPECT_TRUE(source.requested.empty());

    // The longest allowed name and every allowed character reach the source.
    const std::string longest(96, 'z');
    // Letters, digits, hyphen, dot and underscore are allowed, up to 96 characters.
    const std::string mixed = "Az09-._";
    player.request(longest, {0, 0, 0}, cameraAt(0, 0, 0), 16.0);
    player.request(mixed, {0, 0, 0}, cameraAt(0, 0, 0), 16.0);
    // Neither file exists, so each name is asked for twice, nested path first and then flat.
    EXPECT_EQ(source.requested,
              (std::vector<std::string>{nestedSoundPath(longest), flatSoundPath(longest),
                                        nestedSoundPath(mixed), flatSoundPath(mixed)}));
}

TEST(SoundRequestTest, TheNestedPathWinsAndTheFlatOneIsTheFallback) {
    RecordingSource source;
    SoundPlayer player(source);
    const auto request = [&] {
        return player.request("block.place", {0, 0, 0}, cameraAt(0, 0, 0), 16.0);
    };

    // With neither file present, both paths are tried and the request fails.
    EXPECT_FALSE(request());
    EXPECT_EQ(source.requested,
              (std::vector<std::string>{"sounds/block/place.wav", "sounds/block.place.wav"}));

    source.files["sounds/block.place.wav"] = {7};
    ASSERT_TRUE(request());
    EXPECT_EQ(player.takePending()->bytes, (Bytes{7}));

    // Now both files exist, and the nested one is chosen.
    source.files["sounds/block/place.wav"] = {9};
    ASSERT_TRUE(request());
    EXPECT_EQ(player.takePending()->bytes, (Bytes{9}));

    // An empty file is still a file: it is handed on and fails only to decode.
    source.files["sounds/block/place.wav"] = {};
    ASSERT_TRUE(request());
    EXPECT_TRUE(player.takePending()->bytes.empty());
}

TEST(SoundRequestTest, AFailedRequestDropsTheEarlierPendingSound) {
    RecordingSource source;
    source.files["sounds/block/break.wav"] = {1};
    SoundPlayer player(source);
    ASSERT_TRUE(player.request("block.break", {0, 0, 0}, cameraAt(0, 0, 0), 16.0));
    // A failing request also clears the sound that was already pending, so takePending finds
    // nothing.
    EXPECT_FALSE(player.request("no.such", {0, 0, 0}, cameraAt(0, 0, 0), 16.0));
    EXPECT_FALSE(player.takePending().has_value());

    ASSERT_TRUE(player.request("block.break", {0, 0, 0}, cameraAt(0, 0, 0), 16.0));
    EXPECT_TRUE(player.takePending().has_value());
    // takePending empties the slot, so a second call returns nothing.
    EXPECT_FALSE(player.takePending().has_value());
}

}  // namespace
