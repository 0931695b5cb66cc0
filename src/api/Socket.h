#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The few socket operations the API server needs, behind our own names so
// that the server does not depend on one platform's socket library. This
// build fills them with BSD sockets; a Winsock build fills the same set.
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

// An IPv4 TCP socket, or kInvalidSocket.
SocketHandle openTcpSocket();
bool setReuseAddress(SocketHandle socket);
bool bindAllInterfaces(SocketHandle socket, std::uint16_t port);
bool listenOn(SocketHandle socket, int backlog);
// The local port the socket is bound to, in host byte order.
std::optional<std::uint16_t> boundPort(SocketHandle socket);

enum class AcceptStatus { Accepted, Retry, OutOfResources };
struct AcceptResult {
    AcceptStatus status;
    SocketHandle connection;
};
AcceptResult acceptConnection(SocketHandle listener);

bool setReceiveTimeout(SocketHandle socket, std::chrono::milliseconds timeout);
// Small replies go out at once instead of waiting for the peer's ack.
bool setNoDelay(SocketHandle socket);

enum class ReceiveStatus { Data, Closed, TimedOut, Failed };
struct ReceiveResult {
    ReceiveStatus status;
    std::size_t size;
};
ReceiveResult receiveSome(SocketHandle socket, char* buffer, std::size_t capacity);

// Sends every byte. A vanished peer is a false result, never a signal.
bool sendAll(SocketHandle socket, std::string_view data);

// Ends both directions; wakes a thread blocked in accept or receive on it.
void shutdownSocket(SocketHandle socket);
void closeSocket(SocketHandle socket);

// A blocking connection to 127.0.0.1:port, or kInvalidSocket. For clients
// such as tests and benchmarks.
SocketHandle connectLoopback(std::uint16_t port);

}  // namespace brix::api::net
