#pragma once

#include <filesystem>

#include "game/GameState.h"

namespace brix::storage {

enum class LevelFormat { None = 0, Legacy = 1, Kite = 2 };

// Loads and saves one world file in one format.
class LevelStorage {
public:
    virtual ~LevelStorage() = default;
    virtual bool load(game::GameState& state, const std::filesystem::path& path) = 0;
    virtual bool save(const game::GameState& state, const std::filesystem::path& path) = 0;
};

// The native text format.
class LegacyLevelStorage : public LevelStorage {
public:
    bool load(game::GameState& state, const std::filesystem::path& path) override;
    bool save(const game::GameState& state, const std::filesystem::path& path) override;
};

// The Kite edition's level.dat: seed, spawn and player position only.
class KiteLevelStorage : public LevelStorage {
public:
    bool load(game::GameState& state, const std::filesystem::path& path) override;
    bool save(const game::GameState& state, const std::filesystem::path& path) override;
};

LevelFormat detectLevelFormat(const std::filesystem::path& path);
LevelFormat formatFromExtension(const std::filesystem::path& path);

// The only entry points the program uses. Loading recognises the format by
// content; saving keeps an existing file's format and otherwise picks it by
// extension. A failed load leaves the state unchanged.
bool loadLevel(game::GameState& state, const std::filesystem::path& path);
bool saveLevel(const game::GameState& state, const std::filesystem::path& path);

}  // namespace brix::storage
