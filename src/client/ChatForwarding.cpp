#include "client/ChatForwarding.h"

namespace brix::client {

void forwardChat(const std::deque<std::string>& recent, std::uint64_t postedCount,
                 std::uint64_t& forwardedCount, MessageLog& log, double time) {
    // A count from another game state (it never goes back in one): start over.
    if (postedCount < forwardedCount) forwardedCount = 0;
    const std::uint64_t firstHeld = postedCount - recent.size();
    // Lines trimmed before this frame came to them are gone.
    if (forwardedCount < firstHeld) forwardedCount = firstHeld;
    for (; forwardedCount < postedCount; ++forwardedCount) {
        log.add(recent[static_cast<std::size_t>(forwardedCount - firstHeld)], time);
    }
}

}  // namespace brix::client
