/*
 * Gives the program its arguments as UTF-8 text and, on Windows, switches the console to UTF-8
 * output for the object's lifetime. On Windows the arguments come from the wide command line,
 * converted one by one; elsewhere, and when that fails, argv is copied as it is.
 */
#include "app/ProgramArguments.h"

#ifdef _WIN32
#include <windows.h>

// After windows.h, whose types it uses.
#include <shellapi.h>
#endif

namespace brix::app {

#ifdef _WIN32

namespace {

std::string toUtf8(const wchar_t* wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // length counts the terminating zero, so 1 or less means empty text or a failed conversion.
    if (length <= 1) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.pop_back();  // the terminating zero
    return text;
}

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(toUtf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

Utf8Console::Utf8Console() {
    // 0 when the program has no console (its output goes to files or pipes).
    const UINT previous = ::GetConsoleOutputCP();
    // The old page is kept only when the switch happened, so the destructor restores nothing it
    // did not change.
    if (previous != 0 && previous != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
        previousCodePage_ = previous;
    }
}

Utf8Console::~Utf8Console() {
    if (previousCodePage_ != 0) ::SetConsoleOutputCP(previousCodePage_);
}

#else

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

#endif

}  // namespace brix::app
