#pragma once

// The real brixland program as a child process, on POSIX systems through
// posix_spawn and signals, on Windows through CreateProcessW and console
// control events.
#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <sys/types.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ReadFile.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include "support/ChildProcess.h"
#endif

namespace brix::app::testing {

#ifdef _WIN32
// The program's path relative to the test program's directory: the build
// tree is not at the same place for the cross-compiler and for Windows.
inline std::filesystem::path programPath() {
    std::wstring self(32768, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return (std::filesystem::path(self).parent_path() / BRIX_PROGRAM_PATH).lexically_normal();
}
inline const std::filesystem::path kProgram = programPath();
#else
inline const std::filesystem::path kProgram = BRIX_PROGRAM_PATH;
#endif

// Sets or removes an environment variable of this process (on Windows an
// empty value removes it).
inline void setEnvironment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    ::_putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
#endif
}

using TempDir = ::brix::testing::TempDir;

using ::brix::testing::readFile;

// Every test that runs the program needs it running. A start that fails
// fails the test at the line that asked for the program, with the reason,
// and ends the test there: what it would look at next (an empty output, a
// port that never comes) says nothing about why.
inline void requireStarted(const std::string& failure, const std::source_location& where,
                           const std::filesystem::path& program = kProgram) {
    if (failure.empty()) return;
    const std::string message = "Could not start " + program.string() + ": " + failure;
    const int line = static_cast<int>(where.line());
    [&] { GTEST_FAIL_AT(where.file_name(), line) << message; }();
    // Already reported: the test ends on this exception without a second
    // message.
    throw ::testing::AssertionException(::testing::TestPartResult(
        ::testing::TestPartResult::kFatalFailure, where.file_name(), line, message.c_str()));
}

// Waits until the program's standard output names its API port and returns
// it; nothing when the program ends first or the timeout passes.
template <typename Program>
std::optional<std::uint16_t> waitForListeningPortOf(Program& program,
                                                    std::chrono::seconds timeout) {
    const std::string prefix = "BRIX API listening on port ";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string out = program.standardOutput();
        const auto at = out.find(prefix);
        const auto end = out.find('\n', at);
        if (at != std::string::npos && end != std::string::npos) {
            return static_cast<std::uint16_t>(
                std::stoul(out.substr(at + prefix.size(), end - at - prefix.size())));
        }
        if (program.hasEnded()) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

#ifdef _WIN32

inline std::wstring wideText(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          size);
    return wide;
}

// One argument quoted so that CommandLineToArgvW gives it back unchanged:
// backslashes double only before a quote or the closing quote.
inline void appendQuoted(std::wstring& line, const std::wstring& arg) {
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// The real brixland program as a child process, started in its own working
// directory with standard output and error captured in files there. It gets
// a console of its own (hidden), so that a console control event can be sent
// to it alone: see sendSignal.
class RunningProgram {
public:
    // extraEnvironment: "NAME=value" entries added to (or replacing those
    // of) this process's environment. Arguments are UTF-8. program: a test
    // helper that runs brixland in its turn, instead of brixland itself. A
    // start that fails fails the test (see requireStarted).
    RunningProgram(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const std::vector<std::string>& extraEnvironment = {},
                   const std::filesystem::path& program = kProgram,
                   const std::source_location& where = std::source_location::current())
        : outPath_(workDir / "stdout.txt"), errPath_(workDir / "stderr.txt") {
        std::wstring commandLine;
        appendQuoted(commandLine, program.wstring());
        for (const auto& arg : args) {
            commandLine += L' ';
            appendQuoted(commandLine, wideText(arg));
        }

        // The environment block: NAME=value entries, each ending in a zero,
        // and a zero after the last. Names compare without case here.
        std::vector<std::wstring> extras;
        for (const auto& extra : extraEnvironment) extras.push_back(wideText(extra));
        std::wstring block;
        if (wchar_t* inherited = ::GetEnvironmentStringsW()) {
            for (const wchar_t* entry = inherited; *entry != L'\0';
                 entry += std::wcslen(entry) + 1) {
                const std::wstring text = entry;
                const std::wstring name = text.substr(0, text.find(L'=', 1) + 1);
                bool replaced = false;
                for (const auto& extra : extras) {
                    replaced =
                        replaced || ::_wcsnicmp(extra.c_str(), name.c_str(), name.size()) == 0;
                }
                if (!replaced) block.append(text).push_back(L'\0');
            }
            ::FreeEnvironmentStringsW(inherited);
        }
        for (const auto& extra : extras) block.append(extra).push_back(L'\0');
        block.push_back(L'\0');

        // A start that fails is tried again: under Wine a program test once
        // saw a run that never began. The reason of the last try fails the
        // test when every try fails.
        std::string failure;
        for (int attempt = 0; attempt < 3 && process_ == nullptr; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            failure = start(commandLine, block, workDir);
        }
        requireStarted(failure, where, program);
    }

    ~RunningProgram() {
        if (process_ == nullptr) return;
        if (!exitStatus_) {
            ::TerminateProcess(process_, 137);
            ::WaitForSingleObject(process_, INFINITE);
        }
        ::CloseHandle(process_);
    }

    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    DWORD pid() const { return pid_; }

    // The exit code; nothing on timeout.
    std::optional<int> waitForExit(std::chrono::seconds timeout = std::chrono::seconds(120)) {
        if (!exitStatus_ && process_ != nullptr) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout);
            const DWORD waited = ::WaitForSingleObject(process_, static_cast<DWORD>(ms.count()));
            if (waited == WAIT_FAILED) {
                ADD_FAILURE() << "Waiting for the program failed with error " << ::GetLastError();
            }
            if (waited != WAIT_OBJECT_0) return std::nullopt;
            DWORD code = 0;
            ::GetExitCodeProcess(process_, &code);
            exitStatus_ = static_cast<int>(code);
            // The system's own error statuses: the program crashed, or never
            // ran because a DLL it needs could not be loaded (0xC0000135).
            if (code >= 0xC0000000u) {
                char status[16];
                std::snprintf(status, sizeof status, "0x%08lX", static_cast<unsigned long>(code));
                ADD_FAILURE() << "The program ended with the system error status " << status;
            }
        }
        return exitStatus_;
    }

