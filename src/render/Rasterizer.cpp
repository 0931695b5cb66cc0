#include "render/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "internal/EdgeMargins.h"
#include "internal/RowDrawing.h"
#include "render/BlockPalette.h"
#include "render/RenderConstants.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRIX_RASTER_SSE2 1
#ifdef __EMSCRIPTEN__
#include <wasm_simd128.h>
#endif
#endif

namespace brix::render {

namespace {

// Float to int conversions below are written so that NaN and values outside
// the int range never reach the conversion itself.

// Tile index 0..last of an atlas coordinate already scaled by 16.
inline int tileIndex(float floored, int last) {
    if (!(floored >= 1.0f)) return 0;  // also NaN
    if (floored >= static_cast<float>(last)) return last;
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

// floor() for the atlas coordinates: truncation corrected downwards, which
// is exact for every float of magnitude below 2^22 and cheaper than the
// library call on plain SSE2; other values take the library path. (For -0
// it gives +0, which selects the same tile and checker cell.)
inline float floorOf(float value) {
    if (value > -4194304.0f && value < 4194304.0f) {
        const float truncated = static_cast<float>(static_cast<int>(value));
        return truncated > value ? truncated - 1.0f : truncated;
    }
    return std::floor(value);
}

// Base colour of every atlas tile, as the integer hash of its column and row.
struct TileColours {
    float rgb[kAtlasTiles * kAtlasTiles][3];
    TileColours() {
        for (int tv = 0; tv < kAtlasTiles; ++tv) {
            for (int tu = 0; tu < kAtlasTiles; ++tu) {
                float* colour = rgb[tv * kAtlasTiles + tu];
                const Rgb base = classicTileColour(tu, tv);
                colour[0] = static_cast<float>(base.r);
                colour[1] = static_cast<float>(base.g);
                colour[2] = static_cast<float>(base.b);
            }
        }
    }
};
const TileColours kTileColours;

using rows::Shading;

// The classic look's brightness keeps the 0.18 floor; the clear look's mesh
// already holds the final brightness, so it passes through unchanged.
Shading shadingOf(Look look) {
    if (look == Look::Clear) {
        return {clearPaletteColours().rgb, kPaletteColumns, 1.0f, 0.0f, 0.0f};
    }
    return {kTileColours.rgb, kAtlasTiles, kLightScale, kLightFloor, kLightFloor};
}

// Colours one on-screen fragment that already passed the depth test.
inline void shadeFragment(std::uint8_t* pixel, float depth, float u, float v, float light,
                          bool blend, const Shading& shading) {
    const float su = u * 16.0f;
    const float sv = v * 16.0f;
    const float floorU = floorOf(su);
    const float floorV = floorOf(sv);
    const int tu = tileIndex(floorU, shading.columns - 1);
    const int tv = tileIndex(floorV, kAtlasTiles - 1);
    const int cu = checkerCell(su - floorU);
    const int cv = checkerCell(sv - floorV);
    const float checker = ((cu + cv) & 1) ? kCheckerFactor : 1.0f;

    float brightness = light * shading.lightScale + shading.lightOffset;
    if (brightness < shading.lightFloor) brightness = shading.lightFloor;
    if (brightness > 1.0f) brightness = 1.0f;

    float fog = (depth - kFogStart) / kFogRange;
    if (fog < 0.0f) fog = 0.0f;
    if (fog > kFogMax) fog = kFogMax;

    const float* base = shading.rgb[tv * shading.columns + tu];
    const float sky[3] = {kSkyR, kSkyG, kSkyB};
    const float shade = checker * brightness;
    const float keep = 1.0f - fog;
    for (int channel = 0; channel < 3; ++channel) {
        float c = base[channel] * shade * keep + fog * sky[channel];
        if (blend) c = static_cast<float>(pixel[channel]) * kBlendOld + c * kBlendNew;
        pixel[channel] = toByte(c);
    }
    pixel[3] = 255;
}

// Smallest pixel index whose cell may hold part of a span starting at
// `low`, clamped to 0..limit (limit when the span starts beyond it). Within
// 0..limit floor is truncation.
inline int floorClamped(float low, int limit) {
    if (!(low >= 0.0f)) return 0;
    if (low >= static_cast<float>(limit)) return limit;
    return static_cast<int>(low);
}

// Largest pixel index for a span ending at `high`, clamped to -1..last.
// Within -1..last ceil is truncation plus one for a fraction.
inline int ceilClamped(float high, int last) {
    if (!(high > -1.0f)) return -1;
    if (high >= static_cast<float>(last)) return last;
    const int whole = static_cast<int>(high);
    return static_cast<float>(whole) < high ? whole + 1 : whole;
}

// Start guess for a run search: the pixel whose centre is nearest to
// `position`, clamped to first..last (NaN and infinities included).
inline int guessPixel(double position, int first, int last) {
    if (!(position >= static_cast<double>(first))) return first;
    if (position >= static_cast<double>(last)) return last;
    return static_cast<int>(std::floor(position + 0.5));
}

// Narrows first..last to the run of pixels where the monotone test `inside`
// holds: direction +1 means false then true along the row, -1 true then
// false, 0 the same for every pixel. `estimate` is where the test is
// expected to change. Returns false when no pixel of the range passes.
template <typename Inside>
bool narrowRun(const Inside& inside, int direction, double estimate, int& first, int& last) {
    if (first > last) return false;
    if (direction == 0) return inside(first);
    int pixel = guessPixel(estimate, first, last);
    if (direction > 0) {
        // Find the first passing pixel.
        if (inside(pixel)) {
            while (pixel > first && inside(pixel - 1)) --pixel;
        } else {
            do {
                ++pixel;
            } while (pixel <= last && !inside(pixel));
        }
        first = pixel;
    } else {
        // Find the last passing pixel.
        if (inside(pixel)) {
            while (pixel < last && inside(pixel + 1)) ++pixel;
        } else {
            do {
                --pixel;
            } while (pixel >= first && !inside(pixel));
        }
        last = pixel;
    }
    return first <= last;
}

#ifdef BRIX_RASTER_SSE2
// Truncation toward zero of lanes that lie inside the int range: every use
// below clamps or checks its lanes first, or drops the lanes it does not
// check. WebAssembly's SSE2 layer builds _mm_cvttps_epi32 lane by lane from
// library calls; its own saturating truncation gives the same ints for such
// lanes in one instruction.
inline __m128i truncateLanes(__m128 value) {
#ifdef __EMSCRIPTEN__
    return wasm_i32x4_trunc_sat_f32x4(_mm_castps_si128(value));
#else
    return _mm_cvttps_epi32(value);
#endif
}

// Four neighbouring pixels of one row at once, for opaque drawing. Every
// lane performs the same IEEE float operations in the same order as the
// one-pixel path (SSE arithmetic is the scalar arithmetic, lane by lane), so
// the bytes written are the same. Groups with values the shortcuts below do
// not cover (NaN, huge atlas coordinates) are left to the one-pixel path.
struct FourPixels {
    const ProjectedVertex& p0;
    const ProjectedVertex& p1;
    const ProjectedVertex& p2;
    float area, edge0Dy, edge1Dy, row0, row1;
    bool depthWrite;
    const Shading& shading;

    // Returns false, having changed nothing, when the group needs the
    // one-pixel path.
    bool draw(int px, std::uint8_t* rowPixels, float* rowDepths) const {
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 cx = _mm_add_ps(
            _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(px), _mm_setr_epi32(0, 1, 2, 3))),
            _mm_set1_ps(0.5f));
        const __m128 areaV = _mm_set1_ps(area);
        const __m128 b0 = _mm_div_ps(
            _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(edge0Dy), _mm_sub_ps(cx, _mm_set1_ps(p1.x))),
                       _mm_set1_ps(row0)),
            areaV);
        const __m128 b1 = _mm_div_ps(
            _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(edge1Dy), _mm_sub_ps(cx, _mm_set1_ps(p2.x))),
                       _mm_set1_ps(row1)),
            areaV);
        const __m128 b2 = _mm_sub_ps(_mm_sub_ps(one, b0), b1);
        // "Not below zero", so NaN weights pass exactly as in the one-pixel path.
        __m128 mask = _mm_and_ps(_mm_and_ps(_mm_cmpnlt_ps(b0, zero), _mm_cmpnlt_ps(b1, zero)),
                                 _mm_cmpnlt_ps(b2, zero));
        if (_mm_movemask_ps(mask) == 0) return true;

        const auto lerp = [&](float a0, float a1, float a2) {
            return _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(b1, _mm_set1_ps(a1)), _mm_mul_ps(b0, _mm_set1_ps(a0))),
                _mm_mul_ps(b2, _mm_set1_ps(a2)));
        };
        const __m128 depth = lerp(p0.depth, p1.depth, p2.depth);
        float* depthSlot = rowDepths + px;
        const __m128 stored = _mm_loadu_ps(depthSlot);
        mask = _mm_and_ps(mask, _mm_cmplt_ps(depth, stored));
        const int lanes = _mm_movemask_ps(mask);
        if (lanes == 0) return true;

        const __m128 u = lerp(p0.u, p1.u, p2.u);
        const __m128 v = lerp(p0.v, p1.v, p2.v);
        const __m128 light = lerp(p0.light, p1.light, p2.light);
        const __m128 su = _mm_mul_ps(u, _mm_set1_ps(16.0f));
        const __m128 sv = _mm_mul_ps(v, _mm_set1_ps(16.0f));
        // The shortcuts need finite light and depth and atlas coordinates
        // whose floor the truncation trick gets right.
        const __m128 limit = _mm_set1_ps(4194304.0f);
        const __m128 negativeLimit = _mm_set1_ps(-4194304.0f);
        const __m128 usable = _mm_and_ps(
            _mm_and_ps(_mm_and_ps(_mm_cmplt_ps(su, limit), _mm_cmpgt_ps(su, negativeLimit)),
                       _mm_and_ps(_mm_cmplt_ps(sv, limit), _mm_cmpgt_ps(sv, negativeLimit))),
            _mm_and_ps(_mm_cmpord_ps(light, light), _mm_cmpord_ps(depth, depth)));
        if ((_mm_movemask_ps(usable) & lanes) != lanes) return false;

        const auto floorOf4 = [](__m128 value) {
            const __m128 truncated = _mm_cvtepi32_ps(truncateLanes(value));
            return _mm_sub_ps(truncated,
                              _mm_and_ps(_mm_cmpgt_ps(truncated, value), _mm_set1_ps(1.0f)));
        };
        const __m128 floorU = floorOf4(su);
        const __m128 floorV = floorOf4(sv);
        const __m128 lastColumn = _mm_set1_ps(static_cast<float>(shading.columns - 1));
        const __m128 lastRow = _mm_set1_ps(static_cast<float>(kAtlasTiles - 1));
        const __m128i tu = truncateLanes(_mm_min_ps(_mm_max_ps(floorU, zero), lastColumn));
        const __m128i tv = truncateLanes(_mm_min_ps(_mm_max_ps(floorV, zero), lastRow));
        const __m128 cells = _mm_set1_ps(kCheckerCells);
        const __m128i cu = truncateLanes(_mm_mul_ps(_mm_sub_ps(su, floorU), cells));
        const __m128i cv = truncateLanes(_mm_mul_ps(_mm_sub_ps(sv, floorV), cells));
        const __m128i odd = _mm_and_si128(_mm_add_epi32(cu, cv), _mm_set1_epi32(1));
        const __m128 oddMask = _mm_castsi128_ps(_mm_cmpeq_epi32(odd, _mm_set1_epi32(1)));
        const __m128 checker = _mm_or_ps(_mm_and_ps(oddMask, _mm_set1_ps(kCheckerFactor)),
                                         _mm_andnot_ps(oddMask, one));

        const __m128 brightness =
            _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(light, _mm_set1_ps(shading.lightScale)),
                                             _mm_set1_ps(shading.lightOffset)),
                                  _mm_set1_ps(shading.lightFloor)),
                       one);
        const __m128 fog = _mm_min_ps(
            _mm_max_ps(
                _mm_div_ps(_mm_sub_ps(depth, _mm_set1_ps(kFogStart)), _mm_set1_ps(kFogRange)),
                zero),
            _mm_set1_ps(kFogMax));
        const __m128 shade = _mm_mul_ps(checker, brightness);
        const __m128 keep = _mm_sub_ps(one, fog);

        alignas(16) std::int32_t tileU[4];
        alignas(16) std::int32_t tileV[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(tileU), tu);
        _mm_store_si128(reinterpret_cast<__m128i*>(tileV), tv);
        const float* base[4];
        for (int k = 0; k < 4; ++k) base[k] = shading.rgb[tileV[k] * shading.columns + tileU[k]];

        const float sky[3] = {kSkyR, kSkyG, kSkyB};
        __m128i packed = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        for (int channel = 0; channel < 3; ++channel) {
            const __m128 colour =
                _mm_setr_ps(base[0][channel], base[1][channel], base[2][channel], base[3][channel]);
            const __m128 c = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(colour, shade), keep),
                                        _mm_mul_ps(fog, _mm_set1_ps(sky[channel])));
            const __m128i value =
                truncateLanes(_mm_min_ps(_mm_max_ps(c, zero), _mm_set1_ps(255.0f)));
            packed = _mm_or_si128(packed, _mm_slli_epi32(value, 8 * channel));
        }

        // Write the passing lanes only: R, G, B, A bytes and the depth.
        std::uint8_t* pixelSlot = rowPixels + static_cast<std::size_t>(px) * 4;
        const __m128i laneMask = _mm_castps_si128(mask);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixelSlot));
        const __m128i merged =
            _mm_or_si128(_mm_and_si128(laneMask, packed), _mm_andnot_si128(laneMask, old));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixelSlot), merged);
        if (depthWrite) {
            _mm_storeu_ps(depthSlot,
                          _mm_or_ps(_mm_and_ps(mask, depth), _mm_andnot_ps(mask, stored)));
        }
        return true;
    }
};
#endif

