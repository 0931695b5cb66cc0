#pragma once

#include <cstddef>
#include <cstdint>

#include "api/Socket.h"

// The API client side the benchmarks share: a loopback connection that sends
// small requests at once, and a reader that counts reply lines.
namespace brix::bench {

inline api::net::SocketHandle connectTo(std::uint16_t port) {
    const api::net::SocketHandle s = api::net::connectLoopback(port);
    if (s != api::net::kInvalidSocket) api::net::setNoDelay(s);
    return s;
}

// Reads until `lines` line feeds have arrived; false when the peer is gone.
inline bool readLines(api::net::SocketHandle s, std::size_t lines) {
    char buffer[65536];
    while (lines > 0) {
        const auto r = api::net::receiveSome(s, buffer, sizeof buffer);
        if (r.status != api::net::ReceiveStatus::Data) return false;
        for (std::size_t i = 0; i < r.size; ++i) lines -= buffer[i] == '\n';
    }
    return true;
}

}  // namespace brix::bench
