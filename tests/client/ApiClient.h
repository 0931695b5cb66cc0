/*
 * Test client that connects over TCP to a loopback port and exchanges newline-terminated text
 * lines, with reads that wait at most a given time. A failed socket or connect is only recorded in
 * connected(); later sends then fail rather than throw.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace brix::testing {

// A plain TCP connection to the API on the loopback interface.
class ApiClient {
public:
    explicit ApiClient(std::uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // connect is tried only when socket succeeded; either failure leaves connected_ false,
        // while a valid fd_ is still closed by the destructor.
        connected_ =
            fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~ApiClient() {
        if (fd_ >= 0) close(fd_);
    }
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    bool connected() const { return connected_; }

    bool send(const std::string& line) {
        const std::string data = line + "\n";
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE; a
        // partial send counts as failure.
        return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(data.size());
    }

    // The next reply line without its line feed, or nothing within timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
        // The deadline is fixed once, so repeated polls and partial chunks share one time budget.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Bytes after the first line feed stay in buffer_ for the next call.
            const std::size_t newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd pfd{fd_, POLLIN, 0};
            // A poll timeout or error just loops back to the deadline check.
            if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[1024];
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            // recv returning 0 means the peer closed; that, like an error, ends the wait with
            // nothing and leaves any partial line in buffer_.
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    std::optional<std::string> ask(const std::string& line,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        if (!send(line)) return std::nullopt;
        return readLine(timeout);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string buffer_;
};

}  // namespace brix::testing