// One pixel of a span: the three edge tests, the interpolation, the depth
// test and the shading, each float operation as the rules write it.
void drawOnePixel(const rows::TriangleSetup& t, const rows::RowSpan& span, std::int32_t px,
                  std::uint8_t* pixels, float* depths, std::int32_t width) {
    const ProjectedVertex& p0 = *t.p0;
    const ProjectedVertex& p1 = *t.p1;
    const ProjectedVertex& p2 = *t.p2;
    const float cx = static_cast<float>(px) + 0.5f;
    const float b0 = (t.edge0Dy * (cx - p1.x) - span.row0) / t.area;
    if (b0 < 0.0f) return;
    const float b1 = (t.edge1Dy * (cx - p2.x) - span.row1) / t.area;
    if (b1 < 0.0f) return;
    const float b2 = 1.0f - b0 - b1;
    if (b2 < 0.0f) return;
    const float depth = (b1 * p1.depth + b0 * p0.depth) + b2 * p2.depth;
    const std::size_t i = static_cast<std::size_t>(span.py) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(px);
    if (!(depth < depths[i])) return;
    const float u = (b1 * p1.u + b0 * p0.u) + b2 * p2.u;
    const float v = (b1 * p1.v + b0 * p0.v) + b2 * p2.v;
    const float light = (b1 * p1.light + b0 * p0.light) + b2 * p2.light;
    shadeFragment(pixels + i * 4, depth, u, v, light, t.blend, *t.shading);
    if (t.depthWrite) depths[i] = depth;
}

