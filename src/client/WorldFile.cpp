#include "client/WorldFile.h"

#include <exception>
#include <iostream>
#include <string>
#include <system_error>

#include "storage/LevelStorage.h"

namespace brix::client {

namespace fs = std::filesystem;

namespace {

void report(const std::string& line, MessageLog& log, double now) {
    std::cerr << line << '\n' << std::flush;
    log.add(line, now);
}

std::string couldNotLoad(const fs::path& path) {
    return "Could not load world: " + path.string();
}
std::string couldNotSave(const fs::path& path) {
    return "Could not save world: " + path.string();
}

}  // namespace

std::optional<bool> worldFileExists(const fs::path& path, MessageLog& log, double now) {
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (ec) {
        report(couldNotLoad(path), log, now);
        return std::nullopt;
    }
    return exists;
}

bool loadWorldFile(game::GameState& state, const fs::path& path, MessageLog& log, double now) {
    if (storage::loadLevel(state, path).ok()) return true;
    // A file-system error other than "not found" (a directory that cannot be
    // searched, a link loop, ...) is reported; a load that finds no usable
    // world is not.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error && status.type() != fs::file_type::not_found) report(couldNotLoad(path), log, now);
    return false;
}

bool saveWorldFile(const game::GameState& state, const fs::path& path, MessageLog& log,
                   double now) {
    bool saved = false;
    try {
        saved = storage::saveLevel(state, path).ok();
    } catch (const std::exception&) {
        saved = false;
    }
    if (!saved) report(couldNotSave(path), log, now);
    return saved;
}

}  // namespace brix::client
