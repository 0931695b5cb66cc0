#pragma once

#include <array>
#include <cstdint>

namespace brix::world {

// How a block id behaves for light, for collision and for drawing.
struct BlockProperties {
    std::int32_t opacity;
    std::int32_t emission;
    bool solid;
    // Drawn after the opaque blocks, blended over what lies behind.
    bool seeThrough;
};

// The constant record of an id; unknown ids (negative ones too) are opaque and solid.
const BlockProperties& blockProperties(std::int32_t id);

// Opacity and emission of every stored id (0..255), clamped to the light
// range 0..15, as the light engine reads them. Built once from blockProperties.
struct LightProperties {
    std::array<std::uint8_t, 256> opacity;
    std::array<std::uint8_t, 256> emission;
};
const LightProperties& lightProperties();

}  // namespace brix::world
