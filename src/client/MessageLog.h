#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace brix::client {

struct MessageLogEntry {
    std::string text;
    double time = 0.0;  // seconds since the platform started
};

// Recent lines for the HUD with their arrival time. Keeps the newest 64.
class MessageLog {
public:
    static constexpr std::size_t kCapacity = 64;
    static constexpr std::size_t kMaxVisibleLines = 10;

    void add(std::string text, double time);

    // Texts of the entries that arrived no later than now and at most window
    // seconds before it (both bounds inclusive), the newest ten, oldest first.
    std::vector<std::string> visible(double now, double window) const;

    const std::deque<MessageLogEntry>& entries() const { return entries_; }

private:
    std::deque<MessageLogEntry> entries_;
};

}  // namespace brix::client
