#pragma once

#include <cstdint>

namespace brix {

// Block coordinates. The game area is x and z in 0..255 and y in 0..127;
// the World itself accepts any x and z.
struct BlockPos {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    friend bool operator==(const BlockPos&, const BlockPos&) = default;
};

// Block x and z floor-divided by 16.
struct ChunkPos {
    std::int32_t x = 0;
    std::int32_t z = 0;
    friend bool operator==(const ChunkPos&, const ChunkPos&) = default;
};

// A position in world units, y up.
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

// The value of one block cell. A chunk keeps id & 0xFF and data & 0xF.
struct Block {
    std::int32_t id = 0;
    std::int32_t data = 0;
    friend bool operator==(const Block&, const Block&) = default;
};

// A block the player hit, in world coordinates, as reported to scripts.
struct BlockHit {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t face = 0;
    std::int32_t entityId = 0;
    friend bool operator==(const BlockHit&, const BlockHit&) = default;
};

}  // namespace brix
