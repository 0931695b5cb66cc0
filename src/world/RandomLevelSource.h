#pragma once

#include <cstdint>

#include "world/Chunk.h"
#include "world/World.h"

namespace brix::world {

// Produces chunks on demand.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    virtual Chunk generateChunk(std::int32_t chunkX, std::int32_t chunkZ) = 0;
};

// Gently rolling terrain from a seeded value-noise height field: bedrock,
// stone, three layers of dirt and one of grass. The same seed always gives
// the same blocks; chunks can be made in any order.
class RandomLevelSource : public ChunkSource {
public:
    explicit RandomLevelSource(std::uint32_t seed) : seed_(seed) {}
    Chunk generateChunk(std::int32_t chunkX, std::int32_t chunkZ) override;
    // Writes the generated blocks into a zero chunk, whose position selects
    // the columns; generateChunk and generateWorld share it.
    void fillChunk(Chunk& chunk) const;

    // The lattice value L(i, j) in 0..15.
    int latticeValue(std::uint32_t i, std::uint32_t j) const;
    // The column's height offset n in 0..15; the surface block sits at n + 58.
    int heightOffset(std::int32_t x, std::int32_t z) const;

private:
    std::uint32_t seed_;
};

// Clears the world and fills the 16 x 16 chunks of the game area.
void generateWorld(World& world, std::uint32_t seed);

}  // namespace brix::world
