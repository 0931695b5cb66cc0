#include "game/Inventory.h"

#include <algorithm>
#include <stdexcept>

namespace brix::game {

namespace {

constexpr std::array<std::int32_t, Inventory::kSlots> kDefaultIds = {1,  3,  4,  5, 20,
                                                                     45, 46, 57, 89};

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
    selected_ = std::clamp(index, 0, kSlots - 1);
}

void Inventory::reset() {
    for (int i = 0; i < kSlots; ++i)
        slots_[static_cast<std::size_t>(i)] = {kDefaultIds[static_cast<std::size_t>(i)], 1, 0};
    selected_ = 0;
}

}  // namespace brix::game
