// The real program in a window on a private X server, for what the window
// does beyond its screens: a resized window keeps the HUD on the view, stop
// signals save the world, N keeps the previous world file, the message log
// confirms saves and loads, F6 switches the look, the wheel and the hotbar.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/WindowTestSupport.h"
#include "game/GameState.h"
#include "render/BlockPalette.h"
#include "storage/LevelStorage.h"
#include "support/ChildProcess.h"
#include "support/LineClient.h"
#include "support/ReadFile.h"
#include "support/TempDir.h"

// Built only together with the program it runs.
#ifdef BRIX_PROGRAM_PATH

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brix::testing::ChildProcess;
using brix::testing::LineClient;
using brix::testing::readFile;
using brix::testing::Rgb;
using brix::testing::runCommand;
using brix::testing::Screenshot;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

Rgb rgbOf(const brix::render::Rgb& c) {
    return {c.r, c.g, c.b};
}

// How many characters of the debug font's text the message row shows: the
// row's white pixels reach into its last character cell (8 pixels each,
// starting at x 12). The game's rows start at y 340, the title screen's at 385.
int rowCharacters(const Screenshot& s, int row, int top) {
    int last = -1;
    for (int y = top + 10 * row; y < top + 8 + 10 * row; ++y) {
        for (int x = 12; x < 848; ++x) {
            if (s.isNear(x, y, kWhite, 0)) last = std::max(last, x);
        }
    }
    return last < 0 ? 0 : (last - 12) / 8 + 1;
}

// The character counts of the message rows that show text, top to bottom.
std::vector<int> rowLengths(const Screenshot& s, int top = 340) {
    std::vector<int> lengths;
    for (int row = 0; row < 9; ++row) {
        const int n = rowCharacters(s, row, top);
        if (n > 0) lengths.push_back(n);
    }
    return lengths;
}

bool endsWith(const std::vector<int>& rows, const std::vector<int>& tail) {
    return rows.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(),
                      rows.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

std::string describe(const std::vector<int>& rows) {
    std::string text;
    for (const int n : rows) text += std::to_string(n) + " ";
    return text;
}

// Pixels that read as the clear look's green grass rather than the classic
// look's dark hashed tiles.
int greenPixels(const Screenshot& s) {
    int n = 0;
    for (int y = 300; y < 440; y += 2) {
        for (int x = 0; x < 848; x += 2) {
            const Rgb p = s.at(x, y);
            n += (p.g > p.r + 40 && p.g > p.b + 40) ? 1 : 0;
        }
    }
    return n;
}

class WindowBehaviour : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.ready()) << "Xvfb did not start";
        fs::create_directories(tmp_ / "home");
    }

    // Starts the program on the title screen, with its API connected; false
    // (and the test failed with the reason) when it did not come up.
    [[nodiscard]] bool startGame(const std::vector<std::string>& extraArgs = {}) {
        std::vector<std::string> args{"--port", "0", "--world", world().string()};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        auto started =
            brix::testing::startInAWindow(display_, args, tmp_.path(), tmp_ / "stderr.txt");
        if (!started) return false;
        game_ = std::move(started->process);
        window_ = started->window;
        api_ = std::make_unique<LineClient>(started->port);
        if (!api_->connected()) ADD_FAILURE() << "no connection to the API";
        return api_->connected();
    }

    // N on the title screen, then waits for the game.
    [[nodiscard]] bool newWorld() const {
        return brix::testing::newWorldFromTitle(display_, window_);
    }

    template <typename Predicate>
    static bool waitFor(Predicate done, std::chrono::milliseconds timeout = 60s) {
        return brix::testing::waitUntil(done, timeout);
    }

    std::optional<Screenshot> screenshot() const {
        const fs::path file = tmp_ / "shot.ppm";
        fs::remove(file);
        runCommand({"import", "-window", window_, "-depth", "8", "ppm:" + file.string()},
                   display_.environment());
        return brix::testing::readPpm(file);
    }

    // Takes screenshots until one of the given size shows what the predicate
    // wants (sanitizer builds draw slowly); the last one is kept in last.
    template <typename Predicate>
    bool waitForScreen(int width, int height, Predicate wanted, Screenshot& last) const {
        return waitFor([&] {
            auto shot = screenshot();
            if (!shot) return false;
            last = std::move(*shot);
            return last.width == width && last.height == height && wanted(last);
        });
    }

    // Clears the hills around the player, so that no block is within reach
    // and no outline is drawn: the message rows are all the white there is.
    void clearView() {
        api_->sendLine("world.setBlocks(-8,0,-8,8,40,8,0)");
        api_->sendLine("player.setPos(0.5,3,0.5)");
    }

    fs::path world() const { return tmp_ / "world.brixworld"; }
    std::string stderrText() const { return readFile(tmp_ / "stderr.txt"); }

    brix::testing::TempDir tmp_;
    brix::testing::VirtualDisplay display_;
    std::unique_ptr<ChildProcess> game_;
    std::unique_ptr<LineClient> api_;
    std::string window_;
};

