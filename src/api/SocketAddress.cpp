/*
 * Builds the platform socket address for an IpAddress and a port, and reads the port back out of a
 * filled address, which boundPort does after asking the system with getsockname.
 */
#include "internal/SocketAddress.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <cstring>

#include "api/Socket.h"

namespace brix::api::net {

socklen_t socketAddress(const IpAddress& address, std::uint16_t port, sockaddr_storage& out) {
    // Zeroing first leaves every field not set below, such as the IPv6 flow info and scope id, at
    // zero.
    out = {};
    if (address.family == IpAddress::Family::V6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(out);
        v6.sin6_family = AF_INET6;
        std::memcpy(v6.sin6_addr.s6_addr, address.bytes.data(), sizeof v6.sin6_addr.s6_addr);
        // htons puts the port in network byte order: port 8080 is stored as the bytes 0x1F, 0x90.
        v6.sin6_port = htons(port);
        return sizeof v6;
    }
    auto& v4 = reinterpret_cast<sockaddr_in&>(out);
    v4.sin_family = AF_INET;
    // The bytes are already in network order, most significant first.
    std::memcpy(&v4.sin_addr.s_addr, address.bytes.data(), sizeof v4.sin_addr.s_addr);
    v4.sin_port = htons(port);
    // The returned length tells bind or connect which of the two structures the storage holds.
    return sizeof v4;
}

std::uint16_t portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

std::optional<std::uint16_t> boundPort(SocketHandle socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
#ifdef _WIN32
    const SOCKET native = static_cast<SOCKET>(socket);
#else
    const int native = socket;
#endif
    if (::getsockname(native, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::nullopt;
    }
    return portOf(address);
}

}  // namespace brix::api::net
