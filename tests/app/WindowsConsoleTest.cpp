// What the program leaves behind in the console it ran in on Windows.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace brix::app {
namespace {

using testing::endSessionFor;
using testing::kProgram;
using testing::RunningProgram;
using testing::TempDir;

// Not the code page of any usual Windows setup's console, nor UTF-8.
constexpr unsigned kUsersCodePage = 850;

struct ConsoleRun {
    std::vector<std::string> args;
    bool serves;  // ended by the end of the session once it serves
    int exitCode;
};

// The program switches the console to UTF-8 for its messages; whichever way
// it ends (help, a command-line error, a world it cannot load, a stop after
// serving), the console the user goes on typing in gets its code page back.
TEST(WindowsConsole, CodePageIsGivenBackWhicheverWayTheProgramEnds) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "a-directory");
    const std::vector<ConsoleRun> runs = {
        {{"--help"}, false, 0},
        {{"--port", "x"}, false, 2},
        {{"--headless", "--port", "0", "--world", (dir.path() / "a-directory").string()}, false, 3},
        {{"--headless", "--port", "0", "--seed", "3", "--world",
          (dir.path() / "world.brixworld").string()},
         true,
         0},
    };
    const std::filesystem::path probe = kProgram.parent_path() / "brix_console_code_page.exe";
    for (const ConsoleRun& run : runs) {
        std::vector<std::string> args{std::to_string(kUsersCodePage), kProgram.string()};
        args.insert(args.end(), run.args.begin(), run.args.end());
        RunningProgram program(args, dir.path(), {}, probe);
        if (run.serves) {
            // Ctrl+C raised in the helper's console does not reach the
            // program under Wine; the end of the session stops it as well.
            ASSERT_TRUE(program.waitForListeningPort().has_value()) << program.standardError();
            std::smatch pid;
            const std::string out = program.standardOutput();
            ASSERT_TRUE(std::regex_search(out, pid, std::regex("program pid (\\d+)\n"))) << out;
            EXPECT_EQ(endSessionFor(static_cast<DWORD>(std::stoul(pid[1])), false), 0u);
        }
        ASSERT_EQ(program.waitForExit(), 0) << run.args.front() << ": " << program.standardError();
        std::smatch report;
        const std::string out = program.standardOutput();
        ASSERT_TRUE(std::regex_search(
            out, report, std::regex("code pages: set (\\d+), after (\\d+), exit (\\d+)\n")))
            << out;
        EXPECT_EQ(report[1], std::to_string(kUsersCodePage)) << "the console refused it";
        EXPECT_EQ(report[2], std::to_string(kUsersCodePage)) << run.args.front();
        EXPECT_EQ(report[3], std::to_string(run.exitCode))
            << run.args.front() << ": " << program.standardError();
    }
}

}  // namespace
}  // namespace brix::app

#endif  // _WIN32
