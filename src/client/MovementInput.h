#pragma once

#include "world/Types.h"

namespace brix::client {

inline constexpr double kWalkSpeed = 5.0;  // blocks per second
inline constexpr double kFastSpeed = 9.0;  // with Shift held

// The movement keys held in one game frame.
struct MovementKeys {
    bool forward = false;  // W
    bool back = false;     // S
    bool left = false;     // A
    bool right = false;    // D
    bool up = false;       // Space
    bool down = false;     // either Ctrl
    bool fast = false;     // either Shift
};

// Free flight: the horizontal pair is normalised so a diagonal is no faster
// than a straight move; vertical motion is added on top at the same speed.
// Yaw 0 walks forward towards +z and right towards +x.
Vec3 movementDisplacement(const MovementKeys& keys, double yaw, double dt);

}  // namespace brix::client