TEST_F(WindowBehaviour, AResizedWindowKeepsTheCrosshairOnTheOutlinedBlock) {
    ASSERT_TRUE(startGame({"--seed", "42"}));
    ASSERT_TRUE(newWorld());
    // A stone wall 3.5 blocks ahead of the eyes; the client looks along +z,
    // slightly down, at the middle of block (0, 8, 4): the outline's edges
    // are half a block away from the crosshair on every side.
    api_->sendLine("world.setBlocks(-6,3,-6,6,16,12,0)");
    api_->sendLine("world.setBlocks(-4,3,4,4,16,5,1)");
    api_->sendLine("player.setPos(0.5,7.5,0.5)");

    // Wider than the design: the 848 x 480 frame is scaled by 500 / 480 and
    // centred between black bars. The whole window stays on the 1024 x 768
    // screen, or the screenshot would lose a part of it.
    ASSERT_TRUE(display_.xdotool({"windowmove", window_, "0", "0"}));
    ASSERT_TRUE(display_.xdotool({"windowsize", window_, "1000", "500"}));
    const double scale = 500.0 / 480.0;
    const int left = static_cast<int>((1000 - 848 * scale) / 2);
    Screenshot shot;
    ASSERT_TRUE(waitForScreen(
        1000, 500,
        [&](const Screenshot& s) {
            // Both crosshair arms cross the window's centre (500, 250),
            // give or take the rounding of a scaled line to a pixel.
            const auto whiteNear = [&s](int x, int y) {
                return s.count(x - 1, y - 1, x + 2, y + 2, kWhite) > 0;
            };
            return whiteNear(500 - 5, 250) && whiteNear(500 + 5, 250) && whiteNear(500, 250 - 5) &&
                   whiteNear(500, 250 + 5) && !whiteNear(500 - 12, 250) &&
                   !whiteNear(500, 250 + 12);
        },
        shot))
        << "no crosshair at the centre of the resized window";
    EXPECT_TRUE(shot.isNear(left / 2, 250, kBlack) && shot.isNear(1000 - left / 2, 250, kBlack))
        << "letterbox bars expected";
    // The hotbar scaled with the frame: the middle slot's swatch (glass) at
    // the bottom middle, at the scaled place of its centre (424, 467).
    const Rgb glass = rgbOf(brix::render::blockColour(20, 0, brix::render::Look::Classic));
    EXPECT_TRUE(shot.isNear(500, static_cast<int>(467 * scale), glass, 8));
    // The outline of the block in the middle of the view surrounds the
    // crosshair: white lines on each side of it, beyond the crosshair's arms.
    // The outline is part of the scaled world image, so its lines are
    // filtered: count bright pixels, not pure white ones.
    const auto whiteIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Rgb p = shot.at(x, y);
                n += p.r > 180 && p.g > 180 && p.b > 180 ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(whiteIn(350, 100, 490, 400), 20) << "no outline left of the crosshair";
    EXPECT_GT(whiteIn(510, 100, 650, 400), 20) << "no outline right of the crosshair";

    // The click breaks that block: the wall block straight ahead.
    ASSERT_TRUE(display_.xdotool({"click", "1"}));
    std::string hits;
    ASSERT_TRUE(waitFor([&] {
        hits = api_->ask("events.block.hits()").value_or("");
        return !hits.empty();
    })) << "no hit reported";
    EXPECT_EQ(hits, "0,8,4,1,0");
    EXPECT_EQ(api_->ask("world.getBlock(0,8,4)"), "0");

    ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
}

