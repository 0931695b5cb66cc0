#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "client/MessageLog.h"

namespace brix::client {

// Hands the chat lines the log has not seen yet to the log, stamped with
// time. recent holds the last of the postedCount lines ever posted;
// forwardedCount is how many of those the log has been handed (or missed,
// when they were trimmed before a frame came to them). Counting every
// line ever posted, not the held ones, keeps each line shown exactly once
// when old lines are trimmed or a new world or a load empties the chat.
void forwardChat(const std::deque<std::string>& recent, std::uint64_t postedCount,
                 std::uint64_t& forwardedCount, MessageLog& log, double time);

}  // namespace brix::client
