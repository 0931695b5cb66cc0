#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/Look.h"

namespace brix::client {

// What the window remembers between runs. Each is absent until it has been
// stored once; the command line wins over all of them.
struct StoredSettings {
    std::optional<render::Look> look;
    std::optional<std::int32_t> viewDistance;
    std::optional<std::int32_t> windowWidth;
    std::optional<std::int32_t> windowHeight;

    bool operator==(const StoredSettings&) const = default;
    bool empty() const { return *this == StoredSettings{}; }
};

inline constexpr std::int32_t kMaxStoredViewDistance = 8;
inline constexpr std::int32_t kMaxStoredWindowSide = 16384;

// Settings from the file's text, line by line. Blank lines and lines
// starting with '#' are comments; a name this version does not know is
// passed over, so that an older program reads a newer file. A line that
// this version cannot use (a bad value, a NUL byte) is left out alone, and
// badLines says which and why ("line 3: bad value for look").
struct ParsedSettings {
    StoredSettings settings;
    std::vector<std::string> badLines;
};
ParsedSettings parseSettings(std::string_view text);

// The file's text after the player changed the settings present in
// changed: each changed setting's first line is replaced where it stands
// and its later lines are dropped; a changed setting without a line is
// added at the end. Every other line (comments, names this version does not
// know, values it cannot read) stays as it was, in its place. An empty
// text starts with a comment line that says what the file is.
std::string rewriteSettings(std::string_view text, const StoredSettings& changed);

}  // namespace brix::client
