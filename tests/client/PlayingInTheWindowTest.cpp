// The real program in a real window on a private X server: mouse clicks
// break and place blocks, scripts see the hits over the API, and a break
// plays the block sound from a local asset tree through SDL's disk audio
// driver, which writes what the device plays into a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/WavFile.h"
#include "client/WindowTestSupport.h"
#include "support/ChildProcess.h"
#include "support/LineClient.h"
#include "support/TempDir.h"

// Built only together with the program it runs.
#ifdef BRIX_PROGRAM_PATH

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brix::testing::ChildProcess;
using brix::testing::LineClient;
using brix::testing::runCommand;

constexpr std::int16_t kAmplitude = 12000;

std::string blockArgs(int x, int y, int z) {
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
}

// The 16-bit samples the disk driver wrote so far that are not silence.
std::vector<std::int16_t> soundingSamples(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::int16_t> sounding;
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
        if (sample != 0) sounding.push_back(sample);
    }
    return sounding;
}

template <typename Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class PlayingInTheWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 0.25 s of a constant tone: its level in the output shows the gain.
        brix::testing::writeFile(tmp / "assets" / "sounds" / "block" / "break.wav",
                                 brix::testing::makeWav(2000, 8000, kAmplitude));
    }

    // Starts the program, connects to its API and creates a new world from
    // the title screen. Fails the test (and returns false) when a step does
    // not happen in time.
    bool startPlaying() {
        // The disk audio driver writes what the device plays to a file.
        auto started = brix::testing::startInAWindow(
            display,
            {"--port", "0", "--world", (tmp / "world.brixworld").string(), "--seed", "7",
             "--assets", (tmp / "assets").string()},
            tmp.path(), tmp / "stderr.txt",
            {"SDL_AUDIO_DRIVER=disk", "SDL_AUDIO_DISK_OUTPUT_FILE=" + audioFile().string()}, 400,
            240);
        if (!started) return false;
        game = std::move(started->process);
        windowId = started->window;
        apiClient = std::make_unique<LineClient>(started->port);
        if (!apiClient->connected()) {
            ADD_FAILURE() << "no API connection";
            return false;
        }
        return brix::testing::newWorldFromTitle(display, windowId);
    }

    // Escape pauses (and saves), T goes to the title, Escape quits.
    void quit() {
        ASSERT_TRUE(display.xdotool({"key", "Escape"}));
        ASSERT_TRUE(display.xdotool({"key", "t"}));
        ASSERT_TRUE(display.xdotool({"key", "Escape"}));
        EXPECT_EQ(game->waitForExit(60s), 0);
    }

    std::array<double, 3> playerPos() {
        std::array<double, 3> p{-1, -1, -1};
        const std::string text = apiClient->ask("player.getPos()").value_or("");
        std::sscanf(text.c_str(), "%lf,%lf,%lf", &p[0], &p[1], &p[2]);
        return p;
    }

    fs::path audioFile() const { return tmp / "audio.raw"; }

    brix::testing::TempDir tmp;
    brix::testing::VirtualDisplay display;
    std::unique_ptr<ChildProcess> game;
    std::unique_ptr<LineClient> apiClient;
    std::string windowId;
};

