#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brix::storage {

// What the user should learn at start-up about the world file the run will
// save to, one line each, for standard error and the window's message log:
// that a level.dat keeps no block changes, and that a save there cannot be
// made, with the reason. Empty when a save there keeps the whole world.
std::vector<std::string> saveWarnings(const std::filesystem::path& worldPath);

// saveWarnings, printed on standard error; the lines are returned for the
// window's message log. Every start-up says them through here.
std::vector<std::string> announceSaveWarnings(const std::filesystem::path& worldPath);

// Said at the end of a run once a level.dat has been saved over a world
// with block changes: they are gone. Empty for any other world file.
std::vector<std::string> droppedChangesReminder(const std::filesystem::path& worldPath);

}  // namespace brix::storage
