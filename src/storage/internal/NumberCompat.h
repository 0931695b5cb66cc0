#pragma once

// The browser build's C++ library (emscripten's libc++ of clang 14) has
// neither std::bit_cast nor std::from_chars / std::to_chars for floating
// point. The functions here are the standard ones everywhere else, and an
// equivalent of their own there (its C library formats and reads numbers
// exactly), so that files read and written in the browser are the same
// bytes as on the desktop.

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace brix::storage::compat {

template <typename To, typename From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

// std::from_chars(first, last, value, std::chars_format::general) for float
// and double.
template <typename Floating>
std::from_chars_result floatingFromChars(const char* first, const char* last, Floating& value) {
    static_assert(std::is_floating_point_v<Floating>);
#if !defined(__EMSCRIPTEN__)
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    // strtod also takes leading white space, a plus sign and hexadecimal
    // digits, which from_chars refuses: those are turned away first.
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    const bool refused =
        digits == last || *digits == '+' || *digits == ' ' ||
        (*digits >= '\t' && *digits <= '\r') ||
        (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'));
    if (refused) return {first, std::errc::invalid_argument};
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    Floating parsed;
    if constexpr (std::is_same_v<Floating, float>) {
        parsed = std::strtof(text.c_str(), &end);
    } else {
        parsed = static_cast<Floating>(std::strtod(text.c_str(), &end));
    }
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // Out of range only when the value overflowed or vanished; a result
    // that is merely subnormal is kept, as from_chars keeps it.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) {
        return {stop, std::errc::result_out_of_range};
    }
    value = parsed;
    return {stop, std::errc()};
#endif
}

// std::to_chars(first, last, value, std::chars_format::general, precision).
template <typename Floating>
std::to_chars_result floatingToChars(char* first, char* last, Floating value, int precision) {
    static_assert(std::is_floating_point_v<Floating>);
#if !defined(__EMSCRIPTEN__)
    return std::to_chars(first, last, value, std::chars_format::general, precision);
#else
    // The standard defines this form as printf's %.*g.
    const int size = std::snprintf(nullptr, 0, "%.*g", precision, static_cast<double>(value));
    if (size < 0 || size > last - first) return {last, std::errc::value_too_large};
    char buffer[64];
    if (size >= static_cast<int>(sizeof buffer)) return {last, std::errc::value_too_large};
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
    std::memcpy(first, buffer, static_cast<std::size_t>(size));
    return {first + size, std::errc()};
#endif
}

}  // namespace brix::storage::compat
