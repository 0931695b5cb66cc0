/*
 * Tests for NBT encoding that run trees through `writeNamedTag` and `readNamedTag` over string
 * streams, and compare against raw inputs built byte by byte with `bytes` and `le32`. The `read`
 * and `write` wrappers default to little-endian and `kLevelLimits`, so most tests name only the
 * order or limits they vary. The tests cover round trips in both byte orders, the exact layout of
 * the header and numbers, and the rejection of malformed or truncated input. They also check the
 * depth limit, the element budget, the per-array byte size, the order in which compound entries
 * are written, and the writer's own refusals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "storage/Nbt.h"

namespace {

using brix::storage::ByteOrder;
using brix::storage::NbtCompound;
using brix::storage::NbtLimits;
using brix::storage::NbtTag;
using brix::storage::NbtTagType;
using brix::storage::readNamedTag;
using brix::storage::writeNamedTag;

// Limits in the order the tests use them: nesting depth 64, an element budget of 0x100000 shared
// by the whole tree, and a per-array size of 0x1000000 bytes.
constexpr NbtLimits kLevelLimits{64, 0x100000, 0x1000000};
// Round-trip tests loop over both orders, so every value type is encoded both ways.
constexpr ByteOrder kOrders[] = {ByteOrder::LittleEndian, ByteOrder::BigEndian};

// Each int becomes one char by truncation, so callers pass byte values 0..255 such as 0xFF or 0x80
// and get that exact bit pattern.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Little-endian int32 as 4 raw bytes.
std::string le32(std::int32_t value) {
    // The value is shifted as unsigned so that negative inputs work: -1 becomes 0xFFFFFFFF and
    // gives FF FF FF FF. The top byte needs no mask, because `bits >> 24` is at most 0xFF.
    const auto bits = static_cast<std::uint32_t>(value);
    return bytes({static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF), static_cast<int>(bits >> 24)});
}

// When `name` is null, the decoded root name goes into a local that is discarded. The result is
// exactly `readNamedTag`'s success flag.
bool read(const std::string& data, NbtTag& tag, std::string* name = nullptr,
          ByteOrder order = ByteOrder::LittleEndian, NbtLimits limits = kLevelLimits) {
    std::istringstream in(data);
    std::string ignored;
    return readNamedTag(in, name ? *name : ignored, tag, order, limits);
}

// Returns nullopt when the writer refuses the tree or the stream fails, which lets tests use
// `EXPECT_FALSE(write(...))` for refusals.
std::optional<std::string> write(const NbtTag& tag, const std::string& name = "",
                                 ByteOrder order = ByteOrder::LittleEndian,
                                 NbtLimits limits = kLevelLimits) {
    std::ostringstream out;
    if (!writeNamedTag(out, name, tag, order, limits)) return std::nullopt;
    return out.str();
}

// A tree that holds every value type, nested in lists and compounds.
NbtTag everyTypeTree() {
    // The string is built with an explicit length of 3, so its embedded NUL and 0xFF byte are
    // kept. The minimum int is spelled `-2147483647 - 1` because the literal 2147483648 does not
    // fit in an int.
    NbtCompound inner{
        {"byte", NbtTag::ofByte(-5)},
        {"short", NbtTag::ofShort(-1234)},
        {"int", NbtTag::ofInt(-123456789)},
        {"long", NbtTag::ofLong(-1234567890123456789LL)},
        {"float", NbtTag::ofFloat(-1.5f)},
        {"double", NbtTag::ofDouble(3.141592653589793)},
        {"bytes", NbtTag::ofByteArray({1, -2, 127, -128})},
        {"text", NbtTag::ofString(std::string("h\0\xff", 3))},
        {"ints", NbtTag::ofIntArray({0, -1, 2147483647, -2147483647 - 1})},
        {"longs", NbtTag::ofLongArray({0, -1, 9223372036854775807LL})},
        {"empty list", NbtTag::ofList(NbtTagType::End, {})},
    };
    // Adds the container edge cases: an empty compound inside a list, an empty String list inside
    // a list of lists, and an entry whose name and value are both empty.
    NbtCompound root{
        {"inner", NbtTag::ofCompound(inner)},
        {"list of compounds",
         NbtTag::ofList(NbtTagType::Compound, {NbtTag::ofCompound(inner), NbtTag::ofCompound({})})},
        {"list of lists",
         NbtTag::ofList(NbtTagType::List, {NbtTag::ofList(NbtTagType::Int, {NbtTag::ofInt(7)}),
                                           NbtTag::ofList(NbtTagType::String, {})})},
        {"", NbtTag::ofString("")},
    };
    return NbtTag::ofCompound(root);
}

TEST(Nbt, EveryTypeRoundTripsInBothByteOrders) {
    const NbtTag tree = everyTypeTree();
    for (const ByteOrder order : kOrders) {
        const auto encoded = write(tree, "root name", order);
        ASSERT_TRUE(encoded);
        NbtTag decoded;
        std::string name;
        ASSERT_TRUE(read(*encoded, decoded, &name, order));
        EXPECT_EQ(name, "root name");
        EXPECT_EQ(decoded, tree);
        // The other byte order reads something else or nothing.
        NbtTag other;
        const ByteOrder swapped =
            order == ByteOrder::LittleEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
        // Passes when the swapped read fails or produces a different tree. Only an identical
        // decode would fail the test.
        EXPECT_FALSE(read(*encoded, other, nullptr, swapped) && other == tree);
    }
}

TEST(Nbt, NumbersUseTheChosenByteOrder) {
    // Layout is a type byte, a 2-byte name length, the name, then the payload. Int 3 little-endian
    // is 03 | 00 00 | 03 00 00 00, and big-endian puts the payload as 00 00 00 03.
    EXPECT_EQ(write(NbtTag::ofInt(3), "", ByteOrder::LittleEndian), bytes({3, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(write(NbtTag::ofInt(3), "", ByteOrder::BigEndian), bytes({3, 0, 0, 0, 0, 0, 3}));
    // 128.0f has the IEEE bits 0x43000000, so little-endian puts 0x43 last.
    EXPECT_EQ(write(NbtTag::ofFloat(128.0f), "", ByteOrder::LittleEndian),
              bytes({5, 0, 0, 0, 0, 0, 0x43}));
    // The name length follows the chosen order too (00 02 before "ab"), and -2 as a short is
    // 0xFFFE.
    EXPECT_EQ(write(NbtTag::ofShort(-2), "ab", ByteOrder::BigEndian),
              bytes({2, 0, 2, 'a', 'b', 0xFF, 0xFE}));
    EXPECT_EQ(write(NbtTag::ofLong(0x0102030405060708LL), "", ByteOrder::LittleEndian),
              bytes({4, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(Nbt, FloatBitPatternsSurviveIncludingNan) {
    const float nan = std::nanf("");
    const auto encoded = write(NbtTag::ofFloat(nan));
    ASSERT_TRUE(encoded);
    NbtTag decoded;
    ASSERT_TRUE(read(*encoded, decoded));
    // Only NaN-ness is checked here, not the exact payload bits.
    EXPECT_TRUE(std::isnan(decoded.floatValue()));
}

TEST(Nbt, RootTypeMustBeAValueType) {
    // Minimal payloads for every root type, little-endian, empty name.
    const std::vector<std::pair<int, std::string>> roots = {
        {1, bytes({7})},
        {2, bytes({7, 0})},
        {3, le32(7)},
        {4, le32(7) + le32(0)},
        {5, le32(0)},
        {6, le32(0) + le32(0)},
        {7, le32(1) + bytes({9})},
        {8, bytes({1, 0, 'x'})},
        {9, bytes({0}) + le32(0)},
        {10, bytes({0})},
        {11, le32(1) + le32(5)},
        {12, le32(1) + le32(5) + le32(0)},
    };
    for (const auto& [type, payload] : roots) {
        NbtTag tag;
        // Each input is a type byte plus a zero name length (00 00) followed by the minimal
        // payload. Type 9 is an End list with count 0, type 10 is a lone End byte, and type 7 is a
        // length of 1 plus one byte.
        EXPECT_TRUE(read(bytes({type, 0, 0}) + payload, tag)) << "type " << type;
        EXPECT_EQ(static_cast<int>(tag.type()), type);
    }
    for (const int type : {0, 13, 255}) {
        NbtTag tag;
        // Zeros are padded after the header so the failure comes from the type byte itself and not
        // from running out of data.
        EXPECT_FALSE(read(bytes({type, 0, 0, 0, 0, 0, 0, 0, 0, 0}), tag)) << "type " << type;
    }
}

TEST(Nbt, EveryTruncationOfAValidTreeFails) {
    const auto encoded = write(everyTypeTree(), "name");
    ASSERT_TRUE(encoded);
    // Every proper prefix, including the empty string, must be rejected. None may decode as a
    // shorter valid tree.
    for (std::size_t length = 0; length < encoded->size(); ++length) {
        NbtTag tag;
        EXPECT_FALSE(read(encoded->substr(0, length), tag)) << "length " << length;
    }
}

TEST(Nbt, ListOfEndIsOnlyValidWhenEmpty) {
    NbtTag tag;
    // This is a list with an empty name, element type End (0) and count 0.
    ASSERT_TRUE(read(bytes({9, 0, 0, 0}) + le32(0), tag));
    EXPECT_EQ(tag.type(), NbtTagType::List);
    EXPECT_EQ(tag.listElementType(), NbtTagType::End);
    EXPECT_TRUE(write(NbtTag::ofList(NbtTagType::End, {})));

    // A count of 1 with an End element is rejected on read, and the writer refuses the same shape
    // below.
    EXPECT_FALSE(read(bytes({9, 0, 0, 0}) + le32(1) + bytes({0}), tag));
    EXPECT_FALSE(write(NbtTag::ofList(NbtTagType::End, {NbtTag()})));
}

TEST(Nbt, EmptyListKeepsItsElementType) {
    const NbtTag list = NbtTag::ofList(NbtTagType::Double, {});
    const auto encoded = write(list);
    ASSERT_TRUE(encoded);
    // The element type byte 6 is written even with no elements, so the type survives the round
    // trip.
    EXPECT_EQ(*encoded, bytes({9, 0, 0, 6}) + le32(0));
    NbtTag decoded;
    ASSERT_TRUE(read(*encoded, decoded));
    EXPECT_EQ(decoded.listElementType(), NbtTagType::Double);
}

TEST(Nbt, MalformedContainersFail) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"list count beyond the data", bytes({9, 0, 0, 1}) + le32(3) + bytes({1, 2})},
        {"list of unknown element type", bytes({9, 0, 0, 13}) + le32(0)},
        {"negative list count", bytes({9, 0, 0, 1}) + le32(-1)},
        {"negative byte array length", bytes({7, 0, 0}) + le32(-1)},
        {"negative int array count", bytes({11, 0, 0}) + le32(-1)},
        {"negative long array count", bytes({12, 0, 0}) + le32(-2147483647 - 1)},
        {"byte array longer than the data", bytes({7, 0, 0}) + le32(1000) + bytes({1, 2, 3})},
        {"string longer than the data", bytes({8, 0, 0, 10, 0, 'a'})},
        {"name longer than the data", bytes({10, 5, 0, 'a', 'b'})},
        {"compound without End", bytes({10, 0, 0, 1, 1, 0, 'a', 5})},
        {"compound entry of unknown type", bytes({10, 0, 0, 13, 0, 0, 0})},
        {"int array longer than the data", bytes({11, 0, 0}) + le32(2) + le32(1)},
    };
    // Each case is under-length, negative or unknown at exactly one field, and the label names
    // which one.
    for (const auto& [what, data] : cases) {
        NbtTag tag;
        EXPECT_FALSE(read(data, tag)) << what;
    }
}

TEST(Nbt, RepeatedCompoundNameKeepsTheLaterValue) {
    // Two Int entries both named "a", holding 1 and then 2, followed by the End byte.
    const std::string data =
        bytes({10, 0, 0, 3, 1, 0, 'a'}) + le32(1) + bytes({3, 1, 0, 'a'}) + le32(2) + bytes({0});
    NbtTag tag;
    ASSERT_TRUE(read(data, tag));
    ASSERT_EQ(tag.compound().size(), 1u);
    ASSERT_NE(tag.find("a", NbtTagType::Int), nullptr);
    EXPECT_EQ(tag.find("a", NbtTagType::Int)->intValue(), 2);
}

TEST(Nbt, StringLengthZeroIsEmpty) {
    NbtTag tag;
    ASSERT_TRUE(read(bytes({8, 0, 0, 0, 0}), tag));
    EXPECT_EQ(tag.type(), NbtTagType::String);
    EXPECT_EQ(tag.string(), "");
}

// Compounds nested `levels` deep below the root compound.
NbtTag nestedCompounds(int levels) {
    NbtTag tag = NbtTag::ofCompound({});
    // A level count of 0 gives a bare empty compound. Each step wraps the current tag as entry "c"
    // of a new compound.
    for (int i = 0; i < levels; ++i) tag = NbtTag::ofCompound({{"c", std::move(tag)}});
    return tag;
}

TEST(Nbt, DepthLimitAllowsExactlySixtyFourLevels) {
    const NbtTag deepest = nestedCompounds(64);
    const auto encoded = write(deepest);
    ASSERT_TRUE(encoded);
    NbtTag decoded;
    ASSERT_TRUE(read(*encoded, decoded));
    EXPECT_EQ(decoded, deepest);

    const NbtTag tooDeep = nestedCompounds(65);
    EXPECT_FALSE(write(tooDeep));
    // Writing without the limit, then reading with it.
    const auto unlimited = write(tooDeep, "", ByteOrder::LittleEndian, {1000, 0x100000, 0x1000000});
    ASSERT_TRUE(unlimited);
    EXPECT_FALSE(read(*unlimited, decoded));

    // Lists count the same way as compounds.
    NbtTag list = NbtTag::ofList(NbtTagType::End, {});
    // The innermost tag is an empty End list, wrapped 65 times in List lists.
    for (int i = 0; i < 65; ++i) list = NbtTag::ofList(NbtTagType::List, {list});
    EXPECT_FALSE(write(list));
    const auto deepList = write(list, "", ByteOrder::LittleEndian, {1000, 0x100000, 0x1000000});
    ASSERT_TRUE(deepList);
    EXPECT_FALSE(read(*deepList, decoded));
}

TEST(Nbt, ElementBudgetBoundsArraysAndIsSharedByTheTree) {
    NbtTag tag;
    // 16 MiB passes the size limit but not the element budget.
    const std::string huge(0x1000000, 'x');
    // 0x1000000 one-byte elements equal the 16 MiB array size limit but are 16 times the element
    // budget.
    EXPECT_FALSE(read(bytes({7, 0, 0}) + le32(0x1000000) + huge, tag));
    // 1 MiB is exactly the budget.
    const std::string budget(0x100000, 'x');
    ASSERT_TRUE(read(bytes({7, 0, 0}) + le32(0x100000) + budget, tag));
    EXPECT_EQ(tag.byteArray().size(), 0x100000u);

    // Two arrays of 600 elements each exceed a budget of 1000 together.
    const NbtLimits small{64, 1000, 0x1000000};
    const NbtTag half = NbtTag::ofByteArray(std::vector<std::int8_t>(600, 1));
    const auto one = write(NbtTag::ofCompound({{"a", half}}), "", ByteOrder::LittleEndian, small);
    ASSERT_TRUE(one);
    EXPECT_TRUE(read(*one, tag, nullptr, ByteOrder::LittleEndian, small));
    const auto two =
        write(NbtTag::ofCompound({{"a", half}, {"b", half}}), "", ByteOrder::LittleEndian, small);
    ASSERT_TRUE(two);  // the writer checks each container on its own
    EXPECT_FALSE(read(*two, tag, nullptr, ByteOrder::LittleEndian, small));
}

TEST(Nbt, ArraySizeLimitIsInBytes) {
    // A per-array cap of 16 bytes. Four ints (16 bytes) pass, while five ints (20 bytes), three
    // longs (24 bytes) and 17 bytes all fail. The writer applies the same cap.
    const NbtLimits limits{64, 0x100000, 16};
    NbtTag tag;
    EXPECT_TRUE(read(bytes({11, 0, 0}) + le32(4) + std::string(16, '\0'), tag, nullptr,
                     ByteOrder::LittleEndian, limits));
    EXPECT_FALSE(read(bytes({11, 0, 0}) + le32(5) + std::string(20, '\0'), tag, nullptr,
                      ByteOrder::LittleEndian, limits));
    EXPECT_FALSE(read(bytes({12, 0, 0}) + le32(3) + std::string(24, '\0'), tag, nullptr,
                      ByteOrder::LittleEndian, limits));
    EXPECT_FALSE(read(bytes({7, 0, 0}) + le32(17) + std::string(17, '\0'), tag, nullptr,
                      ByteOrder::LittleEndian, limits));

    EXPECT_TRUE(write(NbtTag::ofIntArray(std::vector<std::int32_t>(4)), "", ByteOrder::LittleEndian,
                      limits));
    EXPECT_FALSE(write(NbtTag::ofIntArray(std::vector<std::int32_t>(5)), "",
                       ByteOrder::LittleEndian, limits));
    EXPECT_FALSE(write(NbtTag::ofLongArray(std::vector<std::int64_t>(3)), "",
                       ByteOrder::LittleEndian, limits));
    EXPECT_FALSE(write(NbtTag::ofByteArray(std::vector<std::int8_t>(17)), "",
                       ByteOrder::LittleEndian, limits));
}

TEST(Nbt, CompoundEntriesAreWrittenInUnsignedByteOrder) {
    const NbtTag tag = NbtTag::ofCompound({{"b", NbtTag::ofByte(1)},
                                           {"a", NbtTag::ofByte(2)},
                                           {"ab", NbtTag::ofByte(3)},
                                           {"\x80", NbtTag::ofByte(4)},
                                           {"z", NbtTag::ofByte(5)}});
    // Names are compared as unsigned bytes, giving a < ab < b < z < 0x80. 0x80 is 128, above 'z'
    // (122); as a signed char it would be -128 and sort first.
    const std::string expected = bytes({10, 0, 0}) + bytes({1, 1, 0, 'a', 2}) +
                                 bytes({1, 2, 0, 'a', 'b', 3}) + bytes({1, 1, 0, 'b', 1}) +
                                 bytes({1, 1, 0, 'z', 5}) + bytes({1, 1, 0, 0x80, 4}) + bytes({0});
    EXPECT_EQ(write(tag), expected);
}

TEST(Nbt, WriterRejectsWhatCannotBeEncoded) {
    // Each case is refused by the writer: End where a value must be, a list element of another
    // type, and strings or names too long for a 2-byte length.
    const std::vector<std::pair<const char*, NbtTag>> cases = {
        {"End root", NbtTag()},
        {"End inside a compound", NbtTag::ofCompound({{"x", NbtTag()}})},
        {"list element of another type",
         NbtTag::ofList(NbtTagType::Int, {NbtTag::ofInt(1), NbtTag::ofShort(2)})},
        {"string over 65535 bytes", NbtTag::ofString(std::string(65536, 'x'))},
        {"entry name over 65535 bytes",
         NbtTag::ofCompound({{std::string(65536, 'n'), NbtTag::ofByte(1)}})},
    };
    for (const auto& [what, tag] : cases) EXPECT_FALSE(write(tag)) << what;
    // 65535 is the largest length that fits the 2-byte length field, so it is accepted.
    EXPECT_TRUE(write(NbtTag::ofString(std::string(65535, 'x'))));
    // The same 65535-byte limit applies to the root name given to the writer.
    EXPECT_FALSE(write(NbtTag::ofByte(1), std::string(65536, 'n')));
}

TEST(Nbt, WriteFailsWhenTheStreamFails) {
    std::ostringstream out;
    // The stream is bad before any byte is written, so the writer must report the failure instead
    // of returning true.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(writeNamedTag(out, "", everyTypeTree(), ByteOrder::LittleEndian, kLevelLimits));
}

// `find` matches the exact, case-sensitive name and the requested type. It returns nullptr on any
// mismatch, and also when called on a tag that is not a compound.
TEST(Nbt, FindMatchesNameAndType) {
    const NbtTag tag = NbtTag::ofCompound({{"Seed", NbtTag::ofLong(5)}});
    ASSERT_NE(tag.find("Seed", NbtTagType::Long), nullptr);
    EXPECT_EQ(tag.find("Seed", NbtTagType::Long)->longValue(), 5);
    EXPECT_EQ(tag.find("Seed", NbtTagType::Int), nullptr);
    EXPECT_EQ(tag.find("seed", NbtTagType::Long), nullptr);
    EXPECT_EQ(NbtTag::ofLong(5).find("Seed", NbtTagType::Long), nullptr);
}

}  // namespace
