#pragma once

#include <cstdint>

namespace brix::world {

// How a block id behaves for light and for collision.
struct BlockProperties {
    std::int32_t opacity;
    std::int32_t emission;
    bool solid;
};

// The constant record of an id; unknown ids (negative ones too) are opaque and solid.
const BlockProperties& blockProperties(std::int32_t id);

}  // namespace brix::world
