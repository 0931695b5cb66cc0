// A headless game started from a terminal that then closes (the terminal
// window, or the SSH session it ran in): the hang-up stops the game as a
// stop signal does, and every write a script saw confirmed is saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ConfirmingScript.h"
#include "ProgramRunner.h"
#include "support/ChildProcess.h"

namespace brix::app {
namespace {

namespace fs = std::filesystem;
using ::brix::testing::ConfirmingScript;
using ::brix::testing::writesMissingFrom;
using testing::TempDir;
using namespace std::chrono_literals;

// The program in a session of its own whose controlling terminal is a
// pseudo-terminal, as a shell in a terminal window starts it; standard
// input, output and error are that terminal. Closing the terminal's side
// hangs it up.
class ProgramInATerminal {
public:
    ProgramInATerminal(const std::vector<std::string>& args, const fs::path& workDir) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const char* slaveName = ::ptsname(master_);
        if (slaveName == nullptr) return;
        const std::string slave = slaveName;

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A new session: the first terminal it opens becomes its controlling
        // terminal, and it is the process a hang-up is sent to.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
        std::vector<std::string> argStrings{testing::kProgram.string()};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : argStrings) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings = ::brix::testing::environmentWith({});
        std::vector<char*> envp;
        for (std::string& entry : envStrings) envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~ProgramInATerminal() {
        closeTerminal();
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ProgramInATerminal(const ProgramInATerminal&) = delete;
    ProgramInATerminal& operator=(const ProgramInATerminal&) = delete;

    bool started() const { return pid_ > 0; }
    // Everything the terminal has shown so far.
    const std::string& shown() const { return shown_; }

    // The port of the listening line, read from the terminal.
    std::optional<std::uint16_t> waitForListeningPort(std::chrono::seconds timeout) {
        const std::string prefix = "BRIX API listening on port ";
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto at = shown_.find(prefix);
            // The terminal ends lines with CR LF.
            const auto end = shown_.find_first_of("\r\n", at);
            if (at != std::string::npos && end != std::string::npos)
                return static_cast<std::uint16_t>(
                    std::stoul(shown_.substr(at + prefix.size(), end - at - prefix.size())));
            char buffer[4096];
            pollfd entry{master_, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) return std::nullopt;
            shown_.append(buffer, static_cast<std::size_t>(got));
        }
        return std::nullopt;
    }

    void closeTerminal() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    // The exit code, or 128 + the signal that ended the program.
    std::optional<int> waitForExit(std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!status_ && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return status_;
    }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::string shown_;
    std::optional<int> status_;
};

TEST(HangUp, ClosedTerminalSavesEveryConfirmedWrite) {
    TempDir dir;
    const fs::path world = dir.path() / "world.brixworld";
    ProgramInATerminal program(
        {"--headless", "--port", "0", "--seed", "5", "--world", world.string()}, dir.path());
    ASSERT_TRUE(program.started());
    const auto port = program.waitForListeningPort(120s);
    ASSERT_TRUE(port.has_value()) << program.shown();

    ConfirmingScript script(*port);
    ASSERT_TRUE(script.connected());
    ASSERT_TRUE(script.waitForConfirmed(200, 120s)) << program.shown();
    program.closeTerminal();
    EXPECT_EQ(program.waitForExit(120s), 0);
    script.join();

    EXPECT_EQ(script.wrongReplies(), 0u);
    EXPECT_EQ(writesMissingFrom(world, script.confirmed()), 0)
        << "of " << script.confirmed() << " confirmed writes";
}

}  // namespace
}  // namespace brix::app
