/*
 * Checks wrapMessageRows, which breaks each message line into rows of at most a given number of
 * characters and then keeps only the newest rows up to a limit. It breaks after the last space
 * that fits and cuts words longer than a row. It counts UTF-8 code points, not bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/HudText.h"

namespace {

using brix::client::kMessageColumns;
using brix::client::wrapMessageRows;
using Rows = std::vector<std::string>;

TEST(WrapMessageRows, BreaksAfterTheLastSpaceThatFits) {
    struct Case {
        const char* name;
        Rows lines;
        std::size_t columns;
        Rows expected;
    };
    // When a break falls on a space, the space goes with the break and does not start the next
    // row, as "0123456789 abc" shows.
    const Case cases[] = {
        {"short lines stay whole", {"hello", "world"}, 10, {"hello", "world"}},
        {"exactly full", {"0123456789"}, 10, {"0123456789"}},
        {"break at a space", {"the quick brown fox"}, 10, {"the quick", "brown fox"}},
        {"a space right after a full row", {"0123456789 abc"}, 10, {"0123456789", "abc"}},
        {"a word longer than a row is cut",
         {"abcdefghijklmnopqrstuvwxyz"},
         10,
         {"abcdefghij", "klmnopqrst", "uvwxyz"}},
        {"long word after a short one", {"a bcdefghijklm"}, 10, {"a", "bcdefghijk", "lm"}},
        {"empty line keeps its row", {"", "x"}, 10, {"", "x"}},
        // Two-byte code points count as one character each and are never split.
        {"UTF-8",
         {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
         3,
         {"\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9"}},
    };
    for (const Case& c : cases) {
        // A limit of 100 rows is more than any case produces, so nothing is dropped here.
        EXPECT_EQ(wrapMessageRows(c.lines, c.columns, 100), c.expected) << c.name;
    }
}

TEST(WrapMessageRows, KeepsTheNewestRowsWhenTheyDoNotAllFit) {
    const Rows lines = {"old line", "a long line that wraps over three rows"};
    // At 15 columns the long line becomes "a long line" (11 characters), "that wraps over"
    // (exactly 15) and "three rows". Lower limits drop rows from the oldest end, even a row from
    // the middle of a line.
    EXPECT_EQ(wrapMessageRows(lines, 15, 4),
              (Rows{"old line", "a long line", "that wraps over", "three rows"}));
    EXPECT_EQ(wrapMessageRows(lines, 15, 3),
              (Rows{"a long line", "that wraps over", "three rows"}));
    EXPECT_EQ(wrapMessageRows(lines, 15, 2), (Rows{"that wraps over", "three rows"}));
    EXPECT_TRUE(wrapMessageRows(lines, 15, 0).empty());
}

TEST(WrapMessageRows, ARowOfTheHudFitsBetweenItsMargins) {
    // Rows start at x 12 in the 848-wide HUD, 8 pixels per character.
    EXPECT_EQ(kMessageColumns, 103u);
    const std::string line(250, 'x');
    const Rows rows = wrapMessageRows({line}, kMessageColumns, 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 103u);
    EXPECT_LE(12 + 8 * rows[0].size(), 848u - 12u);
    // 250 characters fill two rows of 103 and leave 44 for the third.
    EXPECT_EQ(rows[2].size(), 250u - 206u);
}

}  // namespace
