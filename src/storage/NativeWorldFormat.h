#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "game/GameState.h"
#include "world/GameArea.h"

namespace brix::storage {

// The first token of every native world file.
inline constexpr std::string_view kNativeMagic = "BRIX_REFORGED_WORLD";
inline constexpr std::int32_t kNativeVersion = 2;
// No more distinct positions of the game area can have been written.
inline constexpr std::uint64_t kNativeMaxChanges = world::kAreaCells;

// The native world text format; a failed read leaves the state unchanged.
bool readNativeWorld(game::GameState& state, const std::filesystem::path& path);
bool writeNativeWorld(const game::GameState& state, const std::filesystem::path& path);
// The same on streams, so the format can be driven from memory. whyNot,
// when given, receives what was wrong with a file that failed.
bool readNativeWorld(game::GameState& state, std::istream& in, std::string* whyNot = nullptr);
bool writeNativeWorld(const game::GameState& state, std::ostream& out);

}  // namespace brix::storage
