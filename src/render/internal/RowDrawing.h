#pragma once

#include <cstdint>

#include "EdgeMargins.h"
#include "render/Rasterizer.h"

// What the one-pixel rasterizer and its wide row drawer share: the shading
// parameters of a look, the constants of one triangle and the pixel runs of
// its rows.
namespace brix::render::rows {

// How a look turns a tile and a light value into a colour: the tile's base
// colour from a table of `columns` tiles per row, and brightness =
// clamp(light * lightScale + lightOffset, lightFloor, 1).
struct Shading {
    const float (*rgb)[3];
    int columns;
    float lightScale;
    float lightOffset;
    float lightFloor;
};

// One triangle as its rows are drawn: the vertices and the edge terms that
// do not change along a row.
struct TriangleSetup {
    const ProjectedVertex* p0;
    const ProjectedVertex* p1;
    const ProjectedVertex* p2;
    float area;
    float edge0Dy, edge0Dx;
    float edge1Dy, edge1Dx;
    bool blend;
    bool depthWrite;
    // Finite coordinates, area, depths and lights of moderate size: then no
    // drawn pixel can get a NaN depth or light, and the check for one is
    // left out.
    bool plainValues;
    const Shading* shading;
};

// Pixels first..last (inclusive, on screen) of row py that may pass the
// edge tests, with the row's edge terms edge0Dx * (cy - y1) and
// edge1Dx * (cy - y2).
struct RowSpan {
    std::int32_t py;
    std::int32_t first;
    std::int32_t last;
    float row0;
    float row1;
};

// Draws one pixel of a span exactly as the one-pixel rasterizer does.
using PixelDrawer = void (*)(const TriangleSetup& triangle, const RowSpan& span, std::int32_t px,
                             std::uint8_t* pixels, float* depths, std::int32_t width);

// Whether this machine runs the wide row drawer (eight pixels per step).
bool wideRowsSupported();

// Draws every pixel of the spans, eight neighbours at a time, with the same
// float operations per pixel as the one-pixel rasterizer, so the bytes and
// depths written are the same. Pixels with values the vector shortcuts do
// not cover (NaN light or depth) go to drawPixel. Needs width >= 8 and
// wideRowsSupported().
void drawSpansWide(const TriangleSetup& triangle, const RowSpan* spans, int count,
                   std::uint8_t* pixels, float* depths, std::int32_t width, PixelDrawer drawPixel);

// The same for rows firstRow..lastRow of the triangle, each row's run cut
// from minX..maxX by the margins alone. For triangles whose margins cut both
// first edges, and the third one where its test is monotone along a row.
void drawRowsWide(const TriangleSetup& triangle, const EdgeMargins& margins, std::int32_t firstRow,
                  std::int32_t lastRow, std::int32_t minX, std::int32_t maxX, std::uint8_t* pixels,
                  float* depths, std::int32_t width, PixelDrawer drawPixel);

}  // namespace brix::render::rows
