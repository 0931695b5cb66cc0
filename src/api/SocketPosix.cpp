#ifndef _WIN32

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "api/Socket.h"

namespace brix::api::net {

bool startSocketLibrary() {
    return true;
}
void stopSocketLibrary() {}

SocketHandle openTcpSocket() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return s < 0 ? kInvalidSocket : s;
}

bool setReuseAddress(SocketHandle socket) {
    const int on = 1;
    return ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

bool bindAllInterfaces(SocketHandle socket, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool listenOn(SocketHandle socket, int backlog) {
    return ::listen(socket, backlog) == 0;
}

std::optional<std::uint16_t> boundPort(SocketHandle socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::nullopt;
    }
    return ntohs(address.sin_port);
}

AcceptResult acceptConnection(SocketHandle listener) {
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) return {AcceptStatus::Accepted, connection};
    switch (errno) {
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return {AcceptStatus::OutOfResources, kInvalidSocket};
        default:
            return {AcceptStatus::Retry, kInvalidSocket};
    }
}

bool setReceiveTimeout(SocketHandle socket, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    return ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool setNoDelay(SocketHandle socket) {
    const int on = 1;
    return ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

ReceiveResult receiveSome(SocketHandle socket, char* buffer, std::size_t capacity) {
    const ssize_t n = ::recv(socket, buffer, capacity, 0);
    if (n > 0) return {ReceiveStatus::Data, static_cast<std::size_t>(n)};
    if (n == 0) return {ReceiveStatus::Closed, 0};
    // An interrupted receive counts as a timeout: the caller checks whether
    // to stop and then receives again.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return {ReceiveStatus::TimedOut, 0};
    }
    return {ReceiveStatus::Failed, 0};
}

bool sendAll(SocketHandle socket, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL: a peer that has gone away gives EPIPE, not SIGPIPE.
        const ssize_t n = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void shutdownSocket(SocketHandle socket) {
    ::shutdown(socket, SHUT_RDWR);
}

void closeSocket(SocketHandle socket) {
    ::close(socket);
}

SocketHandle connectLoopback(std::uint16_t port) {
    const SocketHandle s = openTcpSocket();
    if (s == kInvalidSocket) return kInvalidSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return kInvalidSocket;
    }
    return s;
}

}  // namespace brix::api::net

#endif  // _WIN32
