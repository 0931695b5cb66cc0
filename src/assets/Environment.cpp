/*
 * Reads one environment variable as a path; unset and empty both give nothing.
 */
#include "assets/Environment.h"

#include <cstdlib>
#include <string>

namespace brix::assets {

std::optional<std::filesystem::path> environmentPath(const char* name) {
#ifdef _WIN32
    // Each byte becomes one wide character, so only ASCII names are read as meant.
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = ::_wgetenv(wideName.c_str());
    if (value == nullptr || value[0] == L'\0') return std::nullopt;
    return std::filesystem::path(value);
#else
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return std::nullopt;
    return std::filesystem::path(value);
#endif
}

}  // namespace brix::assets
