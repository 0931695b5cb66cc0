#include "api/ApiServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "api/RequestStream.h"
#include "api/Socket.h"
#include "internal/SocketListeners.h"

namespace brix::api {

namespace {

using Clock = std::chrono::steady_clock;

// One receive takes what a pipelining script has sent so far, up to this.
constexpr std::size_t kReceiveChunkBytes = 64 * 1024;
// The line cap, the cap on unsent replies, the turns and the visits are the
// request stream's (api/RequestStream.h): the page serves its scripts with
// the same.
// Replies of a connection that still has requests waiting go out once this
// many have gathered: a pipelining script takes them in big pieces, and the
// server spends its time on commands rather than on one send per turn for
// every connection. A script that waits for its replies gets them as soon as
// its input runs dry.
constexpr std::size_t kGatheredReplyBytes = 32 * 1024;
constexpr std::chrono::milliseconds kOutOfResourcesPause{10};
// How often a connection whose hang-up was reported is looked at again.
constexpr std::chrono::milliseconds kHungUpRecheck{10};

}  // namespace

struct ApiServer::State {
    std::uint16_t requestedPort;
    std::uint16_t actualPort;
    ServerOptions options;
    std::vector<net::SocketHandle> listenSockets;
    std::optional<net::WakePair> wake;
    CommandHandler handler;
    std::atomic<bool> running{false};
    std::thread loopThread;
    bool socketLibraryStarted = false;
    std::string failureReason;
};

namespace {

// One client's connection: its socket and its request stream (what it sent
// that has not been run yet, and the replies it has not taken yet).
struct Connection {
    Connection(net::SocketHandle s, Clock::time_point now) : socket(s), lastLineAt(now) {}

    std::size_t unsent() const { return stream.unsent().size(); }
    bool canRun() const { return stream.canRun(); }
    bool wantsInput() const { return stream.wantsInput(); }
    // Replies are due: the script may be waiting for them, or enough have
    // gathered to be worth a send.
    bool wantsFlush() const {
        return unsent() > 0 && (stream.needsInput() || unsent() >= kGatheredReplyBytes);
    }
    // Nothing more will come in, every request has run and every reply has
    // gone; or the peer is gone or the connection failed: close at once.
    bool finished() const { return stream.finished(); }

    net::SocketHandle socket;
    RequestStream stream;
    // When it was accepted or last completed a request line: the one that
    // has been silent the longest gives its place up to a waiting script.
    Clock::time_point lastLineAt;
    // A hang-up was reported: the peer finished sending, or more. Windows
    // reports a half-closed peer's hang-up again at every wait, which would
    // end each wait at once; the connection is not waited on any more but
    // looked at again every few milliseconds, until its replies are gone.
    bool hungUp = false;
    // Requests came in while it had none waiting: its next visit comes
    // before those of connections that have been busy all along.
    bool arrived = false;
    // It had that early visit: the ring passes it over once, so that it
    // gets no more visits than the others.
    bool visitedOutOfRing = false;
};

class EventLoop {
public:
    explicit EventLoop(ApiServer::State& state) : state_(state), buffer_(kReceiveChunkBytes) {}

    void run() {
        while (state_.running.load()) {
            try {
                turn();
            } catch (const std::exception&) {
                // Out of memory outside any one connection: breathe, go on.
                std::this_thread::sleep_for(kOutOfResourcesPause);
            }
        }
        for (const auto& connection : connections_) net::closeSocket(connection->socket);
        connections_.clear();
    }

private:
    void turn() {
        const std::size_t known = connections_.size();
        waitForEvents();
        if (!state_.running.load()) return;
        for (std::size_t i = 0; i < known; ++i) {
            handleEvents(*connections_[i], entries_[firstConnectionEntry_ + i]);
        }
        if (listening_) {
            for (std::size_t i = 0; i < state_.listenSockets.size(); ++i) {
                if (!entries_[1 + i].readable) continue;
                if (full()) makeRoomForWaitingScript();
                acceptConnections(state_.listenSockets[i]);
            }
        }
        runRequests();
        for (const auto& connection : connections_) {
            if (connection->wantsFlush()) flush(*connection);
        }
        closeFinished();
    }

