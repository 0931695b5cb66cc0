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

#include "api/LineSplitter.h"
#include "api/Socket.h"
#include "internal/SocketListeners.h"

namespace brix::api {

namespace {

using Clock = std::chrono::steady_clock;

// One receive takes what a pipelining script has sent so far, up to this.
constexpr std::size_t kReceiveChunkBytes = 64 * 1024;
// A request is a short line; one of more than 1 MiB is not a request, and
// the connection that sends it is closed.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
// A connection whose unsent replies reach this is not read (and its lines
// not run) until the peer has taken some: a script that sends without
// reading its replies cannot make the server hold its replies without end.
constexpr std::size_t kMaxUnsentBytes = std::size_t{4} << 20;
// After this many commands, or once this much time has passed, the loop
// looks at the sockets again, so that a new request of a quiet script waits
// at most about that long behind the buffered requests of busy ones. The
// clock is read every few commands only: most commands take well under a
// microsecond.
constexpr std::size_t kCommandsPerTurn = 512;
constexpr std::chrono::microseconds kTurnTime{500};
constexpr std::size_t kCommandsPerClockRead = 8;
// Lines taken from one connection at a visit: a few at a time keep a
// script's bytes in the cache, and a connection waits for at most a few
// visits of each other one.
constexpr std::size_t kLinesPerVisit = 16;
// Replies of a connection that still has requests waiting go out once this
// many have gathered: a pipelining script takes them in big pieces, and the
// server spends its time on commands rather than on one send per turn for
// every connection. A script that waits for its replies gets them as soon as
// its input runs dry.
constexpr std::size_t kGatheredReplyBytes = 32 * 1024;
// A reply buffer that grew large for a burst is given back once drained.
constexpr std::size_t kKeptOutputCapacity = 64 * 1024;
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

// One client's connection: what it sent that has not been run yet, and the
// replies it has not taken yet.
struct Connection {
    Connection(net::SocketHandle s, Clock::time_point now)
        : socket(s), input(kMaxLineBytes), lastLineAt(now) {}

    std::size_t unsent() const { return output.size() - outputSent; }
    bool belowOutputCap() const { return unsent() < kMaxUnsentBytes; }
    // A complete request is waiting and its reply would have room.
    bool canRun() const { return !broken && !needsInput && belowOutputCap(); }
    bool wantsInput() const { return !broken && !inputEnded && needsInput && belowOutputCap(); }
    // Replies are due: the script may be waiting for them, or enough have
    // gathered to be worth a send.
    bool wantsFlush() const {
        return unsent() > 0 && (needsInput || unsent() >= kGatheredReplyBytes);
    }
    // Nothing more will come in, every request has run and every reply has gone.
    bool finished() const { return broken || (inputEnded && needsInput && unsent() == 0); }

    net::SocketHandle socket;
    LineSplitter input;
    // When it was accepted or last completed a request line: the one that
    // has been silent the longest gives its place up to a waiting script.
    Clock::time_point lastLineAt;
    std::string output;
    std::size_t outputSent = 0;
    // Every complete line received so far has been run.
    bool needsInput = true;
    // The peer has finished sending, or sent a line over the cap: the lines
    // already complete still run and their replies still go out.
    bool inputEnded = false;
    // The peer is gone or the connection failed: close at once.
    bool broken = false;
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
        connection->broken = true;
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
                try {
                    const std::string_view bytes(buffer_.data(), received.size);
                    connection.input.append(bytes);
                    if (bytes.find('\n') != std::string_view::npos) {
                        connection.lastLineAt = Clock::now();
                    }
                    connection.needsInput = false;
                    connection.arrived = true;
                } catch (const std::exception&) {
                    connection.broken = true;
                }
                break;
            case net::ReceiveStatus::Closed:
                connection.inputEnded = true;
                break;
            case net::ReceiveStatus::TimedOut:
                break;
            case net::ReceiveStatus::Failed:
                connection.broken = true;
                break;
        }
    }

    // Counts the commands of one turn and says when it is over.
    class TurnClock {
    public:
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

    // True when a line was run.
    bool visit(Connection& connection, TurnClock& clock) {
        std::size_t taken = 0;
        while (taken < kLinesPerVisit && connection.canRun() && runNextLine(connection)) {
            ++taken;
            clock.count();
        }
        return taken > 0;
    }

    // True when a line was taken.
    bool runNextLine(Connection& connection) {
        const LineSplitter::Next next = connection.input.next();
        switch (next.status) {
            case LineSplitter::Status::Line:
                run(connection, next.line);
                return true;
            case LineSplitter::Status::NeedMore:
                connection.needsInput = true;
                // The script now waits for these replies.
                flush(connection);
                return false;
            case LineSplitter::Status::LineTooLong:
                connection.needsInput = true;
                connection.inputEnded = true;
                return false;
        }
        return false;
    }

    void run(Connection& connection, std::string_view line) {
        try {
            const auto reply = answerRequestLine(line, state_.handler);
            if (reply) connection.output += *reply;
        } catch (const std::exception&) {
            // Out of memory inside one request: drop this client, keep serving.
            connection.broken = true;
        }
    }

    void flush(Connection& connection) {
        while (!connection.broken && connection.unsent() > 0) {
            const net::SendResult sent =
                net::sendSome(connection.socket,
                              std::string_view(connection.output).substr(connection.outputSent));
            if (sent.status == net::SendStatus::Failed) {
                connection.broken = true;
                return;
            }
            if (sent.status == net::SendStatus::Full || sent.size == 0) break;
            connection.outputSent += sent.size;
        }
        if (connection.unsent() == 0) {
            connection.output.clear();
            connection.outputSent = 0;
            if (connection.output.capacity() > kKeptOutputCapacity)
                connection.output.shrink_to_fit();
        } else if (connection.outputSent > connection.unsent()) {
            // Moving the rest to the front only once more was sent than is
            // left keeps the copying in proportion to the bytes sent.
            connection.output.erase(0, connection.outputSent);
            connection.outputSent = 0;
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
