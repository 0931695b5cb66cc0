#ifndef _WIN32

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "api/Socket.h"

namespace brix::api::net {

bool startSocketLibrary() {
    return true;
}
void stopSocketLibrary() {}

std::string lastErrorText() {
    return std::strerror(errno);
}

SocketHandle openTcpSocket() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return s < 0 ? kInvalidSocket : s;
}

bool setReuseAddress(SocketHandle socket) {
    const int on = 1;
    return ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

bool bindTo(SocketHandle socket, const Ipv4Address& address, std::uint16_t port) {
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    // The octets are already in network order, most significant first.
    std::memcpy(&bound.sin_addr.s_addr, address.octets.data(), address.octets.size());
    bound.sin_port = htons(port);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) == 0;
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

bool setNonBlocking(SocketHandle socket, bool nonBlocking) {
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0) return false;
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(socket, F_SETFL, wanted) == 0;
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

SendResult sendSome(SocketHandle socket, std::string_view data) {
    while (true) {
        // MSG_NOSIGNAL: a peer that has gone away gives EPIPE, not SIGPIPE.
        const ssize_t n = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (n >= 0) return {SendStatus::Sent, static_cast<std::size_t>(n)};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {SendStatus::Full, 0};
        return {SendStatus::Failed, 0};
    }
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

bool waitForSockets(std::span<PollEntry> entries, std::chrono::milliseconds timeout) {
    // The server waits once per round of work; keeping the array between
    // calls spares an allocation each time.
    thread_local std::vector<pollfd> fds;
    fds.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PollEntry& entry = entries[i];
        entry.readable = entry.writable = entry.broken = false;
        fds[i].fd = entry.socket;
        fds[i].events =
            static_cast<short>((entry.wantRead ? POLLIN : 0) | (entry.wantWrite ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    const auto count = timeout.count();
    const int waitMs = count < 0 ? -1 : static_cast<int>(std::min<decltype(count)>(count, 1 << 30));
    const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), waitMs);
    if (ready < 0) return errno == EINTR;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const short revents = fds[i].revents;
        entries[i].readable = (revents & POLLIN) != 0;
        entries[i].writable = (revents & POLLOUT) != 0;
        entries[i].broken = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return true;
}

std::optional<WakePair> openWakePair() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
        return std::nullopt;
    }
    return WakePair{pair[0], pair[1]};
}

void shutdownSocket(SocketHandle socket) {
    ::shutdown(socket, SHUT_RDWR);
}

void closeSocket(SocketHandle socket) {
    ::close(socket);
}

SocketHandle connectTo(const Ipv4Address& address, std::uint16_t port) {
    const SocketHandle s = openTcpSocket();
    if (s == kInvalidSocket) return kInvalidSocket;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    std::memcpy(&peer.sin_addr.s_addr, address.octets.data(), address.octets.size());
    peer.sin_port = htons(port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(s);
        return kInvalidSocket;
    }
    return s;
}

}  // namespace brix::api::net

#endif  // _WIN32