    // The port of the listening line, once standard output holds it.
    std::optional<std::uint16_t> waitForListeningPort(
        std::chrono::seconds timeout = std::chrono::seconds(120)) {
        return waitForListeningPortOf(*this, timeout);
    }
    bool hasEnded() { return process_ == nullptr || waitForExit(std::chrono::seconds(0)); }

    // Both SIGINT and SIGTERM become Ctrl+C, the console's request to stop
    // (Wine does not pass Ctrl+Break on to the program's handler, which
    // treats the two alike). Only a process attached to the program's
    // console can raise it there, and raising it stops every process on
    // that console: a small helper attaches to it and raises the event.
    void sendSignal(int /*SIGINT or SIGTERM*/) const {
        std::wstring commandLine;
        appendQuoted(commandLine, (kProgram.parent_path() / "brix_console_event.exe").wstring());
        commandLine += L' ' + std::to_wstring(pid_) + L" c";
        // Tried again, as a start is, when the helper cannot start or
        // cannot attach to the console (code 3), so that nothing was raised;
        // never after a raise, which a second Ctrl+C would follow.
        std::string failure;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION info{};
            if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                  CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
                failure = "CreateProcessW failed with error " + std::to_string(::GetLastError());
                continue;
            }
            DWORD code = 0;
            const bool ended = ::WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0;
            if (ended) ::GetExitCodeProcess(info.hProcess, &code);
            ::CloseHandle(info.hThread);
            ::CloseHandle(info.hProcess);
            if (ended && code == 0) return;
            failure = ended ? "the helper ended with code " + std::to_string(code)
                            : "the helper did not end within 30 s";
            if (!ended || code != 3) break;
        }
        ADD_FAILURE() << "Could not raise Ctrl+C for the program: " << failure;
    }

    // The C runtime writes a console program's line ends as CR LF; the
    // tests compare lines.
    std::string standardOutput() const { return withLineFeeds(readFile(outPath_)); }
    std::string standardError() const { return withLineFeeds(readFile(errPath_)); }

