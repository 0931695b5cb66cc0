#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/WavFile.h"
#include "client/sdl/SoundStreams.h"

namespace {

using brix::client::PreparedSound;
using brix::client::SoundStreams;
using brix::testing::makeWav;

// SDL's dummy audio driver plays into nothing at the real rate, so streams
// drain as they would on a sound card.
class SoundStreamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO)) << SDL_GetError();
    }
    void TearDown() override {
        streams.destroyAll();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Prunes until nothing plays; false when that takes longer than 10 s.
    bool drain() {
        for (int i = 0; i < 1000 && streams.playing() > 0; ++i) {
            SDL_Delay(10);
            streams.pruneFinished();
        }
        return streams.playing() == 0;
    }

    SoundStreams streams;
};

TEST_F(SoundStreamsTest, OverlappingSoundsPlayAndAreDestroyedOnceDrained) {
    const PreparedSound click{"block.break", makeWav(800), 0.5f};  // 0.1 s
    ASSERT_TRUE(streams.startSound(click)) << SDL_GetError();
    ASSERT_TRUE(streams.startSound(click)) << SDL_GetError();
    EXPECT_EQ(streams.playing(), 2u);
    EXPECT_TRUE(drain());
}

TEST_F(SoundStreamsTest, BytesThatAreNotAWavStartNothingAndTheNextTryWorks) {
    const std::vector<std::vector<std::uint8_t>> broken{
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'},
        [] {
            auto cut = makeWav(800);
            cut.resize(30);  // header cut short
            return cut;
        }(),
    };
    for (const auto& bytes : broken) {
        EXPECT_FALSE(streams.startSound({"block.break", bytes, 1.0f}));
    }
    EXPECT_EQ(streams.playing(), 0u);
    EXPECT_TRUE(streams.startSound({"block.break", makeWav(80), 1.0f}));
    EXPECT_EQ(streams.playing(), 1u);
}

TEST_F(SoundStreamsTest, DestroyAllStopsSoundsStillPlaying) {
    ASSERT_TRUE(streams.startSound({"long", makeWav(8000 * 20), 1.0f}));  // 20 s
    streams.pruneFinished();
    EXPECT_EQ(streams.playing(), 1u);
    streams.destroyAll();
    EXPECT_EQ(streams.playing(), 0u);
}

}  // namespace

namespace {

// SDL's disk driver writes what the device plays into a file, so the test can
// hear the sound: a constant WAV at gain 0.5 must come out at half amplitude.
TEST(SoundStreamsDiskTest, TheSoundReachesTheDeviceAtItsGain) {
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() /
        ("brix-sound-" + std::to_string(SDL_GetTicksNS()) + ".raw");
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "disk");
    SDL_SetHint("SDL_AUDIO_DISK_OUTPUT_FILE", output.string().c_str());
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO)) << SDL_GetError();
    {
        SoundStreams streams;
        ASSERT_TRUE(streams.startSound({"block.break", makeWav(1600, 8000, 12000), 0.5f}));
        SDL_AudioSpec spec{};
        int frames = 0;
        ASSERT_TRUE(SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, &frames));
        ASSERT_EQ(spec.format, SDL_AUDIO_S16LE) << "the disk device plays 16-bit samples";
        for (int i = 0; i < 1000 && streams.playing() > 0; ++i) {
            SDL_Delay(10);
            streams.pruneFinished();
        }
        EXPECT_EQ(streams.playing(), 0u);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);

    std::ifstream file(output, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    std::filesystem::remove(output);

    std::vector<std::int16_t> sounding;
    for (const std::int16_t s : samples) {
        if (s != 0) sounding.push_back(s);
    }
    // 0.2 s of sound, whatever the device's rate and channels: many samples.
    ASSERT_GT(sounding.size(), 1000u);
    std::nth_element(sounding.begin(), sounding.begin() + std::ssize(sounding) / 2, sounding.end());
    EXPECT_NEAR(sounding[sounding.size() / 2], 6000, 300);
}

}  // namespace
