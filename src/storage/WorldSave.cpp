/*
 * Wraps saveLevel so that an exception thrown while saving, such as running out of memory, returns
 * a failed result at the Write step, with the exception's text as its detail.
 */
#include "storage/WorldSave.h"

#include <exception>

#include "storage/LevelStorage.h"
#include "storage/PathText.h"

namespace brix::storage {

StorageResult trySaveLevel(const game::GameState& state, const std::filesystem::path& path) {
    try {
        return saveLevel(state, path);
    } catch (const std::exception& error) {
        return StorageResult::failure(StorageStep::Write, {}, error.what());
    }
}

std::string couldNotSaveLine(const std::filesystem::path& path) {
    return "Could not save world: " + pathText(path);
}

}  // namespace brix::storage
