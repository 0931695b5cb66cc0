// The real program in a real (virtual) X window: keys pressed with xdotool,
// screenshots taken with ImageMagick's import, the API spoken over TCP.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/WindowTestSupport.h"
#include "support/LineClient.h"
#include "support/ReadFile.h"

// Built only together with the brixland program, which these tests run.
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

constexpr const char* kTitleScreenName =
    "Brixland - Kite edition | N new | L load | Enter continue | Esc quit";
constexpr const char* kGameName =
    "Brixland - Kite edition | WASD + mouse | LMB break | RMB place | 1-9 hotbar | Esc pause";
constexpr const char* kPauseName = "Brixland - Kite edition | Paused | Esc/Enter resume | T title";

constexpr Rgb kTitleBackground{95, 163, 225};
constexpr Rgb kTitleBox{30, 30, 30};
constexpr Rgb kPauseBackground{35, 40, 48};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kSky{105, 171, 230};
constexpr Rgb kHotbar{20, 20, 20};

int countOccurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

// Each test gets a fresh temporary directory and virtual display; members are destroyed in reverse
// order, so game_ goes before display_ and tmp_ is destroyed last.
class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // An assertion failing inside SetUp stops the test before its body runs, so no test runs
        // without a display.
        ASSERT_TRUE(display_.ready()) << "Xvfb did not start";
        // The home directory is passed as the program's home in the set-up failure test below, so
        // it must exist before any test starts the program.
        fs::create_directories(tmp_ / "home");
    }

    // Starts the program on the world; false (and the test failed with the
    // reason) when it did not come up.
    [[nodiscard]] bool startGame(const fs::path& world,
                                 const std::vector<std::string>& extraArgs = {}) {
        // Port 0 is passed on the command line, and the port actually served comes back in
        // started->port for the LineClient connections.
        std::vector<std::string> args{"--port", "0", "--world", world.string()};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        auto started = brix::testing::startInAWindow(display_, args, tmp_.path(), stderrPath());
        // Failures are already reported by startInAWindow, so the fixture members stay unset and
        // the caller only has to ASSERT on the result.
        if (!started) return false;
        game_ = std::move(started->process);
        port_ = started->port;
        window_ = started->window;
        return true;
    }

    std::string windowName() const { return display_.windowName(window_); }

    // Polls every 100 ms for up to 60 s and compares the whole name, so a title that only begins
    // with expected does not match.
    bool waitForWindowName(const std::string& expected) const {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (windowName() == expected) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    void pressKey(const std::string& key) const {
        runCommand({"xdotool", "key", key}, display_.environment());
    }

    std::optional<Screenshot> screenshot() const {
        const fs::path file = tmp_ / "shot.ppm";
        // The old shot is removed first so that a failed import cannot leave the previous frame to
        // be read again as a new one.
        fs::remove(file);
        runCommand({"import", "-window", window_, "-depth", "8", "ppm:" + file.string()},
                   display_.environment());
        return brix::testing::readPpm(file);
    }

    // Takes screenshots until one shows what the predicate wants (frames may
    // be slow in a sanitizer build). The last one is returned in last and
    // left in the temporary directory's shot.ppm.
    template <typename Predicate>
    bool waitForScreen(Predicate wanted, Screenshot& last) const {
        // Polls every 200 ms for up to 60 s; on timeout last holds the most recent readable shot,
        // or is left unchanged if none was read.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto shot = screenshot()) {
                last = std::move(*shot);
                // Only full 848 by 480 frames reach the predicate, because every coordinate the
                // predicates use assumes that size.
                if (last.width == 848 && last.height == 480 && wanted(last)) return true;
            }
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    bool closeWindow() const {
        // window_ holds the window id as decimal text; stoul turns it into the number
        // requestWindowClose needs and throws if it is not numeric.
        return brix::testing::requestWindowClose(display_.name(), std::stoul(window_));
    }

    fs::path stderrPath() const { return tmp_ / "stderr.txt"; }
    std::string stderrText() const { return readFile(stderrPath()); }

    brix::testing::TempDir tmp_;
    brix::testing::VirtualDisplay display_;
    std::unique_ptr<ChildProcess> game_;
    std::uint16_t port_ = 0;
    std::string window_;
};

