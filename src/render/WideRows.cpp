#include "internal/RowDrawing.h"

#include <cstddef>

#include "render/RenderConstants.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define BRIX_WIDE_ROWS 1
// Only these functions use AVX2; the rest of the program stays portable and
// the choice is made when the program runs. No FMA: every product is rounded
// on its own, as in the one-pixel path.
#define BRIX_AVX2 __attribute__((target("avx2")))
#endif

namespace brix::render::rows {

#ifdef BRIX_WIDE_ROWS

bool wideRowsSupported() {
    static const bool supported = __builtin_cpu_supports("avx2") != 0;
    return supported;
}

namespace {

// The per-triangle constants broadcast once for all of its spans.
struct WideTriangle {
    __m256 p1x, p2x, edge0Dy, edge1Dy, area;
    __m256 d0, d1, d2, u0, u1, u2, v0, v1, v2, l0, l1, l2;
    __m256 lightScale, lightOffset, lightFloor;
    __m256 lastColumn;
    __m256i columns;
};

// The base colour of the tile last seen, broadcast.
struct TileCache {
    int tile = -1;
    __m256 base[3];
};

// Whether every lane of `lanes` holds `value`.
BRIX_AVX2 inline bool allLanesHold(__m256i values, int value, int lanes) {
    const int same = _mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpeq_epi32(values, _mm256_set1_epi32(value))));
    return (same & lanes) == lanes;
}

BRIX_AVX2 inline __m256 lerp8(__m256 b0, __m256 b1, __m256 b2, __m256 a0, __m256 a1, __m256 a2) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(b1, a1), _mm256_mul_ps(b0, a0)),
                         _mm256_mul_ps(b2, a2));
}

// The colour channel `channel` of eight pixels: c = base * shade * keep +
// fog * sky, optionally blended over the old byte, truncated,
// and moved to its byte of the packed pixel.
BRIX_AVX2 inline __m256i channel8(__m256 base, __m256 shade, __m256 keep, __m256 fog, float sky,
                                  bool fogged, bool blend, __m256i old, int channel) {
    __m256 c = _mm256_mul_ps(base, shade);
    // Without fog keep is 1 and fog 0 (or -0): c * 1 + 0 is c itself.
    if (fogged) c = _mm256_add_ps(_mm256_mul_ps(c, keep), _mm256_mul_ps(fog, _mm256_set1_ps(sky)));
    const int shift = 8 * channel;
    if (blend) {
        const __m256 previous = _mm256_cvtepi32_ps(_mm256_and_si256(
            _mm256_srl_epi32(old, _mm_cvtsi32_si128(shift)), _mm256_set1_epi32(0xFF)));
        c = _mm256_add_ps(_mm256_mul_ps(previous, _mm256_set1_ps(kBlendOld)),
                          _mm256_mul_ps(c, _mm256_set1_ps(kBlendNew)));
    }
    // No clamp needed: for a drawn pixel every term is at least 0, the base
    // colour at most 255, shade and keep at most 1, and keep * 255 + fog * sky
    // at most 255, so c lies in 0..255 up to a rounding far below one; its
    // truncation is the clamped byte.
    const __m256i value = _mm256_cvttps_epi32(c);
    return _mm256_sll_epi32(value, _mm_cvtsi32_si128(shift));
}

