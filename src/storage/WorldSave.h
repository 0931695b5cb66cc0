#pragma once

#include <filesystem>
#include <string>

#include "game/GameState.h"
#include "storage/StorageResult.h"

namespace brix::storage {

// saveLevel as the window and the end of a run make it: running out of
// memory while the content is built is a failed save too, never an
// exception that would end the program with the world unsaved.
StorageResult trySaveLevel(const game::GameState& state, const std::filesystem::path& path);

// The line a failed save is reported with, before its "Reason: " line.
std::string couldNotSaveLine(const std::filesystem::path& path);

}  // namespace brix::storage
