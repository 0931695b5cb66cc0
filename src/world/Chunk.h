#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "world/BlockProperties.h"
#include "world/Types.h"

namespace brix::world {

// floor(value / 16): the chunk coordinate of a block coordinate.
inline constexpr std::int64_t floorDiv16(std::int64_t value) {
    return value >> 4;  // an arithmetic shift rounds toward minus infinity
}

// A column of 16 x 128 x 16 blocks in flat fixed-size arrays, so that a
// chunk is one allocation. Cell index: (x << 11) | (z << 7) | y, y fastest.
// Data and both light levels keep 4 bits per cell: cell i lives in byte
// i >> 1, the low nibble for even i and the high nibble for odd i.
class Chunk {
public:
    static constexpr int kSizeX = 16;
    static constexpr int kSizeY = 128;
    static constexpr int kSizeZ = 16;
    static constexpr int kCells = kSizeX * kSizeY * kSizeZ;
    // The cell index's layout: (x << kShiftX) | (z << kShiftZ) | y.
    static constexpr int kShiftZ = 7;
    static constexpr int kShiftX = 11;
    static constexpr int kStepZ = 1 << kShiftZ;
    static constexpr int kStepX = 1 << kShiftX;
    static constexpr int kMaskY = kSizeY - 1;
    static constexpr int kMaskXZ = kSizeX - 1;
    static_assert(kSizeX == kSizeZ && kStepZ == kSizeY && kStepX == kSizeY * kSizeZ);
    // Chunk coordinates that int32 block coordinates reach: -2^27 .. 2^27 - 1.
    static constexpr std::int32_t kMinCoord = std::numeric_limits<std::int32_t>::min() >> 4;
    static constexpr std::int32_t kMaxCoord = std::numeric_limits<std::int32_t>::max() >> 4;

    explicit Chunk(ChunkPos position) : position_(position) {}

    ChunkPos position() const { return position_; }
    // Back to all zero, as constructed, keeping the position.
    void clear();

    Block getBlock(BlockPos local) const;
    void setBlock(BlockPos local, const Block& block);
    std::uint8_t getHeight(int x, int z) const;

    std::uint8_t getSkyLight(BlockPos local) const;
    std::uint8_t getBlockLight(BlockPos local) const;
    void setSkyLight(BlockPos local, std::uint8_t level);
    void setBlockLight(BlockPos local, std::uint8_t level);
    void clearLight();

    bool isEmpty() const { return nonAirCount_ == 0; }
    // Cells whose id emits light; lets the light engine skip chunks without any.
    std::uint32_t emitterCount() const { return emitterCount_; }

    // Replaces the ids of a whole column (y 0..127) and sets its data to 0,
    // with the same height and counts as writing every cell with setBlock.
    void fillColumn(int x, int z, const std::array<std::uint8_t, kSizeY>& columnIds);

    static bool inRange(BlockPos local) {
        return local.x >= 0 && local.x < kSizeX && local.y >= 0 && local.y < kSizeY &&
               local.z >= 0 && local.z < kSizeZ;
    }
    static int cellIndex(int x, int y, int z) { return (x << kShiftX) | (z << kShiftZ) | y; }
    static int cellX(int index) { return index >> kShiftX; }
    static int cellY(int index) { return index & kMaskY; }
    static int cellZ(int index) { return (index >> kShiftZ) & kMaskXZ; }
    static std::uint8_t nibble(const std::array<std::uint8_t, kCells / 2>& array, int index) {
        const std::uint8_t byte = array[static_cast<std::size_t>(index >> 1)];
        return (index & 1) ? (byte >> 4) : (byte & 0xF);
    }
    static void setNibble(std::array<std::uint8_t, kCells / 2>& array, int index,
                          std::uint8_t value) {
        std::uint8_t& byte = array[static_cast<std::size_t>(index >> 1)];
        byte = (index & 1) ? static_cast<std::uint8_t>((byte & 0x0F) | ((value & 0xF) << 4))
                           : static_cast<std::uint8_t>((byte & 0xF0) | (value & 0xF));
    }

    // Direct array access for the hot loops of generation, lighting and
    // rendering; indexed by cellIndex (nibble arrays through nibble/setNibble).
    const std::array<std::uint8_t, kCells>& ids() const { return ids_; }
    const std::array<std::uint8_t, kCells / 2>& data() const { return data_; }
    const std::array<std::uint8_t, kCells / 2>& skyLight() const { return skyLight_; }
    const std::array<std::uint8_t, kCells / 2>& blockLight() const { return blockLight_; }
    std::array<std::uint8_t, kCells / 2>& skyLight() { return skyLight_; }
    std::array<std::uint8_t, kCells / 2>& blockLight() { return blockLight_; }
    const std::array<std::uint8_t, kSizeX * kSizeZ>& heightMap() const { return heightMap_; }

private:
    ChunkPos position_;
    std::array<std::uint8_t, kCells> ids_{};
    std::array<std::uint8_t, kCells / 2> data_{};
    std::array<std::uint8_t, kCells / 2> skyLight_{};
    std::array<std::uint8_t, kCells / 2> blockLight_{};
    std::array<std::uint8_t, kSizeX * kSizeZ> heightMap_{};
    std::uint64_t nonAirCount_ = 0;
    std::uint32_t emitterCount_ = 0;
};

}  // namespace brix::world
