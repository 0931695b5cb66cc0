#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/IpAddress.h"

// The few socket operations the API server needs, behind our own names so
// that the server does not depend on one platform's socket library.
// SocketPosix.cpp fills them with BSD sockets, SocketWin32.cpp with Windows
// Sockets 2; each compiles to nothing on the other platform.
namespace brix::api::net {

#ifdef _WIN32
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kInvalidSocket = ~SocketHandle{0};
#else
using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;
#endif

// Start-up and clean-up of the platform's socket library (a no-op with BSD
// sockets). Every successful start is paired with one stop.
bool startSocketLibrary();
void stopSocketLibrary();

// The system's words for why the last failed socket operation of this
// thread failed, such as "Address already in use". Read it before any other
// socket call, which may replace it.
std::string lastErrorText();

// A TCP socket for addresses of that family, or kInvalidSocket.
SocketHandle openTcpSocket(IpAddress::Family family = IpAddress::Family::V4);
// The last failure was the system lacking the address family (no IPv6).
bool lastErrorIsUnsupportedFamily();
// The last failure was a bind to an address this machine does not have.
bool lastErrorIsMissingAddress();
// An IPv6 socket that also takes IPv4 connections (IPv4-mapped addresses).
bool setDualStack(SocketHandle socket);
bool setReuseAddress(SocketHandle socket);
bool bindTo(SocketHandle socket, const IpAddress& address, std::uint16_t port);
// Binds an IPv4 socket to 0.0.0.0.
inline bool bindAllInterfaces(SocketHandle socket, std::uint16_t port) {
    return bindTo(socket, kAnyIpv4, port);
}
bool listenOn(SocketHandle socket, int backlog);
// The local port the socket is bound to, in host byte order.
std::optional<std::uint16_t> boundPort(SocketHandle socket);

// Calls on a non-blocking socket return at once: a receive or accept with
// nothing waiting reports TimedOut or Retry, a send that finds the buffer
// full sends part or nothing. False switches back to blocking calls.
bool setNonBlocking(SocketHandle socket, bool nonBlocking = true);

enum class AcceptStatus { Accepted, Retry, OutOfResources };
struct AcceptResult {
    AcceptStatus status;
    SocketHandle connection;
};
AcceptResult acceptConnection(SocketHandle listener);

bool setReceiveTimeout(SocketHandle socket, std::chrono::milliseconds timeout);
// Small replies go out at once instead of waiting for the peer's ack.
bool setNoDelay(SocketHandle socket);

// TimedOut: nothing arrived in time, or nothing waits on a non-blocking
// socket; the caller may try again.
enum class ReceiveStatus { Data, Closed, TimedOut, Failed };
struct ReceiveResult {
    ReceiveStatus status;
    std::size_t size;
};
ReceiveResult receiveSome(SocketHandle socket, char* buffer, std::size_t capacity);

// Sends what the socket takes now; `size` bytes went out. Full: the buffer
// is full (non-blocking sockets only). A vanished peer is Failed, never a
// signal.
enum class SendStatus { Sent, Full, Failed };
struct SendResult {
    SendStatus status;
    std::size_t size;
};
SendResult sendSome(SocketHandle socket, std::string_view data);

// Sends every byte on a blocking socket. A vanished peer is a false result,
// never a signal.
bool sendAll(SocketHandle socket, std::string_view data);

// One socket to wait on: set the wants, read the results after waitForSockets.
struct PollEntry {
    SocketHandle socket = kInvalidSocket;
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false;
    bool writable = false;
    // An error or hang-up; the next receive or send says which.
    bool broken = false;
};

// Waits until at least one entry is ready or the timeout has passed; a
// negative timeout waits without end. Entries with no wants are still
// reported when broken; entries whose socket is kInvalidSocket are left out. False when waiting
// itself failed (results cleared).
bool waitForSockets(std::span<PollEntry> entries, std::chrono::milliseconds timeout);

// Two connected, non-blocking sockets. A byte sent into `writer` makes
// `reader` readable: another thread wakes a waitForSockets this way.
struct WakePair {
    SocketHandle reader;
    SocketHandle writer;
};
std::optional<WakePair> openWakePair();

// Ends both directions; wakes a thread blocked in accept or receive on it.
void shutdownSocket(SocketHandle socket);
// Ends the sending direction only: the peer sees the end of its input and
// may still send.
bool shutdownSending(SocketHandle socket);
void closeSocket(SocketHandle socket);

// A blocking connection to address:port, or kInvalidSocket. For clients
// such as tests and benchmarks.
SocketHandle connectTo(const IpAddress& address, std::uint16_t port);
inline SocketHandle connectLoopback(std::uint16_t port) {
    return connectTo(kLoopback, port);
}

}  // namespace brix::api::net