    bool hasRunnableRequests() const {
        return std::any_of(connections_.begin(), connections_.end(),
                           [](const auto& connection) { return connection->canRun(); });
    }

    bool full() const { return connections_.size() >= state_.options.maxClients; }

    // The connection that has completed no request line for the longest.
    Connection* quietest() const {
        Connection* found = nullptr;
        for (const auto& connection : connections_) {
            if (!found || connection->lastLineAt < found->lastLineAt) found = connection.get();
        }
        return found;
    }

    // When all places are taken, from when on the quietest connection may
    // be closed for a waiting script.
    Clock::time_point idleLimitReachedAt() const {
        const Connection* connection = quietest();
        return connection ? connection->lastLineAt + state_.options.idleLimitWhenFull
                          : Clock::time_point{};
    }

    void waitForEvents() {
        const auto now = Clock::now();
        // With every place taken the listener is watched only once a
        // connection has been quiet past the limit: a script waiting then is
        // let in in its place. Until then the wait ends when that time comes.
        const bool room = !full() || now >= idleLimitReachedAt();
        listening_ = room && now >= acceptPausedUntil_;
        entries_.clear();
        entries_.push_back({state_.wake->reader, true, false});
        if (listening_) {
            for (const net::SocketHandle listener : state_.listenSockets) {
                entries_.push_back({listener, true, false});
            }
        }
        firstConnectionEntry_ = entries_.size();
        bool recheck = false;
        for (const auto& connection : connections_) {
            const bool input = connection->wantsInput();
            const bool output = connection->wantsFlush();
            if (connection->hungUp) {
                // Left out of the wait: its results stay clear.
                entries_.push_back({net::kInvalidSocket, false, false});
                recheck = recheck || input || output;
            } else {
                entries_.push_back({connection->socket, input, output});
            }
        }

        std::chrono::milliseconds timeout{-1};
        if (hasRunnableRequests()) {
            timeout = std::chrono::milliseconds(0);
        } else if (room && !listening_) {
            timeout = std::chrono::ceil<std::chrono::milliseconds>(acceptPausedUntil_ - now);
        } else if (!room) {
            timeout = std::chrono::ceil<std::chrono::milliseconds>(idleLimitReachedAt() - now);
        }
        if (recheck && (timeout.count() < 0 || timeout > kHungUpRecheck)) {
            timeout = kHungUpRecheck;
        }
        if (!net::waitForSockets(entries_, timeout)) {
            // Waiting itself failed (out of kernel memory): results are
            // cleared; try again shortly instead of spinning.
            std::this_thread::sleep_for(kOutOfResourcesPause);
            return;
        }
        if (entries_[0].readable) drainWake();
    }

    void drainWake() {
        char bytes[64];
        while (net::receiveSome(state_.wake->reader, bytes, sizeof bytes).status ==
               net::ReceiveStatus::Data) {
        }
    }

    void handleEvents(Connection& connection, const net::PollEntry& entry) {
        if (connection.hungUp) {
            // Not waited on: a receive or send finds out whether it can go on.
            if (connection.wantsInput()) receive(connection);
            if (connection.wantsFlush()) flush(connection);
            return;
        }
        // A hang-up or error is reported whatever was asked; the receive or
        // send that follows finds out what it means for this connection.
        if (entry.broken) connection.hungUp = true;
        if ((entry.readable || entry.broken) && connection.wantsInput()) receive(connection);
        if ((entry.writable || entry.broken) && connection.wantsFlush()) flush(connection);
    }

