/*
 * Holds the hotbar: slot lookups throw std::out_of_range outside 0..8, select clamps instead, and
 * reset gives each slot its default block with count 1 and data 0, then selects slot 0.
 */
#include "game/Inventory.h"

#include <algorithm>
#include <stdexcept>

#include "world/BlockIds.h"

namespace brix::game {

namespace {

using namespace world::blocks;
// Slot i's default block id, in slot order.
constexpr std::array<std::int32_t, Inventory::kSlots> kDefaultIds = {
    kStone, kDirt, kCobblestone, kPlanks, kGlass, kBricks, kTnt, kDiamondBlock, kGlowstone};

}  // namespace

InventorySlot& Inventory::slot(int index) {
    if (index < 0 || index >= kSlots) throw std::out_of_range("inventory slot index out of range");
    return slots_[static_cast<std::size_t>(index)];
}

const InventorySlot& Inventory::slot(int index) const {
    if (index < 0 || index >= kSlots) throw std::out_of_range("inventory slot index out of range");
    return slots_[static_cast<std::size_t>(index)];
}

void Inventory::select(int index) {
    // Clamps rather than throws, so -3 selects 0 and 12 selects 8.
    selected_ = std::clamp(index, 0, kSlots - 1);
}

void Inventory::reset() {
    for (int i = 0; i < kSlots; ++i)
        slots_[static_cast<std::size_t>(i)] = {kDefaultIds[static_cast<std::size_t>(i)], 1, 0};
    selected_ = 0;
}

}  // namespace brix::game
