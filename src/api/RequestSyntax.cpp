/*
 * Splits a request line into a command name and argument strings, converts those arguments to
 * 32-bit integers or doubles, and prints reply values back as text. parseCommand only splits the
 * line; callers hand its args to parseIntTriple or parseDoubleTriple at the index where a position
 * starts. Replies are built with the format functions, which join coordinates with commas and list
 * items with '|'.
 */
#include "api/RequestSyntax.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace brix::api {

bool isApiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Only the view is narrowed, so the result points into the caller's text; an input of nothing but
// spaces gives an empty view.
std::string_view trimApiSpace(std::string_view text) {
    while (!text.empty() && isApiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isApiSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<Command> parseCommand(std::string_view line) {
    const std::string_view trimmed = trimApiSpace(line);
    if (trimmed.empty()) return std::nullopt;
    // The first '(' and the last ')' delimit the arguments, so nested parentheses stay inside
    // them: "f(g(1))" has the one argument "g(1)".
    const std::size_t open = trimmed.find('(');
    const std::size_t close = trimmed.rfind(')');
    // The ')' must end the trimmed line: "f(1)x" and "f(1" both give nothing.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
        close != trimmed.size() - 1) {
        return std::nullopt;
    }
    const std::string_view name = trimApiSpace(trimmed.substr(0, open));
    if (name.empty()) return std::nullopt;

    Command command;
    command.name = std::string(name);
    const std::string_view inner = trimmed.substr(open + 1, close - open - 1);
    // "f()" has no arguments, while "f( )" has one empty argument, because its inner text is a
    // space.
    if (inner.empty()) return command;
    if (command.name == "chat.post") {
        command.args.emplace_back(trimApiSpace(inner));
        return command;
    }
    // One allocation for the argument list, not one per doubling.
    command.args.reserve(static_cast<std::size_t>(std::count(inner.begin(), inner.end(), ',')) + 1);
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = inner.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? inner.size() : comma;
        // Each comma starts a new argument, empty ones included: inner text " 1, 2 ,3" gives "1",
        // "2", "3", and "a,,b" gives "a", "", "b".
        command.args.emplace_back(trimApiSpace(inner.substr(start, end - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return command;
}

std::optional<std::int32_t> parseIntArg(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The magnitude may reach 2147483647, or 2147483648 after a minus sign.
    const std::uint32_t lastDigitLimit = negative ? 8 : 7;
    std::uint32_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint32_t>(c - '0');
        // 214748364 is the largest magnitude that can take one more digit; for "-2147483648" it is
        // reached before the last digit 8, which is allowed, while "2147483648" is refused at its
        // 8. A leading '+' or a space is not a digit and is refused.
        if (magnitude > 214748364 || (magnitude == 214748364 && digit > lastDigitLimit)) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The negation is done in 64 bits because the magnitude 2147483648 has no positive int32 form.
    if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    return static_cast<std::int32_t>(magnitude);
}

std::optional<double> parseDoubleArg(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    // Both an unparsed start and trailing text are refused: strtod stops "1.5x" before the 'x'.
    if (end == begin || end != begin + text.size()) return std::nullopt;
    // Out of range one way is a number too large for a double; the other
    // way (5e-324, 1e-400) is a valid number that strtod rounded to the
    // nearest subnormal or zero, and is kept.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

std::optional<IntTriple> parseIntTriple(const std::vector<std::string>& args, std::size_t index) {
    // One failing argument of the three refuses the whole triple; arguments past index + 2 are
    // never looked at.
    if (args.size() < index + 3) return std::nullopt;
    const auto x = parseIntArg(args[index]);
    const auto y = parseIntArg(args[index + 1]);
    const auto z = parseIntArg(args[index + 2]);
    if (!x || !y || !z) return std::nullopt;
    return IntTriple{*x, *y, *z};
}

std::optional<Vec3> parseDoubleTriple(const std::vector<std::string>& args, std::size_t index) {
    if (args.size() < index + 3) return std::nullopt;
    const auto x = parseDoubleArg(args[index]);
    const auto y = parseDoubleArg(args[index + 1]);
    const auto z = parseDoubleArg(args[index + 2]);
    if (!x || !y || !z) return std::nullopt;
    return Vec3{*x, *y, *z};
}

std::string formatInt(std::int64_t value) {
    return std::to_string(value);
}

std::string formatDouble(double value) {
    char buffer[64];
    // %.15g prints at most 15 significant digits and drops trailing zeros, so 0.5 prints as "0.5"
    // and 1e20 as "1e+20".
    const int length = std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string formatBlockPos(std::int64_t x, std::int64_t y, std::int64_t z) {
    std::string text = formatInt(x);
    text += ',';
    text += formatInt(y);
    text += ',';
    text += formatInt(z);
    return text;
}

std::string formatVec3(const Vec3& v) {
    std::string text = formatDouble(v.x);
    text += ',';
    text += formatDouble(v.y);
    text += ',';
    text += formatDouble(v.z);
    return text;
}

std::string formatIntList(const std::vector<std::int32_t>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator goes before every value but the first: {1, 2, 3} gives "1|2|3", and an
        // empty list gives an empty string.
        if (i > 0) text += '|';
        text += formatInt(values[i]);
    }
    return text;
}

}  // namespace brix::api
