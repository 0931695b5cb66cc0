#pragma once

// Windows error codes in the system's own words, for every library that
// reports a failure of a Windows call (files, sockets). Built on Windows only.

#include <string>
#include <system_error>

namespace brix::win32 {

// The system's text for a Windows error code (a GetLastError or a
// WSAGetLastError value) in the user's language, as UTF-8, without the full
// stop and line break the system ends it with; "Windows error N" for a code
// the system has no text for.
std::string systemErrorText(unsigned long code);

// The category of Windows error codes whose message() is systemErrorText.
// A code compares equal to the std::errc condition that
// std::system_category gives it.
const std::error_category& systemErrorCategory();

inline std::error_code systemError(unsigned long code) {
    return {static_cast<int>(code), systemErrorCategory()};
}

}  // namespace brix::win32
