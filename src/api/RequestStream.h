#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "api/CommandDispatcher.h"
#include "api/LineSplitter.h"

namespace brix::api {

// The limits every way into the API serves a script with, whatever carries
// its bytes (the TCP server, the browser's page).
//
// A request is a short line; one of more than 1 MiB is not a request, and
// the stream that sends it is ended.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
// A stream whose unsent replies reach this runs no more lines until the
// script has taken some: a script that sends without reading its replies
// cannot make the game hold its replies without end.
inline constexpr std::size_t kMaxUnsentBytes = std::size_t{4} << 20;
// After this many commands, or once this much time has passed, a turn is
// over and the server looks at its sockets (the page at its frame) again,
// so that a quiet script's request waits at most about that long behind the
// buffered requests of busy ones. The clock is read every few commands
// only: most commands take well under a microsecond.
inline constexpr std::size_t kCommandsPerTurn = 512;
inline constexpr std::chrono::microseconds kTurnTime{500};
inline constexpr std::size_t kCommandsPerClockRead = 8;
// Lines taken from one stream at a visit: a few at a time keep a script's
// bytes in the cache, and a stream waits for at most a few visits of each
// other one.
inline constexpr std::size_t kLinesPerVisit = 16;
// A reply buffer that grew large for a burst is given back once drained.
inline constexpr std::size_t kKeptOutputCapacity = 64 * 1024;

// Counts the commands of one turn and says when it is over.
class TurnClock {
public:
    using Clock = std::chrono::steady_clock;
    TurnClock() : ends_(Clock::now() + kTurnTime) {}
    void count() {
        ++commands_;
        if (commands_ >= kCommandsPerTurn ||
            (commands_ % kCommandsPerClockRead == 0 && Clock::now() >= ends_)) {
            over_ = true;
        }
    }
    bool over() const { return over_; }

private:
    Clock::time_point ends_;
    std::size_t commands_ = 0;
    bool over_ = false;
};

// One script's requests and replies, apart from how its bytes travel: the
// bytes it sent that have not run yet, and the replies it has not taken.
class RequestStream {
public:
    RequestStream() : input_(kMaxLineBytes) {}

    // Bytes the script sent. Once its input has ended they are dropped.
    // Out of memory breaks the stream.
    void receive(std::string_view bytes);
    // The script finished sending: lines already complete still run.
    void endInput() { inputEnded_ = true; }
    // The way to the script failed: nothing more is run or sent.
    void breakOff() { broken_ = true; }

    // Runs up to kLinesPerVisit complete lines while the turn lasts, each
    // counted on the clock; the number run. When no complete line is left,
    // needsInput() turns true: the script now waits for its replies.
    std::size_t visit(const CommandHandler& handler, TurnClock& clock);

    // Replies not taken yet, and taking the first `count` of them.
    std::string_view unsent() const {
        return std::string_view(output_).substr(outputSent_);
    }
    void sent(std::size_t count);

    bool belowOutputCap() const { return unsent().size() < kMaxUnsentBytes; }
    // A complete request may be waiting and its reply would have room.
    bool canRun() const { return !broken_ && !needsInput_ && belowOutputCap(); }
    bool wantsInput() const { return !broken_ && !inputEnded_ && needsInput_ && belowOutputCap(); }
    // Every complete line received so far has run.
    bool needsInput() const { return needsInput_; }
    bool inputEnded() const { return inputEnded_; }
    bool broken() const { return broken_; }
    // Nothing more will come in, every request has run and every reply has
    // been taken.
    bool finished() const { return broken_ || (inputEnded_ && needsInput_ && unsent().empty()); }

private:
    // True when a line was taken.
    bool runNextLine(const CommandHandler& handler);

    LineSplitter input_;
    std::string output_;
    std::size_t outputSent_ = 0;
    bool needsInput_ = true;
    // The script finished sending, or sent a line over the cap.
    bool inputEnded_ = false;
    bool broken_ = false;
};

}  // namespace brix::api
