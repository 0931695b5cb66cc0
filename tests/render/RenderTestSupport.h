#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "render/SoftwareRenderer.h"
#include "world/World.h"

namespace brix::render::testing {

// FNV-1a over the framebuffer's size and bytes.
inline std::uint64_t frameHash(const Framebuffer& frame) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto mix = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    };
    for (int shift = 0; shift < 32; shift += 8)
        mix(static_cast<std::uint8_t>(frame.width >> shift));
    for (int shift = 0; shift < 32; shift += 8)
        mix(static_cast<std::uint8_t>(frame.height >> shift));
    for (const std::uint8_t byte : frame.pixels) mix(byte);
    return hash;
}

inline Framebuffer skyFrame(int width, int height) {
    Framebuffer frame;
    frame.width = width;
    frame.height = height;
    for (int i = 0; i < width * height; ++i)
        frame.pixels.insert(frame.pixels.end(), {105, 171, 230, 255});
    return frame;
}

inline DepthBuffer emptyDepth(int width, int height) {
    return DepthBuffer(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                       std::numeric_limits<float>::infinity());
}

struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline Rgba pixelAt(const Framebuffer& frame, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2], frame.pixels[i + 3]};
}

inline void fill(world::World& world, BlockPos from, BlockPos to, Block block) {
    for (int x = from.x; x <= to.x; ++x)
        for (int y = from.y; y <= to.y; ++y)
            for (int z = from.z; z <= to.z; ++z) world.setBlock({x, y, z}, block);
}

}  // namespace brix::render::testing
