/*
 * Tests the mouse-button block action. A left click breaks the targeted block and records a hit,
 * and a right click places the selected hotbar block in the cell in front. Either may return a
 * sound prepared through a recording asset source. Gain falls by 1/16 per block of distance from
 * the camera to the affected cell's centre: 4 blocks give 0.75.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "client/BlockAction.h"
#include "game/GameState.h"
#include "support/RecordingAssetSource.h"

namespace {

using brix::BlockHit;
using brix::client::MouseButton;
using brix::client::performBlockAction;
using brix::client::SoundPlayer;
using Bytes = std::vector<std::uint8_t>;

// The player's eyes at (10.5, 65.5, 10.5), looking along +z at a stone block
// whose centre is exactly 4 blocks away.
class BlockActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Feet go 1.62 below the intended eye height, so the eyes land at y 65.5.
        state.setPlayerPos({10.5, 65.5 - 1.62, 10.5});
        state.setBlock(10, 65, 14, 1, 0);
    }

    // Yaw 0 with the default pitch 0 looks along +z at the block set up above.
    std::optional<brix::client::PreparedSound> click(MouseButton button, double pitch = 0) {
        return performBlockAction(state, sounds, button, 0.0, pitch);
    }

    brix::game::GameState state;
    // Each sound file maps to a one-byte content so the tests can tell which file was loaded; it
    // must be declared before sounds, which is built from it in declaration order.
    brix::testing::RecordingAssetSource source{
        {{"sounds/block/break.wav", {1}}, {"sounds/block/place.wav", {2}}}};
    SoundPlayer sounds{source};
};

TEST_F(BlockActionTest, LeftClickBreaksRecordsAHitAndPreparesTheBreakSound) {
    const auto sound = click(MouseButton::Left);
    EXPECT_EQ(state.getBlock(10, 65, 14), 0);
    EXPECT_EQ(state.pollBlockHits(), (std::vector<BlockHit>{{10, 65, 14, 1, 0}}));
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->name, "block.break");
    EXPECT_EQ(sound->bytes, (Bytes{1}));
    EXPECT_FLOAT_EQ(sound->gain, 0.75f);
}

TEST_F(BlockActionTest, AnImmutableWorldKeepsTheBlockButStillRecordsAndSounds) {
    state.setWorldSetting("world_immutable", true);
    EXPECT_TRUE(click(MouseButton::Left).has_value());
    EXPECT_EQ(state.getBlock(10, 65, 14), 1);
    EXPECT_EQ(state.pollBlockHits().size(), 1u);

    EXPECT_TRUE(click(MouseButton::Right).has_value());
    // In an immutable world the right click places nothing in the front cell, yet a sound is still
    // prepared.
    EXPECT_EQ(state.getBlock(10, 65, 13), 0);
}

TEST_F(BlockActionTest, RightClickPlacesTheSelectedHotbarBlockInFront) {
    state.selectHotbarSlot(2);  // cobblestone, id 4
    const auto sound = click(MouseButton::Right);
    EXPECT_EQ(state.getBlock(10, 65, 13), 4);
    EXPECT_EQ(state.getBlock(10, 65, 14), 1);
    EXPECT_TRUE(state.pollBlockHits().empty());
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->name, "block.place");
    EXPECT_FLOAT_EQ(sound->gain, 1.0f - 3.0f / 16.0f);
}

TEST_F(BlockActionTest, RightClickCanFillThePlayersOwnCell) {
    state.setBlock(10, 62, 10, 1, 0);  // under the feet at y 63.88
    // Pitch -pi/2 looks straight down at the block at y 62, so the cell in front is y 63, the one
    // the feet stand in.
    click(MouseButton::Right, -std::numbers::pi / 2);
    EXPECT_EQ(state.getBlock(10, 63, 10), 1);
}

TEST_F(BlockActionTest, MissesAndOtherButtonsDoNothing) {
    EXPECT_FALSE(click(MouseButton::Other).has_value());
    state.setBlock(10, 65, 14, 0, 0);
    state.setBlock(10, 65, 17, 1, 0);  // beyond reach
    EXPECT_FALSE(click(MouseButton::Left).has_value());
    EXPECT_FALSE(click(MouseButton::Right).has_value());
    EXPECT_EQ(state.getBlock(10, 65, 17), 1);
    EXPECT_EQ(state.getBlock(10, 65, 16), 0);
    EXPECT_TRUE(state.pollBlockHits().empty());
    // Nothing was requested from the asset source, so no sound is loaded for a miss or an unknown
    // button.
    EXPECT_TRUE(source.requested.empty());
}

TEST_F(BlockActionTest, TheThirdPersonCameraCastsTheRayAndMeasuresTheSound) {
    // Pulled back 4 blocks to z 6.5, the camera reaches the block at z 12
    // (centre 6 blocks away) but not the one at z 14.
    state.setCameraMode(brix::game::CameraMode::ThirdPerson);
    state.setBlock(10, 65, 12, 5, 0);
    const auto sound = click(MouseButton::Left);
    EXPECT_EQ(state.getBlock(10, 65, 12), 0);
    ASSERT_TRUE(sound.has_value());
    EXPECT_FLOAT_EQ(sound->gain, 1.0f - 6.0f / 16.0f);
}

TEST_F(BlockActionTest, AMissingSoundFileLeavesTheActionSilent) {
    source.files.clear();
    EXPECT_FALSE(click(MouseButton::Left).has_value());
    EXPECT_EQ(state.getBlock(10, 65, 14), 0);
    // The block is broken and the hit recorded even though no sound could be loaded.
    EXPECT_EQ(state.pollBlockHits().size(), 1u);
}

}  // namespace
