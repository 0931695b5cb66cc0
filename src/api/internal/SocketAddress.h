#pragma once

// What the BSD sockets and Windows Sockets halves of api/Socket.h share:
// both speak sockaddr, only their headers and handle types differ.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <sys/socket.h>
#endif

#include <cstdint>
#include <optional>

#include "api/IpAddress.h"

namespace brix::api::net {

// The socket address for address:port and its length.
socklen_t socketAddress(const IpAddress& address, std::uint16_t port, sockaddr_storage& out);

// The port of an IPv4 or IPv6 socket address, in host byte order.
std::uint16_t portOf(const sockaddr_storage& address);

}  // namespace brix::api::net
