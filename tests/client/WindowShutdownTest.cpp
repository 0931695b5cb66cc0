// The real program in a window on a private X server, at its end: the
// world saved as the window closes holds every change a script saw
// confirmed, and a world file that will not keep the world is named at
// start-up.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ConfirmingScript.h"
#include "game/GameState.h"
#include "storage/LevelStorage.h"
#include "support/LineClient.h"
#include "client/WindowTestSupport.h"
#include "client/X11Close.h"
#include "support/ChildProcess.h"
#include "support/ReadFile.h"
#include "support/TempDir.h"

// Built only together with the program it runs.
#ifdef BRIX_PROGRAM_PATH

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brix::testing::ChildProcess;
using brix::testing::ConfirmingScript;
using brix::testing::environmentWith;
using brix::testing::readFile;
using brix::testing::writesMissingFrom;

class WindowShutdown : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.ready()) << "Xvfb did not start";
        fs::create_directories(tmp_ / "home");
    }

    // Starts the program on the title screen; its API port in port_.
    void startGame(const fs::path& world, const std::vector<std::string>& extraArgs = {}) {
        ASSERT_NO_FATAL_FAILURE(launch(world, extraArgs));
        ASSERT_NO_FATAL_FAILURE(waitForWindow());
    }

    // Starts the program and returns as soon as its API listens (port_).
    void launch(const fs::path& world, const std::vector<std::string>& extraArgs = {}) {
        std::vector<std::string> argv{BRIX_PROGRAM_PATH, "--port", "0", "--world", world.string()};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        // Xvfb has no GPU: SDL's software renderer, and Mesa kept out.
        game_ = std::make_unique<ChildProcess>(
            argv,
            environmentWith({"DISPLAY=" + display_.name(), "HOME=" + (tmp_ / "home").string(),
                             "BRIX_ASSETS=", "SDL_VIDEO_DRIVER=x11", "SDL_AUDIO_DRIVER=dummy",
                             "SDL_RENDER_DRIVER=software",
                             "SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1"}),
            tmp_.path(), tmp_ / "stderr.txt");
        const auto line = game_->readLineStartingWith("BRIX API listening on port ", 120s);
        ASSERT_TRUE(line.has_value()) << "no listening line; stderr:\n" << stderrText();
        port_ = static_cast<std::uint16_t>(std::stoi(line->substr(27)));
    }

    // Waits until the window shows, and puts the pointer in it.
    void waitForWindow() {
        ASSERT_TRUE(waitFor([&] {
            std::string found;
            if (!display_.xdotool({"search", "--onlyvisible", "--name", "^Brixland - Kite edition"},
                                  &found)) {
                return false;
            }
            window_ = found.substr(0, found.find('\n'));
            return !window_.empty();
        })) << "no window; stderr:\n"
            << stderrText();
        // The keyboard goes to the window under the pointer.
        ASSERT_TRUE(display_.xdotool({"mousemove", "--window", window_, "100", "100"}));
    }

    // N on the title screen, then waits for the game.
    void newWorld() {
        ASSERT_TRUE(display_.xdotool({"key", "n"}));
        ASSERT_TRUE(waitFor([&] {
            std::string title;
            return display_.xdotool({"getwindowname", window_}, &title) &&
                   title.find("LMB break") != std::string::npos;
        })) << "the game did not start; stderr:\n"
            << stderrText();
    }

    template <typename Predicate>
    static bool waitFor(Predicate done, std::chrono::milliseconds timeout = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    std::string stderrText() const { return readFile(tmp_ / "stderr.txt"); }

    brix::testing::TempDir tmp_;
    brix::testing::VirtualDisplay display_;
    std::unique_ptr<ChildProcess> game_;
    std::uint16_t port_ = 0;
    std::string window_;
};

