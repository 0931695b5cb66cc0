#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace brix::game {

// The chat lines scripts post, the most recent only: a script that posts
// for hours must not fill memory. The running count of every line ever
// posted lets a reader tell which held lines it has not seen yet, whatever
// was trimmed or cleared in between.
class ChatHistory {
public:
    static constexpr std::size_t kMaxLines = 1000;
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

    void post(std::string text);
    // Forgets the held lines (a new world); the count goes on.
    void clear();

    // The most recent lines, oldest first: lines postedCount() - size()
    // to postedCount() - 1 of all ever posted.
    const std::deque<std::string>& lines() const { return lines_; }
    std::uint64_t postedCount() const { return posted_; }

private:
    // What one held line costs: its text and its string's own record.
    static std::size_t cost(const std::string& text) { return text.size() + sizeof(std::string); }

    std::deque<std::string> lines_;
    std::size_t bytes_ = 0;
    std::uint64_t posted_ = 0;
};

}  // namespace brix::game
