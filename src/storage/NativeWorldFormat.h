#pragma once

#include <cstdint>
#include <string_view>

#include "world/GameArea.h"

namespace brix::storage {

// The first token of every native world file.
inline constexpr std::string_view kNativeMagic = "BRIX_REFORGED_WORLD";
inline constexpr std::int32_t kNativeVersion = 2;
// No more distinct positions of the game area can have been written.
inline constexpr std::uint64_t kNativeMaxChanges = world::kAreaCells;

}  // namespace brix::storage
