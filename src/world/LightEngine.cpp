#include "world/LightEngine.h"

#include <algorithm>
#include <deque>

#include "world/BlockProperties.h"

namespace brix::world {

namespace {

int clampedOpacity(int id) {
    return std::clamp(blockProperties(id).opacity, 0, 15);
}
int clampedEmission(int id) {
    return std::clamp(blockProperties(id).emission, 0, 15);
}

constexpr BlockPos kNeighbours[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                     {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};

}  // namespace

void LightEngine::rebuild(World& world) const {
    std::deque<BlockPos> queue;
    world.forEachChunk([&](Chunk& chunk) {
        chunk.clearLight();
        const ChunkPos cp = chunk.position();
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                int level = 15;
                for (int y = 127; y >= 0; --y) {
                    const Block block = chunk.getBlock({x, y, z});
                    const int opacity = clampedOpacity(block.id);
                    if (opacity > 0) level = level > opacity ? level - opacity : 0;
                    chunk.setSkyLight({x, y, z}, static_cast<std::uint8_t>(level));
                    const int emission = clampedEmission(block.id);
                    if (emission > 0) {
                        chunk.setBlockLight({x, y, z}, static_cast<std::uint8_t>(emission));
                        queue.push_back({cp.x * 16 + x, y, cp.z * 16 + z});
                    }
                }
            }
        }
    });

    while (!queue.empty()) {
        const BlockPos p = queue.front();
        queue.pop_front();
        const int level = world.getBlockLight(p);
        if (level <= 1) continue;
        for (const BlockPos& offset : kNeighbours) {
            const BlockPos q{p.x + offset.x, p.y + offset.y, p.z + offset.z};
            if (!world.hasChunkAt(q)) continue;
            const int opacity = clampedOpacity(world.getBlock(q).id);
            if (opacity >= 15) continue;
            const int attenuation = std::max(opacity, 1);
            if (level <= attenuation) continue;
            const int next = level - attenuation;
            if (world.getBlockLight(q) >= next) continue;
            world.setBlockLight(q, static_cast<std::uint8_t>(next));
            queue.push_back(q);
        }
    }
}

}  // namespace brix::world
