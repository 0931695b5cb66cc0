#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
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

// Writes the frame as a binary PPM (the alpha channel left out).
inline bool writePpm(const Framebuffer& frame, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frame.width << ' ' << frame.height << "\n255\n";
    for (std::size_t i = 0; i + 3 < frame.pixels.size(); i += 4)
        out.write(reinterpret_cast<const char*>(&frame.pixels[i]), 3);
    return static_cast<bool>(out.flush());
}

// Compares a frame with its pinned hash. On a mismatch the frame is written
// into the build tree so that a person can look at it, and the failure names
// the file and the new hash. With BRIX_UPDATE_PINS=1 every pin's current hash
// is printed, to copy into the test after a deliberate change.
inline ::testing::AssertionResult matchesPin(const Framebuffer& frame, const std::string& name,
                                             std::uint64_t pinned) {
    const std::uint64_t actual = frameHash(frame);
    std::ostringstream hex;
    hex << "0x" << std::hex << actual << "ULL";
    const char* update = std::getenv("BRIX_UPDATE_PINS");
    if (update != nullptr && std::string(update) == "1")
        std::printf("pin %s: %s\n", name.c_str(), hex.str().c_str());
    if (actual == pinned) return ::testing::AssertionSuccess();

    const std::filesystem::path dir = std::filesystem::path(BRIX_BINARY_DIR) / "tests" / "pins";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::filesystem::path file = dir / (name + ".ppm");
    auto failure = ::testing::AssertionFailure();
    failure << "pin " << name << " now hashes to " << hex.str() << "; ";
    if (writePpm(frame, file))
        failure << "the frame is in " << file.string();
    else
        failure << "could not write the frame to " << file.string();
    return failure;
}

// One view of a scene, drawn by both renderers.
struct SceneCase {
    const char* name;
    Camera camera;
    int width, height, radius;
    BlockSelection selection;
};

// Restores the rasterizer's widest width when the scope ends.
class RasterWidthScope {
public:
    explicit RasterWidthScope(RasterWidth widest) : used_(limitRasterWidth(widest)) {}
    ~RasterWidthScope() { limitRasterWidth(RasterWidth::EightPixels); }
    RasterWidthScope(const RasterWidthScope&) = delete;
    RasterWidthScope& operator=(const RasterWidthScope&) = delete;
    RasterWidth used() const { return used_; }

private:
    RasterWidth used_;
};

// The rasterizer widths this machine can run, narrowest first.
inline std::vector<RasterWidth> supportedRasterWidths() {
    std::vector<RasterWidth> widths;
    for (const RasterWidth width :
         {RasterWidth::OnePixel, RasterWidth::FourPixels, RasterWidth::EightPixels}) {
        const RasterWidthScope scope(width);
        if (scope.used() == width) widths.push_back(width);
    }
    return widths;
}

// The scene drawn with one, two and three worker threads, and with every
// rasterizer width the machine has, is each time byte for byte the plain
// renderer's frame.
inline void expectEveryThreadCountDrawsThePlainFrame(const world::World& world, const SceneCase& c,
                                                     const Framebuffer& plain, Look look) {
    for (const RasterWidth width : supportedRasterWidths()) {
        const RasterWidthScope scope(width);
        for (const int threads : {1, 2, 3}) {
            const Framebuffer fast = renderFrameWithThreads(world, c.camera, c.width, c.height,
                                                            c.radius, c.selection, threads, look);
            ASSERT_EQ(fast.pixels, plain.pixels)
                << threads << " threads, " << static_cast<int>(width) << " (rasterizer width)";
        }
    }
}

inline void fill(world::World& world, BlockPos from, BlockPos to, Block block) {
    for (int x = from.x; x <= to.x; ++x)
        for (int y = from.y; y <= to.y; ++y)
            for (int z = from.z; z <= to.z; ++z) world.setBlock({x, y, z}, block);
}

}  // namespace brix::render::testing
