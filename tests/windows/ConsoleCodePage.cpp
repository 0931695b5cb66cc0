// brix_console_code_page CODE_PAGE PROGRAM [ARGS...]: gives this helper's
// console the output code page CODE_PAGE, runs PROGRAM with ARGS on the same
// console and with the same standard handles, and writes on standard output
//   program pid P
// once it runs, and when it has ended
//   code pages: set N, after M, exit E
// N as the console reported it once set, M after the program ended. The
// program tests use it to see that the program gives the console back as it
// found it. The program ends with this helper if the helper is ended first.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
void appendQuoted(std::wstring& line, const wchar_t* arg) {
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t* c = arg; *c != L'\0'; ++c) {
        if (*c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(*c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += *c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const UINT codePage = static_cast<UINT>(std::wcstoul(argv[1], nullptr, 10));
    if (!::SetConsoleOutputCP(codePage)) return 3;
    const UINT set = ::GetConsoleOutputCP();

    std::wstring commandLine;
    appendQuoted(commandLine, argv[2]);
    for (int i = 3; i < argc; ++i) {
        commandLine += L' ';
        appendQuoted(commandLine, argv[i]);
    }
    std::fflush(stdout);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    // A job that ends the program when this helper ends, for whatever reason.
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job == nullptr || !::SetInformationJobObject(job, JobObjectExtendedLimitInformation,
                                                     &limits, sizeof limits)) {
        return 5;
    }
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                          nullptr, nullptr, &startup, &info)) {
        return 4;
    }
    ::AssignProcessToJobObject(job, info.hProcess);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    std::printf("program pid %lu\n", static_cast<unsigned long>(info.dwProcessId));
    std::fflush(stdout);
    ::WaitForSingleObject(info.hProcess, INFINITE);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(info.hProcess, &exitCode);
    ::CloseHandle(info.hProcess);

    std::printf("code pages: set %u, after %u, exit %lu\n", set, ::GetConsoleOutputCP(),
                static_cast<unsigned long>(exitCode));
    return 0;
}
