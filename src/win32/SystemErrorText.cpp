#include "win32/SystemErrorText.h"

#include <windows.h>

namespace brix::win32 {

std::string systemErrorText(unsigned long code) {
    // The wide call gives the text whatever the ANSI code page; the narrow
    // one (and std::system_category, which uses it) would give the text in
    // that code page, unreadable as UTF-8 on most non-English systems.
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (length > 0 && text != nullptr) {
        const int wideLength = static_cast<int>(length);
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
        if (size > 0) {
            result.resize(static_cast<std::size_t>(size));
            ::WideCharToMultiByte(CP_UTF8, 0, text, wideLength, result.data(), size, nullptr,
                                  nullptr);
        }
    }
    if (text != nullptr) ::LocalFree(text);
    // The system's messages end in a full stop and a line break; the reason
    // is placed inside a sentence of ours.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                               result.back() == ' ' || result.back() == '.')) {
        result.pop_back();
    }
    if (result.empty()) result = "Windows error " + std::to_string(code);
    return result;
}

namespace {

class SystemErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }
    std::string message(int code) const override {
        return systemErrorText(static_cast<unsigned long>(code));
    }
    std::error_condition default_error_condition(int code) const noexcept override {
        return std::system_category().default_error_condition(code);
    }
};

}  // namespace

const std::error_category& systemErrorCategory() {
    static const SystemErrorCategory category;
    return category;
}

}  // namespace brix::win32
