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

}  // namespace brix::storage