TEST_F(WindowBehaviour, StopSignalsSaveTheWorldAndEndTheProgram) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        fs::remove(world());
        ASSERT_TRUE(startGame({"--seed", "42"}));
        ASSERT_TRUE(newWorld());
        // A change made after N's save: only the shutdown save can keep it.
        api_->sendLine("world.setBlock(1,30,2,41)");
        ASSERT_EQ(api_->ask("world.getBlock(1,30,2)"), "41");
        ASSERT_EQ(::kill(game_->pid(), signal), 0);
        EXPECT_EQ(game_->waitForExit(60s), 0) << stderrText();
        brix::game::GameState saved;
        ASSERT_TRUE(brix::storage::loadLevel(saved, world()));
        const brix::BlockPos spawn = saved.getSpawn();
        EXPECT_EQ(saved.getBlock(spawn.x + 1, spawn.y + 30, spawn.z + 2), 41);
    }
}

TEST_F(WindowBehaviour, AFinalSaveThatFailsIsReportedWithCodeFour) {
    ASSERT_TRUE(startGame({"--seed", "42"}));
    ASSERT_TRUE(newWorld());
    // A file of no known format where the world was: saving refuses to
    // replace what it does not understand.
    tmp_.write("world.brixworld", "not a world any more");
    ASSERT_EQ(::kill(game_->pid(), SIGTERM), 0);
    EXPECT_EQ(game_->waitForExit(60s), 4);
    EXPECT_NE(stderrText().find("Could not save world: " + world().string() +
                                "\nReason: parse: neither a native world nor a level.dat file\n"),
              std::string::npos)
        << stderrText();
    EXPECT_EQ(readFile(world()), "not a world any more");
}

TEST_F(WindowBehaviour, NewWorldKeepsThePreviousFileAndTheLogConfirmsEachStep) {
    // The player's earlier world, with a gold block of theirs in it.
    {
        brix::game::GameState earlier;
        earlier.newWorld(5);
        earlier.setBlock(3, 3, 3, 41, 0);
        ASSERT_TRUE(brix::storage::saveLevel(earlier, world()));
    }
    const std::string earlierFile = readFile(world());
    ASSERT_TRUE(startGame({"--seed", "42", "--look", "clear"}));
    ASSERT_TRUE(newWorld());
    const fs::path backup = tmp_ / "world.brixworld.bak";
    EXPECT_EQ(readFile(backup), earlierFile);
    EXPECT_NE(readFile(world()), earlierFile);
    clearView();

    // Rows: "Previous world kept as <backup>", then "World saved". The
    // clear look shows the grass green.
    const int keptLength = static_cast<int>(("Previous world kept as " + backup.string()).size());
    Screenshot shot;
    EXPECT_TRUE(waitForScreen(
        848, 480,
        [&](const Screenshot& s) {
            return rowLengths(s) == std::vector<int>{keptLength, 11} && greenPixels(s) > 1000;
        },
        shot))
        << "rows " << describe(rowLengths(shot)) << ", green " << greenPixels(shot);

    // The hotbar shows each slot's block in the look's colours: stone in
    // slot 1, glass in slot 5; the wheel moves the selection.
    const auto stone = rgbOf(brix::render::blockColour(1, 0, brix::render::Look::Clear));
    const auto glass = rgbOf(brix::render::blockColour(20, 0, brix::render::Look::Clear));
    EXPECT_TRUE(shot.isNear(340, 467, stone) && shot.isNear(420, 467, glass));
    ASSERT_TRUE(display_.xdotool({"click", "5"}));  // one notch towards the user
    EXPECT_TRUE(waitForScreen(
        848, 480,
        [&](const Screenshot& s) {
            return s.isNear(354, 467, kWhite) && s.isNear(375, 467, kWhite) &&
                   !s.isNear(334, 467, kWhite);
        },
        shot))
        << "the selection did not move to slot 2";

    // F6 switches to the classic look and says so; F5 and F9 confirm.
    ASSERT_TRUE(display_.xdotool({"key", "F6"}));
    ASSERT_TRUE(display_.xdotool({"key", "F5"}));
    ASSERT_TRUE(display_.xdotool({"key", "F9"}));
    const int lookLength = static_cast<int>(std::string("Classic look on (F6 for clear)").size());
    EXPECT_TRUE(waitForScreen(
        848, 480,
        [&](const Screenshot& s) {
            return endsWith(rowLengths(s), {lookLength, 11, 12}) && greenPixels(s) == 0;
        },
        shot))
        << "rows " << describe(rowLengths(shot)) << ", green " << greenPixels(shot);
    EXPECT_TRUE(
        shot.isNear(340, 467, rgbOf(brix::render::blockColour(1, 0, brix::render::Look::Classic))));

    ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
}

