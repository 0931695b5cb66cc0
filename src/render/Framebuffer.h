#pragma once

#include <cstdint>
#include <vector>

#include "world/Types.h"

namespace brix::render {

// The eye of a frame: position in world units, yaw and pitch in radians.
// Yaw 0, pitch 0 looks along +Z with +X to the right and +Y up.
struct Camera {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double yaw = 0.0;
    double pitch = 0.0;
    std::int32_t followedEntityId = 0;
};

// The block under the crosshair, if any.
struct BlockSelection {
    BlockPos block{};
    bool present = false;
};

// One frame: width x height pixels, rows top to bottom, bytes R, G, B, A.
struct Framebuffer {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::vector<std::uint8_t> pixels;
};

}  // namespace brix::render
