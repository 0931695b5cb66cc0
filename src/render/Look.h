#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brix::render {

// How faces are lit and coloured. Classic lights a face by its own cell and
// colours tiles by their atlas hash; Clear lights a face by the cell it faces,
// shades it by its direction and colours it from a per-block palette, so that
// sunlit ground and wool colours can be told apart.
enum class Look : std::uint8_t { Classic, Clear };

// The name of a look on the command line and in messages.
constexpr std::string_view lookName(Look look) {
    return look == Look::Clear ? "clear" : "classic";
}

// The look of a name ("classic" or "clear", exactly); nothing otherwise.
constexpr std::optional<Look> parseLook(std::string_view name) {
    if (name == "classic") return Look::Classic;
    if (name == "clear") return Look::Clear;
    return std::nullopt;
}

}  // namespace brix::render
