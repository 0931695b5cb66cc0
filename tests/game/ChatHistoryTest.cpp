// The chat keeps its most recent lines only, and counts every line posted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/ChatHistory.h"
#include "game/GameState.h"

namespace brix::game {
namespace {

TEST(ChatHistory, KeepsTheLastThousandLinesAndCountsThemAll) {
    GameState state;
    for (int i = 0; i < 2500; ++i) state.postChat("line " + std::to_string(i));
    ASSERT_EQ(state.chatMessages().size(), ChatHistory::kMaxLines);
    EXPECT_EQ(state.chatMessages().front(), "line 1500");
    EXPECT_EQ(state.chatMessages().back(), "line 2499");
    EXPECT_EQ(state.chatPostedCount(), 2500u);
}

TEST(ChatHistory, KeepsAtMostOneMebibyteOfText) {
    ChatHistory chat;
    const std::string big(400 * 1024, 'b');
    for (int i = 0; i < 5; ++i) chat.post(big + std::to_string(i));
    // Two such lines fit in 1 MiB, a third does not.
    ASSERT_EQ(chat.lines().size(), 2u);
    EXPECT_EQ(chat.lines().front().back(), '3');
    EXPECT_EQ(chat.lines().back().back(), '4');
    EXPECT_EQ(chat.postedCount(), 5u);

    // The newest line stays even when it alone is over the bound.
    chat.post(std::string(ChatHistory::kMaxBytes + 1, 'h'));
    ASSERT_EQ(chat.lines().size(), 1u);
    EXPECT_EQ(chat.lines().back().size(), ChatHistory::kMaxBytes + 1);
    chat.post("small");
    EXPECT_EQ(chat.lines().size(), 1u);
    EXPECT_EQ(chat.lines().back(), "small");
}

TEST(ChatHistory, ClearingForgetsTheLinesButNotTheCount) {
    ChatHistory chat;
    chat.post("a");
    chat.post("b");
    chat.clear();
    EXPECT_TRUE(chat.lines().empty());
    EXPECT_EQ(chat.postedCount(), 2u);
    chat.post("c");
    EXPECT_EQ(chat.lines().front(), "c");
    EXPECT_EQ(chat.postedCount(), 3u);
}

}  // namespace
}  // namespace brix::game
