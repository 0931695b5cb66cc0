#pragma once

#include "game/GameApi.h"
#include "render/Framebuffer.h"

namespace brix::client {

inline constexpr double kEyeHeight = 1.62;
inline constexpr double kThirdPersonMaxDistance = 4.0;
inline constexpr double kThirdPersonStep = 0.1;
inline constexpr double kThirdPersonPullIn = 0.2;

// Places the camera for the game's camera mode: at the eyes of the followed
// entity (the player when the target does not exist), pulled back behind them
// until a block is met in the third-person mode, or at the stored camera
// position in the fixed mode. Yaw and pitch are always the client's.
render::Camera computeCamera(const game::GameApi& api, double yaw, double pitch);

}  // namespace brix::client
