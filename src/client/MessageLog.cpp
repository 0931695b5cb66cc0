/*
 * Keeps entries in arrival order, dropping the oldest past kCapacity. visible filters by time,
 * then keeps the last ten.
 */
#include "client/MessageLog.h"

#include <utility>

namespace brix::client {

void MessageLog::add(std::string text, double time) {
    entries_.push_back({std::move(text), time});
    while (entries_.size() > kCapacity) entries_.pop_front();
}

std::vector<std::string> MessageLog::visible(double now, double window) const {
    std::vector<std::string> lines;
    for (const MessageLogEntry& entry : entries_) {
        // Entries stamped after now are skipped.
        if (entry.time <= now && now - entry.time <= window) lines.push_back(entry.text);
    }
    if (lines.size() > kMaxVisibleLines) {
        lines.erase(lines.begin(), lines.end() - kMaxVisibleLines);
    }
    return lines;
}

}  // namespace brix::client