    // A script waits while every place is taken and the quietest connection
    // has been quiet past the limit: that one is closed.
    void makeRoomForWaitingScript() {
        closeFinished();
        Connection* connection = quietest();
        // It may have sent a line since the wait, or a place came free.
        if (!full() || !connection) return;
        const auto quiet = Clock::now() - connection->lastLineAt;
        if (quiet < state_.options.idleLimitWhenFull) return;
        connection->stream.breakOff();
        closeFinished();
        tell("BRIX API: closed a connection that had sent no request for " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(quiet).count()) +
             " s, because all " + std::to_string(state_.options.maxClients) +
             " places for scripts (--clients) were taken and another script was waiting.");
    }

    void tell(const std::string& line) {
        if (state_.options.notice) {
            state_.options.notice(line);
        } else {
            std::cerr << line + "\n" << std::flush;
        }
    }

    void acceptConnections(net::SocketHandle listener) {
        while (connections_.size() < state_.options.maxClients) {
            const net::AcceptResult accepted = net::acceptConnection(listener);
            if (accepted.status == net::AcceptStatus::OutOfResources) {
                // Out of descriptors or memory: the listener stays readable,
                // so pause accepting instead of spinning on it.
                acceptPausedUntil_ = Clock::now() + kOutOfResourcesPause;
                return;
            }
            if (accepted.status != net::AcceptStatus::Accepted) return;
            if (!net::setNonBlocking(accepted.connection)) {
                net::closeSocket(accepted.connection);
                continue;
            }
            net::setNoDelay(accepted.connection);
            try {
                connections_.push_back(
                    std::make_unique<Connection>(accepted.connection, Clock::now()));
            } catch (const std::exception&) {
                net::closeSocket(accepted.connection);
                throw;
            }
        }
    }

    void receive(Connection& connection) {
        const net::ReceiveResult received =
            net::receiveSome(connection.socket, buffer_.data(), buffer_.size());
        switch (received.status) {
            case net::ReceiveStatus::Data:
                {
                    const std::string_view bytes(buffer_.data(), received.size);
                    connection.stream.receive(bytes);
                    if (bytes.find('\n') != std::string_view::npos) {
                        connection.lastLineAt = Clock::now();
                    }
                    connection.arrived = true;
                }
                break;
            case net::ReceiveStatus::Closed:
                connection.stream.endInput();
                break;
            case net::ReceiveStatus::TimedOut:
                break;
            case net::ReceiveStatus::Failed:
                connection.stream.breakOff();
                break;
        }
    }

    // Takes a few lines from each connection in turn, so a script that
    // floods the server cannot starve one that asks now and then. Connections
    // whose requests have just come in go first; then the ring of all
    // connections goes round, on from where the last turn left it, until the
    // turn is over or nobody has a request left. The ring never starts
    // over: every connection with a request waits at most one round of
    // visits, a few lines of each other connection, however many there are.
    void runRequests() {
        TurnClock clock;
        for (const auto& connection : connections_) {
            if (clock.over()) return;
            if (!connection->arrived) continue;
            connection->arrived = false;
            connection->visitedOutOfRing = true;
            visit(*connection, clock);
        }
        const std::size_t count = connections_.size();
        bool progress = true;
        while (progress && !clock.over()) {
            progress = false;
            for (std::size_t k = 0; k < count && !clock.over(); ++k) {
                if (ringNext_ >= count) ringNext_ = 0;
                Connection& connection = *connections_[ringNext_++];
                if (connection.visitedOutOfRing) {
                    connection.visitedOutOfRing = false;
                    progress = true;
                    continue;
                }
                if (visit(connection, clock)) progress = true;
            }
        }
    }

    // True when a line was run. Once every complete line has run, the
    // script waits for these replies: they go out at once.
    bool visit(Connection& connection, TurnClock& clock) {
        const bool ran = connection.stream.visit(state_.handler, clock) > 0;
        if (connection.stream.needsInput()) flush(connection);
        return ran;
    }

    void flush(Connection& connection) {
        RequestStream& stream = connection.stream;
        while (!stream.broken() && !stream.unsent().empty()) {
            const net::SendResult sent = net::sendSome(connection.socket, stream.unsent());
            if (sent.status == net::SendStatus::Failed) {
                stream.breakOff();
                return;
            }
            if (sent.status == net::SendStatus::Full || sent.size == 0) break;
            stream.sent(sent.size);
        }
    }

