#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brix::api {

// An IPv4 or an IPv6 address.
struct IpAddress {
    enum class Family : std::uint8_t { V4, V6 };

    Family family = Family::V4;
    // Network order, most significant first; an IPv4 address fills the
    // first four and leaves the rest zero.
    std::array<std::uint8_t, 16> bytes{};

    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

constexpr IpAddress ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return {IpAddress::Family::V4, {a, b, c, d}};
}

// 0.0.0.0: every IPv4 interface of the machine.
inline constexpr IpAddress kAnyIpv4 = ipv4Address(0, 0, 0, 0);
// ::, every interface. A server bound to it takes IPv4 connections as well,
// and listens on 0.0.0.0 instead where the system has no IPv6.
inline constexpr IpAddress kAnyIpv6{IpAddress::Family::V6, {}};
inline constexpr IpAddress kLoopback = ipv4Address(127, 0, 0, 1);
inline constexpr IpAddress kLoopbackIpv6{IpAddress::Family::V6,
                                         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};

// IPv4 in dotted decimal: exactly four numbers from 0 to 255. A number with
// a leading zero is refused rather than guessed: some tools read "010" as
// octal 8, others as 10.
// IPv6 as eight groups of one to four hex digits split by colons, where one
// "::" may stand for one or more zero groups and the last 32 bits may be
// written in dotted decimal ("::ffff:127.0.0.1"). No brackets, no zone
// ("%eth0"), nothing else around it.
std::optional<IpAddress> parseIpAddress(std::string_view text);

}  // namespace brix::api