BRIX_AVX2 inline __attribute__((always_inline)) void drawSpan(
    const TriangleSetup& triangle, const WideTriangle& w, TileCache& cache, const RowSpan& span,
    std::uint8_t* pixels, float* depths, std::int32_t width, PixelDrawer drawPixel) {
    const Shading& shading = *triangle.shading;
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 row0 = _mm256_set1_ps(span.row0);
    const __m256 row1 = _mm256_set1_ps(span.row1);
    // span.last < width, so span.last + 1 cannot overflow.
    const __m256i pastLast = _mm256_set1_epi32(span.last + 1);
    const std::size_t rowStart =
        static_cast<std::size_t>(span.py) * static_cast<std::size_t>(width);
    std::uint8_t* const rowPixels = pixels + rowStart * 4;
    float* const rowDepths = depths + rowStart;

    for (int px = span.first; px <= span.last; px += 8) {
        // Eight lanes from `start`, which stays inside the row; lanes outside
        // px..last are masked off and their pixels written back unchanged.
        // The row belongs to this thread, so that is safe.
        const int start = px <= width - 8 ? px : width - 8;
        const __m256i lanePixel = _mm256_add_epi32(_mm256_set1_epi32(start), laneIndex);
        __m256i inRun = _mm256_cmpgt_epi32(pastLast, lanePixel);
        if (start != px)
            inRun =
                _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(px), lanePixel), inRun);
        const __m256 cx = _mm256_add_ps(_mm256_cvtepi32_ps(lanePixel), _mm256_set1_ps(0.5f));
        const __m256 b0 = _mm256_div_ps(
            _mm256_sub_ps(_mm256_mul_ps(w.edge0Dy, _mm256_sub_ps(cx, w.p1x)), row0), w.area);
        const __m256 b1 = _mm256_div_ps(
            _mm256_sub_ps(_mm256_mul_ps(w.edge1Dy, _mm256_sub_ps(cx, w.p2x)), row1), w.area);
        const __m256 b2 = _mm256_sub_ps(_mm256_sub_ps(one, b0), b1);
        // "Not below zero", so NaN weights pass as in the one-pixel path.
        const __m256 inside = _mm256_and_ps(
            _mm256_and_ps(_mm256_castsi256_ps(inRun), _mm256_cmp_ps(b0, zero, _CMP_NLT_UQ)),
            _mm256_and_ps(_mm256_cmp_ps(b1, zero, _CMP_NLT_UQ),
                          _mm256_cmp_ps(b2, zero, _CMP_NLT_UQ)));
        const int insideLanes = _mm256_movemask_ps(inside);
        if (insideLanes == 0) continue;

        const __m256 depth = lerp8(b0, b1, b2, w.d0, w.d1, w.d2);
        float* const depthSlot = rowDepths + start;
        const __m256 stored = _mm256_loadu_ps(depthSlot);
        const __m256 drawn = _mm256_and_ps(inside, _mm256_cmp_ps(depth, stored, _CMP_LT_OQ));
        const int lanes = _mm256_movemask_ps(drawn);
        if (lanes == 0) continue;

        const __m256 light = lerp8(b0, b1, b2, w.l0, w.l1, w.l2);
        // The clamps below treat NaN differently from the one-pixel path.
        const int ordered =
            triangle.plainValues
                ? lanes
                : _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(light, light, _CMP_ORD_Q),
                                                   _mm256_cmp_ps(depth, depth, _CMP_ORD_Q)));
        if ((ordered & lanes) != lanes) {
            for (int k = 0; k < 8; ++k) {
                if (insideLanes & (1 << k))
                    drawPixel(triangle, span, start + k, pixels, depths, width);
            }
            continue;
        }

        const __m256 u = lerp8(b0, b1, b2, w.u0, w.u1, w.u2);
        const __m256 v = lerp8(b0, b1, b2, w.v0, w.v1, w.v2);
        const __m256 su = _mm256_mul_ps(u, _mm256_set1_ps(16.0f));
        const __m256 sv = _mm256_mul_ps(v, _mm256_set1_ps(16.0f));
        const __m256 floorU = _mm256_round_ps(su, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m256 floorV = _mm256_round_ps(sv, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        // Tile indices clamped to the table; NaN becomes 0 as in tileIndex.
        const __m256i tu =
            _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(floorU, zero), w.lastColumn));
        const __m256i tv = _mm256_cvttps_epi32(_mm256_min_ps(
            _mm256_max_ps(floorV, zero), _mm256_set1_ps(static_cast<float>(kAtlasTiles - 1))));
        const __m256i tile = _mm256_add_epi32(_mm256_mullo_epi32(tv, w.columns), tu);
        const __m256 cells = _mm256_set1_ps(kCheckerCells);
        const __m256i cu = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(su, floorU), cells));
        const __m256i cv = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(sv, floorV), cells));
        const __m256 odd = _mm256_castsi256_ps(
            _mm256_slli_epi32(_mm256_add_epi32(cu, cv), 31));  // sign bit = parity
        const __m256 checker = _mm256_blendv_ps(one, _mm256_set1_ps(kCheckerFactor), odd);
        const __m256 brightness = _mm256_min_ps(
            _mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(light, w.lightScale), w.lightOffset),
                          w.lightFloor),
            one);
        const __m256 shade = _mm256_mul_ps(checker, brightness);

        // Fog is exactly zero up to its start depth.
        const bool fogged =
            (_mm256_movemask_ps(_mm256_cmp_ps(depth, _mm256_set1_ps(kFogStart), _CMP_GT_OQ)) &
             lanes) != 0;
        __m256 fog = zero;
        __m256 keep = one;
        if (fogged) {
            fog = _mm256_min_ps(
                _mm256_max_ps(_mm256_div_ps(_mm256_sub_ps(depth, _mm256_set1_ps(kFogStart)),
                                            _mm256_set1_ps(kFogRange)),
                              zero),
                _mm256_set1_ps(kFogMax));
            keep = _mm256_sub_ps(one, fog);
        }

        // Base colours: one tile for all drawn lanes is the common case, and
        // mostly the tile of the group before.
        __m256 base[3];
        if (cache.tile < 0 || !allLanesHold(tile, cache.tile, lanes)) {
            alignas(32) std::int32_t tiles[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(tiles), tile);
            const int candidate = tiles[__builtin_ctz(static_cast<unsigned>(lanes))];
            if (allLanesHold(tile, candidate, lanes)) {
                cache.tile = candidate;
                const float* rgb = shading.rgb[candidate];
                for (int c = 0; c < 3; ++c) cache.base[c] = _mm256_set1_ps(rgb[c]);
            } else {
                cache.tile = -1;
            }
        }
        if (cache.tile >= 0) {
            for (int c = 0; c < 3; ++c) base[c] = cache.base[c];
        } else {
            const __m256i offsets = _mm256_mullo_epi32(tile, _mm256_set1_epi32(3));
            const float* table = &shading.rgb[0][0];
            for (int c = 0; c < 3; ++c) base[c] = _mm256_i32gather_ps(table + c, offsets, 4);
        }

        std::uint8_t* const pixelSlot = rowPixels + static_cast<std::size_t>(start) * 4;
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixelSlot));
        const bool blend = triangle.blend;
        __m256i packed = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        packed = _mm256_or_si256(packed,
                                 channel8(base[0], shade, keep, fog, kSkyR, fogged, blend, old, 0));
        packed = _mm256_or_si256(packed,
                                 channel8(base[1], shade, keep, fog, kSkyG, fogged, blend, old, 1));
        packed = _mm256_or_si256(packed,
                                 channel8(base[2], shade, keep, fog, kSkyB, fogged, blend, old, 2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixelSlot),
                            _mm256_blendv_epi8(old, packed, _mm256_castps_si256(drawn)));
        if (triangle.depthWrite)
            _mm256_storeu_ps(depthSlot, _mm256_blendv_ps(stored, depth, drawn));
    }
}

