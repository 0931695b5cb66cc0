// The brixland program run as a real process: command line, headless
// start-up, serving, and shutdown on signals.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "api/Socket.h"
#include "game/GameState.h"

namespace brix::app {
namespace {

using testing::kProgram;
using testing::RunningProgram;
using testing::TempDir;

// The exact help text the program must print. Its first line names the program by the path the
// runner starts it with (kProgram), so the comparison holds wherever the build tree lies. Any
// change to the program's help or option ranges must be copied here word for word, since the test
// compares whole standard output.
std::string usageText() {
    return "Usage: " + kProgram.string() +
           " [options]\n"
           "  --port <0-65535>      BRIX API port (default: 4711)\n"
           "  --headless            Run API/world runtime without a window\n"
           "  --world <path>        World save path (default: world.brixworld; .dat uses Kite "
           "level.dat metadata)\n"
           "                        (a .dat world keeps no block changes: use .brixworld for "
           "those)\n"
           "  --seed <0-4294967295> Seed used when creating a new world\n"
           "  --assets <path>       Local Brixland Kite asset directory (never downloaded)\n"
           "  --view-distance <0-8> Chunk columns drawn around the player (default: 1)\n"
           "  --max-fps <0-1000>    Frame rate cap, 0 for none (default: the display's rate)\n"
           "  --clients <1-64>      Scripts served side by side (default: 1)\n"
           "  --bind <address>      IPv4 or IPv6 address the API listens on (default: 0.0.0.0 "
           "and ::1; :: for every interface)\n"
           "  --look <classic|clear> How the window draws the world (default: classic; F6 "
           "switches)\n"
           "  --help, -h            Show this help\n";
}

// The program's messages for bad option values, compared verbatim with standard error. Each ends
// in a newline. A missing value gives the same message as a bad one for these numeric and address
// options.
const std::string kPortMessage = "Invalid --port value. Expected an integer from 0 to 65535.\n";
const std::string kSeedMessage = "Invalid --seed value. Expected an unsigned 32-bit integer.\n";
const std::string kViewMessage =
    "Invalid --view-distance value. Expected an integer from 0 to 8.\n";
const std::string kFpsMessage = "Invalid --max-fps value. Expected an integer from 0 to 1000.\n";
const std::string kClientsMessage = "Invalid --clients value. Expected an integer from 1 to 64.\n";
const std::string kBindMessage =
    "Invalid --bind value. Expected an IP address such as 127.0.0.1 or ::1.\n";
const std::string kLookMessage = "Invalid --look value. Expected classic or clear.\n";

// One command-line run that ends before serving. args come after the program path. exitCode is
// what waitForExit must return. usageOnStdout is true when standard output must equal usageText()
// exactly, and false when it must be empty. stderrText is all of standard error.
struct ExitCase {
    std::vector<std::string> args;
    int exitCode;
    bool usageOnStdout;
    std::string stderrText;
};

// Options are read left to right and the run stops at the first --help/-h or the first error,
// whichever comes first. So "-h" before "--port x" exits 0, while "--bogus" before "--help" exits
// 2. Unknown arguments and port errors also print the usage on standard output; the other value
// errors print only their message.
TEST(Program, CommandLineEndsAtHelpOrAtTheFirstError) {
    // "--seed 1 --seed x --help" shows that a repeated option is read again: the bad second value
    // ends the run before --help is seen. Option names match exactly, so "--Headless" and
    // "--world=foo" are unknown arguments.
    const std::vector<ExitCase> cases = {
        {{"--help"}, 0, true, ""},
        {{"-h"}, 0, true, ""},
        {{"--port", "5", "--help"}, 0, true, ""},
        {{"--headless", "-h", "--port", "x"}, 0, true, ""},
        {{"--bogus", "--help"}, 2, true, "Unknown argument: --bogus\n"},
        {{"--world=foo"}, 2, true, "Unknown argument: --world=foo\n"},
        {{"--Headless"}, 2, true, "Unknown argument: --Headless\n"},
        {{"-hh"}, 2, true, "Unknown argument: -hh\n"},
        {{""}, 2, true, "Unknown argument: \n"},
        {{"--port", "65536"}, 2, true, kPortMessage},
        {{"--port", "-1"}, 2, true, kPortMessage},
        {{"--port", "+5"}, 2, true, kPortMessage},
        {{"--port", "5x"}, 2, true, kPortMessage},
        {{"--port", " 5"}, 2, true, kPortMessage},
        {{"--port", ""}, 2, true, kPortMessage},
        {{"--port", "99999999999999999999"}, 2, true, kPortMessage},
        {{"--port"}, 2, true, kPortMessage},
        {{"--seed", "4294967296"}, 2, false, kSeedMessage},
        {{"--seed", "-1"}, 2, false, kSeedMessage},
        {{"--seed", ""}, 2, false, kSeedMessage},
        {{"--seed"}, 2, false, kSeedMessage},
        {{"--seed", "1", "--seed", "x", "--help"}, 2, false, kSeedMessage},
        {{"--world"}, 2, false, "Missing --world path.\n"},
        {{"--headless", "--assets"}, 2, false, "Missing --assets path.\n"},
        {{"--view-distance", "9"}, 2, false, kViewMessage},
        {{"--view-distance", "-1"}, 2, false, kViewMessage},
        {{"--headless", "--view-distance"}, 2, false, kViewMessage},
        {{"--max-fps", "1001"}, 2, false, kFpsMessage},
        {{"--max-fps", "fast"}, 2, false, kFpsMessage},
        {{"--max-fps"}, 2, false, kFpsMessage},
        {{"--clients", "0"}, 2, false, kClientsMessage},
        {{"--clients", "65"}, 2, false, kClientsMessage},
        {{"--clients", "-1"}, 2, false, kClientsMessage},
        {{"--clients", "2x"}, 2, false, kClientsMessage},
        {{"--clients"}, 2, false, kClientsMessage},
        {{"--bind", "localhost"}, 2, false, kBindMessage},
        {{"--bind", "127.0.0.256"}, 2, false, kBindMessage},
        {{"--bind", "127.0.0"}, 2, false, kBindMessage},
        {{"--bind", "127.0.0.1.5"}, 2, false, kBindMessage},
        {{"--bind", "127.0.0.01"}, 2, false, kBindMessage},
        {{"--bind", " 127.0.0.1"}, 2, false, kBindMessage},
        {{"--bind", "[::1]"}, 2, false, kBindMessage},
        {{"--bind", "::1::"}, 2, false, kBindMessage},
        {{"--bind", "fe80::1%eth0"}, 2, false, kBindMessage},
        {{"--bind", "1:2:3:4:5:6:7:8:9"}, 2, false, kBindMessage},
        {{"--bind", "::ffff:127.0.0.256"}, 2, false, kBindMessage},
        {{"--bind", ""}, 2, false, kBindMessage},
        {{"--bind"}, 2, false, kBindMessage},
        {{"--look", "bright"}, 2, false, kLookMessage},
        {{"--look", "Clear"}, 2, false, kLookMessage},
        {{"--look", "clear", "--look"}, 2, false, kLookMessage},
    };
    // A new temporary directory for each case, so stdout.txt and stderr.txt of one run never show
    // up in the next.
    for (const auto& c : cases) {
        std::string joined;
        // Brackets make an empty argument visible in the trace: the case {""} prints as "[] ".
        for (const auto& arg : c.args) joined += "[" + arg + "] ";
        SCOPED_TRACE("arguments: " + joined);
        TempDir dir;
        RunningProgram program(c.args, dir.path());
        // None of these runs listen, so the test waits for the exit directly. A run that never
        // ends gives nothing after 120 s, and that fails against the expected int.
        EXPECT_EQ(program.waitForExit(), c.exitCode);
        EXPECT_EQ(program.standardOutput(), c.usageOnStdout ? usageText() : "");
        EXPECT_EQ(program.standardError(), c.stderrText);
    }
}

// Asks one query over the program's port and returns the reply line.
std::string query(std::uint16_t port, const std::string& request) {
    // The two placeholder texts below cannot be real replies, so a failed connection or a silent
    // program shows up in the failed comparison instead of as a hang.
    const auto socket = api::net::connectLoopback(port);
    if (socket == api::net::kInvalidSocket) return "<no connection>";
    // Bounds each receive, so a program that accepts but never answers ends the loop after 30 s.
    api::net::setReceiveTimeout(socket, std::chrono::seconds(30));
    std::string received;
    // A request holding newlines goes out as several lines, but only the first reply line is
    // returned.
    if (api::net::sendAll(socket, request + "\n")) {
        char chunk[256];
        // Reads until the first newline has arrived; any bytes after it are dropped.
        while (received.find('\n') == std::string::npos) {
            const auto r = api::net::receiveSome(socket, chunk, sizeof chunk);
            // A closed connection, a timeout or an error all end the loop, leaving whatever
            // partial text came.
            if (r.status != api::net::ReceiveStatus::Data) break;
            received.append(chunk, r.size);
        }
    }
    api::net::closeSocket(socket);
    const auto feed = received.find('\n');
    return feed == std::string::npos ? "<no reply>" : received.substr(0, feed);
}

// With no --world and no --seed, a headless run serves an empty world. Blocks read 0, the height
// is -64, and the player sits at -128,-64,-128 as the API reports them. Nothing is saved on the
// way out.
TEST(Program, HeadlessWithoutWorldOrSeedServesAirAndWritesNothing) {
    TempDir dir;
    RunningProgram program({"--headless", "--port", "0"}, dir.path());
    const auto port = program.waitForListeningPort();
    ASSERT_TRUE(port.has_value()) << program.standardError();
    // Port 0 lets the system pick a free port; the listening line reports the real one, never 0.
    EXPECT_NE(*port, 0);
    // Standard output holds only the listening line, so the runner can find the port and nothing
    // else is printed.
    EXPECT_EQ(program.standardOutput(),
              "BRIX API listening on port " + std::to_string(*port) + "\n");
    EXPECT_EQ(query(*port, "world.getBlock(0,0,0)"), "0");
    EXPECT_EQ(query(*port, "world.getHeight(0,0)"), "-64");
    EXPECT_EQ(query(*port, "player.getPos()"), "-128,-64,-128");
    program.sendSignal(SIGINT);
    EXPECT_EQ(program.waitForExit(), 0);
    EXPECT_EQ(program.standardError(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "world.brixworld"));
}

// Both ends of --view-distance (0, 8) and --max-fps (0, 1000) get past the command line in a
// headless run and shut down cleanly on SIGTERM.
TEST(Program, FrameOptionsAtTheEndsOfTheirRangesAreAccepted) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--view-distance", "0", "--max-fps", "0"},
                                               {"--view-distance", "8", "--max-fps", "1000"}}) {
        TempDir dir;
        std::vector<std::string> all = {"--headless", "--port", "0"};
        all.insert(all.end(), args.begin(), args.end());
        RunningProgram program(all, dir.path());
        ASSERT_TRUE(program.waitForListeningPort().has_value()) << program.standardError();
        program.sendSignal(SIGTERM);
        EXPECT_EQ(program.waitForExit(), 0);
        EXPECT_EQ(program.standardError(), "");
    }
}

