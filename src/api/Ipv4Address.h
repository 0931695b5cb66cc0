#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brix::api {

// An IPv4 address as its four octets, most significant first.
struct Ipv4Address {
    std::array<std::uint8_t, 4> octets{};

    friend bool operator==(const Ipv4Address&, const Ipv4Address&) = default;
};

// 0.0.0.0: listen on every interface of the machine.
inline constexpr Ipv4Address kAllInterfaces{};
inline constexpr Ipv4Address kLoopback{{127, 0, 0, 1}};

// Dotted decimal, exactly four numbers from 0 to 255 and nothing else. A
// number with a leading zero is refused rather than guessed: some tools read
// "010" as octal 8, others as 10.
std::optional<Ipv4Address> parseIpv4Address(std::string_view text);
std::string formatIpv4Address(const Ipv4Address& address);

}  // namespace brix::api