BRIX_AVX2 WideTriangle broadcast(const TriangleSetup& triangle) {
    const ProjectedVertex& p0 = *triangle.p0;
    const ProjectedVertex& p1 = *triangle.p1;
    const ProjectedVertex& p2 = *triangle.p2;
    const Shading& shading = *triangle.shading;
    WideTriangle w;
    w.p1x = _mm256_set1_ps(p1.x);
    w.p2x = _mm256_set1_ps(p2.x);
    w.edge0Dy = _mm256_set1_ps(triangle.edge0Dy);
    w.edge1Dy = _mm256_set1_ps(triangle.edge1Dy);
    w.area = _mm256_set1_ps(triangle.area);
    w.d0 = _mm256_set1_ps(p0.depth);
    w.d1 = _mm256_set1_ps(p1.depth);
    w.d2 = _mm256_set1_ps(p2.depth);
    w.u0 = _mm256_set1_ps(p0.u);
    w.u1 = _mm256_set1_ps(p1.u);
    w.u2 = _mm256_set1_ps(p2.u);
    w.v0 = _mm256_set1_ps(p0.v);
    w.v1 = _mm256_set1_ps(p1.v);
    w.v2 = _mm256_set1_ps(p2.v);
    w.l0 = _mm256_set1_ps(p0.light);
    w.l1 = _mm256_set1_ps(p1.light);
    w.l2 = _mm256_set1_ps(p2.light);
    w.lightScale = _mm256_set1_ps(shading.lightScale);
    w.lightOffset = _mm256_set1_ps(shading.lightOffset);
    w.lightFloor = _mm256_set1_ps(shading.lightFloor);
    w.lastColumn = _mm256_set1_ps(static_cast<float>(shading.columns - 1));
    w.columns = _mm256_set1_epi32(shading.columns);
    return w;
}

}  // namespace

