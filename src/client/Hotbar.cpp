#include "client/Hotbar.h"

#include <algorithm>
#include <cmath>

#include "game/Inventory.h"

namespace brix::client {

int slotAfterWheel(int selected, int steps) {
    constexpr int kSlots = game::Inventory::kSlots;
    // Steps taken modulo the slot count first, so no turn can overflow.
    const int turn = steps % kSlots;
    return ((selected - turn) % kSlots + kSlots) % kSlots;
}

int WheelNotches::add(float amount) {
    if (!std::isfinite(amount)) return 0;
    // Far more than any hand scrolls between two frames; keeps the sum finite.
    remainder_ = std::clamp(remainder_ + amount, -1000.0f, 1000.0f);
    const float whole = std::trunc(remainder_);
    remainder_ -= whole;
    return static_cast<int>(whole);
}

HotbarSwatches hotbarSwatches(const game::GameState& state, render::Look look) {
    HotbarSwatches swatches;
    const game::Inventory& inventory = state.player().inventory();
    for (int i = 0; i < game::Inventory::kSlots; ++i) {
        const game::InventorySlot& slot = inventory.slot(i);
        // What a right click would place: the stored id, where 0 is air.
        if ((slot.id & 0xFF) != 0) {
            swatches[static_cast<std::size_t>(i)] = render::blockColour(slot.id, slot.data, look);
        }
    }
    return swatches;
}

}  // namespace brix::client
