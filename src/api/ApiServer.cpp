#include "api/ApiServer.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "api/LineSplitter.h"
#include "api/Socket.h"

namespace brix::api {

namespace {

constexpr std::size_t kReceiveChunkBytes = 4096;
constexpr std::chrono::milliseconds kReceiveTimeout{200};
constexpr int kListenBacklog = 4;
// A request is a short line; one of more than 1 MiB is not a request, and
// the connection that sends it is closed.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
// The replies to the requests of one received chunk go out in one send;
// a long batch is sent early so that it stays small.
constexpr std::size_t kReplyFlushBytes = 64 * 1024;
constexpr std::chrono::milliseconds kOutOfResourcesPause{10};

}  // namespace

struct ApiServer::State {
    std::uint16_t requestedPort;
    std::uint16_t actualPort;
    net::SocketHandle listenSocket = net::kInvalidSocket;
    CommandHandler handler;
    std::atomic<bool> running{false};
    std::thread acceptThread;
    bool socketLibraryStarted = false;
};

namespace {

void serveConnection(ApiServer::State& state, net::SocketHandle connection) {
    LineSplitter lines(kMaxLineBytes);
    char buffer[kReceiveChunkBytes];
    std::string replies;
    while (state.running.load()) {
        const net::ReceiveResult received = net::receiveSome(connection, buffer, sizeof buffer);
        if (received.status == net::ReceiveStatus::TimedOut) continue;
        if (received.status != net::ReceiveStatus::Data) return;

        replies.clear();
        bool sendFailed = false;
        const LineSplitter::Status status =
            lines.feed(std::string_view(buffer, received.size), [&](std::string_view line) {
                const auto command = parseCommand(line);
                if (!command) return true;
                const auto reply = state.handler(*command);
                if (!reply) return true;
                replies += *reply;
                replies += '\n';
                if (replies.size() >= kReplyFlushBytes) {
                    if (!net::sendAll(connection, replies)) {
                        sendFailed = true;
                        return false;
                    }
                    replies.clear();
                }
                return true;
            });
        if (sendFailed) return;
        if (!replies.empty() && !net::sendAll(connection, replies)) return;
        if (status != LineSplitter::Status::Ok) return;
    }
}

void acceptLoop(ApiServer::State& state) {
    while (state.running.load()) {
        const net::AcceptResult accepted = net::acceptConnection(state.listenSocket);
        if (accepted.status != net::AcceptStatus::Accepted) {
            if (!state.running.load()) break;
            // Out of descriptors or memory: pause instead of spinning.
            if (accepted.status == net::AcceptStatus::OutOfResources) {
                std::this_thread::sleep_for(kOutOfResourcesPause);
            }
            continue;
        }
        net::setReceiveTimeout(accepted.connection, kReceiveTimeout);
        net::setNoDelay(accepted.connection);
        try {
            serveConnection(state, accepted.connection);
        } catch (const std::exception&) {
            // Out of memory inside one request: drop this client, keep serving.
        }
        net::closeSocket(accepted.connection);
    }
}

void releaseSocketLibrary(ApiServer::State& state) {
    if (state.socketLibraryStarted) {
        net::stopSocketLibrary();
        state.socketLibraryStarted = false;
    }
}

}  // namespace

ApiServer::ApiServer(std::uint16_t port) : state_(std::make_unique<State>()) {
    state_->requestedPort = port;
    state_->actualPort = port;
}

ApiServer::~ApiServer() {
    stop();
}

bool ApiServer::start(CommandHandler handler) {
    State& s = *state_;
    if (s.running.load() || !handler) return false;
    if (!net::startSocketLibrary()) return false;
    s.socketLibraryStarted = true;

    const net::SocketHandle socket = net::openTcpSocket();
    if (socket == net::kInvalidSocket) {
        releaseSocketLibrary(s);
        return false;
    }
    const auto fail = [&] {
        net::closeSocket(socket);
        releaseSocketLibrary(s);
        return false;
    };
    net::setReuseAddress(socket);
    if (!net::bindAllInterfaces(socket, s.requestedPort)) return fail();
    if (!net::listenOn(socket, kListenBacklog)) return fail();
    if (s.requestedPort != 0) {
        s.actualPort = s.requestedPort;
    } else {
        const auto port = net::boundPort(socket);
        if (!port) return fail();
        s.actualPort = *port;
    }

    s.listenSocket = socket;
    s.handler = std::move(handler);
    s.running.store(true);
    try {
        s.acceptThread = std::thread(acceptLoop, std::ref(s));
    } catch (const std::system_error&) {
        s.running.store(false);
        s.listenSocket = net::kInvalidSocket;
        s.handler = nullptr;
        return fail();
    }
    return true;
}

std::uint16_t ApiServer::actualPort() const {
    return state_->actualPort;
}

void ApiServer::stop() {
    State& s = *state_;
    if (!s.running.exchange(false)) return;
    // Closing alone does not wake a thread blocked in accept on every
    // platform; shutting the socket down does. It is closed only after the
    // thread has left, so its number cannot be reused under the thread.
    if (s.listenSocket != net::kInvalidSocket) net::shutdownSocket(s.listenSocket);
    if (s.acceptThread.joinable()) s.acceptThread.join();
    if (s.listenSocket != net::kInvalidSocket) net::closeSocket(s.listenSocket);
    s.listenSocket = net::kInvalidSocket;
    s.handler = nullptr;
    releaseSocketLibrary(s);
}

}  // namespace brix::api
