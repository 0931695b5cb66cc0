#include "client/WorldFile.h"

#include <iostream>
#include <string>
#include <system_error>

#include "storage/LevelStorage.h"
#include "storage/PathText.h"
#include "storage/WorldSave.h"

namespace brix::client {

namespace fs = std::filesystem;

void reportFailure(const std::string& line, const std::string& reason, MessageLog& log,
                   double now) {
    std::cerr << line << '\n';
    log.add(line, now);
    if (!reason.empty()) {
        std::cerr << "Reason: " << reason << '\n';
        log.add("Reason: " + reason, now);
    }
    std::cerr << std::flush;
}

namespace {

std::string couldNotLoad(const fs::path& path) {
    return "Could not load world: " + storage::pathText(path);
}

}  // namespace

std::optional<bool> worldFileExists(const fs::path& path, MessageLog& log, double now) {
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (ec) {
        reportFailure(couldNotLoad(path), ec.message(), log, now);
        return std::nullopt;
    }
    return exists;
}

std::string noSavedWorldLine(const fs::path& path) {
    return "No saved world yet: " + storage::pathText(path) + " (N creates one)";
}

bool loadWorldFile(game::GameState& state, const fs::path& path, MessageLog& log, double now) {
    const storage::StorageResult loaded = storage::loadLevel(state, path);
    if (loaded.ok()) return true;
    // Only a missing file goes unreported: a file that is there but does not
    // load, and a file-system error on the way (a directory that cannot be
    // searched, a link loop, ...), say why.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() != fs::file_type::not_found) {
        reportFailure(couldNotLoad(path), loaded.reason(), log, now);
    }
    return false;
}

void loadWorldFileAtStartUp(game::GameState& state, const fs::path& path, MessageLog& log,
                            double now) {
    // A world that does not load leaves the title screen with what the state
    // holds; only file-system errors are reported.
    if (worldFileExists(path, log, now).value_or(false)) loadWorldFile(state, path, log, now);
}

bool saveWorldFile(const game::GameState& state, const fs::path& path, MessageLog& log,
                   double now) {
    const storage::StorageResult saved = storage::trySaveLevel(state, path);
    if (saved.ok()) return true;
    reportFailure(storage::couldNotSaveLine(path), saved.reason(), log, now);
    return false;
}

}  // namespace brix::client
