#pragma once

#include <array>
#include <cstdint>

#include "game/BlockChanges.h"
#include "game/Inventory.h"
#include "world/Types.h"

namespace brix::game {

// What a world file keeps of a game: whether the world was generated and
// from which seed, the spawn, the player's position and inventory, and every
// block written since. Blocks themselves are not kept; loading regenerates
// the world and replays the writes.
struct SavedWorld {
    bool generated = false;
    std::uint32_t seed = 0;
    BlockPos spawn;
    Vec3 player;
    std::int32_t selected = 0;
    std::array<InventorySlot, Inventory::kSlots> slots{};
    BlockChanges changes;
};

}  // namespace brix::game
