/*
 * Exercises GameState through its public calls: the defaults of a fresh state, the guarded game
 * area, block writes with their recorded changes and relighting, and world generation. It also
 * covers checkpoints, player actions under the immutable setting, and the queues for block hits,
 * chat and settings. Every test except the height one builds its own state; the height test reads
 * a single seed-0 world that the suite generates once and deletes afterwards. getBlock reads the
 * world, while changes() holds the log of requested writes, which can keep values the world reads
 * back differently.
 */
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <string>

#include "game/GameState.h"
#include "world/ReferenceWorld.h"

namespace brix::game {
namespace {

// A GameState with the generated seed-0 world, made once: generating and
// lighting dominate these tests under the sanitizers.
class GameStateTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test; newWorld(0) generates and lights the seed-0 world
    // that the height test reads.
    static void SetUpTestSuite() {
        generatedState = new GameState;
        generatedState->newWorld(0);
    }
    // Runs after the suite's last test; resetting the pointer lets a later SetUpTestSuite start
    // from null.
    static void TearDownTestSuite() {
        delete generatedState;
        generatedState = nullptr;
    }
    // Shared by every test in the suite, so a test that reads it must not change it.
    static GameState* generatedState;
};
GameState* GameStateTest::generatedState = nullptr;

TEST_F(GameStateTest, ConstructedState) {
    // A state never given a world has no chunks, spawn and camera at (128, 64, 128), and 0 as its
    // only player id.
    GameState state;
    EXPECT_FALSE(state.isGenerated());
    EXPECT_EQ(state.seed(), 0u);
    EXPECT_EQ(state.getSpawn(), (BlockPos{128, 64, 128}));
    EXPECT_EQ(state.getPlayerPos(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(state.world().chunks().empty());
    EXPECT_TRUE(state.changes().empty());
    EXPECT_FALSE(state.hasCheckpoint());
    EXPECT_EQ(state.worldSettings().at("world_immutable"), false);
    EXPECT_EQ(state.worldSettings().at("nametags_visible"), true);
    EXPECT_EQ(state.playerSettings().at("autojump"), true);
    EXPECT_EQ(state.getCameraMode(), 0);
    EXPECT_EQ(state.getCameraPos(), (Vec3{128, 64, 128}));
    EXPECT_EQ(state.getCameraTarget(), 0);
    EXPECT_TRUE(state.pollBlockHits().empty());
    EXPECT_TRUE(state.chatMessages().empty());
    EXPECT_EQ(state.getPlayerIds(), std::vector<std::int32_t>{0});
}

TEST_F(GameStateTest, EntitiesOnlyTheRegisteredPlayer) {
    GameState state;
    // Starts with values so the test can see that a failing lookup leaves out untouched.
    Vec3 out{1, 2, 3};
    EXPECT_FALSE(state.getEntityPos(1, out));
    EXPECT_EQ(out, (Vec3{1, 2, 3}));
    EXPECT_FALSE(state.setEntityPos(-1, {5, 5, 5}));
    // A velocity is set first, to show that setEntityPos and setPlayerPos replace the position
    // alone.
    state.player().setVelocity({1, 0, 0});
    EXPECT_TRUE(state.setEntityPos(0, {5, 6, 7}));
    EXPECT_TRUE(state.getEntityPos(0, out));
    EXPECT_EQ(out, (Vec3{5, 6, 7}));
    EXPECT_EQ(state.getPlayerPos(), (Vec3{5, 6, 7}));
    state.setPlayerPos({1, 1, 1});
    EXPECT_EQ(state.player().velocity(), (Vec3{1, 0, 0}));  // only the position changes
}

TEST_F(GameStateTest, WritesOutsideTheAreaChangeNothing) {
    GameState state;
    // Each point lies just past one face of the area (x and z 0..255, y 0..127) or at the int
    // extremes.
    const BlockPos outside[] = {{256, 0, 0}, {0, -1, 0},  {0, 128, 0},     {0, 0, -1},
                                {-1, 5, 5},  {0, 0, 256}, {INT_MIN, 0, 0}, {0, INT_MAX, 0}};
    for (const BlockPos& p : outside) {
        state.setBlock(p.x, p.y, p.z, 1, 0);
        EXPECT_EQ(state.getBlock(p.x, p.y, p.z), 0);
    }
    // Boxes wholly outside the area, including ones with corners at INT_MIN and INT_MAX, clip to
    // nothing and create no chunk.
    state.setBlocks(-10, -10, -10, -1, 200, 300, 1, 0);
    state.setBlocks(INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, 0);
    state.setBlocks(256, 0, 0, INT_MAX, 127, 255, 1, 0);
    EXPECT_TRUE(state.changes().empty());
    EXPECT_TRUE(state.world().chunks().empty());
}

TEST_F(GameStateTest, SetBlockRecordsRequestedValues) {
    GameState state;
    // Id 300 and data 17 read back from the world as 44 and 1, while the change log keeps the
    // values as requested.
    state.setBlock(3, 4, 5, 300, 17);
    EXPECT_EQ(state.getBlock(3, 4, 5), 44);
    EXPECT_EQ(state.getBlockData(3, 4, 5), 1);
    EXPECT_EQ(state.changes().find(packedPos(3, 4, 5)), (Block{300, 17}));
    state.setBlock(3, 4, 5, 300, 17);  // same again: still recorded
    state.setBlock(9, 9, 9, 0, 0);     // air over air: recorded too
    // Writing the same block twice keeps one entry, so there are two keys: (3, 4, 5) and (9, 9,
    // 9).
    EXPECT_EQ(state.changes().size(), 2u);
    EXPECT_EQ(state.changes().find(packedPos(9, 9, 9)), (Block{0, 0}));
    EXPECT_EQ(state.getBlock(3, 4, -1), 0);
    EXPECT_EQ(state.getBlock(3, 200, 5), 0);
}

TEST_F(GameStateTest, SetBlocksClipsAndAcceptsCornersInAnyOrder) {
    GameState a, b, c;
    // The same box is written with its corners swapped per axis; each version covers 2..5 on every
    // axis, so 4 * 4 * 4 = 64 changes.
    a.setBlocks(2, 3, 4, 5, 6, 7, 1, 2);
    b.setBlocks(5, 6, 7, 2, 3, 4, 1, 2);
    c.setBlocks(5, 3, 7, 2, 6, 4, 1, 2);
    EXPECT_EQ(a.changes().size(), 4u * 4 * 4);
    EXPECT_TRUE(a.changes() == b.changes());
    EXPECT_TRUE(a.changes() == c.changes());
    EXPECT_TRUE(reference::sameWorld(a.world(), b.world()));

    GameState clipped;
    // Clipping x -5..1 to 0..1, y 120..140 to 120..127 and z 250..300 to 250..255 leaves 2 * 8 * 6
    // = 96 cells.
    clipped.setBlocks(-5, 120, 250, 1, 140, 300, 1, 0);
    EXPECT_EQ(clipped.changes().size(), 2u * 8 * 6);
    EXPECT_EQ(clipped.getBlock(0, 127, 255), 1);
    EXPECT_EQ(clipped.getBlock(1, 120, 250), 1);
    EXPECT_EQ(clipped.getBlock(2, 120, 250), 0);
}

TEST_F(GameStateTest, LightFollowsChangingWrites) {
    GameState state;
    // A one-layer floor at y 0 over x and z 0..31; sky light is 15 above it and 0 inside it.
    state.setBlocks(0, 0, 0, 31, 0, 31, 1, 0);
    EXPECT_EQ(state.world().getSkyLight({5, 10, 5}), 15);
    EXPECT_EQ(state.world().getSkyLight({5, 0, 5}), 0);
    // The lit block at (5, 10, 5) gives 14 one cell above it and 2 at (5, 10, 18), thirteen cells
    // away, and shades the cell under it from the sky.
    state.setBlock(5, 10, 5, 89, 0);
    EXPECT_EQ(state.world().getBlockLight({5, 11, 5}), 14);
    EXPECT_EQ(state.world().getBlockLight({5, 10, 18}), 2);
    EXPECT_EQ(state.world().getSkyLight({5, 9, 5}), 0);
    // Changing only the data of a lit block leaves the light as it is.
    state.setBlock(5, 10, 5, 89, 3);
    EXPECT_EQ(state.world().getBlockLight({5, 11, 5}), 14);
    // One-cell setBlocks relights like setBlock.
    state.setBlocks(5, 10, 5, 5, 10, 5, 0, 0);
    EXPECT_EQ(state.world().getBlockLight({5, 11, 5}), 0);
    EXPECT_EQ(state.world().getSkyLight({5, 9, 5}), 15);
}

TEST_F(GameStateTest, HeightOnlyInsideTheArea) {
    GameState& state = *generatedState;
    // Columns outside the area report height 0, even at the int extremes.
    EXPECT_EQ(state.getHeight(-1, 0), 0);
    EXPECT_EQ(state.getHeight(0, 256), 0);
    EXPECT_EQ(state.getHeight(INT_MIN, INT_MAX), 0);
    // Heights pinned for the seed-0 world that the suite generates.
    EXPECT_EQ(state.getHeight(0, 0), 59);
    EXPECT_EQ(state.getHeight(128, 128), 72);
}

TEST_F(GameStateTest, NewWorldResetsTheGame) {
    GameState state;
    // Settings, camera, chat, events, checkpoint and player state are all changed before newWorld,
    // so the test can tell what it resets and what it keeps.
    state.setWorldSetting("nametags_visible", false);
    state.setPlayerSetting("custom", true);
    state.setCameraTarget(5);
    state.setCameraMode(2);
    state.setCameraPos({1, 2, 3});
    state.postChat("hello");
    state.addBlockHit({1, 2, 3, 1, 0});
    state.setBlock(1, 1, 1, 1, 0);
    state.saveCheckpoint();
    state.player().inventory().slot(0) = {7, 7, 7};
    state.selectHotbarSlot(4);
    state.player().setVelocity({1, 1, 1});
    state.player().setOnGround(true);

    state.newWorld(12345);
    EXPECT_TRUE(state.isGenerated());
    EXPECT_EQ(state.seed(), 12345u);
    EXPECT_TRUE(state.chatMessages().empty());
    EXPECT_TRUE(state.pollBlockHits().empty());
    EXPECT_TRUE(state.changes().empty());
    EXPECT_FALSE(state.hasCheckpoint());
    // newWorld restores the default hotbar and selection, zeroes velocity and clears onGround, but
    // keeps the camera target and both settings maps.
    EXPECT_EQ(state.player().inventory().slot(0), (InventorySlot{1, 1, 0}));
    EXPECT_EQ(state.selectedHotbarSlot(), 0);
    // Seed 12345: the surface of column (128, 128) is at y 63.
    EXPECT_EQ(state.getSpawn(), (BlockPos{128, 64, 128}));
    EXPECT_EQ(state.getPlayerPos(), (Vec3{128, 64, 128}));
    EXPECT_EQ(state.player().velocity(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(state.player().onGround());
    EXPECT_EQ(state.getCameraPos(), (Vec3{128, 64, 128}));
    EXPECT_EQ(state.getCameraMode(), 0);
    EXPECT_EQ(state.getCameraTarget(), 5);
    EXPECT_EQ(state.worldSettings().at("nametags_visible"), false);
    EXPECT_EQ(state.playerSettings().at("custom"), true);
    EXPECT_EQ(state.world().getSkyLight({128, 64, 128}), 15);
    EXPECT_EQ(state.world().getSkyLight({128, 63, 128}), 0);
}

TEST_F(GameStateTest, CheckpointRestoresBlocksChangesAndPlayer) {
    GameState state;
    // With no checkpoint saved, restoring is a no-op and creates no chunk.
    state.restoreCheckpoint();  // nothing saved: nothing happens
    EXPECT_TRUE(state.world().chunks().empty());

    state.setBlocks(0, 0, 0, 20, 0, 20, 1, 0);
    state.setBlock(4, 5, 4, 50, 0);
    state.setPlayerPos({10, 20, 30});
    state.saveCheckpoint();
    // A copy of the world at save time, compared against after each restore.
    const world::World saved = state.world();

    state.setBlock(4, 5, 4, 0, 0);
    state.setBlock(30, 3, 30, 89, 0);  // a new chunk
    state.setPlayerPos({1, 1, 1});
    state.player().setVelocity({3, 3, 3});
    state.player().setOnGround(true);
    state.postChat("kept");
    // Restore brings back blocks, changes and position, zeroes velocity and clears onGround, drops
    // the chunk made after the save, and leaves the chat alone.
    state.restoreCheckpoint();
    EXPECT_TRUE(reference::sameWorld(saved, state.world()));
    EXPECT_FALSE(state.changes().find(packedPos(30, 3, 30)).has_value());
    EXPECT_EQ(state.changes().find(packedPos(4, 5, 4)), (Block{50, 0}));
    EXPECT_EQ(state.getPlayerPos(), (Vec3{10, 20, 30}));
    EXPECT_EQ(state.player().velocity(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(state.player().onGround());
    EXPECT_EQ(state.chatMessages().size(), 1u);

    state.setBlock(4, 6, 4, 1, 0);
    state.restoreCheckpoint();  // the checkpoint stays: restore again
    EXPECT_TRUE(state.hasCheckpoint());
    EXPECT_TRUE(reference::sameWorld(saved, state.world()));
    EXPECT_EQ(state.getBlock(4, 5, 4), 50);
    // The restore relights: with (4, 6, 4) back to air, the block at (4, 5, 4) lights that cell to
    // 13.
    EXPECT_EQ(state.world().getBlockLight({4, 6, 4}), 13);

    // A second save replaces the first in place: it holds the game as it is
    // now, chunks gone since the first included, and stays apart from it.
    state.setBlock(30, 3, 30, 89, 0);
    state.setBlock(4, 5, 4, 2, 7);
    state.setBlocks(0, 0, 0, 15, 0, 15, 0, 0);  // chunk (0, 0) goes
    state.saveCheckpoint();
    // The second save's world and changes, with chunk (0, 0) absent, which the restore below must
    // reproduce.
    const world::World second = state.world();
    const BlockChanges secondChanges = state.changes();
    state.setBlock(4, 5, 4, 3, 0);
    state.setBlock(2, 0, 2, 1, 0);  // chunk (0, 0) comes back
    state.restoreCheckpoint();
    EXPECT_TRUE(reference::sameWorld(second, state.world()));
    EXPECT_TRUE(state.changes() == secondChanges);
    // Data 7, written only before the second save, survives, so the restore used the second
    // checkpoint.
    EXPECT_EQ(state.getBlockData(4, 5, 4), 7);
}

TEST_F(GameStateTest, ImmutableWorldGuardsOnlyThePlayer) {
    GameState state;
    // A floor at y 0 across x and z 0..15.
    state.setBlocks(0, 0, 0, 15, 0, 15, 1, 0);
    state.setWorldSetting("world_immutable", true);
    // With world_immutable set, breaking and placing as the player change nothing, while setBlock
    // below still writes.
    state.breakBlockAsPlayer(3, 0, 3);
    state.placeBlockAsPlayer(3, 1, 3);
    EXPECT_EQ(state.getBlock(3, 0, 3), 1);
    EXPECT_EQ(state.getBlock(3, 1, 3), 0);
    state.setBlock(3, 1, 3, 4, 0);
    EXPECT_EQ(state.getBlock(3, 1, 3), 4);

    state.setWorldSetting("world_immutable", false);
    state.breakBlockAsPlayer(3, 0, 3);
    EXPECT_EQ(state.getBlock(3, 0, 3), 0);
    state.selectHotbarSlot(12);  // clamped to 8: glowstone
    EXPECT_EQ(state.selectedHotbarSlot(), 8);
    state.player().inventory().slot(8).data = 2;
    // Placement takes id and data from the selected slot, here 89 with data 2, and leaves the
    // slot's count at 1.
    state.placeBlockAsPlayer(3, 2, 3);
    EXPECT_EQ(state.getBlock(3, 2, 3), 89);
    EXPECT_EQ(state.getBlockData(3, 2, 3), 2);
    EXPECT_EQ(state.player().inventory().slot(8).count, 1);
    // The placed block lights the cell above it to 14.
    EXPECT_EQ(state.world().getBlockLight({3, 3, 3}), 14);
}

TEST_F(GameStateTest, EventsChatSettingsAndCamera) {
    GameState state;
    state.addBlockHit({1, 2, 3, 1, 0});
    state.addBlockHit({4, 5, 6, 1, 0});
    // pollBlockHits returns hits in the order they were added and empties the queue.
    const std::vector<BlockHit> hits = state.pollBlockHits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], (BlockHit{1, 2, 3, 1, 0}));
    EXPECT_EQ(hits[1], (BlockHit{4, 5, 6, 1, 0}));
    EXPECT_TRUE(state.pollBlockHits().empty());
    state.addBlockHit({7, 8, 9, 1, 0});
    // clearEvents drops hits not yet polled.
    state.clearEvents();
    EXPECT_TRUE(state.pollBlockHits().empty());

    state.postChat("a");
    // An empty line is kept as its own chat entry.
    state.postChat("");
    EXPECT_EQ(state.chatMessages(), (std::deque<std::string>{"a", ""}));

    // Settings accept any key, new ones included, and overwrite defaults.
    state.setWorldSetting("anything", true);
    state.setPlayerSetting("autojump", false);
    EXPECT_EQ(state.worldSettings().at("anything"), true);
    EXPECT_EQ(state.playerSettings().at("autojump"), false);

    // The camera setters store values as given, without clamping, even INT_MIN as a mode.
    state.setCameraMode(INT_MIN);
    state.setCameraPos({-1, -2, -3});
    state.setCameraTarget(99);
    EXPECT_EQ(state.getCameraMode(), INT_MIN);
    EXPECT_EQ(state.getCameraPos(), (Vec3{-1, -2, -3}));
    EXPECT_EQ(state.getCameraTarget(), 99);
}

}  // namespace
}  // namespace brix::game
