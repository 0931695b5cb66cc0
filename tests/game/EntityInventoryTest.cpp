/*
 * Checks Player, Entity and Inventory: the defaults of a new player, its bounding box around the
 * feet, and that each Entity setter touches only its own field. It also checks how the nine-slot
 * hotbar clamps its selection, rejects slot indices outside 0..8, and resets to its defaults.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "game/Entity.h"

namespace brix::game {
namespace {

TEST(Player, StartsWithDefaults) {
    const Player player(0);
    EXPECT_EQ(player.id(), 0);
    // A player's box is 0.6 wide and 1.8 tall.
    EXPECT_DOUBLE_EQ(player.width(), 0.6);
    EXPECT_DOUBLE_EQ(player.height(), 1.8);
    EXPECT_EQ(player.position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(player.velocity(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(player.onGround());
    EXPECT_EQ(player.inventory().selected(), 0);
    // Default hotbar ids for slots 0..8, each with count 1 and data 0.
    const std::int32_t ids[] = {1, 3, 4, 5, 20, 45, 46, 57, 89};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(player.inventory().slot(i), (InventorySlot{ids[i], 1, 0}));
}

TEST(Player, BoundingBoxAroundTheFeet) {
    Player player(0);
    player.setPosition({10, 64, 10});
    // The box is centred on the feet in x and z (plus and minus 0.3) and rises 1.8 from them.
    const BoundingBox box = player.boundingBox();
    EXPECT_DOUBLE_EQ(box.minX, 9.7);
    EXPECT_DOUBLE_EQ(box.minY, 64);
    EXPECT_DOUBLE_EQ(box.minZ, 9.7);
    EXPECT_DOUBLE_EQ(box.maxX, 10.3);
    EXPECT_DOUBLE_EQ(box.maxY, 65.8);
    EXPECT_DOUBLE_EQ(box.maxZ, 10.3);
}

TEST(Entity, SettersTouchOnlyTheirField) {
    Entity entity(7, 1.0, 2.0);
    entity.setVelocity({1, 2, 3});
    entity.setOnGround(true);
    entity.setPosition({4, 5, 6});
    EXPECT_EQ(entity.velocity(), (Vec3{1, 2, 3}));
    EXPECT_TRUE(entity.onGround());
    // position() gives a writable reference, so a component can be changed in place.
    entity.position().y = 9;
    EXPECT_EQ(entity.position(), (Vec3{4, 9, 6}));
    EXPECT_EQ(entity.id(), 7);
}

TEST(Inventory, SelectClamps) {
    struct Case {
        int index, selected;
    };
    // select clamps instead of rejecting: negative indices give 0 and indices past 8 give 8, the
    // int extremes included.
    const Case cases[] = {{-3, 0}, {9, 8}, {4, 4}, {0, 0}, {8, 8}, {INT_MIN, 0}, {INT_MAX, 8}};
    for (const Case& c : cases) {
        Inventory inventory;
        inventory.select(c.index);
        EXPECT_EQ(inventory.selected(), c.selected) << c.index;
    }
}

TEST(Inventory, SlotOutsideTheHotbarThrowsOutOfRange) {
    Inventory inventory;
    const Inventory& constInventory = inventory;
    // Indices past either end, including the int extremes, throw from both the mutable and the
    // const slot().
    for (const int index : {9, -1, INT_MIN, INT_MAX}) {
        try {
            inventory.slot(index);
            ADD_FAILURE() << "no error for " << index;
        } catch (const std::out_of_range& error) {
            // The exception carries this exact message.
            EXPECT_EQ(std::string(error.what()), "inventory slot index out of range");
        }
        EXPECT_THROW(constInventory.slot(index), std::out_of_range) << index;
    }
}

TEST(Inventory, ResetRestoresDefaults) {
    Inventory inventory;
    inventory.slot(0) = {99, 64, 3};
    inventory.slot(8) = {0, 0, 0};
    inventory.select(5);
    // reset restores the default slot contents and selects slot 0 again.
    inventory.reset();
    EXPECT_EQ(inventory.slot(0), (InventorySlot{1, 1, 0}));
    EXPECT_EQ(inventory.slot(8), (InventorySlot{89, 1, 0}));
    EXPECT_EQ(inventory.selected(), 0);
}

}  // namespace
}  // namespace brix::game