    void closeFinished() {
        // The ring's next stop keeps pointing at the same connection.
        std::size_t kept = 0;
        std::size_t ringNext = ringNext_;
        for (std::size_t i = 0; i < connections_.size(); ++i) {
            if (connections_[i]->finished()) {
                net::closeSocket(connections_[i]->socket);
                if (i < ringNext_) --ringNext;
            } else {
                connections_[kept++] = std::move(connections_[i]);
            }
        }
        connections_.resize(kept);
        ringNext_ = ringNext;
    }

    ApiServer::State& state_;
    std::vector<char> buffer_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<net::PollEntry> entries_;
    std::size_t firstConnectionEntry_ = 0;
    std::size_t ringNext_ = 0;
    bool listening_ = false;
    Clock::time_point acceptPausedUntil_{};
};

void serve(ApiServer::State& state) {
    EventLoop(state).run();
}

void releaseSocketLibrary(ApiServer::State& state) {
    if (state.socketLibraryStarted) {
        net::stopSocketLibrary();
        state.socketLibraryStarted = false;
    }
}

void closeWake(ApiServer::State& state) {
    if (!state.wake) return;
    net::closeSocket(state.wake->reader);
    net::closeSocket(state.wake->writer);
    state.wake.reset();
}

}  // namespace

ApiServer::ApiServer(std::uint16_t port, ServerOptions options)
    : state_(std::make_unique<State>()) {
    state_->requestedPort = port;
    state_->actualPort = port;
    state_->options = options;
}

ApiServer::~ApiServer() {
    stop();
}

bool ApiServer::start(CommandHandler handler) {
    State& s = *state_;
    s.failureReason.clear();
    if (s.running.load() || !handler) return false;
    if (s.options.maxClients < 1 || s.options.maxClients > kMaxClientsLimit) return false;
    if (!net::startSocketLibrary()) {
        s.failureReason = "socket library: " + net::lastErrorText();
        return false;
    }
    s.socketLibraryStarted = true;

    SocketListeners listeners = openSocketListeners(s.options.bindAddress, s.requestedPort);
    if (!listeners.failure.empty()) {
        s.failureReason = listeners.failure;
        releaseSocketLibrary(s);
        return false;
    }
    const auto fail = [&](std::string_view step, const std::string& reason) {
        s.failureReason = std::string(step) + ": " + reason;
        closeWake(s);
        closeSocketListeners(listeners.sockets);
        s.listenSockets.clear();
        releaseSocketLibrary(s);
        return false;
    };
    s.actualPort = listeners.port;
    s.wake = net::openWakePair();
    // Read before the clean-up can replace it.
    if (!s.wake) return fail("wake-up sockets", net::lastErrorText());

    s.listenSockets = listeners.sockets;
    s.handler = std::move(handler);
    s.running.store(true);
    try {
        s.loopThread = std::thread(serve, std::ref(s));
    } catch (const std::system_error& error) {
        s.running.store(false);
        s.handler = nullptr;
        return fail("thread", error.what());
    }
    return true;
}

std::uint16_t ApiServer::actualPort() const {
    return state_->actualPort;
}

const std::string& ApiServer::failureReason() const {
    return state_->failureReason;
}

void ApiServer::stop() {
    State& s = *state_;
    if (!s.running.exchange(false)) return;
    // The loop sleeps in waitForSockets with the wake socket among those it
    // watches; one byte ends the wait. The loop closes every connection on
    // its way out. The listening sockets are closed only after the thread
    // has left, so their numbers cannot be reused under the thread.
    if (s.wake) net::sendSome(s.wake->writer, "x");
    if (s.loopThread.joinable()) s.loopThread.join();
    closeSocketListeners(s.listenSockets);
    closeWake(s);
    s.handler = nullptr;
    releaseSocketLibrary(s);
}

}  // namespace brix::api
