#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/ApiServer.h"
#include "api/CommandDispatcher.h"
#include "api/Socket.h"
#include "game/GameState.h"

namespace brix::api::testing {

// A script's end of one connection, over a real loopback socket.
class TestClient {
public:
    explicit TestClient(std::uint16_t port) : socket_(net::connectLoopback(port)) {}
    ~TestClient() { close(); }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return socket_ != net::kInvalidSocket; }

    bool send(std::string_view bytes) { return net::sendAll(socket_, bytes); }

    // Sends the line again and again without reading any reply, until the
    // connection takes no more bytes for the given quiet span: the peer has
    // stopped reading. Returns how many whole lines went out; the socket
    // is blocking again afterwards, and the unsent rest of a line follows
    // with the next send.
    std::size_t sendUntilStalled(std::string_view line, std::chrono::milliseconds quiet) {
        net::setNonBlocking(socket_);
        // Many lines per call: where each call is costly (under Wine) one
        // line at a time would take minutes to fill the buffers.
        std::string batch;
        for (int i = 0; i < 256; ++i) batch.append(line);
        std::size_t total = 0;
        std::size_t offset = 0;
        while (true) {
            const auto sent = net::sendSome(socket_, std::string_view(batch).substr(offset));
            if (sent.status == net::SendStatus::Failed) break;
            if (sent.status == net::SendStatus::Sent) {
                total += sent.size;
                offset = (offset + sent.size) % batch.size();
                continue;
            }
            net::PollEntry entry{socket_, false, true};
            if (!net::waitForSockets(std::span(&entry, 1), quiet) || !entry.writable) break;
        }
        net::setNonBlocking(socket_, false);
        const std::size_t partial = total % line.size();
        if (partial > 0) unsentTail_ = std::string(line.substr(partial));
        return total / line.size();
    }

    // Sends what sendUntilStalled left of its last line.
    bool sendUnsentTail() {
        const bool ok = net::sendAll(socket_, unsentTail_);
        unsentTail_.clear();
        return ok;
    }

    // The next reply line without its line feed; nothing when none arrives
    // within the timeout or the server closed the connection.
    std::optional<std::string> readLine(
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            const std::size_t feed = buffer_.find('\n');
            if (feed != std::string::npos) {
                std::string line = buffer_.substr(0, feed);
                buffer_.erase(0, feed + 1);
                return line;
            }
            if (!receiveUntil(deadline)) return std::nullopt;
        }
    }

    // True when the server closes the connection (or resets it) within the
    // timeout; bytes received before that are kept.
    bool waitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            net::setReceiveTimeout(socket_, std::chrono::milliseconds(50));
            char chunk[4096];
            const auto received = net::receiveSome(socket_, chunk, sizeof chunk);
            if (received.status == net::ReceiveStatus::Closed ||
                received.status == net::ReceiveStatus::Failed) {
                return true;
            }
            if (received.status == net::ReceiveStatus::Data) buffer_.append(chunk, received.size);
        }
        return false;
    }

    // Bytes that arrived and were not read as lines yet, after waiting briefly.
    std::string unreadBytes(std::chrono::milliseconds wait) {
        receiveUntil(std::chrono::steady_clock::now() + wait);
        return buffer_;
    }

    void close() {
        if (socket_ != net::kInvalidSocket) net::closeSocket(socket_);
        socket_ = net::kInvalidSocket;
    }

    net::SocketHandle handle() const { return socket_; }

private:
    bool receiveUntil(std::chrono::steady_clock::time_point deadline) {
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            net::setReceiveTimeout(socket_, left);
            char chunk[4096];
            const auto received = net::receiveSome(socket_, chunk, sizeof chunk);
            if (received.status == net::ReceiveStatus::Data) {
                buffer_.append(chunk, received.size);
                return true;
            }
            if (received.status != net::ReceiveStatus::TimedOut) return false;
        }
    }

    net::SocketHandle socket_;
    std::string buffer_;
    std::string unsentTail_;
};

// A real GameState served by a real server on a port the system picks.
class ServedState {
public:
    explicit ServedState(ServerOptions options = {}) : server_(0, options) {
        started_ = server_.start(makeCommandHandler(state_, mutex_));
    }

    bool started() const { return started_; }
    std::uint16_t port() const { return server_.actualPort(); }
    ApiServer& server() { return server_; }

    template <typename Fn>
    auto withState(Fn&& fn) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return fn(state_);
    }

    // For tests that must keep the server waiting on the lock.
    std::unique_lock<std::mutex> lockState() { return std::unique_lock<std::mutex>(mutex_); }
    game::GameState& stateUnlocked() { return state_; }

private:
    game::GameState state_;
    std::mutex mutex_;
    ApiServer server_;  // destroyed first: stops before the state goes
    bool started_ = false;
};

// The marker query sent after the requests under test: its reply comes
// last, so a reply from a request that must stay silent shows up as an
// extra line before it. It reads a cell far below the world.
inline constexpr std::string_view kMarkerRequest = "world.getBlockWithData(0,-1000,0)\n";
inline constexpr std::string_view kMarkerReply = "0,0";

// Sends the request lines, then the marker, and returns the reply lines
// that came before the marker's reply. Fails the test when the marker reply
// does not arrive as line expectedReplies + 1 or anything follows it.
inline std::vector<std::string> exchange(TestClient& client, std::string_view requests,
                                         std::size_t expectedReplies) {
    std::vector<std::string> replies;
    EXPECT_TRUE(client.send(std::string(requests) + std::string(kMarkerRequest)));
    for (std::size_t i = 0; i <= expectedReplies; ++i) {
        const auto line = client.readLine();
        if (!line) {
            ADD_FAILURE() << "reply " << i << " missing after: " << requests;
            return replies;
        }
        replies.push_back(*line);
    }
    EXPECT_EQ(replies.back(), kMarkerReply) << "unexpected reply order for: " << requests;
    EXPECT_EQ(client.unreadBytes(std::chrono::milliseconds(20)), "")
        << "extra replies for: " << requests;
    replies.pop_back();
    return replies;
}

}  // namespace brix::api::testing