// Values at the ends of the ranges are accepted: the program gets past the
// command line and either listens on that port or reports it cannot.
TEST(Program, PortValuesAtTheEndsOfTheRangeAreAccepted) {
    // "007" shows leading zeros are read as decimal, giving port 7. Either port may be unusable on
    // the test machine, so both outcomes are accepted.
    for (const auto& [text, port] :
         std::vector<std::pair<std::string, int>>{{"65535", 65535}, {"007", 7}}) {
        SCOPED_TRACE("--port " + text);
        TempDir dir;
        RunningProgram program({"--headless", "--port", text}, dir.path());
        const auto listening = program.waitForListeningPort();
        if (listening) {
            EXPECT_EQ(*listening, port);
            program.sendSignal(SIGTERM);
            EXPECT_EQ(program.waitForExit(), 0);
        } else {
            // The run got past the command line but could not listen, which is exit code 1.
            EXPECT_EQ(program.waitForExit(), 1);
            // The message, then the step and the system's reason (such as
            // "bind: Permission denied" for a low port) on a line of its own.
            const std::string message =
                "Failed to start BRIX API server on port " + std::to_string(port) + ".\nReason: ";
            const std::string err = program.standardError();
            EXPECT_EQ(err.substr(0, message.size()), message);
            // At least one character of reason beyond the message, plus its closing newline.
            EXPECT_GT(err.size(), message.size() + 1);
            EXPECT_EQ(err.back(), '\n');
        }
    }
}

