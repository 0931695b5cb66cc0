/*
 * Checks the request text layer through tables of inputs and expected results. parseCommand cuts a
 * line into a name and arguments. parseIntArg and parseDoubleArg turn one argument into a number
 * or nothing. The triple parsers read three arguments from a start index, and the formatters write
 * reply text. Each failure message echoes the input in brackets, so blank and white-space cases
 * stay visible.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "api/RequestSyntax.h"

namespace brix::api {
namespace {

// One row of the parseCommand table; an empty expected means the line must be rejected.
struct ParseCase {
    std::string line;
    std::optional<Command> expected;
};

// The rows pin down these rules. Outer ASCII white space is trimmed from the line, the name and
// each argument. Arguments run to the last ')', and nothing may follow it, not even ';'. Empty
// arguments are kept, but "()" gives none. The name may hold spaces but must not be empty.
// chat.post takes its whole trimmed text as one argument, and only with that exact case.
TEST(ParseCommand, CutsNameAndArguments) {
    const std::vector<ParseCase> cases = {
        {"world.getBlock(1,2,3)", Command{"world.getBlock", {"1", "2", "3"}}},
        {"  world.getBlock ( 1 , 2 , 3 )\r", Command{"world.getBlock", {"1", "2", "3"}}},
        {"\t\v\fworld.getBlock(1,2,3)\f", Command{"world.getBlock", {"1", "2", "3"}}},
        {"world.getBlock(1,2,3);", std::nullopt},
        {"world.getBlock", std::nullopt},
        {"world.getBlock)1(", std::nullopt},
        {"world.getBlock(1,2,3", std::nullopt},
        {"(1,2)", std::nullopt},
        {"  (1,2)", std::nullopt},
        {"", std::nullopt},
        {" \t\r", std::nullopt},
        {"events.clear()", Command{"events.clear", {}}},
        {"events.clear( )", Command{"events.clear", {""}}},
        {"f(1,,2)", Command{"f", {"1", "", "2"}}},
        {"f(1,)", Command{"f", {"1", ""}}},
        {"f(,)", Command{"f", {"", ""}}},
        {"f(a)b)", Command{"f", {"a)b"}}},
        {"f((x))", Command{"f", {"(x)"}}},
        {"a b(1)", Command{"a b", {"1"}}},
        {"chat.post(Hello, world (again))", Command{"chat.post", {"Hello, world (again)"}}},
        {"chat.post()", Command{"chat.post", {}}},
        {"chat.post(   )", Command{"chat.post", {""}}},
        {"chat.post(  a,b  )", Command{"chat.post", {"a,b"}}},
        {"Chat.post(a,b)", Command{"Chat.post", {"a", "b"}}},
        // Bytes above 127 are not white space and stay in the text.
        {"chat.post(\xc3\xa9)", Command{"chat.post", {"\xc3\xa9"}}},
        {"\xa0"
         "f(1)",
         Command{"\xa0"
                 "f",
                 {"1"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseCommand(c.line), c.expected) << "line: [" << c.line << "]";
    }
}

// Only an optional '-' followed by decimal digits is taken, with any number of leading zeros. No
// '+', no white space and no other base is accepted. Values just one past either int32 limit, like
// 2147483648, are rejected.
TEST(ParseIntArg, AcceptsExactlyTheInt32Range) {
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"007", 7},
        {"-0", 0},
        {"-12", -12},
        {"0000000000002147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"2147483650", std::nullopt},
        {"99999999999", std::nullopt},
        {"+1", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"--1", std::nullopt},
        {"a", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseIntArg(text), expected) << "text: [" << text << "]";
    }
}

// Text is accepted when strtod-style reading uses all of it: hex, "inf", a leading '+' and a bare
// '.' all pass. Overflow to infinity ("1e999") is rejected, while underflow ("1e-400") quietly
// becomes 0.
TEST(ParseDoubleArg, FollowsStrtodAndRejectsLeftovers) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"1", 1.0},
        {"-2.5", -2.5},
        {"1e3", 1000.0},
        {"0x10", 16.0},
        {"inf", std::numeric_limits<double>::infinity()},
        {"-Infinity", -std::numeric_limits<double>::infinity()},
        {".5", 0.5},
        {"5.", 5.0},
        {"+1", 1.0},
        {"0x1p-2", 0.25},
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
        // Subnormals are numbers like any other; below them strtod rounds to zero.
        {"5e-324", std::numeric_limits<double>::denorm_min()},
        {"-5e-324", -std::numeric_limits<double>::denorm_min()},
        {"1e-320", 1e-320},
        {"2.2250738585072009e-308", 2.2250738585072009e-308},
        {"1e-400", 0.0},
        {"1.5abc", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1,5", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseDoubleArg(text), expected) << "text: [" << text << "]";
    }
    // NaN never equals itself, so it cannot sit in the table and is checked with isnan instead.
    const auto nan = parseDoubleArg("NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

// From index 1 the ints are "1","-2","3". Index 2 reaches the unparsable "x", and index 3 leaves
// only two arguments.
TEST(ParseTriples, NeedThreeValidArgumentsFromTheIndex) {
    const std::vector<std::string> args = {"9", "1", "-2", "3", "x"};
    const auto ints = parseIntTriple(args, 1);
    ASSERT_TRUE(ints.has_value());
    EXPECT_EQ(ints->x, 1);
    EXPECT_EQ(ints->y, -2);
    EXPECT_EQ(ints->z, 3);
    EXPECT_FALSE(parseIntTriple(args, 2).has_value());  // "x" does not parse
    EXPECT_FALSE(parseIntTriple(args, 3).has_value());  // too few
    EXPECT_EQ(parseDoubleTriple({"0.5", "1e1", "-3"}, 0), (Vec3{0.5, 10.0, -3.0}));
    EXPECT_FALSE(parseDoubleTriple({"0.5", "1e1"}, 0).has_value());
    EXPECT_FALSE(parseDoubleTriple({"0.5", "1e1", "z"}, 0).has_value());
}

// The double cases fit at most 15 significant digits. Trailing zeros are dropped, and exponent
// form is used once the exponent reaches 15 or falls below -4. So 1e14 prints in full, 1e15 as
// "1e+15", and 0.00000015 as "1.5e-07".
TEST(Formatters, WriteRepliesAsScriptsExpect) {
    const std::vector<std::pair<double, std::string>> doubles = {
        {128.5, "128.5"},
        {64.0, "64"},
        {0.1, "0.1"},
        {-0.0, "-0"},
        {1e20, "1e+20"},
        {0.00000015, "1.5e-07"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {100000000000000.0, "100000000000000"},
        {1000000000000000.0, "1e+15"},
        {0.0001, "0.0001"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& [value, text] : doubles) EXPECT_EQ(formatDouble(value), text);

    EXPECT_EQ(formatInt(-5), "-5");
    EXPECT_EQ(formatInt(std::int64_t{1} << 32), "4294967296");
    // Positions and vectors are joined with ',' and int lists with '|', and an empty list gives an
    // empty reply.
    EXPECT_EQ(formatBlockPos(0, -1, 12), "0,-1,12");
    EXPECT_EQ(formatVec3({128, 64.5, -0.25}), "128,64.5,-0.25");
    EXPECT_EQ(formatIntList({0, 7}), "0|7");
    EXPECT_EQ(formatIntList({}), "");
    EXPECT_EQ(failReply, "Fail");
}

}  // namespace
}  // namespace brix::api
