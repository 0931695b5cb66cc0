#include "internal/SocketListeners.h"

namespace brix::api {

namespace {

// Connections that arrive while the loop is busy wait in the listen queue;
// a short queue makes a burst of connects stall on SYN retransmissions.
constexpr int kListenBacklog = 128;
// With port 0 the IPv6 loopback takes the port the system gave the IPv4
// socket. Should another socket hold that port on ::1, both start over on a
// new one; a few tries make a clash every time next to impossible.
constexpr int kPortAttempts = 16;

struct Opened {
    net::SocketHandle socket = net::kInvalidSocket;
    std::string step;
    std::string reason;
    // The system has no such address or no such address family.
    bool addressMissing = false;
};

// A listening, non-blocking socket on address:port. An IPv6 socket takes
// IPv4 connections too, so that :: serves both families on one port; where
// the system has no IPv6, or cannot mix the two, :: becomes 0.0.0.0.
Opened listenOn(IpAddress address, std::uint16_t port) {
    Opened opened;
    net::SocketHandle socket = net::openTcpSocket(address.family);
    if (address.family == IpAddress::Family::V6) {
        const bool everyInterface = address == kAnyIpv6;
        if (socket == net::kInvalidSocket && everyInterface &&
            net::lastErrorIsUnsupportedFamily()) {
            address = kAnyIpv4;
            socket = net::openTcpSocket(IpAddress::Family::V4);
        } else if (socket != net::kInvalidSocket && !net::setDualStack(socket) && everyInterface) {
            net::closeSocket(socket);
            address = kAnyIpv4;
            socket = net::openTcpSocket(IpAddress::Family::V4);
        }
    }
    // Every failure keeps the step and the system's reason, read before the
    // clean-up can replace them.
    const auto fail = [&](const char* step, bool missing) {
        opened.step = step;
        opened.reason = net::lastErrorText();
        opened.addressMissing = missing;
        if (socket != net::kInvalidSocket) net::closeSocket(socket);
        return opened;
    };
    if (socket == net::kInvalidSocket) return fail("socket", net::lastErrorIsUnsupportedFamily());
    net::setReuseAddress(socket);
    if (!net::bindTo(socket, address, port)) return fail("bind", net::lastErrorIsMissingAddress());
    if (!net::listenOn(socket, kListenBacklog)) return fail("listen", false);
    if (!net::setNonBlocking(socket)) return fail("non-blocking mode", false);
    opened.socket = socket;
    return opened;
}

}  // namespace

SocketListeners openSocketListeners(const std::optional<IpAddress>& bindAddress,
                                    std::uint16_t port) {
    SocketListeners result;
    for (int attempt = 1;; ++attempt) {
        const Opened first = listenOn(bindAddress.value_or(kAnyIpv4), port);
        if (first.socket == net::kInvalidSocket) {
            result.failure = first.step + ": " + first.reason;
            return result;
        }
        result.sockets = {first.socket};
        result.port = port;
        if (port == 0) {
            const auto chosen = net::boundPort(first.socket);
            if (!chosen) {
                result.failure = "port query: " + net::lastErrorText();
                closeSocketListeners(result.sockets);
                return result;
            }
            result.port = *chosen;
        }
        if (bindAddress) return result;

        const Opened loopback = listenOn(kLoopbackIpv6, result.port);
        if (loopback.socket != net::kInvalidSocket) {
            result.sockets.push_back(loopback.socket);
            return result;
        }
        if (loopback.addressMissing) return result;
        closeSocketListeners(result.sockets);
        if (port == 0 && attempt < kPortAttempts) continue;
        result.failure = loopback.step + " ::1: " + loopback.reason;
        return result;
    }
}

void closeSocketListeners(std::vector<net::SocketHandle>& sockets) {
    for (const net::SocketHandle socket : sockets) net::closeSocket(socket);
    sockets.clear();
}

}  // namespace brix::api