TEST(Program, BusyPortEndsTheRunWithCodeOne) {
    // Another socket of this test holds a port the system picked (port 0), so the program's bind
    // on it must fail.
    const auto other = api::net::openTcpSocket();
    ASSERT_TRUE(api::net::bindAllInterfaces(other, 0));
    ASSERT_TRUE(api::net::listenOn(other, 1));
    const auto busy = api::net::boundPort(other);
    ASSERT_TRUE(busy.has_value());
    TempDir dir;
    RunningProgram program({"--headless", "--port", std::to_string(*busy)}, dir.path());
    // Exit code 1 as for any server start that fails; standard output stays empty because the
    // listening line is never printed.
    EXPECT_EQ(program.waitForExit(), 1);
    // The step and the system's reason follow on the next line.
    EXPECT_EQ(program.standardError(), "Failed to start BRIX API server on port " +
                                           std::to_string(*busy) +
                                           ".\nReason: bind: Address already in use\n");
    EXPECT_EQ(program.standardOutput(), "");
    api::net::closeSocket(other);
}

// Heights of a few columns, as scripts read them.
std::vector<std::string> sampleHeights(std::uint16_t port) {
    std::vector<std::string> heights;
    for (const auto& column : {"0,0", "-100,37", "90,-128", "127,127"}) {
        heights.push_back(query(port, std::string("world.getHeight(") + column + ")"));
    }
    return heights;
}

