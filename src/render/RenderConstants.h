#pragma once

#include <cstdint>

// Every fixed number of the software renderer, named once.
namespace brix::render {

// Sky: the clear colour of every frame and the colour fog fades towards.
inline constexpr std::uint8_t kSkyR = 105;
inline constexpr std::uint8_t kSkyG = 171;
inline constexpr std::uint8_t kSkyB = 230;

// Projection.
inline constexpr double kChunkScale = 0.0625;  // world units to chunk columns
inline constexpr double kNearLimit = 0.08;     // a vertex must lie deeper than this
inline constexpr double kFocalFactor = 0.92;   // focal length = min(width, height) * this

// Rasterization.
inline constexpr float kDegenerateArea = 0.00001f;  // smaller doubled areas draw nothing

// Shading: a 16 x 16 tile atlas, a 4 x 4 checker inside each tile.
inline constexpr int kAtlasTiles = 16;
inline constexpr float kAtlasTile = 0.0625f;  // one tile in atlas units
inline constexpr float kCheckerCells = 4.0f;
inline constexpr float kCheckerFactor = 0.86f;
inline constexpr float kLightScale = 0.82f;
inline constexpr float kLightFloor = 0.18f;
inline constexpr float kFogStart = 24.0f;
inline constexpr float kFogRange = 42.0f;
inline constexpr float kFogMax = 0.88f;
inline constexpr float kBlendOld = 0.45f;
inline constexpr float kBlendNew = 0.55f;

}  // namespace brix::render
