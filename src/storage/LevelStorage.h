#pragma once

#include <filesystem>

#include "game/GameState.h"
#include "storage/StorageResult.h"

namespace brix::storage {

enum class LevelFormat { None = 0, Legacy = 1, Kite = 2 };

// Loads and saves one world file in one format. A failure names the step
// that failed and carries the system's error.
class LevelStorage {
public:
    virtual ~LevelStorage() = default;
    virtual StorageResult load(game::GameState& state, const std::filesystem::path& path) = 0;
    virtual StorageResult save(const game::GameState& state, const std::filesystem::path& path) = 0;
};

// The native text format.
class LegacyLevelStorage : public LevelStorage {
public:
    StorageResult load(game::GameState& state, const std::filesystem::path& path) override;
    StorageResult save(const game::GameState& state, const std::filesystem::path& path) override;
};

// The Kite edition's level.dat: seed, spawn and player position only.
class KiteLevelStorage : public LevelStorage {
public:
    StorageResult load(game::GameState& state, const std::filesystem::path& path) override;
    StorageResult save(const game::GameState& state, const std::filesystem::path& path) override;
};

LevelFormat detectLevelFormat(const std::filesystem::path& path);
LevelFormat formatFromExtension(const std::filesystem::path& path);

// The only entry points the program uses. Loading recognises the format by
// content; saving keeps an existing file's format and otherwise picks it by
// extension. A failed load leaves the state unchanged. Neither throws: a
// path whose existence cannot be told is a failure of the Open step.
StorageResult loadLevel(game::GameState& state, const std::filesystem::path& path);
StorageResult saveLevel(const game::GameState& state, const std::filesystem::path& path);

// The format that saveLevel would write to path; None when it would refuse
// (an existing file that cannot be read or is of neither format).
LevelFormat saveFormatOf(const std::filesystem::path& path);
// Whether saveLevel could save to path, found out the way it would go but
// without writing a world: the format is told, and a temporary file is made
// beside the target and removed again. The failed step and reason if not.
StorageResult checkSaveTarget(const std::filesystem::path& path);

}  // namespace brix::storage