// continueLine picks between two checks of the same row: true needs more than 40 white pixels
// there, false needs exactly none, so a stray pixel fails it.
bool showsTitleScreen(const Screenshot& s, bool continueLine) {
    const int continueText = s.count(270, 254, 446, 262, kWhite);
    // The box is dark at (195,110) and (650,370) while (185,100) is still background, so the box
    // edge lies between those points; the other three white rows are lines of text.
    return s.isNear(20, 20, kTitleBackground) && s.isNear(840, 470, kTitleBackground) &&
           s.isNear(195, 110, kTitleBox) && s.isNear(650, 370, kTitleBox) &&
           s.isNear(185, 100, kTitleBackground) && s.count(316, 145, 492, 153, kWhite) > 40 &&
           s.count(270, 210, 462, 218, kWhite) > 40 && s.count(270, 300, 366, 308, kWhite) > 20 &&
           (continueLine ? continueText > 40 : continueText == 0);
}

// selectedSlot counts from 0; its outline is looked for at x = 334 + 20 * slot and 21 pixels
// further right, e.g. slot 2 gives 374 and 395.
bool showsGame(const Screenshot& s, int selectedSlot) {
    // Sky along the top, something other than sky in the lower part.
    const int skyOnTop = s.count(0, 0, 848, 2, kSky, 3);
    // 408 * 140 / 10 = 5712, a tenth of the 408 by 140 box these corners span, so at most that
    // many sky-coloured pixels may show below the horizon.
    const int skyBelow = s.count(440, 300, 848, 440, kSky, 3);
    const int slotX = 334 + 20 * selectedSlot;
    // 848 / 2 = 424 sky pixels are needed along the top two rows; the two white points lie next to
    // the centre (424, 240) of the frame.
    return skyOnTop > 848 / 2 && skyBelow < 408 * 140 / 10 && s.isNear(430, 470, kHotbar) &&
           s.isNear(slotX, 467, kWhite) && s.isNear(slotX + 21, 467, kWhite) &&
           s.isNear(419, 240, kWhite) && s.isNear(424, 235, kWhite);
}

bool showsPauseScreen(const Screenshot& s) {
    // Both corners must be the pause colour and two rows must hold white text; nothing of the game
    // view is checked.
    return s.isNear(10, 10, kPauseBackground) && s.isNear(840, 470, kPauseBackground) &&
           s.count(330, 170, 418, 178, kWhite) > 20 && s.count(258, 255, 434, 263, kWhite) > 20;
}

TEST_F(WindowEndToEnd, TitleNewWorldGamePauseAndCloseWhileTheApiAnswers) {
    const fs::path world = tmp_ / "world.brixworld";
    ASSERT_TRUE(startGame(world, {"--seed", "42"}));
    // The window can show before its first frame names the screen.
    EXPECT_TRUE(waitForWindowName(kTitleScreenName)) << windowName();
    Screenshot shot;
    EXPECT_TRUE(waitForScreen([](const Screenshot& s) { return showsTitleScreen(s, false); }, shot))
        << "title screen without a continue line expected";

    LineClient api(port_);
    ASSERT_TRUE(api.connected());
    // Before N is pressed the API answers 0 for a block that lies in the ground once a world is
    // generated.
    EXPECT_EQ(api.ask("world.getBlock(0,-1,0)"), "0") << "no world yet";

    pressKey("n");
    ASSERT_TRUE(waitForWindowName(kGameName)) << windowName();
    EXPECT_TRUE(fs::exists(world)) << "N saves the new world at once";
    // Spawn stands on the surface: the block below it is the ground.
    EXPECT_NE(api.ask("world.getBlock(0,-1,0)"), "0") << "the API sees the generated world";

    EXPECT_TRUE(waitForScreen([](const Screenshot& s) { return showsGame(s, 0); }, shot))
        << "game view with sky, terrain and HUD expected";
    // The chat test counts white pixels in the message-log row before and after, needing 40 more,
    // because the row may already hold text.
    const int textBefore = shot.count(12, 340, 200, 348, kWhite);
    ASSERT_TRUE(api.sendLine("chat.post(Hello from a script)"));
    EXPECT_TRUE(waitForScreen(
        [&](const Screenshot& s) { return s.count(12, 340, 200, 348, kWhite) > textBefore + 40; },
        shot))
        << "the chat line appears in the message log";

    pressKey("3");
    EXPECT_TRUE(waitForScreen([](const Screenshot& s) { return showsGame(s, 2); }, shot))
        << "key 3 selects the third hotbar slot";
    // After key 3 the first slot's outline at x = 334 must be gone, so only one slot is marked.
    EXPECT_FALSE(shot.isNear(334, 467, kWhite));

    // The file is removed before each step that should save, so its reappearance shows that this
    // very step wrote it.
    fs::remove(world);
    pressKey("Escape");
    ASSERT_TRUE(waitForWindowName(kPauseName)) << windowName();
    EXPECT_TRUE(fs::exists(world)) << "Escape saves before pausing";
    EXPECT_TRUE(waitForScreen(showsPauseScreen, shot));

    pressKey("t");
    ASSERT_TRUE(waitForWindowName(kTitleScreenName)) << windowName();
    EXPECT_TRUE(waitForScreen([](const Screenshot& s) { return showsTitleScreen(s, true); }, shot))
        << "with a world held the title screen offers to continue";

    fs::remove(world);
    ASSERT_TRUE(closeWindow());
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
    EXPECT_TRUE(fs::exists(world)) << "closing the window saves the world";
    // No line of stderr may contain "Could not", so neither load nor save failed during the run.
    EXPECT_EQ(stderrText().find("Could not"), std::string::npos) << stderrText();
}

