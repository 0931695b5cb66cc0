#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ChatForwarding.h"
#include "client/MessageLog.h"

namespace {

using brix::client::forwardChat;
using brix::client::MessageLog;
using Lines = std::vector<std::string>;

TEST(MessageLog, LineIsVisibleForTenSecondsInclusive) {
    MessageLog log;
    log.add("hello", 100.0);
    struct Case {
        double now;
        bool shown;
    };
    for (const Case c : {Case{99.999, false}, Case{100.0, true}, Case{105.0, true},
                         Case{110.0, true}, Case{110.001, false}, Case{500.0, false}}) {
        EXPECT_EQ(log.visible(c.now, 10.0), c.shown ? Lines{"hello"} : Lines{}) << c.now;
    }
}

TEST(MessageLog, ShowsTheNewestTenOldestFirst) {
    MessageLog log;
    for (int i = 0; i < 11; ++i) log.add("line " + std::to_string(i), 5.0);
    const Lines shown = log.visible(5.0, 10.0);
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown.front(), "line 1");
    EXPECT_EQ(shown.back(), "line 10");
}

TEST(MessageLog, ExpiredLinesDoNotCountAgainstTheTen) {
    MessageLog log;
    for (int i = 0; i < 5; ++i) log.add("old " + std::to_string(i), 0.0);
    for (int i = 0; i < 3; ++i) log.add("new " + std::to_string(i), 20.0);
    log.add("future", 40.0);
    EXPECT_EQ(log.visible(25.0, 10.0), (Lines{"new 0", "new 1", "new 2"}));
    // Entries are kept: an earlier "now" still sees the old ones.
    EXPECT_EQ(log.visible(1.0, 10.0).size(), 5u);
}

TEST(MessageLog, KeepsOnlyTheNewest64Entries) {
    MessageLog log;
    for (int i = 0; i < 70; ++i) log.add(std::to_string(i), static_cast<double>(i));
    ASSERT_EQ(log.entries().size(), 64u);
    EXPECT_EQ(log.entries().front().text, "6");
    EXPECT_EQ(log.entries().back().text, "69");
    // The first six never show again, whatever the window.
    for (const std::string& line : log.visible(69.0, 1000.0)) {
        EXPECT_GE(std::stoi(line), 60);
    }
    EXPECT_EQ(log.visible(3.0, 1000.0), Lines{});
}

TEST(ChatForwarding, HandsOverOnlyNewLinesAndRestartsAfterTheChatEmptied) {
    MessageLog log;
    std::size_t forwarded = 0;
    std::vector<std::string> chat{"a", "b"};
    forwardChat(chat, forwarded, log, 1.0);
    EXPECT_EQ(forwarded, 2u);
    forwardChat(chat, forwarded, log, 2.0);
    EXPECT_EQ(log.entries().size(), 2u) << "nothing forwarded twice";

    chat.push_back("c");
    forwardChat(chat, forwarded, log, 3.0);
    EXPECT_EQ(forwarded, 3u);
    EXPECT_EQ(log.entries().back().text, "c");
    EXPECT_EQ(log.entries().back().time, 3.0);

    // A new world or a load empties the chat; later posts still arrive.
    chat = {"after reset"};
    forwardChat(chat, forwarded, log, 4.0);
    EXPECT_EQ(forwarded, 1u);
    EXPECT_EQ(log.entries().back().text, "after reset");
    EXPECT_EQ(log.visible(4.0, 10.0), (Lines{"a", "b", "c", "after reset"}));
}

}  // namespace
