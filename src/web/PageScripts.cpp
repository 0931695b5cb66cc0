/*
 * Serves script connections as RequestStreams kept in a map ordered by id, all of them running the
 * one command handler. A connection opens when its first bytes arrive. Closing it ends its input
 * but still lets what was sent run. Each runTurn shares one TurnClock across the streams in a ring
 * that resumes at ringNext_. The page polls each connection's state, copies its replies and
 * reports how many bytes it took.
 */
#include "web/PageScripts.h"

#include <algorithm>

namespace brix::web {

bool PageScripts::receive(std::int32_t id, std::string_view bytes) {
    auto found = streams_.find(id);
    if (found == streams_.end()) {
        // A new id is refused once 64 are open; ids that are already open always take more bytes.
        if (streams_.size() >= kMaxConnections) return false;
        found = streams_.try_emplace(id).first;
    }
    found->second.stream.receive(bytes);
    return true;
}

void PageScripts::close(std::int32_t id) {
    const auto found = streams_.find(id);
    if (found == streams_.end()) return;
    found->second.closed = true;
    found->second.stream.endInput();
}

bool PageScripts::runTurn() {
    api::TurnClock clock;
    bool progress = true;
    // Passes repeat while the last pass ran something and the clock allows, so a pass in which
    // nothing ran ends the turn early.
    while (progress && !clock.over()) {
        progress = false;
        // The ring goes on from where the last turn left it.
        auto at = streams_.lower_bound(ringNext_);
        for (std::size_t k = 0; k < streams_.size() && !clock.over(); ++k) {
            if (at == streams_.end()) at = streams_.begin();
            api::RequestStream& stream = at->second.stream;
            if (stream.visit(handler_, clock) > 0) progress = true;
            if (at->second.closed) {
                // Nobody reads these replies any more.
                stream.sent(stream.unsent().size());
                if (stream.needsInput() || stream.broken()) {
                    // erase yields the next entry, and continue skips the ++at so that entry is
                    // not passed over.
                    at = streams_.erase(at);
                    ringNext_ = at == streams_.end() ? 0 : at->first;
                    continue;
                }
            }
            ++at;
            ringNext_ = at == streams_.end() ? 0 : at->first;
        }
    }
    // True while any stream can still run, even when the clock stopped the turn before it.
    return std::any_of(streams_.begin(), streams_.end(),
                       [](const auto& entry) { return entry.second.stream.canRun(); });
}

PageScripts::Replies PageScripts::state(std::int32_t id) const {
    const auto found = streams_.find(id);
    if (found == streams_.end()) return Replies::None;
    const api::RequestStream& stream = found->second.stream;
    if (stream.broken()) return Replies::Closed;
    if (!stream.unsent().empty()) return Replies::Ready;
    if (!stream.needsInput()) return Replies::Pending;
    return stream.inputEnded() ? Replies::Closed : Replies::None;
}

bool PageScripts::caughtUp(std::int32_t id) const {
    const auto found = streams_.find(id);
    if (found == streams_.end()) return true;
    const api::RequestStream& stream = found->second.stream;
    return stream.broken() || stream.needsInput();
}

std::string_view PageScripts::replies(std::int32_t id, std::size_t most) const {
    const auto found = streams_.find(id);
    if (found == streams_.end()) return {};
    return found->second.stream.unsent().substr(0, most);
}

void PageScripts::taken(std::int32_t id, std::size_t count) {
    const auto found = streams_.find(id);
    if (found != streams_.end()) found->second.stream.sent(count);
}

}  // namespace brix::web