TEST_F(WindowEndToEnd, SavedWorldComesBackAfterARestart) {
    const fs::path world = tmp_ / "kept.brixworld";
    ASSERT_TRUE(startGame(world, {"--seed", "7"}));
    pressKey("n");
    ASSERT_TRUE(waitForWindowName(kGameName)) << windowName();
    std::optional<std::string> heightBefore;
    {
        LineClient api(port_);
        ASSERT_TRUE(api.connected());
        ASSERT_TRUE(api.sendLine("world.setBlock(1,40,1,45)"));
        EXPECT_EQ(api.ask("world.getBlock(1,40,1)"), "45");
        heightBefore = api.ask("world.getHeight(5,5)");
    }
    ASSERT_TRUE(closeWindow());
    ASSERT_EQ(game_->waitForExit(120s), 0) << stderrText();

    // No seed is passed this time, so the block and height can only match through the world file.
    ASSERT_TRUE(startGame(world));
    Screenshot shot;
    EXPECT_TRUE(waitForScreen([](const Screenshot& s) { return showsTitleScreen(s, true); }, shot))
        << "the world file was loaded before the first frame";
    pressKey("Return");
    ASSERT_TRUE(waitForWindowName(kGameName)) << windowName();
    LineClient api(port_);
    ASSERT_TRUE(api.connected());
    EXPECT_EQ(api.ask("world.getBlock(1,40,1)"), "45");
    EXPECT_EQ(api.ask("world.getHeight(5,5)"), heightBefore);

    pressKey("Escape");
    ASSERT_TRUE(waitForWindowName(kPauseName));
    pressKey("Return");
    ASSERT_TRUE(waitForWindowName(kGameName)) << "Enter resumes";
    ASSERT_TRUE(closeWindow());
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
}

TEST_F(WindowEndToEnd, FailedSavesAreReportedAndTheGameGoesOn) {
    // The parent directory never exists, so every save of this world fails while the game goes on.
    const fs::path world = tmp_ / "no-such-directory" / "world.brixworld";
    const std::string message = "Could not save world: " + world.string();
    ASSERT_TRUE(startGame(world, {"--seed", "3"}));
    pressKey("n");
    ASSERT_TRUE(waitForWindowName(kGameName)) << windowName();
    Screenshot shot;
    EXPECT_TRUE(waitForScreen(
        [](const Screenshot& s) { return s.count(12, 340, 200, 348, kWhite) > 40; }, shot))
        << "the failed save shows as a line of the message log";
    // Matching with the newline counts whole lines: exactly one report after N, whose save fails
    // at once.
    EXPECT_EQ(countOccurrences(stderrText(), message + "\n"), 1) << stderrText();

    pressKey("F5");
    // F5 is awaited through stderr, since a failed save changes neither the window name nor a
    // checked screen area.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (countOccurrences(stderrText(), message) < 2 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(countOccurrences(stderrText(), message), 2) << stderrText();
    EXPECT_EQ(windowName(), kGameName) << "a failed save ends nothing";

    // The save on quitting fails too: it is reported, and the program says
    // so with its exit code.
    ASSERT_TRUE(closeWindow());
    // Exit code 4 comes from the save failing on quit, against 0 in the tests whose saves succeed.
    EXPECT_EQ(game_->waitForExit(120s), 4) << stderrText();
    EXPECT_EQ(countOccurrences(stderrText(), message), 3) << "the save on quitting is reported too";
}

