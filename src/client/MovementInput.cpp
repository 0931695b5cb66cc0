/*
 * Turns each axis into +1, -1 or 0. The horizontal pair is normalised and rotated by yaw, then
 * everything is scaled by speed and dt.
 */
#include "client/MovementInput.h"

#include <cmath>

namespace brix::client {

namespace {

double axis(bool positive, bool negative) {
    return (positive ? 1.0 : 0.0) - (negative ? 1.0 : 0.0);
}

}  // namespace

Vec3 movementDisplacement(const MovementKeys& keys, double yaw, double dt) {
    double forward = axis(keys.forward, keys.back);
    double strafe = axis(keys.right, keys.left);
    const double up = axis(keys.up, keys.down);
    const double speed = keys.fast ? kFastSpeed : kWalkSpeed;

    // W with D gives length √2 and about 0.707 per axis, so walking stays at 5 blocks per second.
    const double length = std::hypot(forward, strafe);
    if (length > 0) {
        forward /= length;
        strafe /= length;
    }
    const double s = std::sin(yaw);
    const double c = std::cos(yaw);
    // At yaw π/2 (s 1, c 0), forward moves along +x.
    return {(c * strafe + s * forward) * speed * dt, speed * up * dt,
            (c * forward - s * strafe) * speed * dt};
}

}  // namespace brix::client
