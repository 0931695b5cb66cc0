#include "game/ChatHistory.h"

#include <utility>

namespace brix::game {

void ChatHistory::post(std::string text) {
    bytes_ += cost(text);
    lines_.push_back(std::move(text));
    ++posted_;
    // The newest line always stays, even one over the byte bound alone.
    while (lines_.size() > kMaxLines || (bytes_ > kMaxBytes && lines_.size() > 1)) {
        bytes_ -= cost(lines_.front());
        lines_.pop_front();
    }
}

void ChatHistory::clear() {
    lines_.clear();
    // A deque keeps some of its blocks when cleared; a fresh one gives them back.
    lines_.shrink_to_fit();
    bytes_ = 0;
}

}  // namespace brix::game
