#pragma once

#include <cstdint>
#include <string_view>

namespace brix::storage {

// The first token of every native world file.
inline constexpr std::string_view kNativeMagic = "BRIX_REFORGED_WORLD";
inline constexpr std::int32_t kNativeVersion = 2;
// The number of cells of the 256 x 128 x 256 game area: no more distinct
// positions can have been written.
inline constexpr std::uint64_t kNativeMaxChanges = 0x800000;

}  // namespace brix::storage
