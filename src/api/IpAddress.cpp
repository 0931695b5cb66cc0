/*
 * Parses IPv4 dotted decimal and IPv6 text into IpAddress. parseIpAddress chooses the form by the
 * presence of a colon. For IPv6, parseIpv6 splits the text at its single "::" into head and tail
 * groups, parsing each side with parseGroups, whose last group may be a dotted quad. It then
 * writes the head from the front and the tail from the back of the 16 bytes, leaving the gap zero.
 */
#include "api/IpAddress.h"

#include <cstddef>

namespace brix::api {

namespace {

std::optional<std::array<std::uint8_t, 4>> parseDottedQuad(std::string_view text) {
    std::array<std::uint8_t, 4> octets{};
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        unsigned value = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            // A fourth digit fails here, before value could grow past what three digits allow.
            if (digits == 3) return std::nullopt;
            value = value * 10 + static_cast<unsigned>(text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255 || (digits > 1 && text.front() == '0')) return std::nullopt;
        octets[i] = static_cast<std::uint8_t>(value);
        text.remove_prefix(digits);
    }
    if (!text.empty()) return std::nullopt;
    return octets;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 16-bit groups of one side of an IPv6 address.
struct Groups {
    std::array<std::uint16_t, 8> values{};
    std::size_t count = 0;

    // False once eight groups are held, so an address that is too long fails instead of writing
    // past the array.
    bool add(std::uint16_t value) {
        if (count == values.size()) return false;
        values[count++] = value;
        return true;
    }
};

// Colon-separated groups, the last of which may be a dotted quad; an empty
// text has no groups.
bool parseGroups(std::string_view text, Groups& groups) {
    if (text.empty()) return true;
    while (true) {
        const std::size_t colon = text.find(':');
        const std::string_view group = text.substr(0, colon);
        if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
            const auto quad = parseDottedQuad(group);
            return quad && groups.add(static_cast<std::uint16_t>((*quad)[0] << 8 | (*quad)[1])) &&
                   groups.add(static_cast<std::uint16_t>((*quad)[2] << 8 | (*quad)[3]));
        }
        // An empty group fails, so a trailing colon as in "1:2:" is refused.
        if (group.empty() || group.size() > 4) return false;
        unsigned value = 0;
        for (const char c : group) {
            const int digit = hexDigit(c);
            if (digit < 0) return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        if (!groups.add(static_cast<std::uint16_t>(value))) return false;
        if (colon == std::string_view::npos) return true;
        text.remove_prefix(colon + 1);
    }
}

std::optional<IpAddress> parseIpv6(std::string_view text) {
    const std::size_t gap = text.find("::");
    Groups head;
    Groups tail;
    if (gap == std::string_view::npos) {
        // Without a gap, exactly eight groups are needed.
        if (!parseGroups(text, head) || head.count != 8) return std::nullopt;
    } else {
        const std::string_view after = text.substr(gap + 2);
        // One "::" only; ":::" leaves an empty group behind and fails below.
        if (after.find("::") != std::string_view::npos) return std::nullopt;
        const std::string_view before = text.substr(0, gap);
        // A dotted quad ends the address: it cannot come before the gap.
        if (before.find('.') != std::string_view::npos) return std::nullopt;
        if (!parseGroups(before, head) || !parseGroups(after, tail)) return std::nullopt;
        // The gap stands for at least one zero group.
        if (head.count + tail.count > 7) return std::nullopt;
    }
    IpAddress address{IpAddress::Family::V6, {}};
    const auto put = [&](std::size_t group, std::uint16_t value) {
        address.bytes[2 * group] = static_cast<std::uint8_t>(value >> 8);
        address.bytes[2 * group + 1] = static_cast<std::uint8_t>(value & 0xff);
    };
    for (std::size_t i = 0; i < head.count; ++i) put(i, head.values[i]);
    // The tail is right-aligned: "1::2" sets group 0 to 1 and group 7 to 2.
    for (std::size_t i = 0; i < tail.count; ++i) put(8 - tail.count + i, tail.values[i]);
    return address;
}

}  // namespace

std::optional<IpAddress> parseIpAddress(std::string_view text) {
    // Any colon selects IPv6, so a malformed IPv6 text is never retried as IPv4.
    if (text.find(':') != std::string_view::npos) return parseIpv6(text);
    const auto quad = parseDottedQuad(text);
    if (!quad) return std::nullopt;
    return ipv4Address((*quad)[0], (*quad)[1], (*quad)[2], (*quad)[3]);
}

}  // namespace brix::api
