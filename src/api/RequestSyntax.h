#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/Types.h"

namespace brix::api {

// One request line, split into its name and its trimmed arguments.
struct Command {
    std::string name;
    std::vector<std::string> args;
    friend bool operator==(const Command&, const Command&) = default;
};

// The reply to a query that cannot be answered.
inline constexpr std::string_view failReply = "Fail";

// Space, tab, line feed, vertical tab, form feed and carriage return; bytes
// above 127 are never white space.
bool isApiSpace(char c);
std::string_view trimApiSpace(std::string_view text);

// A line (without its line feed) as "name(arg,arg,...)"; nothing for any
// other shape. "chat.post" keeps its whole inner text as one argument.
std::optional<Command> parseCommand(std::string_view line);

std::optional<std::int32_t> parseIntArg(std::string_view text);
std::optional<double> parseDoubleArg(const std::string& text);

struct IntTriple {
    std::int32_t x, y, z;
};
std::optional<IntTriple> parseIntTriple(const std::vector<std::string>& args, std::size_t index);
std::optional<Vec3> parseDoubleTriple(const std::vector<std::string>& args, std::size_t index);

// Replies compute spawn-relative values in 64 bits so that no sum or
// difference of two int32 can overflow; they print the exact value.
std::string formatInt(std::int64_t value);
std::string formatDouble(double value);
std::string formatBlockPos(std::int64_t x, std::int64_t y, std::int64_t z);
std::string formatVec3(const Vec3& v);
std::string formatIntList(const std::vector<std::int32_t>& values);

}  // namespace brix::api