// The window remembers its look and size in the settings file under the
// user's configuration folder; an option on the command line wins, and a
// damaged file is reported and left out. Keys that would otherwise do
// nothing visible say why: L without a world file, and the first game names
// F6 once.
TEST_F(WindowBehaviour, SettingsStickBetweenRunsAndKeysAreAnswered) {
    const fs::path settings = tmp_ / "home" / ".config" / "brixland" / "settings.txt";
    ASSERT_TRUE(startGame({"--seed", "42"}));
    ASSERT_TRUE(display_.xdotool({"key", "l"}));
    const int noWorldLength =
        static_cast<int>(("No saved world yet: " + world().string() + " (N creates one)").size());
    Screenshot shot;
    EXPECT_TRUE(waitForScreen(
        848, 480,
        [&](const Screenshot& s) { return rowLengths(s, 385) == std::vector<int>{noWorldLength}; },
        shot))
        << "title rows " << describe(rowLengths(shot, 385));

    ASSERT_TRUE(newWorld());
    clearView();
    const int tipLength = static_cast<int>(
        std::string("Tip: F6 switches to the clear look, which colours every block").size());
    EXPECT_TRUE(waitForScreen(
        848, 480,
        [&](const Screenshot& s) {
            return endsWith(rowLengths(s), {11, tipLength});
        },
        shot))
        << "rows " << describe(rowLengths(shot));
    ASSERT_TRUE(display_.xdotool({"key", "F6"}));
    EXPECT_TRUE(waitFor([&] {
        return readFile(settings).find("look clear\n") != std::string::npos;
    })) << "F6 is remembered at once: "
        << readFile(settings);
    // The whole window stays on the screen, or the screenshot would lose a part of it.
    ASSERT_TRUE(display_.xdotool({"windowmove", window_, "0", "0"}));
    ASSERT_TRUE(display_.xdotool({"windowsize", window_, "1000", "600"}));
    EXPECT_TRUE(waitForScreen(
        1000, 600, [](const Screenshot&) { return true; }, shot));
    ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
    EXPECT_NE(readFile(settings).find("window 1000 600\n"), std::string::npos)
        << readFile(settings);

    // The next run opens at that size, in the clear look, without the tip.
    ASSERT_TRUE(startGame());
    ASSERT_TRUE(display_.xdotool({"key", "Return"}));
    EXPECT_TRUE(waitForScreen(
        1000, 600, [](const Screenshot& s) { return greenPixels(s) > 1000; }, shot))
        << "green " << greenPixels(shot);
    ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();

    // The command line wins over the file.
    ASSERT_TRUE(startGame({"--look", "classic"}));
    ASSERT_TRUE(display_.xdotool({"key", "Return"}));
    EXPECT_TRUE(waitForScreen(
        1000, 600, [](const Screenshot& s) { return greenPixels(s) == 0 && s.at(500, 20).b > 150; },
        shot))
        << "green " << greenPixels(shot);
    ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();

    // A damaged file is reported, and the game starts with its defaults.
    std::ofstream(settings) << "look sepia\n";
    ASSERT_TRUE(startGame());
    EXPECT_TRUE(waitForScreen(
        848, 480, [](const Screenshot&) { return true; }, shot));
    EXPECT_NE(stderrText().find("Settings line ignored: " + settings.string() +
                                "\nReason: line 1: bad value for look\n"),
              std::string::npos)
        << stderrText();
    ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
}