RasterWidth widestSupported() {
    if (rows::wideRowsSupported()) return RasterWidth::EightPixels;
#ifdef BRIX_RASTER_SSE2
    return RasterWidth::FourPixels;
#else
    return RasterWidth::OnePixel;
#endif
}

std::atomic<RasterWidth>& chosenWidth() {
    static std::atomic<RasterWidth> chosen{widestSupported()};
    return chosen;
}

}  // namespace

RasterWidth rasterWidth() {
    return chosenWidth().load(std::memory_order_relaxed);
}

RasterWidth limitRasterWidth(RasterWidth widest) {
    const RasterWidth width = std::min(widest, widestSupported());
    chosenWidth().store(width, std::memory_order_relaxed);
    return width;
}

void shadePixel(Framebuffer& framebuffer, DepthBuffer& depthBuffer, std::int32_t px,
                std::int32_t py, float depth, float u, float v, float light, bool blend,
                bool depthWrite, Look look) {
    if (px < 0 || py < 0 || px >= framebuffer.width || py >= framebuffer.height) return;
    const std::size_t i =
        static_cast<std::size_t>(py) * static_cast<std::size_t>(framebuffer.width) +
        static_cast<std::size_t>(px);
    // Only strictly nearer fragments are drawn; written as "not nearer" so a
    // NaN depth is rejected too.
    if (!(depth < depthBuffer[i])) return;
    shadeFragment(&framebuffer.pixels[i * 4], depth, u, v, light, blend, shadingOf(look));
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

bool triangleRows(const ScreenTriangle& triangle, std::int32_t width, std::int32_t height,
                  std::int32_t& firstRow, std::int32_t& lastRow) {
    float area = 0.0f;
    PixelBox box{};
    if (!triangleBox(triangle, width, height, area, box)) return false;
    firstRow = box.minY;
    lastRow = box.maxY;
    return true;
}

void rasterizeTriangle(Framebuffer& framebuffer, DepthBuffer& depthBuffer,
                       const ScreenTriangle& triangle, bool blend, bool depthWrite, Look look) {
    rasterizeTriangleRows(framebuffer, depthBuffer, triangle, blend, depthWrite, 0,
                          framebuffer.height, look);
}

void rasterizeTriangleRows(Framebuffer& framebuffer, DepthBuffer& depthBuffer,
                           const ScreenTriangle& triangle, bool blend, bool depthWrite,
                           std::int32_t rowBegin, std::int32_t rowEnd, Look look) {
    const int width = framebuffer.width;
    const Shading shading = shadingOf(look);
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
    // Weights of drawn pixels lie in 0..1 (about), so with moderate vertex
    // values every interpolated value is finite.
    const auto moderate = [](float value) { return value > -1e30f && value < 1e30f; };
    const bool plainValues = moderate(p0.x) && moderate(p0.y) && moderate(p1.x) && moderate(p1.y) &&
                             moderate(p2.x) && moderate(p2.y) && moderate(area) &&
                             moderate(p0.depth) && moderate(p1.depth) && moderate(p2.depth) &&
                             moderate(p0.light) && moderate(p1.light) && moderate(p2.light);
    const rows::TriangleSetup setup{&p0,     &p1,     &p2,   area,       edge0Dy,     edge0Dx,
                                    edge1Dy, edge1Dx, blend, depthWrite, plainValues, &shading};
    const RasterWidth widthInUse = rasterWidth();
    // Rows are collected and drawn eight pixels at a time where the machine
    // can; the wide drawer keeps its eight lanes inside the row.
    const bool wide = widthInUse == RasterWidth::EightPixels && width >= 8;
    [[maybe_unused]] const bool fourWide = widthInUse == RasterWidth::FourPixels;
    constexpr int kSpanBatch = 32;
    rows::RowSpan spans[kSpanBatch];
    int pending = 0;
    const auto flush = [&] {
        if (pending == 0) return;
        rows::drawSpansWide(setup, spans, pending, pixels, depths, width, drawOnePixel);
        pending = 0;
    };

    // A row's run is cut at the edge crossings widened by rounding margins
    // (EdgeMargins). An edge without a margin is narrowed by probing: each
    // edge weight, as computed in float, is a monotone function of px along
    // a row (every step, px + 0.5, minus a constant, times a constant,
    // divided by the area, is a correctly rounded monotone operation), so the
    // pixels that pass its test form one run, whose end is found by testing
    // a few pixels around the estimate from the exact line. Either way only
    // the run limits are found so; every pixel inside is still decided by
    // the full per-pixel test. Very large coordinates skip both, where
    // overflow could break the bounds.
    constexpr float kSearchLimit = 1048576.0f;
    const auto small = [](float value) { return value > -kSearchLimit && value < kSearchLimit; };
    const bool search =
        small(p0.x) && small(p0.y) && small(p1.x) && small(p1.y) && small(p2.x) && small(p2.y);
    const auto direction = [area](float edgeDy) {
        if (edgeDy == 0.0f) return 0;
        return (edgeDy > 0.0f) == (area > 0.0f) ? 1 : -1;
    };
    const int direction0 = direction(edge0Dy);
    const int direction1 = direction(edge1Dy);
    // b2 = (1 - b0) - b1 is monotone too when b0 and b1 do not run against
    // each other.
    const bool b2Monotone = direction0 == 0 || direction1 == 0 || direction0 == direction1;
    const int direction2 = direction0 != 0 ? -direction0 : -direction1;
    // Most runs are cut with arithmetic alone (see EdgeMargins).
    const rows::EdgeMargins margins =
        search ? rows::EdgeMargins(p1.x, p1.y, p2.x, p2.y, area, edge0Dy, edge0Dx, edge1Dy, edge1Dx,
                                   minX, maxX, box.minY, box.maxY)
               : rows::EdgeMargins();

    // The common case: every run is cut by the margins alone, and the wide
    // drawer walks the rows itself.
    if (wide && search && margins.cuts(0) && margins.cuts(1) && (margins.cuts(2) || !b2Monotone)) {
        rows::drawRowsWide(setup, margins, minY, maxY, minX, maxX, pixels, depths, width,
                           drawOnePixel);
        return;
    }

    for (int py = minY; py <= maxY; ++py) {
        const float cy = static_cast<float>(py) + 0.5f;
        const float row0 = edge0Dx * (cy - p1.y);
        const float row1 = edge1Dx * (cy - p2.y);
        const auto weight0 = [&](int px) {
            return (edge0Dy * ((static_cast<float>(px) + 0.5f) - p1.x) - row0) / area;
        };
        const auto weight1 = [&](int px) {
            return (edge1Dy * ((static_cast<float>(px) + 0.5f) - p2.x) - row1) / area;
        };
        int first = minX;
        int last = maxX;
        if (search) {
            if (!margins.cut(py, first, last)) continue;
            // Edges without a margin (level, or too flat for one) are
            // narrowed by probing pixels.
            const auto inside0 = [&](int px) { return !(weight0(px) < 0.0f); };
            const auto inside1 = [&](int px) { return !(weight1(px) < 0.0f); };
            const auto inside2 = [&](int px) { return !(1.0f - weight0(px) - weight1(px) < 0.0f); };
            const double y = static_cast<double>(cy);
            if (!margins.cuts(0)) {
                const double cross0 =
                    static_cast<double>(p1.x) + static_cast<double>(edge0Dx) *
                                                    (y - static_cast<double>(p1.y)) /
                                                    static_cast<double>(edge0Dy);
                if (!narrowRun(inside0, direction0, cross0 - 0.5, first, last)) continue;
            }
            if (!margins.cuts(1)) {
                const double cross1 =
                    static_cast<double>(p2.x) + static_cast<double>(edge1Dx) *
                                                    (y - static_cast<double>(p2.y)) /
                                                    static_cast<double>(edge1Dy);
                if (!narrowRun(inside1, direction1, cross1 - 0.5, first, last)) continue;
            }
            if (!margins.cuts(2) && b2Monotone) {
                const double slope = static_cast<double>(edge0Dy) + static_cast<double>(edge1Dy);
                const double cross2 = (static_cast<double>(area) + static_cast<double>(row0) +
                                       static_cast<double>(row1) +
                                       static_cast<double>(edge0Dy) * static_cast<double>(p1.x) +
                                       static_cast<double>(edge1Dy) * static_cast<double>(p2.x)) /
                                      slope;
                if (!narrowRun(inside2, direction2, cross2 - 0.5, first, last)) continue;
            }
        }
        const rows::RowSpan span{py, first, last, row0, row1};
        if (wide) {
            spans[pending++] = span;
            if (pending == kSpanBatch) flush();
            continue;
        }
        const auto drawPixel = [&](int px) {
            drawOnePixel(setup, span, px, pixels, depths, width);
        };
        int px = first;
#ifdef BRIX_RASTER_SSE2
        if (!blend && fourWide) {
            const std::size_t rowStart =
                static_cast<std::size_t>(py) * static_cast<std::size_t>(width);
            const FourPixels four{p0,      p1,   p2,   area,       edge0Dy,
                                  edge1Dy, row0, row1, depthWrite, shading};
            for (; px + 3 <= last; px += 4) {
                if (!four.draw(px, pixels + rowStart * 4, depths + rowStart)) {
                    for (int k = 0; k < 4; ++k) drawPixel(px + k);
                }
            }
        }
#endif
        for (; px <= last; ++px) drawPixel(px);
    }
    flush();
}

}  // namespace brix::render
