#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brix::api {

// Cuts a connection's byte stream into lines ending in a line feed, handed
// out one at a time so that a server can take turns between connections.
// Bytes of an unfinished line wait for more. A line longer than the cap is
// an error, so a client that never sends a line feed cannot make the buffer
// grow without bound.
class LineSplitter {
public:
    enum class Status { Line, NeedMore, LineTooLong };
    struct Next {
        Status status;
        // The line without its line feed; valid until the next call of
        // next or append.
        std::string_view line;
    };

    explicit LineSplitter(std::size_t maxLineBytes) : maxLineBytes_(maxLineBytes) {}

    void append(std::string_view bytes) {
        // Lines handed out before are dropped only now, so that next need
        // not move bytes for every line.
        if (start_ > 0) {
            pending_.erase(0, start_);
            scanned_ -= start_;
            start_ = 0;
        }
        pending_.append(bytes);
    }

    // The next complete line, NeedMore when there is none yet, LineTooLong
    // when the line being received is over the cap. After LineTooLong the
    // stream is unusable: its bytes are dropped.
    Next next() {
        // Bytes before scanned_ were searched already: a long unfinished
        // line is not searched again for every chunk.
        const std::size_t feedAt = pending_.find('\n', scanned_);
        if (feedAt == std::string::npos) {
            scanned_ = pending_.size();
            if (pending_.size() - start_ > maxLineBytes_) return tooLong();
            return {Status::NeedMore, {}};
        }
        if (feedAt - start_ > maxLineBytes_) return tooLong();
        const std::string_view line(pending_.data() + start_, feedAt - start_);
        start_ = feedAt + 1;
        scanned_ = start_;
        return {Status::Line, line};
    }

    // Bytes received and not yet handed out as lines.
    std::size_t pendingBytes() const { return pending_.size() - start_; }

    void clear() {
        pending_.clear();
        pending_.shrink_to_fit();
        start_ = 0;
        scanned_ = 0;
    }

private:
    Next tooLong() {
        clear();
        return {Status::LineTooLong, {}};
    }

    std::size_t maxLineBytes_;
    std::string pending_;
    std::size_t start_ = 0;    // where the next line begins
    std::size_t scanned_ = 0;  // no line feed in [start_, scanned_)
};

}  // namespace brix::api