TEST_F(WindowEndToEnd, FileSystemErrorAtStartUpLeavesTheTitleScreen) {
    // A link to itself: asking whether anything exists below it fails with
    // an error other than "not found".
    fs::create_symlink("loop", tmp_ / "loop");
    // The relative target "loop" resolves to the link itself, so any path through it cannot be
    // looked up.
    const fs::path world = tmp_ / "loop" / "world.brixworld";
    ASSERT_TRUE(startGame(world));
    Screenshot shot;
    EXPECT_TRUE(
        waitForScreen([](const Screenshot& s) { return showsTitleScreen(s, false); }, shot));
    EXPECT_NE(stderrText().find("Could not load world: " + world.string() + "\n"),
              std::string::npos)
        << stderrText();

    // L loads again, and the failure is reported again once L is handled.
    pressKey("l");
    // The second report is awaited because the L key is handled some time after xdotool returns.
    EXPECT_TRUE(brix::testing::waitUntil([&] {
        return countOccurrences(stderrText(), "Could not load world: " + world.string() + "\n") ==
               2;
    })) << stderrText();
    // Comparing the whole name shows the failed load neither started the game nor changed the
    // screen.
    EXPECT_EQ(windowName(), kTitleScreenName) << "a load that fails stays on the title screen";

    // Escape quits from the title screen only (in the game it pauses), and
    // keys are handled in turn: that it ends the program shows that L left
    // the title screen in place.
    pressKey("Escape");
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
}

TEST_F(WindowEndToEnd, TitleEscapeQuitsWithoutWritingAWorld) {
    const fs::path world = tmp_ / "never.brixworld";
    // A regular file given as the asset directory makes the program fall back, which the last
    // check reads from stderr.
    const fs::path notADirectory = tmp_.write("assets-file", "x");
    ASSERT_TRUE(startGame(world, {"--assets", notADirectory.string()}));
    // Enter does nothing without a world, so nothing shows that it was
    // handled. Keys are handled in turn, and Escape quits from the title
    // screen only (in the game it would pause): that the Escape after Enter
    // ends the program shows that Enter left the title screen in place.
    pressKey("Return");
    // Both keys are sent before waiting; only Escape's effect is observed, and it relies on keys
    // being handled in the order sent.
    pressKey("Escape");
    EXPECT_EQ(game_->waitForExit(120s), 0) << "Enter does nothing without a world; stderr:\n"
                                           << stderrText();
    // Quitting from the title screen with no world held writes no world file.
    EXPECT_FALSE(fs::exists(world));
    EXPECT_NE(stderrText().find("Asset directory is not readable: " + notADirectory.string() +
                                "; using project-owned fallbacks.\n"),
              std::string::npos)
        << stderrText();
}

TEST_F(WindowEndToEnd, LocalAssetTreeIsAnnounced) {
    const fs::path tree = tmp_.makeDir("kite-assets");
    // The program is given the link, yet the announced path must be the directory it points to.
    fs::create_directory_symlink(tree, tmp_ / "assets-link");
    ASSERT_TRUE(startGame(tmp_ / "w.brixworld", {"--assets", (tmp_ / "assets-link").string()}));
    // Waits up to 60 s for a stdout line starting with these words; the test fails if none comes.
    const auto line = game_->readLineStartingWith("Using local", 60s);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, "Using local Brixland Kite asset tree: " + tree.string());
    pressKey("Escape");
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
}

