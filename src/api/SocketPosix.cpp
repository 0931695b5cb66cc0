/*
 * Fills the socket functions declared in Socket.h with POSIX calls, compiled only where _WIN32 is
 * not defined. Each function maps the call's return value and errno onto the small status types
 * the server reads, and errno is left as the failing call set it, so lastErrorText and the
 * lastErrorIs checks describe the latest failure. Sends pass MSG_NOSIGNAL, and new descriptors are
 * opened close-on-exec.
 */
#ifndef _WIN32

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
#include "internal/SocketAddress.h"

namespace brix::api::net {

// POSIX sockets need no library start-up, so starting always succeeds and stopping does nothing.
bool startSocketLibrary() {
    return true;
}
void stopSocketLibrary() {}

std::string lastErrorText() {
    return std::strerror(errno);
}

SocketHandle openTcpSocket(IpAddress::Family family) {
    const int domain = family == IpAddress::Family::V6 ? AF_INET6 : AF_INET;
    // SOCK_CLOEXEC keeps the descriptor from passing into programs this process executes.
    const int s = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return s < 0 ? kInvalidSocket : s;
}

bool lastErrorIsUnsupportedFamily() {
    // Any of the three codes means the system lacks the address family or protocol, as when IPv6
    // is absent.
    return errno == EAFNOSUPPORT || errno == EPFNOSUPPORT || errno == EPROTONOSUPPORT;
}

bool lastErrorIsMissingAddress() {
    return errno == EADDRNOTAVAIL;
}

bool setDualStack(SocketHandle socket) {
    const int off = 0;
    // Turning IPV6_V6ONLY off lets the IPv6 socket accept IPv4 peers as IPv4-mapped addresses.
    return ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0;
}

bool setReuseAddress(SocketHandle socket) {
    const int on = 1;
    return ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

bool bindTo(SocketHandle socket, const IpAddress& address, std::uint16_t port) {
    sockaddr_storage bound;
    const socklen_t length = socketAddress(address, port, bound);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&bound), length) == 0;
}

bool listenOn(SocketHandle socket, int backlog) {
    return ::listen(socket, backlog) == 0;
}

bool setNonBlocking(SocketHandle socket, bool nonBlocking) {
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0) return false;
    // Only O_NONBLOCK changes; the other file status flags are written back as they were read.
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(socket, F_SETFL, wanted) == 0;
}

AcceptResult acceptConnection(SocketHandle listener) {
    // The peer's address is not asked for. Every error other than running out of descriptors or
    // memory, EAGAIN on an empty queue included, is reported as Retry.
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
    // The milliseconds are split into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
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
        // A send interrupted before any byte went out is simply tried again.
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
        // A return of 0 also ends the loop, so it cannot spin without progress.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool waitForSockets(std::span<PollEntry> entries, std::chrono::milliseconds timeout) {
    // The server waits once per round of work; keeping the array between
    // calls spares an allocation each time.
    thread_local std::vector<pollfd> fds;
    // Entries and pollfd records match by index; the thread_local vector only grows its capacity.
    fds.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PollEntry& entry = entries[i];
        entry.readable = entry.writable = entry.broken = false;
        // poll ignores a negative descriptor, so kInvalidSocket entries report nothing, while
        // POLLERR and POLLHUP come back even when no events are asked for.
        fds[i].fd = entry.socket;
        fds[i].events =
            static_cast<short>((entry.wantRead ? POLLIN : 0) | (entry.wantWrite ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    const auto count = timeout.count();
    // poll takes an int of milliseconds: a negative timeout becomes -1, waiting without end, and
    // longer waits are capped at 2^30 ms, about 12 days.
    const int waitMs = count < 0 ? -1 : static_cast<int>(std::min<decltype(count)>(count, 1 << 30));
    const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), waitMs);
    // An interrupted wait counts as success with every result still cleared, so the caller just
    // goes round again.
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
    // Either end of a socketpair can send; the first is used as the reader and the second as the
    // writer.
    return WakePair{pair[0], pair[1]};
}

void shutdownSocket(SocketHandle socket) {
    ::shutdown(socket, SHUT_RDWR);
}

bool shutdownSending(SocketHandle socket) {
    return ::shutdown(socket, SHUT_WR) == 0;
}

void closeSocket(SocketHandle socket) {
    ::close(socket);
}

SocketHandle connectTo(const IpAddress& address, std::uint16_t port) {
    const SocketHandle s = openTcpSocket(address.family);
    if (s == kInvalidSocket) return kInvalidSocket;
    sockaddr_storage peer;
    const socklen_t length = socketAddress(address, port, peer);
    // connect blocks until the handshake completes or fails; on failure the socket is closed
    // before returning.
    if (::connect(s, reinterpret_cast<const sockaddr*>(&peer), length) != 0) {
        ::close(s);
        return kInvalidSocket;
    }
    return s;
}

}  // namespace brix::api::net

#endif  // _WIN32
