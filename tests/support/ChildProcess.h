#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace brix::testing {

// Environment of the test process with some "NAME=value" entries replaced
// or added.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& o : overrides) {
            if (o.substr(0, o.find('=')) == name) replaced = true;
        }
        if (!replaced) result.push_back(text);
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

// A child process started without a shell. Its standard output is read
// through a pipe unless it goes to a file; standard error goes to a file
// when one is given, else it is inherited. The destructor kills a child that
// has not been seen to end (also one that is stopped).
class ChildProcess {
public:
    // argv[0] is looked up on PATH when it holds no slash. Throws when the
    // child cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::filesystem::path& workingDirectory = {},
                 const std::filesystem::path& stderrFile = {},
                 const std::filesystem::path& stdoutFile = {}) {
        int pipeFds[2] = {-1, -1};
        const bool piped = stdoutFile.empty();
        if (piped && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The working directory first: relative output paths are opened
        // there, as the child sees them.
        if (!workingDirectory.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        }
        if (piped) {
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (!stderrFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        std::vector<std::string> argStrings = argv;
        std::vector<char*> args;
        for (std::string& a : argStrings) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<std::string> envStrings = env;
        std::vector<char*> envp;
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int rc = argv.empty() ? EINVAL
                                    : ::posix_spawnp(&pid_, argv[0].c_str(), &actions, nullptr,
                                                     args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (piped) ::close(pipeFds[1]);
        if (rc != 0) {
            if (piped) ::close(pipeFds[0]);
            throw std::runtime_error("could not start " + (argv.empty() ? "nothing" : argv[0]) +
                                     ": " + std::strerror(rc));
        }
        stdoutFd_ = pipeFds[0];
    }
    ~ChildProcess() {
        if (!exitStatus_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdoutFd_ >= 0) ::close(stdoutFd_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    void sendSignal(int signal) const {
        if (!exitStatus_) ::kill(pid_, signal);
    }

    // Asks the child to end (SIGTERM) and waits for it; the destructor
    // kills it when that takes longer than the timeout.
    void terminate(std::chrono::milliseconds timeout) {
        if (exitStatus_) return;
        ::kill(pid_, SIGTERM);
        waitForExit(timeout);
    }

    // The exit code, or 128 + the signal that ended it, once the child ends
    // within the timeout; nothing otherwise.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!exitStatus_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exitStatus_ = statusCode(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return exitStatus_;
    }

    // True once the child is stopped by a signal; false when it ended
    // instead or the timeout passed.
    bool waitForStop(std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!exitStatus_ && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_) {
                if (WIFSTOPPED(status)) return true;
                exitStatus_ = statusCode(status);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // True when the child has ended; its exit status is then kept.
    bool ended() {
        if (exitStatus_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        exitStatus_ = statusCode(status);
        return true;
    }

    // Reads piped standard output until a line starting with prefix
    // arrives; the whole line, or nothing on timeout or end of output.
    std::optional<std::string> readLineStartingWith(const std::string& prefix,
                                                    std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::size_t newline;
            while ((newline = pending_.find('\n', scanned_)) != std::string::npos) {
                const std::string line = pending_.substr(scanned_, newline - scanned_);
                scanned_ = newline + 1;
                if (line.rfind(prefix, 0) == 0) return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !pumpOutput(left)) return std::nullopt;
        }
    }

    // Waits up to timeout for piped output and appends it; false at end of
    // output (or when standard output goes to a file).
    bool pumpOutput(std::chrono::milliseconds timeout) {
        if (stdoutFd_ < 0) return false;
        pollfd pfd{stdoutFd_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(timeout.count())) <= 0) return true;
        char buffer[4096];
        const ssize_t n = ::read(stdoutFd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    // Everything the child wrote to piped standard output so far.
    const std::string& output() const { return pending_; }

private:
    static int statusCode(int status) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    std::string pending_;
    std::size_t scanned_ = 0;
    std::optional<int> exitStatus_;
};

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

// Runs a command to its end (at most timeout) and returns its exit code and
// standard output.
inline CommandResult runCommand(const std::vector<std::string>& argv,
                                const std::vector<std::string>& env,
                                std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    ChildProcess child(argv, env);
    // Read while waiting so a large output cannot block the child on a full pipe.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    CommandResult result;
    while (child.pumpOutput(std::chrono::milliseconds(20))) {
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (auto code = child.waitForExit(std::max(left, std::chrono::milliseconds(0)))) {
        result.exitCode = *code;
    }
    result.output = child.output();
    return result;
}

}  // namespace brix::testing
