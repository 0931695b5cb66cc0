#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/Socket.h"

namespace brix::testing {

namespace net = ::brix::api::net;

// A script's end of one API connection, over a real loopback socket.
class LineClient {
public:
    explicit LineClient(std::uint16_t port) : socket_(net::connectLoopback(port)) {}
    ~LineClient() { close(); }
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool connected() const { return socket_ != net::kInvalidSocket; }

    // Sends the bytes as they are.
    bool send(std::string_view bytes) { return net::sendAll(socket_, bytes); }
    // Sends one request line; the line feed is added.
    bool sendLine(std::string_view line) { return send(std::string(line) + "\n"); }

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

    // Sends one request line and reads its reply line.
    std::optional<std::string> ask(std::string_view line,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        if (!sendLine(line)) return std::nullopt;
        return readLine(timeout);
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

}  // namespace brix::testing
