#include "render/Rasterizer.h"

#include <algorithm>
#include <cmath>

#include "render/RenderConstants.h"

namespace brix::render {

namespace {

// Float to int conversions below are written so that NaN and values outside
// the int range never reach the conversion itself.

// Tile index 0..15 of an atlas coordinate already scaled by 16.
inline int tileIndex(float floored) {
    if (!(floored >= 1.0f)) return 0;  // also NaN
    if (floored >= 15.0f) return 15;
    return static_cast<int>(floored);
}

// Checker cell 0..3 inside a tile; 4 only where the fraction rounds up to 1,
// which has the parity of 0.
inline int checkerCell(float fraction) {
    const float scaled = fraction * kCheckerCells;
    if (!(scaled >= 1.0f)) return 0;
    if (scaled >= 4.0f) return 4;
    return static_cast<int>(scaled);
}

inline std::uint8_t toByte(float channel) {
    if (!(channel >= 0.0f)) return 0;
    if (channel >= 255.0f) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(channel));
}

// Colours one on-screen fragment that already passed the depth test.
inline void shadeFragment(std::uint8_t* pixel, float depth, float u, float v, float light,
                          bool blend) {
    const float su = u * 16.0f;
    const float sv = v * 16.0f;
    const float floorU = std::floor(su);
    const float floorV = std::floor(sv);
    const int tu = tileIndex(floorU);
    const int tv = tileIndex(floorV);
    const int cu = checkerCell(su - floorU);
    const int cv = checkerCell(sv - floorV);
    const float checker = ((cu + cv) & 1) ? kCheckerFactor : 1.0f;

    float brightness = light * kLightScale + kLightFloor;
    if (brightness < kLightFloor) brightness = kLightFloor;
    if (brightness > 1.0f) brightness = 1.0f;

    float fog = (depth - kFogStart) / kFogRange;
    if (fog < 0.0f) fog = 0.0f;
    if (fog > kFogMax) fog = kFogMax;

    const int base[3] = {((13 * tv + 37 * tu) % 145) + 70, ((17 * tu + 41 * tv) % 150) + 65,
                         ((23 * tv + 29 * tu) % 145) + 70};
    const float sky[3] = {kSkyR, kSkyG, kSkyB};
    const float shade = checker * brightness;
    const float keep = 1.0f - fog;
    for (int channel = 0; channel < 3; ++channel) {
        float c = static_cast<float>(base[channel]) * shade * keep + fog * sky[channel];
        if (blend) c = static_cast<float>(pixel[channel]) * kBlendOld + c * kBlendNew;
        pixel[channel] = toByte(c);
    }
    pixel[3] = 255;
}

// Smallest pixel index whose cell may hold part of a span starting at
// `low`, clamped to 0..limit (limit when the span starts beyond it).
inline int floorClamped(float low, int limit) {
    if (!(low >= 0.0f)) return 0;
    if (low >= static_cast<float>(limit)) return limit;
    return static_cast<int>(std::floor(low));
}

// Largest pixel index for a span ending at `high`, clamped to -1..last.
inline int ceilClamped(float high, int last) {
    if (!(high > -1.0f)) return -1;
    if (high >= static_cast<float>(last)) return last;
    return static_cast<int>(std::ceil(high));
}

}  // namespace

void shadePixel(Framebuffer& framebuffer, DepthBuffer& depthBuffer, std::int32_t px,
                std::int32_t py, float depth, float u, float v, float light, bool blend,
                bool depthWrite) {
    if (px < 0 || py < 0 || px >= framebuffer.width || py >= framebuffer.height) return;
    const std::size_t i =
        static_cast<std::size_t>(py) * static_cast<std::size_t>(framebuffer.width) +
        static_cast<std::size_t>(px);
    // Only strictly nearer fragments are drawn; written as "not nearer" so a
    // NaN depth is rejected too.
    if (!(depth < depthBuffer[i])) return;
    shadeFragment(&framebuffer.pixels[i * 4], depth, u, v, light, blend);
    if (depthWrite) depthBuffer[i] = depth;
}

