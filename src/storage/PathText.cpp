/*
 * Turns UTF-8 text into filesystem paths and back for messages. On Windows both directions go
 * through the system's UTF-16 converter on the path's wide native form; elsewhere the bytes pass
 * unchanged.
 */
#include "storage/PathText.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace brix::storage {

#ifdef _WIN32

namespace {

// Converts between UTF-8 and UTF-16 with the system's converter, which puts
// U+FFFD in place of anything malformed instead of failing.
std::wstring widen(const std::string& text) {
    // Empty text returns early because the converter treats a zero length as an error, not as an
    // empty result.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // With a null output buffer this first call only reports the UTF-16 length; the second call
    // fills a string of exactly that size.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

std::filesystem::path pathFromText(const std::string& text) {
    return std::filesystem::path(widen(text));
}

std::string pathText(const std::filesystem::path& path) {
    return narrow(path.native());
}

#else

std::filesystem::path pathFromText(const std::string& text) {
    return std::filesystem::path(text);
}

std::string pathText(const std::filesystem::path& path) {
    return path.native();
}

#endif

}  // namespace brix::storage
