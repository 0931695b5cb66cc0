#include "api/RequestStream.h"

#include <algorithm>
#include <exception>

namespace brix::api {

void RequestStream::receive(std::string_view bytes) {
    if (broken_ || inputEnded_ || bytes.empty()) return;
    try {
        input_.append(bytes);
        needsInput_ = false;
    } catch (const std::exception&) {
        broken_ = true;
    }
}

std::size_t RequestStream::visit(const CommandHandler& handler, TurnClock& clock) {
    std::size_t taken = 0;
    while (taken < kLinesPerVisit && canRun() && runNextLine(handler)) {
        ++taken;
        clock.count();
    }
    return taken;
}

bool RequestStream::runNextLine(const CommandHandler& handler) {
    const LineSplitter::Next next = input_.next();
    switch (next.status) {
        case LineSplitter::Status::Line:
            try {
                const auto reply = answerRequestLine(next.line, handler);
                if (reply) output_ += *reply;
            } catch (const std::exception&) {
                // Out of memory inside one request: this script is dropped.
                broken_ = true;
            }
            return true;
        case LineSplitter::Status::NeedMore:
            needsInput_ = true;
            return false;
        case LineSplitter::Status::LineTooLong:
            needsInput_ = true;
            inputEnded_ = true;
            return false;
    }
    return false;
}

void RequestStream::sent(std::size_t count) {
    outputSent_ += std::min(count, unsent().size());
    if (unsent().empty()) {
        output_.clear();
        outputSent_ = 0;
        if (output_.capacity() > kKeptOutputCapacity) output_.shrink_to_fit();
    } else if (outputSent_ > unsent().size()) {
        // Moving the rest to the front only once more was sent than is left
        // keeps the copying in proportion to the bytes sent.
        output_.erase(0, outputSent_);
        outputSent_ = 0;
    }
}

}  // namespace brix::api
