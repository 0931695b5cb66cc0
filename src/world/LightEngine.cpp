#include "world/LightEngine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "internal/LightGrid.h"
#include "world/BlockProperties.h"

namespace brix::world {

namespace {

// Block light at a cell reaches at most 15 - 1 cells further.
constexpr std::int64_t kMaxReach = 14;
// Incremental updates spanning more chunks than this recompute everything.
constexpr std::int64_t kMaxUpdateChunks = 64;

using Nibbles = std::array<std::uint8_t, Chunk::kCells / 2>;

// The flood works level by level from 15 down: every cell is final when its
// level is taken, so each cell spreads once. The flood only ever raises
// levels, so this gives the same levels as any other order.
class BlockLightFlood {
public:
    explicit BlockLightFlood(const LightGrid& grid) : grid_(grid), properties_(lightProperties()) {}

    std::uint8_t level(std::int32_t slot, int cell) const {
        return Chunk::nibble(blockLight(slot), cell);
    }
    void setLevel(std::int32_t slot, int cell, std::uint8_t value) {
        Chunk::setNibble(blockLight(slot), cell, value);
    }
    void push(std::int32_t slot, int cell, std::uint8_t value) {
        if (value > 1)
            buckets_[value].push_back((static_cast<std::uint64_t>(slot) << 15) |
                                      static_cast<std::uint64_t>(cell));
    }

    // Light of `from` entering the cell: the flood's rule for one neighbour.
    void enter(std::int32_t slot, int cell, int from) {
        const int opacity = properties_.opacity[ids(slot)[cell]];
        if (opacity >= 15) return;
        const int attenuation = std::max(opacity, 1);
        if (from <= attenuation) return;
        const auto next = static_cast<std::uint8_t>(from - attenuation);
        if (level(slot, cell) >= next) return;
        setLevel(slot, cell, next);
        push(slot, cell, next);
    }

    // Spreads every queued level; cells outside `inside` are left alone.
    template <typename Inside>
    void run(Inside&& inside) {
        for (int value = 15; value >= 2; --value) {
            std::vector<std::uint64_t>& bucket = buckets_[static_cast<std::size_t>(value)];
            // Spreading only queues lower levels, so this bucket stays as it is.
            for (std::size_t k = 0; k < bucket.size(); ++k) {
                const auto slot = static_cast<std::int32_t>(bucket[k] >> 15);
                const auto cell = static_cast<int>(bucket[k] & 0x7FFF);
                if (level(slot, cell) != value) continue;  // raised since it was queued
                for (int d = 0; d < 6; ++d) {
                    std::int32_t nextSlot;
                    int nextCell;
                    if (!grid_.step(slot, cell, static_cast<LightGrid::Direction>(d), nextSlot,
                                    nextCell))
                        continue;
                    if (!inside(nextSlot, nextCell)) continue;
                    enter(nextSlot, nextCell, value);
                }
            }
            bucket.clear();
        }
    }

private:
    Nibbles& blockLight(std::int32_t slot) const {
        return grid_.slots()[static_cast<std::size_t>(slot)].chunk->blockLight();
    }
    const std::uint8_t* ids(std::int32_t slot) const {
        return grid_.slots()[static_cast<std::size_t>(slot)].chunk->ids().data();
    }