namespace {

struct PixelBox {
    int minX, maxX, minY, maxY;
};

// The early-outs of rasterization: invisible vertex, degenerate area, and
// the bounding box of the triangle clamped to the screen.
bool triangleBox(const ScreenTriangle& triangle, int width, int height, float& area,
                 PixelBox& box) {
    const ProjectedVertex& p0 = triangle.v0;
    const ProjectedVertex& p1 = triangle.v1;
    const ProjectedVertex& p2 = triangle.v2;
    if (!p0.visible || !p1.visible || !p2.visible) return false;
    area = (p1.y - p0.y) * (p2.x - p0.x) - (p2.y - p0.y) * (p1.x - p0.x);
    if (!(std::fabs(area) >= kDegenerateArea)) return false;  // also NaN
    box.minX = floorClamped(std::min({p0.x, p1.x, p2.x}), width);
    box.maxX = ceilClamped(std::max({p0.x, p1.x, p2.x}), width - 1);
    box.minY = floorClamped(std::min({p0.y, p1.y, p2.y}), height);
    box.maxY = ceilClamped(std::max({p0.y, p1.y, p2.y}), height - 1);
    return box.minX <= box.maxX && box.minY <= box.maxY;
}

}  // namespace

bool triangleTouchesScreen(const ScreenTriangle& triangle, std::int32_t width,
                           std::int32_t height) {
    float area = 0.0f;
    PixelBox box{};
    return triangleBox(triangle, width, height, area, box);
}

void rasterizeTriangle(Framebuffer& framebuffer, DepthBuffer& depthBuffer,
                       const ScreenTriangle& triangle, bool blend, bool depthWrite) {
    rasterizeTriangleRows(framebuffer, depthBuffer, triangle, blend, depthWrite, 0,
                          framebuffer.height);
}

void rasterizeTriangleRows(Framebuffer& framebuffer, DepthBuffer& depthBuffer,
                           const ScreenTriangle& triangle, bool blend, bool depthWrite,
                           std::int32_t rowBegin, std::int32_t rowEnd) {
    const int width = framebuffer.width;
    float area = 0.0f;
    PixelBox box{};
    if (!triangleBox(triangle, width, framebuffer.height, area, box)) return;
    const int minX = box.minX, maxX = box.maxX;
    const int minY = std::max(box.minY, rowBegin);
    const int maxY = std::min(box.maxY, rowEnd - 1);
    if (minY > maxY) return;

    const ProjectedVertex& p0 = triangle.v0;
    const ProjectedVertex& p1 = triangle.v1;
    const ProjectedVertex& p2 = triangle.v2;

    // The edge functions are evaluated exactly as written per pixel; only
    // the terms that do not change along a row are taken out of the loop,
    // which leaves every float operation and its operands unchanged.
    const float edge0Dy = p2.y - p1.y, edge0Dx = p2.x - p1.x;
    const float edge1Dy = p0.y - p2.y, edge1Dx = p0.x - p2.x;
    std::uint8_t* const pixels = framebuffer.pixels.data();
    float* const depths = depthBuffer.data();

    for (int py = minY; py <= maxY; ++py) {
        const float cy = static_cast<float>(py) + 0.5f;
        const float row0 = edge0Dx * (cy - p1.y);
        const float row1 = edge1Dx * (cy - p2.y);
        const std::size_t rowStart = static_cast<std::size_t>(py) * static_cast<std::size_t>(width);
        for (int px = minX; px <= maxX; ++px) {
            const float cx = static_cast<float>(px) + 0.5f;
            const float b0 = (edge0Dy * (cx - p1.x) - row0) / area;
            if (b0 < 0.0f) continue;
            const float b1 = (edge1Dy * (cx - p2.x) - row1) / area;
            if (b1 < 0.0f) continue;
            const float b2 = 1.0f - b0 - b1;
            if (b2 < 0.0f) continue;
            const float depth = (b1 * p1.depth + b0 * p0.depth) + b2 * p2.depth;
            const std::size_t i = rowStart + static_cast<std::size_t>(px);
            if (!(depth < depths[i])) continue;
            const float u = (b1 * p1.u + b0 * p0.u) + b2 * p2.u;
            const float v = (b1 * p1.v + b0 * p0.v) + b2 * p2.v;
            const float light = (b1 * p1.light + b0 * p0.light) + b2 * p2.light;
            shadeFragment(pixels + i * 4, depth, u, v, light, blend);
            if (depthWrite) depths[i] = depth;
        }
    }
}

}  // namespace brix::render
