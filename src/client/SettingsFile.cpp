#include "client/SettingsFile.h"

#include <charconv>
#include <sstream>
#include <system_error>

#include "assets/Environment.h"
#include "storage/FileIo.h"

namespace brix::client {

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr std::uint64_t kMaxSettingsFileBytes = 64 * 1024;

std::optional<std::int32_t> parseNumber(std::string_view text, std::int32_t low,
                                        std::int32_t high) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Applies one "name value" line; false when a known name has a bad value.
bool applyLine(std::string_view name, std::string_view value, StoredSettings& settings) {
    if (name == "look") {
        settings.look = render::parseLook(value);
        return settings.look.has_value();
    }
    if (name == "view-distance") {
        settings.viewDistance = parseNumber(value, 0, kMaxStoredViewDistance);
        return settings.viewDistance.has_value();
    }
    if (name == "window") {
        const auto split = value.find_first_of(" \t");
        if (split == std::string_view::npos) return false;
        settings.windowWidth = parseNumber(value.substr(0, split), 1, kMaxStoredWindowSide);
        settings.windowHeight =
            parseNumber(trimmed(value.substr(split + 1)), 1, kMaxStoredWindowSide);
        return settings.windowWidth && settings.windowHeight;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> settingsFilePath() {
#ifdef _WIN32
    if (auto appData = assets::environmentPath("APPDATA"))
        return *appData / "brixland" / "settings.txt";
#else
    if (auto config = assets::environmentPath("XDG_CONFIG_HOME")) {
        return *config / "brixland" / "settings.txt";
    }
    if (auto home = assets::environmentPath("HOME")) {
        return *home / ".config" / "brixland" / "settings.txt";
    }
#endif
    return std::nullopt;
}

std::string formatSettings(const StoredSettings& settings) {
    std::ostringstream out;
    out << "# Brixland keeps the window's settings here. Options on the command line win.\n";
    if (settings.look) out << "look " << render::lookName(*settings.look) << '\n';
    if (settings.viewDistance) out << "view-distance " << *settings.viewDistance << '\n';
    if (settings.windowWidth && settings.windowHeight) {
        out << "window " << *settings.windowWidth << ' ' << *settings.windowHeight << '\n';
    }
    return out.str();
}

ParsedSettings parseSettings(std::string_view text) {
    ParsedSettings parsed;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        const auto split = line.find_first_of(" \t");
        const std::string_view name = line.substr(0, split);
        const std::string_view value =
            split == std::string_view::npos ? std::string_view{} : trimmed(line.substr(split));
        if (!applyLine(name, value, parsed.settings)) {
            parsed.settings = {};
            parsed.problem =
                "line " + std::to_string(lineNumber) + ": bad value for " + std::string(name);
            return parsed;
        }
    }
    return parsed;
}

ParsedSettings loadSettings(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) return {};
    std::string text;
    if (const storage::StorageResult read =
            storage::readWholeFile(path, kMaxSettingsFileBytes, text);
        !read) {
        return {{}, read.reason()};
    }
    return parseSettings(text);
}

std::string saveSettings(const std::filesystem::path& path, const StoredSettings& settings) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return "create folder: " + error.message();
    const storage::StorageResult saved =
        storage::writeFileAtomically(path, formatSettings(settings));
    return saved ? std::string{} : saved.reason();
}

}  // namespace brix::client
