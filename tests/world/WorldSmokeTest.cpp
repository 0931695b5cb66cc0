#include <gtest/gtest.h>

#include "game/GameState.h"

namespace {

TEST(GameStateSmoke, NewWorldPlacesSpawnOnTheSurface) {
    brix::game::GameState state;
    state.newWorld(0);
    // Seed 0: column (128, 128) has its surface at y 71.
    EXPECT_EQ(state.getSpawn(), (brix::BlockPos{128, 72, 128}));
    EXPECT_EQ(state.getBlock(128, 71, 128), 2);
    EXPECT_EQ(state.world().getSkyLight({128, 72, 128}), 15);
}

}  // namespace