private:
    // Starts the program once; the failed step and its error, or nothing.
    std::string start(std::wstring commandLine, std::wstring environment,
                      const std::filesystem::path& workDir) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        const HANDLE out = ::CreateFileW(outPath_.c_str(), GENERIC_WRITE, share, &inheritable,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD outError = ::GetLastError();
        const HANDLE err = ::CreateFileW(errPath_.c_str(), GENERIC_WRITE, share, &inheritable,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD errError = ::GetLastError();
        const HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, share, &inheritable, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        std::string failure;
        if (out == INVALID_HANDLE_VALUE) {
            failure = "creating stdout.txt failed with error " + std::to_string(outError);
        } else if (err == INVALID_HANDLE_VALUE) {
            failure = "creating stderr.txt failed with error " + std::to_string(errError);
        } else {
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
            startup.wShowWindow = SW_HIDE;
            startup.hStdInput = in;
            startup.hStdOutput = out;
            startup.hStdError = err;
            PROCESS_INFORMATION info{};
            const std::wstring directory = workDir.wstring();
            if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT,
                                 environment.data(), directory.c_str(), &startup, &info)) {
                ::CloseHandle(info.hThread);
                process_ = info.hProcess;
                pid_ = info.dwProcessId;
            } else {
                failure = "CreateProcessW failed with error " + std::to_string(::GetLastError());
            }
        }
        for (const HANDLE handle : {out, err, in}) {
            if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
        }
        return failure;
    }

    static std::string withLineFeeds(std::string text) {
        std::size_t to = 0;
        for (std::size_t from = 0; from < text.size(); ++from) {
            if (text[from] == '\r' && from + 1 < text.size() && text[from + 1] == '\n') continue;
            text[to++] = text[from];
        }
        text.resize(to);
        return text;
    }

    std::filesystem::path outPath_;
    std::filesystem::path errPath_;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    std::optional<int> exitStatus_;
};

// Runs brix_end_session for process pid (a program started by RunningProgram
// or by a helper it started): its exit code, or nothing when it could not
// run or did not end.
inline std::optional<DWORD> endSessionFor(DWORD pid, bool cancelled) {
    std::wstring commandLine;
    appendQuoted(commandLine, (kProgram.parent_path() / "brix_end_session.exe").wstring());
    commandLine += L' ' + std::to_wstring(pid);
    if (cancelled) commandLine += L" cancelled";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &info)) {
        return std::nullopt;
    }
    ::CloseHandle(info.hThread);
    std::optional<DWORD> code;
    if (::WaitForSingleObject(info.hProcess, 120000) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        ::GetExitCodeProcess(info.hProcess, &exitCode);
        code = exitCode;
    }
    ::CloseHandle(info.hProcess);
    return code;
}

#else

// The real brixland program as a child process, started in its own working
// directory with standard output and error captured in files there.
class RunningProgram {
public:
    // extraEnvironment: "NAME=value" entries added to (or replacing those
    // of) this process's environment. A start that fails fails the test
    // (see requireStarted).
    RunningProgram(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const std::vector<std::string>& extraEnvironment = {},
                   const std::source_location& where = std::source_location::current())
        : outPath_(workDir / "stdout.txt"), errPath_(workDir / "stderr.txt") {
        std::string failure;
        try {
            child_.emplace(programArgv(args), ::brix::testing::environmentWith(extraEnvironment),
                           workDir, errPath_, outPath_);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        requireStarted(failure, where);
    }

    pid_t pid() const { return child_->pid(); }

    // The exit code, or 128 + the signal that ended it; nothing on timeout.
    std::optional<int> waitForExit(std::chrono::seconds timeout = std::chrono::seconds(120)) {
        return child_->waitForExit(timeout);
    }

    // Waits until the program is stopped by a signal (true) or has ended
    // (false); false also on timeout.
    bool waitForStop(std::chrono::seconds timeout = std::chrono::seconds(120)) {
        return child_->waitForStop(timeout);
    }

    // The port of the listening line, once standard output holds it.
    std::optional<std::uint16_t> waitForListeningPort(
        std::chrono::seconds timeout = std::chrono::seconds(120)) {
        return waitForListeningPortOf(*this, timeout);
    }
    bool hasEnded() { return child_->ended(); }

    void sendSignal(int signal) const { child_->sendSignal(signal); }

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
    // Always there once the constructor has returned.
    std::optional< ::brix::testing::ChildProcess> child_;
};

#endif  // _WIN32

}  // namespace brix::app::testing
