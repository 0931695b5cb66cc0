/*
 * Supplies the comparison side for the tests: generateWorld lays each column's layers with one
 * World::setBlock per cell at a height from heightOffset, rebuildLight relights every chunk with a
 * top-down column pass followed by a breadth-first flood over World lookups, and sameWorld checks
 * two worlds chunk by chunk. heightOffset blends four lattice values around each column, and
 * lattice hashes a grid point together with the seed. opacity and emission clamp block properties
 * into the 0 to 15 range both light passes use. rebuildLight needs the blocks in place first and
 * overwrites all light it finds.
 */
#pragma once

// Plain, cell-by-cell versions of terrain generation and lighting, written
// the simplest way, against which the fast versions are compared cell for cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <sstream>

#include "world/BlockProperties.h"
#include "world/World.h"

namespace brix::reference {

// Mixes i, j and the seed with wrapping 32-bit multiplies and shifted xors, then keeps the low
// four bits, so the result is always 0 to 15.
inline int lattice(std::uint32_t seed, std::uint32_t i, std::uint32_t j) {
    std::uint32_t v = (i * 0x9E3779B9u) ^ (j * 0x85EBCA6Bu) ^ seed;
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return static_cast<int>(v & 15);
}

inline int heightOffset(std::uint32_t seed, std::int64_t x, std::int64_t z) {
    // Clamping makes columns outside 0 to 255 repeat the nearest border column.
    const int cx = static_cast<int>(std::clamp<std::int64_t>(x, 0, 255));
    const int cz = static_cast<int>(std::clamp<std::int64_t>(z, 0, 255));
    // Each lattice cell spans 16 columns; gx and gz pick the cell, fx and fz the place inside it,
    // 0 to 15.
    const int gx = cx >> 4, fx = cx & 15, gz = cz >> 4, fz = cz & 15;
    const auto ux = static_cast<std::uint32_t>(gx), uz = static_cast<std::uint32_t>(gz);
    // Bilinear blend whose four weights always sum to 256; adding 128 before the shift rounds to
    // nearest. With fx = fz = 0 only the first term counts and the result is that lattice value;
    // with fx = fz = 15 the weights are 1, 15, 15 and 225.
    return (lattice(seed, ux, uz) * (16 - fx) * (16 - fz) +
            lattice(seed, ux + 1, uz) * fx * (16 - fz) +
            lattice(seed, ux, uz + 1) * (16 - fx) * fz + lattice(seed, ux + 1, uz + 1) * fx * fz +
            128) >>
           8;
}

// One World::setBlock per generated block.
inline void generateWorld(world::World& world, std::uint32_t seed) {
    // Dropping old chunks first keeps blocks or light from a previous world out of the result.
    world.clear();
    for (int x = 0; x < 256; ++x) {
        for (int z = 0; z < 256; ++z) {
            const int n = heightOffset(seed, x, z);
            world.setBlock({x, 0, z}, {7, 0});
            // With n from 0 to 15, id 1 fills up to n + 54, three cells of id 3 follow, and the
            // top at n + 58 lies between 58 and 73.
            for (int y = 1; y <= n + 54; ++y) world.setBlock({x, y, z}, {1, 0});
            for (int y = n + 55; y <= n + 57; ++y) world.setBlock({x, y, z}, {3, 0});
            world.setBlock({x, n + 58, z}, {2, 0});
        }
    }
}

inline int opacity(int id) {
    return std::clamp(world::blockProperties(id).opacity, 0, 15);
}
inline int emission(int id) {
    return std::clamp(world::blockProperties(id).emission, 0, 15);
}

// The column pass, then a first-in-first-out flood through World lookups.
inline void rebuildLight(world::World& world) {
    std::deque<BlockPos> queue;
    world.forEachChunk([&](world::Chunk& chunk) {
        chunk.clearLight();
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                // Every column starts at full sky light above y 127.
                int level = 15;
                for (int y = 127; y >= 0; --y) {
                    const int id = chunk.getBlock({x, y, z}).id;
                    const int op = opacity(id);
                    // The cell's own opacity applies before storing, so opacity 15 or more gives 0
                    // in that cell and zero opacity keeps the level; water under open sky gets 13.
                    if (op > 0) level = level > op ? level - op : 0;
                    chunk.setSkyLight({x, y, z}, static_cast<std::uint8_t>(level));
                    const int em = emission(id);
                    if (em > 0) {
                        // The emitter's level is set even when the block is opaque, and it is
                        // queued in world coordinates for the flood.
                        chunk.setBlockLight({x, y, z}, static_cast<std::uint8_t>(em));
                        queue.push_back(
                            {chunk.position().x * 16 + x, y, chunk.position().z * 16 + z});
                    }
                }
            }
        }
    });
    constexpr int kOffsets[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                    {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    while (!queue.empty()) {
        const BlockPos p = queue.front();
        queue.pop_front();
        // Reads the cell's current level, not the one it had when queued, so a cell raised again
        // after queuing spreads its best value.
        const int level = world.getBlockLight(p);
        // Every step costs at least 1, so a level of 1 or less cannot raise any neighbour.
        if (level <= 1) continue;
        for (const auto& offset : kOffsets) {
            // 64-bit sums keep INT_MAX + 1 from wrapping around to INT_MIN.
            const std::int64_t qx = std::int64_t{p.x} + offset[0];
            const std::int64_t qz = std::int64_t{p.z} + offset[2];
            // Positions beyond the int32 range do not exist.
            if (qx < std::numeric_limits<std::int32_t>::min() ||
                qx > std::numeric_limits<std::int32_t>::max() ||
                qz < std::numeric_limits<std::int32_t>::min() ||
                qz > std::numeric_limits<std::int32_t>::max())
                continue;
            const BlockPos q{static_cast<std::int32_t>(qx), p.y + offset[1],
                             static_cast<std::int32_t>(qz)};
            // Absent chunks are neither lit nor created.
            if (!world.hasChunkAt(q)) continue;
            const int op = opacity(world.getBlock(q).id);
            if (op >= 15) continue;
            // Zero-opacity cells still cost one level per step.
            const int att = std::max(op, 1);
            if (level <= att) continue;
            const int next = level - att;
            // Only raising a level queues the cell, which ends the flood once no cell can gain.
            if (world.getBlockLight(q) >= next) continue;
            world.setBlockLight(q, static_cast<std::uint8_t>(next));
            queue.push_back(q);
        }
    }
}

// Every chunk present in both, with equal blocks, data, heights and both light levels.
inline ::testing::AssertionResult sameWorld(const world::World& expected,
                                            const world::World& actual) {
    // Comparing counts first catches chunks present only in actual, which the loop over expected
    // would miss.
    if (expected.chunks().size() != actual.chunks().size())
        return ::testing::AssertionFailure() << "chunk count " << actual.chunks().size()
                                             << ", expected " << expected.chunks().size();
    for (const auto& [pos, want] : expected.chunks()) {
        const world::Chunk* got = actual.findChunk(pos);
        std::ostringstream where;
        where << "chunk (" << pos.x << ", " << pos.z << ")";
        if (!got) return ::testing::AssertionFailure() << where.str() << " missing";
        if (got->position() != want.position())
            return ::testing::AssertionFailure() << where.str() << " has a wrong position";
        if (got->ids() != want.ids())
            return ::testing::AssertionFailure() << where.str() << " ids differ";
        if (got->data() != want.data())
            return ::testing::AssertionFailure() << where.str() << " data differ";
        if (got->heightMap() != want.heightMap())
            return ::testing::AssertionFailure() << where.str() << " heights differ";
        if (got->isEmpty() != want.isEmpty())
            return ::testing::AssertionFailure() << where.str() << " emptiness differs";
        // When both light arrays match whole, the per-cell scan is skipped.
        if (got->skyLight() == want.skyLight() && got->blockLight() == want.blockLight()) continue;
        for (int i = 0; i < world::Chunk::kCells; ++i) {
            // The cell index holds x in bits 11 and up, z in bits 7 to 10 and y in the low 7: i =
            // 2049 is x 1, z 0, y 1.
            const int x = i >> 11, z = (i >> 7) & 15, y = i & 127;
            const int wantSky = world::Chunk::nibble(want.skyLight(), i);
            const int gotSky = world::Chunk::nibble(got->skyLight(), i);
            const int wantBlock = world::Chunk::nibble(want.blockLight(), i);
            const int gotBlock = world::Chunk::nibble(got->blockLight(), i);
            if (wantSky != gotSky || wantBlock != gotBlock)
                return ::testing::AssertionFailure()
                       << where.str() << " local (" << x << ", " << y << ", " << z << "): sky "
                       << gotSky << " block " << gotBlock << ", expected sky " << wantSky
                       << " block " << wantBlock;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace brix::reference
