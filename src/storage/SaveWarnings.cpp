/*
 * Builds the notices about the world file a run saves to. saveWarnings makes its two checks
 * independently, so a level.dat that also cannot be written gives four lines. announceSaveWarnings
 * prints those same lines and returns them.
 */
#include "storage/SaveWarnings.h"

#include <iostream>

#include "storage/LevelStorage.h"
#include "storage/PathText.h"

namespace brix::storage {

std::vector<std::string> saveWarnings(const std::filesystem::path& worldPath) {
    std::vector<std::string> lines;
    if (saveFormatOf(worldPath) == LevelFormat::Kite) {
        lines.push_back("Warning: block changes are not saved in a level.dat world: " +
                        pathText(worldPath));
        lines.emplace_back(
            "It keeps the seed, the spawn point and the player position only; a .brixworld file "
            "keeps everything.");
    }
    // The result tests false when the target cannot be saved; its reason text then gets a line of
    // its own.
    if (const StorageResult writable = checkSaveTarget(worldPath); !writable) {
        lines.push_back("Warning: the world cannot be saved to " + pathText(worldPath));
        lines.push_back("Reason: " + writable.reason());
    }
    return lines;
}

std::vector<std::string> announceSaveWarnings(const std::filesystem::path& worldPath) {
    std::vector<std::string> lines = saveWarnings(worldPath);
    for (const std::string& line : lines) std::cerr << line << '\n';
    std::cerr << std::flush;
    return lines;
}

// Only a Kite world gets the two reminder lines; every other format gives an empty list.
std::vector<std::string> droppedChangesReminder(const std::filesystem::path& worldPath) {
    if (saveFormatOf(worldPath) != LevelFormat::Kite) return {};
    return {"Reminder: the block changes of this run are not kept in a level.dat world: " +
                pathText(worldPath),
            "Save to a .brixworld file (--world NAME.brixworld) to keep them."};
}

}  // namespace brix::storage
