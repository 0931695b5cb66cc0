#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "world/World.h"

namespace brix::world {

// An inclusive box of block cells in 64-bit coordinates, so that growing a
// box around any int32 position cannot overflow.
struct CellBox {
    std::int64_t minX, minY, minZ;
    std::int64_t maxX, maxY, maxZ;

    bool empty() const { return minX > maxX || minY > maxY || minZ > maxZ; }
    bool contains(std::int64_t x, std::int64_t y, std::int64_t z) const {
        return x >= minX && x <= maxX && y >= minY && y <= maxY && z >= minZ && z <= maxZ;
    }
    CellBox grown(std::int64_t by) const {
        return {minX - by, minY - by, minZ - by, maxX + by, maxY + by, maxZ + by};
    }
};

// A set of chunks numbered as slots, each knowing the slots of its four
// horizontal neighbours, so that the light engine can walk from cell to cell
// with array arithmetic instead of one hash lookup per step. A cell is named
// by its slot and its index in the chunk's arrays.
class LightGrid {
public:
    static constexpr std::int32_t kNone = -1;
    enum Direction { PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ };

    struct Slot {
        Chunk* chunk;
        std::int64_t baseX, baseZ;  // world coordinates of local (0, 0)
        // Neighbouring slots in the order +x, -x, +z, -z; kNone when absent.
        std::array<std::int32_t, 4> next;
    };

    // Every chunk of the world.
    explicit LightGrid(World& world);
    // The chunks that hold at least one column of x minX..maxX, z minZ..maxZ.
    LightGrid(World& world, std::int64_t minX, std::int64_t maxX, std::int64_t minZ,
              std::int64_t maxZ);

    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    bool empty() const { return slots_.empty(); }

    // The cell next to (slot, cell) in a direction; false when it lies above
    // or below the world or in a chunk outside this grid.
    bool step(std::int32_t slot, int cell, Direction direction, std::int32_t& outSlot,
              int& outCell) const {
        constexpr int kXStep = Chunk::kStepX, kZStep = Chunk::kStepZ;
        constexpr int kLast = Chunk::kMaskXZ, kTop = Chunk::kMaskY;
        switch (direction) {
            case PlusX:
                if (Chunk::cellX(cell) < kLast) return same(slot, cell + kXStep, outSlot, outCell);
                return other(next(slot, 0), cell - kLast * kXStep, outSlot, outCell);
            case MinusX:
                if (Chunk::cellX(cell) > 0) return same(slot, cell - kXStep, outSlot, outCell);
                return other(next(slot, 1), cell + kLast * kXStep, outSlot, outCell);
            case PlusY:
                if (Chunk::cellY(cell) < kTop) return same(slot, cell + 1, outSlot, outCell);
                return false;
            case MinusY:
                if (Chunk::cellY(cell) > 0) return same(slot, cell - 1, outSlot, outCell);
                return false;
            case PlusZ:
                if (Chunk::cellZ(cell) < kLast) return same(slot, cell + kZStep, outSlot, outCell);
                return other(next(slot, 2), cell - kLast * kZStep, outSlot, outCell);
            case MinusZ:
                if (Chunk::cellZ(cell) > 0) return same(slot, cell - kZStep, outSlot, outCell);
                return other(next(slot, 3), cell + kLast * kZStep, outSlot, outCell);
        }
        return false;
    }

    // Calls f(slot index, cell index) for every cell of the box in the grid's chunks.
    template <typename F>
    void forEachCell(const CellBox& box, F&& f) const {
        const std::int64_t minY = box.minY < 0 ? 0 : box.minY;
        const std::int64_t maxY = box.maxY > Chunk::kMaskY ? Chunk::kMaskY : box.maxY;
        if (minY > maxY) return;
        for (std::size_t s = 0; s < slots_.size(); ++s) {
            const Slot& slot = slots_[s];
            const std::int64_t x0 = std::max(box.minX, slot.baseX);
            const std::int64_t x1 = std::min(box.maxX, slot.baseX + Chunk::kMaskXZ);
            const std::int64_t z0 = std::max(box.minZ, slot.baseZ);
            const std::int64_t z1 = std::min(box.maxZ, slot.baseZ + Chunk::kMaskXZ);
            for (std::int64_t x = x0; x <= x1; ++x) {
                for (std::int64_t z = z0; z <= z1; ++z) {
                    const int column = Chunk::cellIndex(static_cast<int>(x - slot.baseX), 0,
                                                        static_cast<int>(z - slot.baseZ));
                    for (std::int64_t y = minY; y <= maxY; ++y)
                        f(static_cast<std::int32_t>(s), column + static_cast<int>(y));
                }
            }
        }
    }

private:
    std::int32_t next(std::int32_t slot, std::size_t side) const {
        return slots_[static_cast<std::size_t>(slot)].next[side];
    }
    static bool same(std::int32_t slot, int cell, std::int32_t& outSlot, int& outCell) {
        outSlot = slot;
        outCell = cell;
        return true;
    }
    static bool other(std::int32_t slot, int cell, std::int32_t& outSlot, int& outCell) {
        if (slot == kNone) return false;
        outSlot = slot;
        outCell = cell;
        return true;
    }
    void link();

    std::vector<Slot> slots_;
};

}  // namespace brix::world
