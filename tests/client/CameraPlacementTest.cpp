/*
 * Tests where the camera is placed in each camera mode. It sits at the player's eyes 1.62 above
 * the feet, at a stored fixed position, or, in third person, is pulled back behind the eyes along
 * the view direction until a block is met. The fixture starts every case from the same player
 * position. Extreme or non-finite positions must come through the placement without breaking it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "client/CameraPlacement.h"
#include "game/GameState.h"

namespace {

using brix::Vec3;
using brix::client::computeCamera;
using brix::game::CameraMode;

// Positions are compared with a small absolute tolerance, since sums like 64 + 1.62 are not exact
// in binary.
constexpr double kTolerance = 1e-9;

void expectAt(const brix::render::Camera& camera, const Vec3& expected) {
    EXPECT_NEAR(camera.x, expected.x, kTolerance);
    EXPECT_NEAR(camera.y, expected.y, kTolerance);
    EXPECT_NEAR(camera.z, expected.z, kTolerance);
}

class CameraPlacementTest : public ::testing::Test {
protected:
    // Eye height becomes 64 + 1.62 = 65.62.
    void SetUp() override { state.setPlayerPos({10.5, 64, 10.45}); }
    brix::game::GameState state;
};

TEST_F(CameraPlacementTest, NormalModeSitsAtTheEyes) {
    const auto camera = computeCamera(state, 0.3, -0.2);
    expectAt(camera, {10.5, 65.62, 10.45});
    EXPECT_EQ(camera.yaw, 0.3);
    EXPECT_EQ(camera.pitch, -0.2);
    EXPECT_EQ(camera.followedEntityId, 0);
}

TEST_F(CameraPlacementTest, AMissingTargetFollowsThePlayerButKeepsItsId) {
    // No entity with id 7 exists, so the camera falls back to the player's eyes while still
    // reporting the requested id.
    state.setCameraTarget(7);
    const auto camera = computeCamera(state, 0, 0);
    expectAt(camera, {10.5, 65.62, 10.45});
    EXPECT_EQ(camera.followedEntityId, 7);
}

TEST_F(CameraPlacementTest, FixedModeUsesTheStoredPositionWithTheClientsAngles) {
    state.setCameraMode(CameraMode::Fixed);
    state.setCameraPos({1, 2, 3});
    const auto camera = computeCamera(state, 1.0, 0.5);
    expectAt(camera, {1, 2, 3});
    EXPECT_EQ(camera.yaw, 1.0);
    EXPECT_EQ(camera.pitch, 0.5);
}

TEST_F(CameraPlacementTest, ThirdPersonPullsBackUntilABlockIsMet) {
    // Yaw 0 looks along +z, so the camera moves towards -z from the eye at z 10.45.
    struct Case {
        const char* name;
        std::int32_t mode;
        int blockZ;  // -1: no block behind the player
        std::int32_t id;
        double expectedZ;
    };
    // Open air gives the full 4-block pull-back. With the wall at z 8, the first sample inside
    // that cell lies at d 1.5 (z 8.95), and the 0.2 pull-in leaves 1.3. At z 9 the first is d 0.5,
    // leaving 0.3. A block in the eye's own cell keeps the camera at the eye, not in front of it.
    // Modes 7 and -1 act like third person.
    const std::vector<Case> cases{
        {"open air", CameraMode::ThirdPerson, -1, 0, 10.45 - 4.0},
        {"wall two cells behind", CameraMode::ThirdPerson, 8, 1, 10.45 - 1.3},
        {"wall right behind", CameraMode::ThirdPerson, 9, 1, 10.45 - 0.3},
        {"block in the eye's own cell", CameraMode::ThirdPerson, 10, 1, 10.45},
        {"a torch counts too", CameraMode::ThirdPerson, 8, 50, 10.45 - 1.3},
        {"unknown modes pull back", 7, 8, 1, 10.45 - 1.3},
        {"negative modes pull back", -1, 8, 1, 10.45 - 1.3},
    };
    for (const Case& c : cases) {
        brix::game::GameState fresh;
        fresh.setPlayerPos({10.5, 64, 10.45});
        fresh.setCameraMode(c.mode);
        if (c.blockZ >= 0) fresh.setBlock(10, 65, c.blockZ, c.id, 0);
        SCOPED_TRACE(c.name);
        expectAt(computeCamera(fresh, 0, 0), {10.5, 65.62, c.expectedZ});
    }
}

TEST_F(CameraPlacementTest, ThirdPersonFollowsTheViewDirection) {
    state.setCameraMode(CameraMode::ThirdPerson);
    const double pitch = std::numbers::pi / 2;  // looking straight up: camera goes below
    state.setBlock(10, 61, 10, 1, 0);
    // Eye y 65.62; cell y 61 is met first at d = 3.7, then pulled in by 0.2.
    const auto camera = computeCamera(state, 0, pitch);
    EXPECT_NEAR(camera.y, 65.62 - 3.5, 1e-6);
}

TEST_F(CameraPlacementTest, ScriptPlacedExtremesNeverBreakThePlacement) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    state.setBlock(0, 0, 0, 1, 0);
    // For finite values third person moves x back by 4 times the view's x part, sin(yaw)
    // cos(pitch); infinities get no pull-back and NaN stays NaN, while the other modes keep v
    // because player and stored camera both sit at x v.
    for (const double v : {nan, inf, -inf, 1e300, -1e300, 3e9}) {
        for (const std::int32_t mode : {0, 1, 2}) {
            state.setPlayerPos({v, v, v});
            state.setCameraPos({v, 1, v});
            state.setCameraMode(mode);
            const auto camera = computeCamera(state, 0.4, 0.2);
            const double expectedX = mode == CameraMode::ThirdPerson && std::isfinite(v)
                                         ? v - std::sin(0.4) * std::cos(0.2) * 4.0
                                         : v;
            if (std::isnan(v)) {
                EXPECT_TRUE(std::isnan(camera.x)) << "mode " << mode;
            } else {
                EXPECT_DOUBLE_EQ(camera.x, expectedX) << v << " mode " << mode;
            }
        }
    }
}

}  // namespace
