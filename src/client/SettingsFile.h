#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/SettingsText.h"

namespace brix::client {

// The settings file of this user: $XDG_CONFIG_HOME (or ~/.config) on Linux,
// %APPDATA% on Windows, under "brixland". Absent when none of those is set.
std::optional<std::filesystem::path> settingsFilePath();

// Something the player should hear about the settings file: a line, and
// the reason on the next one when there is one.
struct SettingsNotice {
    std::string line;
    std::string reason;
};

// The settings at start-up, and what to say about them: lines that were
// left out, a file that cannot be read or cannot be written, or no place to
// keep settings at all (path absent). A missing file gives the empty
// settings and nothing to say; a bad file never stops the game.
struct LoadedSettings {
    StoredSettings settings;
    std::vector<SettingsNotice> notices;
};
LoadedSettings loadSettings(const std::optional<std::filesystem::path>& path);

// Writes what the player changed (the settings present in changed) into
// the file crash-safely, keeping every other line; the folder is made when
// it is missing, and nothing is written when the text would stay the same.
// A file that cannot be read at all is first renamed beside it (keptAs) and
// a new one begun; when it cannot be renamed nothing is written. failure is
// empty on success, else the reason.
struct SettingsSaved {
    std::string failure;
    std::optional<std::filesystem::path> keptAs;
};
SettingsSaved saveSettingsChanges(const std::filesystem::path& path, const StoredSettings& changed);

}  // namespace brix::client