// The expected heights come from an in-process GameState with the same seed. The API reads
// positions relative to spawn, so column (x, z) asks for height at (x + spawn.x, z + spawn.z)
// minus spawn.y. For example, an absolute height of 75 with spawn.y 70 gives "5".
TEST(Program, SeededWorldIsGeneratedSavedAndLoadedAgain) {
    // What seed 42 must look like through the API.
    game::GameState expected;
    expected.newWorld(42);
    std::vector<std::string> expectedHeights;
    for (const auto& [x, z] :
         std::vector<std::pair<int, int>>{{0, 0}, {-100, 37}, {90, -128}, {127, 127}}) {
        const BlockPos spawn = expected.getSpawn();
        expectedHeights.push_back(
            std::to_string(expected.getHeight(x + spawn.x, z + spawn.z) - spawn.y));
    }

    TempDir dir;
    // Only this second path may be written; the earlier --world argument must leave no file.
    const std::string world = (dir.path() / "second.brixworld").string();
    {
        // The last --world wins.
        RunningProgram program({"--headless", "--port", "0", "--seed", "42", "--world",
                                (dir.path() / "first.brixworld").string(), "--world", world},
                               dir.path());
        const auto port = program.waitForListeningPort();
        ASSERT_TRUE(port.has_value()) << program.standardError();
        EXPECT_EQ(sampleHeights(*port), expectedHeights);
        // Far below the world, a block reads as air (0).
        EXPECT_EQ(query(*port, "world.getBlock(0,-1000,0)"), "0");
        program.sendSignal(SIGINT);
        EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
        EXPECT_EQ(program.standardError(), "");
    }
    // The scope's end has stopped the first run, so the save on exit must have made the file.
    EXPECT_TRUE(std::filesystem::is_regular_file(world));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "first.brixworld"));

    // An existing file is loaded; the seed given now is ignored.
    RunningProgram again({"--headless", "--port", "0", "--seed", "4294967295", "--world", world},
                         dir.path());
    const auto port = again.waitForListeningPort();
    ASSERT_TRUE(port.has_value()) << again.standardError();
    EXPECT_EQ(sampleHeights(*port), expectedHeights);
    again.sendSignal(SIGTERM);
    EXPECT_EQ(again.waitForExit(), 0) << again.standardError();
}

// A world path outside ASCII reaches the program whole through the command
// line; the world is saved under that very name and found there again.
TEST(Program, WorldPathOutsideAsciiIsSavedAndLoadedUnderItsOwnName) {
    TempDir dir;
    // A name with non-ASCII characters. Its UTF-8 bytes are passed as the argument, and on Windows
    // the runner turns them into UTF-16 for the command line.
    const std::filesystem::path world = dir.path() / u8"w\u00eblt-\u4e16\u754c.brixworld";
    const std::u8string utf8 = world.u8string();
    // The char8_t bytes are taken as char unchanged, since the runner's arguments are UTF-8
    // std::string.
    const std::string arg(reinterpret_cast<const char*>(utf8.data()), utf8.size());
    {
        RunningProgram program({"--headless", "--port", "0", "--seed", "7", "--world", arg},
                               dir.path());
        const auto port = program.waitForListeningPort();
        ASSERT_TRUE(port.has_value()) << program.standardError();
        // query returns the first reply line. So "45" here expects setBlock to send no line and
        // getBlock to answer with the block just set.
        EXPECT_EQ(query(*port, "world.setBlock(1,2,3,45)\nworld.getBlock(1,2,3)"), "45");
        program.sendSignal(SIGINT);
        EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
        EXPECT_EQ(program.standardError(), "");
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(world));
    // No seed this time: the block can only come from the saved file.
    RunningProgram again({"--headless", "--port", "0", "--world", arg}, dir.path());
    const auto port = again.waitForListeningPort();
    ASSERT_TRUE(port.has_value()) << again.standardError();
    EXPECT_EQ(query(*port, "world.getBlock(1,2,3)"), "45");
    again.sendSignal(SIGTERM);
    EXPECT_EQ(again.waitForExit(), 0) << again.standardError();
}

