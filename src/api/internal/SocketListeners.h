#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/IpAddress.h"
#include "api/Socket.h"

namespace brix::api {

// Listening, non-blocking sockets, all on one port, or why there are none.
struct SocketListeners {
    std::vector<net::SocketHandle> sockets;
    std::uint16_t port = 0;
    // The step that failed and the system's reason, such as
    // "bind: Address already in use"; empty when the sockets are open.
    std::string failure;
};

// Listens on `bindAddress` and `port` (0: one the system picks). Without an
// address, on every IPv4 interface and on the IPv6 loopback ::1: scripts on
// this machine find the game at once whichever address "localhost" gives
// them first, while over the network only IPv4 reaches it, as it always
// has, rather than every global IPv6 address of the machine, which usually
// has no NAT in front of it. A system without IPv6 listens on IPv4 alone.
// "::" takes IPv4 connections too, or becomes 0.0.0.0 without IPv6.
SocketListeners openSocketListeners(const std::optional<IpAddress>& bindAddress,
                                    std::uint16_t port);

void closeSocketListeners(std::vector<net::SocketHandle>& sockets);

}  // namespace brix::api