BRIX_AVX2 void drawSpansWide(const TriangleSetup& triangle, const RowSpan* spans, int count,
                             std::uint8_t* pixels, float* depths, std::int32_t width,
                             PixelDrawer drawPixel) {
    const WideTriangle w = broadcast(triangle);
    TileCache cache;
    for (int s = 0; s < count; ++s)
        drawSpan(triangle, w, cache, spans[s], pixels, depths, width, drawPixel);
}

BRIX_AVX2 void drawRowsWide(const TriangleSetup& triangle, const EdgeMargins& margins,
                            std::int32_t firstRow, std::int32_t lastRow, std::int32_t minX,
                            std::int32_t maxX, std::uint8_t* pixels, float* depths,
                            std::int32_t width, PixelDrawer drawPixel) {
    const WideTriangle w = broadcast(triangle);
    TileCache cache;
    const float y1 = triangle.p1->y;
    const float y2 = triangle.p2->y;
    for (std::int32_t py = firstRow; py <= lastRow; ++py) {
        int first = minX;
        int last = maxX;
        if (!margins.cut(py, first, last)) continue;
        // The row terms exactly as the one-pixel path computes them.
        const float cy = static_cast<float>(py) + 0.5f;
        const RowSpan span{py, first, last, triangle.edge0Dx * (cy - y1),
                           triangle.edge1Dx * (cy - y2)};
        drawSpan(triangle, w, cache, span, pixels, depths, width, drawPixel);
    }
}

#else

bool wideRowsSupported() {
    return false;
}

void drawSpansWide(const TriangleSetup& triangle, const RowSpan* spans, int count,
                   std::uint8_t* pixels, float* depths, std::int32_t width, PixelDrawer drawPixel) {
    for (int s = 0; s < count; ++s) {
        for (std::int32_t px = spans[s].first; px <= spans[s].last; ++px)
            drawPixel(triangle, spans[s], px, pixels, depths, width);
    }
}

void drawRowsWide(const TriangleSetup& triangle, const EdgeMargins& margins, std::int32_t firstRow,
                  std::int32_t lastRow, std::int32_t minX, std::int32_t maxX, std::uint8_t* pixels,
                  float* depths, std::int32_t width, PixelDrawer drawPixel) {
    for (std::int32_t py = firstRow; py <= lastRow; ++py) {
        int first = minX;
        int last = maxX;
        if (!margins.cut(py, first, last)) continue;
        const float cy = static_cast<float>(py) + 0.5f;
        const RowSpan span{py, first, last, triangle.edge0Dx * (cy - triangle.p1->y),
                           triangle.edge1Dx * (cy - triangle.p2->y)};
        drawSpansWide(triangle, &span, 1, pixels, depths, width, drawPixel);
    }
}

#endif

}  // namespace brix::render::rows
