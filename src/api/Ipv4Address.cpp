/*
 * Reads and writes IPv4 addresses in dotted decimal. Parsing allows up to three digits per number,
 * a value of at most 255, no leading zero and nothing after the fourth number. Formatting writes
 * each octet in decimal, joined by dots, so any parsed text formats back to the same string.
 */
#include "api/Ipv4Address.h"

namespace brix::api {

std::optional<Ipv4Address> parseIpv4Address(std::string_view text) {
    Ipv4Address address;
    for (std::size_t i = 0; i < address.octets.size(); ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned value = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            if (digits == 3) return std::nullopt;
            value = value * 10 + static_cast<unsigned>(text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255 || (digits > 1 && text.front() == '0')) return std::nullopt;
        address.octets[i] = static_cast<std::uint8_t>(value);
        text.remove_prefix(digits);
    }
    if (!text.empty()) return std::nullopt;
    return address;
}

std::string formatIpv4Address(const Ipv4Address& address) {
    std::string text;
    for (std::size_t i = 0; i < address.octets.size(); ++i) {
        if (i > 0) text += '.';
        // The uint8_t promotes to int, so this prints a number, not a character.
        text += std::to_string(address.octets[i]);
    }
    return text;
}

}  // namespace brix::api