// A script writes and reads back distinct cells without pause while the
// window is ended, by a stop signal (a closed terminal's too) or by its close
// button, each at another moment. The world saved as it closes holds every
// write the script saw confirmed.
TEST_F(WindowShutdown, EveryWriteAScriptSawConfirmedIsSaved) {
    struct Round {
        const char* how;
        std::chrono::milliseconds delay;
    };
    // Each round catches a save that comes before the API stops only now and
    // then (when a request waits on the save), so there are several.
    const std::vector<Round> rounds = {
        {"SIGTERM", 0ms}, {"SIGTERM", 25ms},     {"SIGTERM", 50ms},      {"SIGINT", 10ms},
        {"SIGINT", 60ms}, {"SIGHUP", 30ms},      {"close button", 0ms}, {"close button", 20ms},
        {"close button", 45ms},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(std::string(round.how) + " " + std::to_string(round.delay.count()) +
                     " ms into the writes");
        const fs::path world = tmp_ / "world.brixworld";
        fs::remove(world);
        startGame(world, {"--seed", "42"});
        newWorld();

        ConfirmingScript script(port_);
        ASSERT_TRUE(script.connected());
        ASSERT_TRUE(script.waitForConfirmed(200, 120s)) << stderrText();
        std::this_thread::sleep_for(round.delay);
        if (std::string(round.how) == "close button") {
            ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
        } else {
            const std::string how = round.how;
            const int signal = how == "SIGINT" ? SIGINT : how == "SIGHUP" ? SIGHUP : SIGTERM;
            ASSERT_EQ(::kill(game_->pid(), signal), 0);
        }
        EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
        script.join();

        EXPECT_EQ(script.wrongReplies(), 0u);
        EXPECT_EQ(writesMissingFrom(world, script.confirmed()), 0)
            << "of " << script.confirmed() << " confirmed writes";
        EXPECT_EQ(stderrText().find("Could not"), std::string::npos) << stderrText();
    }
}

// The window loads its world file before the API answers anything: a
// script that writes the moment the game listens, long before the window
// is open, keeps its write and its player position through the start-up
// and into the saved world.
TEST_F(WindowShutdown, WriteConfirmedAsTheGameStartsIsKept) {
    const fs::path world = tmp_ / "world.brixworld";
    brix::game::GameState earlier;
    earlier.newWorld(42);
    ASSERT_TRUE(brix::storage::saveLevel(earlier, world));

    ASSERT_NO_FATAL_FAILURE(launch(world));
    const auto listening = std::chrono::steady_clock::now();
    brix::testing::LineClient script(port_);
    ASSERT_TRUE(script.connected());
    ASSERT_TRUE(script.sendLine("world.setBlock(3,30,3,41)"));
    ASSERT_TRUE(script.sendLine("player.setPos(5.5,40,7.5)"));
    EXPECT_EQ(script.ask("world.getBlock(3,30,3)"), "41");
    EXPECT_EQ(script.ask("player.getPos()"), "5.5,40,7.5");
    // For the record in the test's output: how early the write was confirmed.
    std::cout << "write confirmed "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - listening)
                     .count()
              << " ms after the listening line\n";

    ASSERT_NO_FATAL_FAILURE(waitForWindow());
    EXPECT_EQ(script.ask("player.getPos()"), "5.5,40,7.5");
    // Continue into the game: the world loaded at the start is the one shown.
    ASSERT_TRUE(display_.xdotool({"key", "Return"}));
    EXPECT_TRUE(waitFor([&] {
        std::string title;
        return display_.xdotool({"getwindowname", window_}, &title) &&
               title.find("LMB break") != std::string::npos;
    })) << stderrText();
    EXPECT_EQ(script.ask("world.getBlock(3,30,3)"), "41");
    ASSERT_TRUE(brix::testing::requestWindowClose(display_.name(), std::stoul(window_)));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();

    brix::game::GameState saved;
    ASSERT_TRUE(brix::storage::loadLevel(saved, world));
    const brix::BlockPos spawn = saved.getSpawn();
    EXPECT_EQ(saved.getBlock(spawn.x + 3, spawn.y + 30, spawn.z + 3), 41);
    EXPECT_EQ(stderrText(), "");
}

// A level.dat in a directory that does not exist: both are named on
// standard error before anything is done, and the game goes on; closing
// from the title screen saves nothing and ends normally.
TEST_F(WindowShutdown, StartUpNamesAWorldFileThatWillNotKeepTheWorld) {
    const fs::path world = tmp_ / "missing" / "level.dat";
    startGame(world);
    const std::string expected =
        "Warning: block changes are not saved in a level.dat world: " + world.string() +
        "\nIt keeps the seed, the spawn point and the player position only; a .brixworld file "
        "keeps everything.\n"
        "Warning: the world cannot be saved to " +
        world.string() + "\nReason: create temporary: No such file or directory\n";
    // Said as the window starts, before its first frame.
    EXPECT_TRUE(waitFor([&] { return stderrText() == expected; }, 30s)) << stderrText();
    ASSERT_TRUE(display_.xdotool({"key", "Escape"}));
    EXPECT_EQ(game_->waitForExit(120s), 0) << stderrText();
    EXPECT_EQ(stderrText(), expected) << "said once";
}

}  // namespace

#endif  // BRIX_PROGRAM_PATH
