#pragma once

#include <cstdint>

#include "world/Types.h"

namespace brix::world {

// The part of the world the game plays in: x and z in 0..255, y in 0..127.
// The World itself stores any x and z; the game, its files and its scripts
// use only this box.
inline constexpr std::int32_t kAreaSizeX = 256;
inline constexpr std::int32_t kAreaSizeY = 128;
inline constexpr std::int32_t kAreaSizeZ = 256;
// No more distinct positions can have been written.
inline constexpr std::uint32_t kAreaCells =
    static_cast<std::uint32_t>(kAreaSizeX) * kAreaSizeY * kAreaSizeZ;

inline constexpr bool insideArea(std::int32_t x, std::int32_t y, std::int32_t z) {
    return x >= 0 && x < kAreaSizeX && y >= 0 && y < kAreaSizeY && z >= 0 && z < kAreaSizeZ;
}
inline constexpr bool insideArea(const BlockPos& p) {
    return insideArea(p.x, p.y, p.z);
}

// The key of a position of the area: x | (z << 8) | (y << 16), so the keys of
// the area are exactly 0..kAreaCells-1 and ascending keys run x fastest.
inline constexpr std::uint32_t packedPos(std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(z) << 8) |
           (static_cast<std::uint32_t>(y) << 16);
}
// The position of a key; bits above the area are ignored.
inline constexpr BlockPos unpackedPos(std::uint32_t key) {
    return {static_cast<std::int32_t>(key & 0xFF), static_cast<std::int32_t>((key >> 16) & 0x7F),
            static_cast<std::int32_t>((key >> 8) & 0xFF)};
}

}  // namespace brix::world
