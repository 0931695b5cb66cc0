#pragma once

#include <filesystem>
#include <string>

#include "storage/LevelStorage.h"

namespace brix::web {

// A world file the player gave the page, read apart from every kept world.
struct ImportedWorld {
    bool ok = false;
    storage::LevelFormat format = storage::LevelFormat::None;  // of the file given
    std::string problem;  // why it did not load, when it did not
};

// Loads the file at `from` into a game of its own and, only when that game
// then holds a world, writes it to `to` in the native format (a level.dat
// keeps no block changes, so the page keeps every world as a .brixworld).
// `to` must not exist yet. Nothing is written when the file does not load.
ImportedWorld importWorldFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace brix::web
