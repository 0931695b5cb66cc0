#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brix::api {

// Cuts a connection's byte stream into lines ending in a line feed. Bytes of
// an unfinished line wait for the next feed. A line longer than the cap ends
// the stream, so a client that never sends a line feed cannot make the
// buffer grow without bound.
class LineSplitter {
public:
    enum class Status { Ok, LineTooLong, Stopped };

    explicit LineSplitter(std::size_t maxLineBytes) : maxLineBytes_(maxLineBytes) {}

    // Calls onLine(std::string_view line) for each complete line, without its
    // line feed, in order. onLine returns false to stop; the lines after it
    // are then dropped along with the rest of the stream.
    template <typename OnLine>
    Status feed(std::string_view bytes, OnLine&& onLine) {
        pending_.append(bytes);
        std::size_t lineStart = 0;
        // Bytes before scanned_ were searched by an earlier feed: a long
        // unfinished line is not searched again for every chunk.
        std::size_t searchFrom = scanned_;
        Status status = Status::Ok;
        while (true) {
            const std::size_t feedAt = pending_.find('\n', searchFrom);
            if (feedAt == std::string::npos) break;
            if (feedAt - lineStart > maxLineBytes_) {
                status = Status::LineTooLong;
                break;
            }
            const std::string_view line(pending_.data() + lineStart, feedAt - lineStart);
            lineStart = feedAt + 1;
            searchFrom = lineStart;
            if (!onLine(line)) {
                status = Status::Stopped;
                break;
            }
        }
        pending_.erase(0, lineStart);
        scanned_ = pending_.size();
        if (status == Status::Ok && pending_.size() > maxLineBytes_) status = Status::LineTooLong;
        if (status != Status::Ok) {
            pending_.clear();
            pending_.shrink_to_fit();
            scanned_ = 0;
        }
        return status;
    }

    std::size_t pendingBytes() const { return pending_.size(); }

private:
    std::size_t maxLineBytes_;
    std::string pending_;
    std::size_t scanned_ = 0;
};

}  // namespace brix::api