// A settings file written by hand or by a newer game: a bad line is named
// and left out alone, and a run keeps the comment, the unknown name, the
// good lines and their order. Options given for one run are not stored;
// only what the player changes in the game is.
TEST_F(WindowBehaviour, SettingsFileKeepsWhatTheGameDoesNotChange) {
    const fs::path settings = tmp_ / "home" / ".config" / "brixland" / "settings.txt";
    fs::create_directories(settings.parent_path());
    const std::string handWritten =
        "# my settings\nview-distance 99\ncolour-scheme dark\nlook classic\nwindow 900 500\n";
    std::ofstream(settings, std::ios::binary) << handWritten;

    ASSERT_TRUE(startGame({"--seed", "42", "--look", "clear", "--view-distance", "3"}));
    Screenshot shot;
    // The good window line counts.
    EXPECT_TRUE(waitForScreen(
        900, 500, [](const Screenshot&) { return true; }, shot));
    EXPECT_NE(stderrText().find("Settings line ignored: " + settings.string() +
                                "\nReason: line 2: bad value for view-distance\n"),
              std::string::npos)
        << stderrText();
    ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
    EXPECT_EQ(readFile(settings), handWritten) << "one-off options are not stored";

    // F6 in the game changes the look's line and nothing else.
    ASSERT_TRUE(startGame({"--seed", "42"}));
    ASSERT_TRUE(newWorld());
    ASSERT_TRUE(display_.xdotool({"key", "F6"}));
    const std::string afterF6 =
        "# my settings\nview-distance 99\ncolour-scheme dark\nlook clear\nwindow 900 500\n";
    EXPECT_TRUE(waitFor([&] { return readFile(settings) == afterF6; })) << readFile(settings);
    ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
    EXPECT_EQ(readFile(settings), afterF6);
}

// Without a world file and a seed the title screen holds no world; a
// script's writes land in an empty one that N or L replaces, which the
// message log says once.
TEST_F(WindowBehaviour, WritesBeforeAnyWorldAreNamedOnTheTitleScreen) {
    ASSERT_TRUE(startGame());
    const int lineLength =
        static_cast<int>(std::string("Scripts are changing an empty world: N or L replaces it").size());
    Screenshot shot;
    EXPECT_TRUE(waitForScreen(
        848, 480, [](const Screenshot& s) { return rowLengths(s, 385).empty(); }, shot))
        << "title rows " << describe(rowLengths(shot, 385));
    ASSERT_TRUE(api_->sendLine("world.setBlock(1,1,1,1)"));
    EXPECT_EQ(api_->ask("world.getBlock(1,1,1)"), "1");
    EXPECT_TRUE(waitForScreen(
        848, 480,
        [&](const Screenshot& s) { return rowLengths(s, 385) == std::vector<int>{lineLength}; },
        shot))
        << "title rows " << describe(rowLengths(shot, 385));
    // Once: more writes add no line.
    ASSERT_TRUE(api_->sendLine("world.setBlock(2,1,1,1)"));
    EXPECT_EQ(api_->ask("world.getBlock(2,1,1)"), "1");
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(screenshot().has_value());
    EXPECT_EQ(rowLengths(*screenshot(), 385), std::vector<int>{lineLength});
    ASSERT_TRUE(display_.xdotool({"key", "Escape"}));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
    EXPECT_FALSE(fs::exists(world())) << "an empty world is never saved";
}

TEST_F(WindowBehaviour, LongChatLinesWrapAboveTheHotbar) {
    ASSERT_TRUE(startGame({"--seed", "42"}));
    ASSERT_TRUE(newWorld());
    clearView();
    // N's two lines age out of the log's ten seconds first: until then the
    // rows counted below would hold them too.
    Screenshot shot;
    ASSERT_TRUE(waitForScreen(
        848, 480, [](const Screenshot& s) { return rowLengths(s).empty(); }, shot))
        << "rows " << describe(rowLengths(shot));
    api_->sendLine("chat.post(" + std::string(150, 'w') + " " + std::string(100, 'v') + ")");
    EXPECT_TRUE(waitForScreen(
        848, 480,
        [&](const Screenshot& s) {
            return rowLengths(s) == std::vector<int>{103, 47, 100};
        },
        shot))
        << "rows " << describe(rowLengths(shot));
    ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
}

}  // namespace

#endif  // BRIX_PROGRAM_PATH
