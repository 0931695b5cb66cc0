// Windows Sockets 2 provides the calls of api/Socket.h on Windows.
#ifdef _WIN32

// winsock2.h must come before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "api/Socket.h"
#include "internal/SocketAddress.h"
#include "win32/SystemErrorText.h"

namespace brix::api::net {

namespace {

SOCKET native(SocketHandle socket) {
    return static_cast<SOCKET>(socket);
}

int clampToInt(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

// A child process must not keep the server's port open after the server
// closed it: no socket of ours is ever inherited.
void keepFromChildren(SOCKET socket) {
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

// Windows Sockets is started once for the whole process and never cleaned
// up: a socket opened by any thread (a client in a test, a benchmark) needs
// it, and a clean-up while another thread still holds sockets would break
// them. The system releases it when the process ends.
bool socketsStarted() {
    static const bool started = [] {
        WSADATA data{};
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
        if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
            ::WSACleanup();
            return false;
        }
        return true;
    }();
    return started;
}

}  // namespace

bool startSocketLibrary() {
    return socketsStarted();
}

void stopSocketLibrary() {}

namespace {

// The common failures in the words POSIX systems use, so that a user reads
// the same reason everywhere ("Address already in use"); the rest in the
// system's own words.
const char* commonErrorText(int code) {
    switch (code) {
        case WSAEADDRINUSE:
            return "Address already in use";
        case WSAEADDRNOTAVAIL:
            return "Cannot assign requested address";
        case WSAEACCES:
            return "Permission denied";
        case WSAECONNREFUSED:
            return "Connection refused";
        case WSAECONNRESET:
            return "Connection reset by peer";
        case WSAEMFILE:
            return "Too many open files";
        case WSAENOBUFS:
            return "No buffer space available";
        case WSAENETDOWN:
            return "Network is down";
        case WSAEAFNOSUPPORT:
            return "Address family not supported by protocol";
        case WSASYSNOTREADY:
        case WSANOTINITIALISED:
            return "Windows Sockets is not available";
        default:
            return nullptr;
    }
}

}  // namespace

std::string lastErrorText() {
    const int code = ::WSAGetLastError();
    if (const char* common = commonErrorText(code)) return common;
    return win32::systemErrorText(static_cast<unsigned long>(code));
}

SocketHandle openTcpSocket(IpAddress::Family family) {
    if (!socketsStarted()) return kInvalidSocket;
    const int domain = family == IpAddress::Family::V6 ? AF_INET6 : AF_INET;
    const SOCKET s = ::WSASocketW(domain, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                  WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return kInvalidSocket;
    keepFromChildren(s);
    return static_cast<SocketHandle>(s);
}

bool lastErrorIsUnsupportedFamily() {
    const int code = ::WSAGetLastError();
    return code == WSAEAFNOSUPPORT || code == WSAEPFNOSUPPORT || code == WSAEPROTONOSUPPORT;
}

bool lastErrorIsMissingAddress() {
    return ::WSAGetLastError() == WSAEADDRNOTAVAIL;
}

bool setDualStack(SocketHandle socket) {
    // IPv6 sockets take IPv6 only here unless told otherwise.
    const DWORD off = 0;
    return ::setsockopt(native(socket), IPPROTO_IPV6, IPV6_V6ONLY,
                        reinterpret_cast<const char*>(&off), sizeof off) == 0;
}

bool setReuseAddress(SocketHandle socket) {
    // SO_REUSEADDR means something else here: it lets any other program bind
    // the same port and take over its connections. Exclusive use keeps the
    // port ours; Windows rebinds a port with old connections in TIME_WAIT
    // without any option.
    const BOOL on = TRUE;
    return ::setsockopt(native(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                        reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

bool bindTo(SocketHandle socket, const IpAddress& address, std::uint16_t port) {
    sockaddr_storage bound;
    const socklen_t length = socketAddress(address, port, bound);
    return ::bind(native(socket), reinterpret_cast<const sockaddr*>(&bound), length) == 0;
}

bool listenOn(SocketHandle socket, int backlog) {
    return ::listen(native(socket), backlog) == 0;
}

bool setNonBlocking(SocketHandle socket, bool nonBlocking) {
    u_long mode = nonBlocking ? 1 : 0;
    // FIONBIO does not fit ioctlsocket's signed command type as written.
    return ::ioctlsocket(native(socket), static_cast<long>(FIONBIO), &mode) == 0;
}

AcceptResult acceptConnection(SocketHandle listener) {
    const SOCKET connection = ::accept(native(listener), nullptr, nullptr);
    if (connection != INVALID_SOCKET) {
        keepFromChildren(connection);
        return {AcceptStatus::Accepted, static_cast<SocketHandle>(connection)};
    }
    switch (::WSAGetLastError()) {
        case WSAEMFILE:
        case WSAENOBUFS:
            return {AcceptStatus::OutOfResources, kInvalidSocket};
        default:
            return {AcceptStatus::Retry, kInvalidSocket};
    }
}

bool setReceiveTimeout(SocketHandle socket, std::chrono::milliseconds timeout) {
    const DWORD ms = static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(
        timeout.count(), 1, std::chrono::milliseconds::rep{INT_MAX}));
    return ::setsockopt(native(socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms),
                        sizeof ms) == 0;
}

bool setNoDelay(SocketHandle socket) {
    const BOOL on = TRUE;
    return ::setsockopt(native(socket), IPPROTO_TCP, TCP_NODELAY,
                        reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

ReceiveResult receiveSome(SocketHandle socket, char* buffer, std::size_t capacity) {
    const int n = ::recv(native(socket), buffer, clampToInt(capacity), 0);
    if (n > 0) return {ReceiveStatus::Data, static_cast<std::size_t>(n)};
    if (n == 0) return {ReceiveStatus::Closed, 0};
    switch (::WSAGetLastError()) {
        case WSAETIMEDOUT:
        case WSAEWOULDBLOCK:
        case WSAEINTR:
            return {ReceiveStatus::TimedOut, 0};
        default:
            return {ReceiveStatus::Failed, 0};
    }
}

SendResult sendSome(SocketHandle socket, std::string_view data) {
    // Windows raises no signal for a vanished peer; send just fails.
    const int n = ::send(native(socket), data.data(), clampToInt(data.size()), 0);
    if (n >= 0) return {SendStatus::Sent, static_cast<std::size_t>(n)};
    if (::WSAGetLastError() == WSAEWOULDBLOCK) return {SendStatus::Full, 0};
    return {SendStatus::Failed, 0};
}

bool sendAll(SocketHandle socket, std::string_view data) {
    while (!data.empty()) {
        const int n = ::send(native(socket), data.data(), clampToInt(data.size()), 0);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool waitForSockets(std::span<PollEntry> entries, std::chrono::milliseconds timeout) {
    const auto count = timeout.count();
    const INT waitMs = count < 0 ? -1 : static_cast<INT>(std::min<decltype(count)>(count, 1 << 30));
    for (PollEntry& entry : entries) entry.readable = entry.writable = entry.broken = false;
    // The server waits once per round of work; keeping the arrays between
    // calls spares an allocation each time.
    thread_local std::vector<WSAPOLLFD> fds;
    thread_local std::vector<std::size_t> polled;
    fds.clear();
    polled.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PollEntry& entry = entries[i];
        if (entry.socket == kInvalidSocket) continue;
        WSAPOLLFD fd{};
        fd.fd = native(entry.socket);
        // WSAPoll accepts only the normal-data flags as requests.
        fd.events = static_cast<SHORT>((entry.wantRead ? POLLRDNORM : 0) |
                                       (entry.wantWrite ? POLLWRNORM : 0));
        fds.push_back(fd);
        polled.push_back(i);
    }
    if (fds.empty()) {
        // WSAPoll refuses an empty set; waiting on nothing is a sleep.
        ::Sleep(waitMs < 0 ? INFINITE : static_cast<DWORD>(waitMs));
        return true;
    }
    const int ready = ::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), waitMs);
    if (ready == SOCKET_ERROR) return false;
    for (std::size_t k = 0; k < fds.size(); ++k) {
        const SHORT revents = fds[k].revents;
        PollEntry& entry = entries[polled[k]];
        entry.readable = (revents & (POLLRDNORM | POLLRDBAND)) != 0;
        entry.writable = (revents & POLLWRNORM) != 0;
        entry.broken = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return true;
}

std::optional<WakePair> openWakePair() {
    // Windows has no socketpair: a loopback connection through a listener
    // that lives only for this call serves instead.
    const SocketHandle listener = openTcpSocket();
    if (listener == kInvalidSocket) return std::nullopt;
    SocketHandle writer = kInvalidSocket;
    SocketHandle reader = kInvalidSocket;
    bool paired = false;
    if (setReuseAddress(listener) && bindTo(listener, kLoopback, 0) && listenOn(listener, 1)) {
        if (const auto port = boundPort(listener)) {
            writer = connectTo(kLoopback, *port);
            if (writer != kInvalidSocket) {
                const AcceptResult accepted = acceptConnection(listener);
                if (accepted.status == AcceptStatus::Accepted) reader = accepted.connection;
            }
        }
    }
    if (reader != kInvalidSocket) {
        // Another program may have connected to the listener first; the pair
        // is ours only when the accepted peer is our writer.
        sockaddr_in writerName{}, readerPeer{};
        int writerLength = sizeof writerName;
        int peerLength = sizeof readerPeer;
        paired = ::getsockname(native(writer), reinterpret_cast<sockaddr*>(&writerName),
                               &writerLength) == 0 &&
                 ::getpeername(native(reader), reinterpret_cast<sockaddr*>(&readerPeer),
                               &peerLength) == 0 &&
                 writerName.sin_port == readerPeer.sin_port &&
                 writerName.sin_addr.s_addr == readerPeer.sin_addr.s_addr &&
                 setNonBlocking(reader) && setNonBlocking(writer) && setNoDelay(writer);
    }
    closeSocket(listener);
    if (!paired) {
        if (reader != kInvalidSocket) closeSocket(reader);
        if (writer != kInvalidSocket) closeSocket(writer);
        return std::nullopt;
    }
    return WakePair{reader, writer};
}

void shutdownSocket(SocketHandle socket) {
    ::shutdown(native(socket), SD_BOTH);
}

bool shutdownSending(SocketHandle socket) {
    return ::shutdown(native(socket), SD_SEND) == 0;
}

void closeSocket(SocketHandle socket) {
    ::closesocket(native(socket));
}

SocketHandle connectTo(const IpAddress& address, std::uint16_t port) {
    const SocketHandle s = openTcpSocket(address.family);
    if (s == kInvalidSocket) return kInvalidSocket;
    sockaddr_storage peer;
    const socklen_t length = socketAddress(address, port, peer);
    if (::connect(native(s), reinterpret_cast<const sockaddr*>(&peer), length) != 0) {
        closeSocket(s);
        return kInvalidSocket;
    }
    return s;
}

}  // namespace brix::api::net

#endif  // _WIN32
