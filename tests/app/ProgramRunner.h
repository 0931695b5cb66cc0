#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace brix::app::testing {

inline const std::filesystem::path kProgram = BRIX_PROGRAM_PATH;

using TempDir = ::brix::testing::TempDir;

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real brixland program as a child process, started in its own working
// directory with standard output and error captured in files there.
class RunningProgram {
public:
    // extraEnvironment: "NAME=value" entries added to (or replacing those
    // of) this process's environment.
    RunningProgram(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const std::vector<std::string>& extraEnvironment = {})
        : outPath_(workDir / "stdout.txt"),
          errPath_(workDir / "stderr.txt"),
          child_(programArgv(args), ::brix::testing::environmentWith(extraEnvironment), workDir,
                 errPath_, outPath_) {}

    pid_t pid() const { return child_.pid(); }

    // The exit code, or 128 + the signal that ended it; nothing on timeout.
    std::optional<int> waitForExit(std::chrono::seconds timeout = std::chrono::seconds(120)) {
        return child_.waitForExit(timeout);
    }

    // Waits until the program is stopped by a signal (true) or has ended
    // (false); false also on timeout.
    bool waitForStop(std::chrono::seconds timeout = std::chrono::seconds(120)) {
        return child_.waitForStop(timeout);
    }

    // The port of the listening line, once standard output holds it.
    std::optional<std::uint16_t> waitForListeningPort(
        std::chrono::seconds timeout = std::chrono::seconds(120)) {
        const std::string prefix = "BRIX API listening on port ";
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string out = standardOutput();
            const auto at = out.find(prefix);
            const auto end = out.find('\n', at);
            if (at != std::string::npos && end != std::string::npos) {
                return static_cast<std::uint16_t>(
                    std::stoul(out.substr(at + prefix.size(), end - at - prefix.size())));
            }
            if (child_.ended()) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    void sendSignal(int signal) const { child_.sendSignal(signal); }

    std::string standardOutput() const { return readFile(outPath_); }
    std::string standardError() const { return readFile(errPath_); }

private:
    static std::vector<std::string> programArgv(const std::vector<std::string>& args) {
        std::vector<std::string> argv{kProgram.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    std::filesystem::path outPath_;
    std::filesystem::path errPath_;
    ::brix::testing::ChildProcess child_;
};

}  // namespace brix::app::testing