// A path that exists but cannot be opened as a world ends the run with code 3 before any listening
// line.
TEST(Program, WorldPathThatCannotBeUsedEndsWithCodeThree) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "a-directory");
    const std::string directory = (dir.path() / "a-directory").string();
    RunningProgram loadFails({"--headless", "--port", "0", "--seed", "1", "--world", directory},
                             dir.path());
    EXPECT_EQ(loadFails.waitForExit(), 3);
    EXPECT_EQ(loadFails.standardError(),
              "Could not load world: " + directory + "\nReason: open: Is a directory\n");
    EXPECT_EQ(loadFails.standardOutput(), "");

    // A loop of links: the existence test itself fails, not with "absent".
    std::error_code noLinks;
    // loop-a points to loop-b and loop-b back to loop-a, so asking whether the world exists fails
    // outright. The program then reports a failed check, not an absent file.
    std::filesystem::create_symlink(dir.path() / "loop-b", dir.path() / "loop-a", noLinks);
    // By this point the directory case has already been checked; only the link case is skipped.
    if (noLinks) GTEST_SKIP() << "symbolic links cannot be made here";
    std::filesystem::create_symlink(dir.path() / "loop-a", dir.path() / "loop-b");
    const std::string loop = (dir.path() / "loop-a").string();
    RunningProgram checkFails({"--headless", "--port", "0", "--seed", "1", "--world", loop},
                              dir.path());
    EXPECT_EQ(checkFails.waitForExit(), 3);
    // rfind at position 0 checks that standard error starts with this text. The reason after " ("
    // comes from the system and is not compared.
    EXPECT_EQ(checkFails.standardError().rfind("Could not check world path: " + loop + " (", 0), 0u)
        << checkFails.standardError();
    EXPECT_EQ(checkFails.standardOutput(), "");
    // The link itself is still there, so the failed run did not replace or remove it.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "loop-a"));
}

// The parent directory does not exist. The program warns at start-up, serves anyway, then fails
// the save on SIGTERM with code 4, giving the same reason both times.
TEST(Program, FailedShutdownSaveIsReportedWithCodeFour) {
    TempDir dir;
    const std::string world = (dir.path() / "no-such-directory" / "world.brixworld").string();
    RunningProgram program({"--headless", "--port", "0", "--seed", "5", "--world", world},
                           dir.path());
    ASSERT_TRUE(program.waitForListeningPort().has_value()) << program.standardError();
    program.sendSignal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 4);
    // Said at start-up already, and again when the save fails.
    EXPECT_EQ(program.standardError(),
              "Warning: the world cannot be saved to " + world +
                  "\nReason: create temporary: No such file or directory\n"
                  "Could not save world: " +
                  world + "\nReason: create temporary: No such file or directory\n");
}

#ifdef BRIX_HEADLESS_ONLY
// A build without the window says so and ends as for a command-line error.
TEST(Program, WindowedRunOfAHeadlessOnlyBuildEndsWithCodeTwo) {
    TempDir dir;
    // Without --headless this build refuses to run and exits 2, the code of a command-line error.
    RunningProgram program({"--port", "0"}, dir.path());
    EXPECT_EQ(program.waitForExit(), 2);
    EXPECT_EQ(program.standardError(),
              "This brixland was built without the game window; run it with --headless.\n");
    EXPECT_EQ(program.standardOutput(), "");
}
#else
// The unknown driver name makes SDL's set-up fail, and the run must end with code 20 and SDL's
// message on standard error.
TEST(Program, WindowedRunEndsWithTheClientsExitCode) {
    // A video driver SDL does not know makes the window's set-up fail in a
    // known way; the API server has started before and is stopped after.
    const char* saved = std::getenv("SDL_VIDEO_DRIVER");
    // nullopt when the variable was unset, so restoring removes it instead of leaving it empty.
    const std::optional<std::string> previous =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    // Set in this process before the start, because the runner builds the child's environment from
    // this process's environment in its constructor.
    testing::setEnvironment("SDL_VIDEO_DRIVER", "no-such-video-driver");
    TempDir dir;
    RunningProgram program({"--port", "0"}, dir.path());
    // Restored right after the start; the child has already taken its environment, and later tests
    // see the old value.
    testing::setEnvironment("SDL_VIDEO_DRIVER", previous);
    EXPECT_EQ(program.waitForExit(), 20);
    // rfind at position 0 checks that standard error starts with the SDL failure line.
    EXPECT_EQ(program.standardError().rfind("SDL_Init failed: ", 0), 0u) << program.standardError();
    // Without a window the user still learns how to run the world.
    EXPECT_NE(program.standardError().find(
                  "\nUse --headless to run the world and the BRIX API without a window.\n"),
              std::string::npos)
        << program.standardError();
}
#endif

}  // namespace
}  // namespace brix::app
