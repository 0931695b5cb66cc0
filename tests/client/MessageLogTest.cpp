#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/ChatForwarding.h"
#include "client/MessageLog.h"
#include "game/GameState.h"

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

// Each chat line reaches the log once: not again after old lines were
// trimmed, and not lost when a new world empties the chat before a frame
// has shown what was posted since the last one.
TEST(ChatForwarding, EveryLineShownOnceAcrossTrimsAndNewWorlds) {
    brix::game::GameState state;
    std::uint64_t forwarded = 0;
    double time = 0;
    // The texts one frame hands over, caught in a log of their own.
    const auto frame = [&] {
        MessageLog log;
        forwardChat(state.chatMessages(), state.chatPostedCount(), forwarded, log, ++time);
        Lines added;
        for (const auto& entry : log.entries()) added.push_back(entry.text);
        return added;
    };

    state.postChat("a");
    state.postChat("b");
    EXPECT_EQ(frame(), (Lines{"a", "b"}));
    EXPECT_EQ(frame(), Lines{}) << "nothing forwarded twice";

    // More lines than the chat keeps arrive between two frames: the frame
    // shows the ones still held, and none of them again later.
    for (int i = 0; i < 1500; ++i) state.postChat("burst " + std::to_string(i));
    ASSERT_LT(state.chatMessages().size(), 1500u);
    const Lines burst = frame();
    ASSERT_FALSE(burst.empty());
    EXPECT_EQ(burst.back(), "burst 1499");
    EXPECT_EQ(forwarded, state.chatPostedCount());
    state.postChat("after the burst");
    EXPECT_EQ(frame(), Lines{"after the burst"});

    // A line posted just before a new world is gone with the old chat; the
    // lines posted after it all show, however few they are.
    state.postChat("lost with the old world");
    state.newWorld(7);
    state.postChat("first");
    state.postChat("second");
    EXPECT_EQ(frame(), (Lines{"first", "second"}));
    state.newWorld(8);
    EXPECT_EQ(frame(), Lines{});
    state.postChat("third");
    EXPECT_EQ(frame(), Lines{"third"});
}

}  // namespace
