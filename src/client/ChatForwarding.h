#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "client/MessageLog.h"

namespace brix::client {

// Hands the chat lines the log has not seen yet to the log, stamped with
// time. forwardedCount is how many lines of chat were handed over before;
// when chat is shorter than that (a new world or a load emptied it) the
// count starts again from zero.
void forwardChat(const std::vector<std::string>& chat, std::size_t& forwardedCount, MessageLog& log,
                 double time);

}  // namespace brix::client