// Uncapped, at view distance 2: F3 shows and hides the frame overlay, and a
// wall a script builds in front of the player shows up in the next frames
// (its columns are meshed again).
TEST_F(WindowEndToEnd, FrameOverlayAndScriptEditsAtAWiderViewDistance) {
    // View distance 2 and a max fps of 0 run the renderer with the settings this test is named
    // after.
    ASSERT_TRUE(startGame(tmp_ / "world.brixworld",
                          {"--seed", "42", "--view-distance", "2", "--max-fps", "0"}));
    pressKey("n");
    ASSERT_TRUE(waitForWindowName(kGameName)) << windowName();
    Screenshot shot;
    ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return showsGame(s, 0); }, shot));
    constexpr Rgb kBlack{0, 0, 0};
    // The upper-left box from (4,4) to (160,46) may hold a few dark pixels from the scene, so
    // fewer than 400 black ones counts as no overlay.
    EXPECT_LT(shot.count(4, 4, 160, 46, kBlack), 400) << "no overlay before F3";

    pressKey("F3");
    EXPECT_TRUE(waitForScreen(
        [&](const Screenshot& s) {
            return s.count(4, 4, 160, 46, kBlack) > 3000 && s.count(4, 4, 160, 46, kWhite) > 200;
        },
        shot))
        << "F3 shows four lines of white text on black at the upper left";

    const Screenshot before = shot;
    LineClient api(port_);
    ASSERT_TRUE(api.connected());
    // The arguments span x from -4 to 4, y from 0 to 6 at z 3, filling the wall with block 20;
    // (0,2,3) lies inside it, so the API must already report 20 there.
    ASSERT_TRUE(api.sendLine("world.setBlocks(-4,0,3,4,6,3,20)"));
    EXPECT_EQ(api.ask("world.getBlock(0,2,3)"), "20");
    // Counts pixels in the 248 by 160 box around the centre that differ from before by more than a
    // tolerance of 2; more than 5000 of its 39680 pixels must change.
    const auto changedPixels = [&before](const Screenshot& s) {
        int changed = 0;
        for (int y = 160; y < 320; ++y)
            for (int x = 300; x < 548; ++x)
                changed += Screenshot::near(s.at(x, y), before.at(x, y), 2) ? 0 : 1;
        return changed;
    };
    EXPECT_TRUE(waitForScreen([&](const Screenshot& s) { return changedPixels(s) > 5000; }, shot))
        << "the glass wall in front of the player is drawn";

    pressKey("F3");
    EXPECT_TRUE(waitForScreen(
        [&](const Screenshot& s) { return s.count(4, 4, 160, 46, kBlack) < 400; }, shot))
        << "F3 again hides the overlay";
    pressKey("Escape");
    // The game is paused first so the close below happens from the pause screen.
    ASSERT_TRUE(waitForWindowName(kPauseName)) << windowName();
    ASSERT_TRUE(closeWindow());
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
}

TEST_F(WindowEndToEnd, SdlSetUpFailuresEndWithTheirExitCodes) {
    // Each case sets one environment variable that makes SDL set-up fail, with the exit code and
    // the start of the stderr message expected.
    struct Case {
        std::string variable;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"SDL_VIDEO_DRIVER=no-such-video-driver", 20, "SDL_Init failed: "},
        {"SDL_RENDER_DRIVER=no-such-renderer", 21, "Could not create Brixland Kite window: "},
    };
    for (const Case& c : cases) {
        // Labels any failure in the loop with the variable of the case being run.
        SCOPED_TRACE(c.variable);
        ChildProcess game(
            {BRIX_PROGRAM_PATH, "--port", "0", "--world", (tmp_ / "unused.brixworld").string()},
            brix::testing::windowProgramEnvironment(display_, tmp_ / "home", {c.variable}),
            tmp_.path(), stderrPath());
        EXPECT_EQ(game.waitForExit(120s), c.exitCode) << stderrText();
        // rfind from position 0 returns 0 only when stderr begins with the message.
        EXPECT_EQ(stderrText().rfind(c.message, 0), 0u) << stderrText();
        // The world file must not exist after a failed start, so nothing was saved.
        EXPECT_FALSE(fs::exists(tmp_ / "unused.brixworld"));
    }
}

}  // namespace

#endif  // BRIX_PROGRAM_PATH
