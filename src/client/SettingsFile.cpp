/*
 * Finds, loads and saves the per-user settings file around the text functions of SettingsText.
 * Loading reads the file whole, parses it and turns every problem into a SettingsNotice rather
 * than an error. Saving reads the current file again, rewrites only the changed settings into its
 * text and replaces it atomically, so lines edited by hand since start-up are kept. An unreadable
 * file is renamed aside before a new one is written, so its content is never overwritten.
 */
#include "client/SettingsFile.h"

#include <system_error>

#include "assets/Environment.h"
#include "storage/FileIo.h"
#include "storage/PathText.h"

namespace brix::client {

namespace fs = std::filesystem;

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr std::uint64_t kMaxSettingsFileBytes = 64 * 1024;
// Bad lines named one by one at start; the rest are counted.
constexpr std::size_t kMaxBadLinesNamed = 3;
// Names tried for keeping an unreadable file before giving up.
constexpr int kMaxKeptNameTries = 100;

#ifdef _WIN32
constexpr const char* kNoPlaceForSettings = "Settings will not be kept: APPDATA is not set";
#else
constexpr const char* kNoPlaceForSettings =
    "Settings will not be kept: neither HOME nor XDG_CONFIG_HOME is set";
#endif

// Missing is kept apart from Unreadable so that a first run without a file says nothing.
enum class FileRead { Missing, Read, Unreadable };

// The file's text; the reason in failure when it is there but cannot be
// read whole.
FileRead readSettingsFile(const fs::path& path, std::string& text, std::string& failure) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // The status error is not checked: only a clear not_found counts as Missing, and any other
    // outcome goes on to the read, which reports its own reason.
    if (status.type() == fs::file_type::not_found) return FileRead::Missing;
    if (const storage::StorageResult read = storage::readWholeFile(path, kMaxSettingsFileBytes, text);
        !read) {
        failure = read.reason();
        return FileRead::Unreadable;
    }
    return FileRead::Read;
}

// Renames the unreadable file at path to a free name beside it.
std::optional<fs::path> keepAside(const fs::path& path, std::string& failure) {
    // The names tried are path.unreadable, then path.unreadable-2 up to path.unreadable-100;
    // example: settings.txt becomes settings.txt.unreadable, and when that exists,
    // settings.txt.unreadable-2.
    for (int attempt = 0; attempt < kMaxKeptNameTries; ++attempt) {
        fs::path kept = path;
        kept += attempt == 0 ? ".unreadable" : ".unreadable-" + std::to_string(attempt + 1);
        std::error_code error;
        // symlink_status makes a dangling link at a name count as taken, and any status other than
        // not_found, an error included, skips the name.
        const fs::file_status status = fs::symlink_status(kept, error);
        if (status.type() != fs::file_type::not_found) continue;
        fs::rename(path, kept, error);
        // A failed rename stops at once instead of trying the next name.
        if (!error) return kept;
        failure = "keep the unreadable file: " + error.message();
        return std::nullopt;
    }
    failure = "keep the unreadable file: no free name beside it";
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> settingsFilePath() {
#ifdef _WIN32
    // Windows looks only at APPDATA; elsewhere XDG_CONFIG_HOME wins and HOME/.config is the
    // fallback.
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

LoadedSettings loadSettings(const std::optional<fs::path>& path) {
    LoadedSettings loaded;
    if (!path) {
        // No place at all gives empty settings and one notice with no reason.
        loaded.notices.push_back({kNoPlaceForSettings, {}});
        return loaded;
    }
    const std::string shown = storage::pathText(*path);
    std::string text;
    std::string failure;
    switch (readSettingsFile(*path, text, failure)) {
        case FileRead::Missing:
            return loaded;
        case FileRead::Unreadable:
            loaded.notices.push_back({"Settings file ignored: " + shown, failure});
            return loaded;
        case FileRead::Read:
            break;
    }
    ParsedSettings parsed = parseSettings(text);
    // Values from good lines are used even when other lines were bad.
    loaded.settings = parsed.settings;
    // Example: five bad lines give three notices naming them and a fourth saying "2 more bad
    // lines".
    for (std::size_t i = 0; i < parsed.badLines.size() && i < kMaxBadLinesNamed; ++i) {
        loaded.notices.push_back({"Settings line ignored: " + shown, parsed.badLines[i]});
    }
    if (parsed.badLines.size() > kMaxBadLinesNamed) {
        loaded.notices.push_back({"Settings lines ignored: " + shown,
                                  std::to_string(parsed.badLines.size() - kMaxBadLinesNamed) +
                                      " more bad lines"});
    }
    // Said now rather than at the first F6 or at the end.
    if (const storage::StorageResult writable = storage::checkWritable(*path); !writable) {
        // Reached only after a successful read, so a missing file gets no writability check.
        loaded.notices.push_back(
            {"Warning: the settings cannot be saved to " + shown, writable.reason()});
    }
    return loaded;
}

SettingsSaved saveSettingsChanges(const fs::path& path, const StoredSettings& changed) {
    SettingsSaved saved;
    std::string text;
    std::string unreadable;
    const FileRead read = readSettingsFile(path, text, unreadable);
    // The read's own failure reason is not reported; only a failure to move the file aside becomes
    // saved.failure.
    if (read == FileRead::Unreadable) {
        saved.keptAs = keepAside(path, saved.failure);
        if (!saved.keptAs) return saved;
        // Without the old text, rewriteSettings starts a new file with its header comment.
        text.clear();
    }
    const std::string rewritten = rewriteSettings(text, changed);
    // Only a file that was read and would not change is left alone; a missing file is always
    // created, since the header alone already differs from the empty text.
    if (read == FileRead::Read && rewritten == text) return saved;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        saved.failure = "create folder: " + error.message();
        return saved;
    }
    if (const storage::StorageResult written = storage::writeFileAtomically(path, rewritten);
        !written) {
        saved.failure = written.reason();
    }
    return saved;
}

}  // namespace brix::client