    const LightGrid& grid_;
    const LightProperties& properties_;
    std::array<std::vector<std::uint64_t>, 16> buckets_;
};

// Sky light of one column: 15 from the top, reduced by each cell's opacity
// at that cell, never spread sideways. Cells at and above the height map are air.
void computeSkyColumn(Chunk& chunk, int x, int z, const LightProperties& properties) {
    Nibbles& sky = chunk.skyLight();
    const int base = Chunk::cellIndex(x, 0, z);  // even: the column is 64 whole bytes
    std::uint8_t* bytes = sky.data() + base / 2;
    const int height = chunk.getHeight(x, z);
    std::memset(bytes, 0, Chunk::kSizeY / 2);
    int y = height;
    if (y & 1) Chunk::setNibble(sky, base + y++, 15);
    std::memset(bytes + y / 2, 0xFF, static_cast<std::size_t>(Chunk::kSizeY - y) / 2);
    const std::uint8_t* ids = chunk.ids().data() + base;
    int level = 15;
    for (y = height - 1; y >= 0; --y) {
        const int opacity = properties.opacity[ids[y]];
        if (opacity > 0) level = level > opacity ? level - opacity : 0;
        if (level == 0) break;  // levels never rise again further down
        Chunk::setNibble(sky, base + y, static_cast<std::uint8_t>(level));
    }
}

}  // namespace

void LightEngine::rebuild(World& world) const {
    const LightProperties& properties = lightProperties();
    LightGrid grid(world);
    BlockLightFlood flood(grid);
    bool anyEmitter = false;
    for (std::size_t s = 0; s < grid.slots().size(); ++s) {
        Chunk& chunk = *grid.slots()[s].chunk;
        chunk.blockLight().fill(0);
        for (int x = 0; x < Chunk::kSizeX; ++x)
            for (int z = 0; z < Chunk::kSizeZ; ++z) computeSkyColumn(chunk, x, z, properties);
        if (chunk.emitterCount() == 0) continue;
        anyEmitter = true;
        const std::uint8_t* ids = chunk.ids().data();
        for (int cell = 0; cell < Chunk::kCells; ++cell) {
            const std::uint8_t emission = properties.emission[ids[cell]];
            if (emission == 0) continue;
            flood.setLevel(static_cast<std::int32_t>(s), cell, emission);
            flood.push(static_cast<std::int32_t>(s), cell, emission);
        }
    }
    if (anyEmitter) flood.run([](std::int32_t, int) { return true; });
}

void LightEngine::update(World& world, BlockPos boxMin, BlockPos boxMax) const {
    CellBox changed{std::min(boxMin.x, boxMax.x),
                    std::max(std::min(boxMin.y, boxMax.y), 0),
                    std::min(boxMin.z, boxMax.z),
                    std::max(boxMin.x, boxMax.x),
                    std::min(std::max(boxMin.y, boxMax.y), Chunk::kSizeY - 1),
                    std::max(boxMin.z, boxMax.z)};
    if (changed.empty()) return;
    const std::int64_t spanX =
        floorDiv16(changed.maxX + kMaxReach + 1) - floorDiv16(changed.minX - kMaxReach - 1) + 1;
    const std::int64_t spanZ =
        floorDiv16(changed.maxZ + kMaxReach + 1) - floorDiv16(changed.minZ - kMaxReach - 1) + 1;
    if (spanX * spanZ > kMaxUpdateChunks) {
        rebuild(world);
        return;
    }

    const LightProperties& properties = lightProperties();
    const CellBox reach = changed.grown(kMaxReach + 1);
    LightGrid grid(world, reach.minX, reach.maxX, reach.minZ, reach.maxZ);
    if (grid.empty()) return;

    // Sky light depends on the column alone.
    for (LightGrid::Slot& slot : grid.slots()) {
        const std::int64_t x0 = std::max(changed.minX, slot.baseX);
        const std::int64_t x1 = std::min(changed.maxX, slot.baseX + Chunk::kMaskXZ);
        const std::int64_t z0 = std::max(changed.minZ, slot.baseZ);
        const std::int64_t z1 = std::min(changed.maxZ, slot.baseZ + Chunk::kMaskXZ);
        for (std::int64_t x = x0; x <= x1; ++x)
            for (std::int64_t z = z0; z <= z1; ++z)
                computeSkyColumn(*slot.chunk, static_cast<int>(x - slot.baseX),
                                 static_cast<int>(z - slot.baseZ), properties);
    }

    // How far the writes can matter: no light path through a written cell
    // carries more than the largest of the levels around it before the
    // writes and the emission written, and a path loses at least 1 per cell.
    BlockLightFlood flood(grid);
    int strongest = 0;
    grid.forEachCell(changed.grown(1), [&](std::int32_t slot, int cell) {
        strongest = std::max<int>(strongest, flood.level(slot, cell));
    });
    grid.forEachCell(changed, [&](std::int32_t slot, int cell) {
        const Chunk& chunk = *grid.slots()[static_cast<std::size_t>(slot)].chunk;
        strongest = std::max<int>(strongest,
                                  properties.emission[chunk.ids()[static_cast<std::size_t>(cell)]]);
    });
    if (strongest == 0) return;
    CellBox region = changed.grown(strongest - 1);
    region.minY = std::max<std::int64_t>(region.minY, 0);
    region.maxY = std::min<std::int64_t>(region.maxY, Chunk::kSizeY - 1);

    // Outside the region nothing changes. Inside it, start again from the
    // emitters, let the unchanged light around the region shine in, and flood.
    grid.forEachCell(region, [&](std::int32_t slot, int cell) {
        const Chunk& chunk = *grid.slots()[static_cast<std::size_t>(slot)].chunk;
        const std::uint8_t emission =
            properties.emission[chunk.ids()[static_cast<std::size_t>(cell)]];
        flood.setLevel(slot, cell, emission);
        flood.push(slot, cell, emission);
    });
    const auto& slots = grid.slots();
    auto inside = [&](std::int32_t slot, int cell) {
        const LightGrid::Slot& s = slots[static_cast<std::size_t>(slot)];
        return region.contains(s.baseX + Chunk::cellX(cell), Chunk::cellY(cell),
                               s.baseZ + Chunk::cellZ(cell));
    };
    const std::array<std::pair<CellBox, LightGrid::Direction>, 6> faces = {{
        {{region.minX, region.minY, region.minZ, region.minX, region.maxY, region.maxZ},
         LightGrid::MinusX},
        {{region.maxX, region.minY, region.minZ, region.maxX, region.maxY, region.maxZ},
         LightGrid::PlusX},
        {{region.minX, region.minY, region.minZ, region.maxX, region.minY, region.maxZ},
         LightGrid::MinusY},
        {{region.minX, region.maxY, region.minZ, region.maxX, region.maxY, region.maxZ},
         LightGrid::PlusY},
        {{region.minX, region.minY, region.minZ, region.maxX, region.maxY, region.minZ},
         LightGrid::MinusZ},
        {{region.minX, region.minY, region.maxZ, region.maxX, region.maxY, region.maxZ},
         LightGrid::PlusZ},
    }};
    for (const auto& [face, direction] : faces) {
        // A copy: clang before 16 cannot capture a structured binding in a
        // lambda, which C++20 allows.
        const auto outward = direction;
        grid.forEachCell(face, [&](std::int32_t slot, int cell) {
            std::int32_t outSlot;
            int outCell;
            if (!grid.step(slot, cell, outward, outSlot, outCell)) return;
            const int outside = flood.level(outSlot, outCell);
            if (outside > 1) flood.enter(slot, cell, outside);
        });
    }
    flood.run(inside);
}

}  // namespace brix::world
