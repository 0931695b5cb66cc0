#pragma once

#include <array>
#include <cstdint>

namespace brix::game {

struct InventorySlot {
    std::int32_t id = 0;
    std::int32_t count = 0;
    std::int32_t data = 0;
    friend bool operator==(const InventorySlot&, const InventorySlot&) = default;
};

// The nine-slot hotbar and its selected index.
class Inventory {
public:
    static constexpr int kSlots = 9;

    Inventory() { reset(); }

    // Throws std::out_of_range for an index outside 0..8.
    InventorySlot& slot(int index);
    const InventorySlot& slot(int index) const;

    void select(int index);
    std::int32_t selected() const { return selected_; }
    void reset();

private:
    std::array<InventorySlot, kSlots> slots_{};
    std::int32_t selected_ = 0;
};

}  // namespace brix::game