TEST_F(PlayingInTheWindowTest, ClicksBreakAndPlaceBlocksAndABreakIsHeard) {
    ASSERT_TRUE(startPlaying());
    LineClient& api = *apiClient;

    // A clear room with a stone wall 3.5 blocks ahead of the player's eyes.
    // The client starts looking along +z, slightly down.
    api.sendLine("world.setBlocks(-6,3,-6,6,16,12,0)");
    api.sendLine("world.setBlocks(-4,3,4,4,16,5,1)");
    api.sendLine("player.setPos(0.5,8,0.5)");
    ASSERT_EQ(api.ask("world.getBlock(0,8,4)"), "1");
    EXPECT_EQ(api.ask("events.block.hits()"), "");

    // Right click places the block of hotbar slot 3 (cobblestone) in front of
    // the wall, in the column straight ahead.
    ASSERT_TRUE(display.xdotool({"key", "3"}));
    ASSERT_TRUE(display.xdotool({"click", "3"}));
    std::vector<std::string> placed;
    ASSERT_TRUE(waitFor([&] {
        placed.clear();
        for (int y = 3; y <= 16; ++y) {
            if (api.ask("world.getBlock(" + blockArgs(0, y, 3) + ")") == "4") {
                placed.push_back(blockArgs(0, y, 3));
            }
        }
        return !placed.empty();
    })) << "no block was placed straight ahead";
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(api.ask("events.block.hits()"), "") << "a right click records no hit";
    // There is no place sound in the asset tree, so nothing sounds. A sound
    // opens the audio device as it starts, in the click's handling, and the
    // disk driver makes its file as the device opens. Once a frame has run
    // after the click (the next frame puts a player beyond the world's edge
    // back inside it) no file means that no sound started.
    api.sendLine("player.setPos(0.5,8,1e300)");
    ASSERT_TRUE(waitFor([&] { return std::abs(playerPos()[2] - (255.7 - 128)) < 1e-9; }, 60s))
        << "no frame put the player back: z " << playerPos()[2];
    api.sendLine("player.setPos(0.5,8,0.5)");
    EXPECT_FALSE(fs::exists(audioFile()))
        << soundingSamples(audioFile()).size() << " samples sounding";

    // Left click breaks the placed block, the first one on the ray now.
    ASSERT_TRUE(display.xdotool({"click", "1"}));
    std::string hits;
    ASSERT_TRUE(waitFor([&] {
        hits = api.ask("events.block.hits()").value_or("");
        return !hits.empty();
    })) << "no hit reported";
    EXPECT_EQ(hits, placed[0] + ",1,0");
    EXPECT_EQ(api.ask("world.getBlock(" + placed[0] + ")"), "0");
    EXPECT_EQ(api.ask("events.block.hits()"), "") << "each hit is reported once";

    // The break sound plays at the gain of its distance from the eyes at
    // (0.5, 9.62, 0.5) to the block's centre.
    std::vector<std::int16_t> sounding;
    ASSERT_TRUE(waitFor([&] {
        sounding = soundingSamples(audioFile());
        return sounding.size() > 4000;
    })) << "the break sound was not heard";
    const int placedY = std::stoi(placed[0].substr(2, placed[0].find(',', 2) - 2));
    const double distance = std::hypot(placedY + 0.5 - 9.62, 3.0);
    std::nth_element(sounding.begin(), sounding.begin() + std::ssize(sounding) / 2, sounding.end());
    EXPECT_NEAR(sounding[sounding.size() / 2], kAmplitude * (1 - distance / 16.0),
                kAmplitude * 0.05);

    // Holding W flies along the view until the wall stops the body's front
    // face at the wall: feet at z 4 - 0.3. Frames of a sanitizer build are
    // slow and each moves at most 0.05 s worth, so wait for the position.
    // Then D as well: the player slides along the wall, which shows frames
    // going on with W held against it, and stays at the wall all the while.
    api.sendLine("player.setPos(0.5,8,2.5)");
    ASSERT_TRUE(display.xdotool({"keydown", "w"}));
    const bool reachedWall = waitFor([&] { return playerPos()[2] >= 3.7 - 1e-9; }, 60s);
    bool slid = false;
    double deepest = 0;
    if (reachedWall) {
        ASSERT_TRUE(display.xdotool({"keydown", "d"}));
        slid = waitFor(
            [&] {
                const auto p = playerPos();
                deepest = std::max(deepest, p[2]);
                return std::abs(p[0] - 0.5) >= 0.5;
            },
            60s);
        ASSERT_TRUE(display.xdotool({"keyup", "d"}));
    }
    ASSERT_TRUE(display.xdotool({"keyup", "w"}));
    ASSERT_TRUE(reachedWall) << "the player did not reach the wall";
    ASSERT_TRUE(slid) << "the player did not slide along the wall: x " << playerPos()[0];
    const auto [x, y, z] = playerPos();
    (void)x;
    EXPECT_NEAR(y, 8.0, 1e-9);
    EXPECT_NEAR(z, 3.7, 1e-9);
    EXPECT_NEAR(deepest, 3.7, 1e-9) << "pressed into the wall while sliding";

    quit();
}

// Scripts can put the player and the camera anywhere: frames and clicks go on,
// and the next frame puts the player back inside the world.
TEST_F(PlayingInTheWindowTest, ScriptPlacedExtremesKeepTheGameRunning) {
    ASSERT_TRUE(startPlaying());
    LineClient& api = *apiClient;
    struct Case {
        const char* value;
        double x;  // where the next frame puts the player, relative to the spawn at x 128
    };
    const std::vector<Case> cases{
        {"nan", 0.3 - 128}, {"inf", 255.7 - 128}, {"-1e300", 0.3 - 128}, {"1e300", 255.7 - 128}};
    const std::vector<std::string> cameraModes{
        "camera.mode.setNormal(5)", "camera.mode.setThirdPerson(9)", "camera.mode.setFixed()"};
    for (const Case& c : cases) {
        const std::string v = c.value;
        for (const std::string& mode : cameraModes) {
            SCOPED_TRACE(v + " " + mode);
            api.sendLine(mode);
            api.sendLine("camera.setPos(" + v + "," + v + "," + v + ")");
            api.sendLine("player.setPos(" + v + ",0," + v + ")");
            ASSERT_TRUE(display.xdotool({"click", "1"}));
            ASSERT_TRUE(display.xdotool({"click", "3"}));
            ASSERT_TRUE(waitFor([&] { return std::abs(playerPos()[0] - c.x) < 1e-9; }, 60s))
                << "no frame put the player back: x " << playerPos()[0];
            EXPECT_NEAR(playerPos()[2], c.x, 1e-9);
        }
    }
    // The program still answers and ends normally.
    EXPECT_TRUE(api.ask("world.getBlock(0,0,0)").has_value());
    quit();
}

}  // namespace

#endif  // BRIX_PROGRAM_PATH
