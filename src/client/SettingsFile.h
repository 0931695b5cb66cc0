#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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
};

inline constexpr std::int32_t kMaxStoredViewDistance = 8;
inline constexpr std::int32_t kMaxStoredWindowSide = 16384;

// The settings file of this user: $XDG_CONFIG_HOME (or ~/.config) on Linux,
// %APPDATA% on Windows, under "brixland". Absent when none of those is set.
std::optional<std::filesystem::path> settingsFilePath();

// The file's text: a comment line, then one "name value" line per setting
// that is present.
std::string formatSettings(const StoredSettings& settings);

// Settings from the file's text, or the reason it is damaged. Blank lines and
// lines starting with '#' are skipped; a name this version does not know is
// skipped too, so that an older program reads a newer file.
struct ParsedSettings {
    StoredSettings settings;
    std::string problem;  // empty when the text is sound
};
ParsedSettings parseSettings(std::string_view text);

// The settings stored at path. A missing file gives the empty settings; one
// that cannot be read or is damaged gives them too, with the reason in
// problem, so that a bad file never stops the game.
ParsedSettings loadSettings(const std::filesystem::path& path);

// Writes the settings crash-safely, making the folder when it is missing.
// Empty on success, else the reason.
std::string saveSettings(const std::filesystem::path& path, const StoredSettings& settings);

}  // namespace brix::client
