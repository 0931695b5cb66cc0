#pragma once

#include <cmath>

#include "world/Types.h"

namespace brix::client {

// The unit look direction for a yaw and pitch in radians; yaw 0, pitch 0
// looks along +z.
inline Vec3 viewDirection(double yaw, double pitch) {
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

}  // namespace brix::client
