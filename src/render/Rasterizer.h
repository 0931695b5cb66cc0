#pragma once

#include <cstdint>
#include <vector>

#include "render/Framebuffer.h"
#include "render/Look.h"

namespace brix::render {

// A mesh vertex after projection: screen position in pixels (x right,
// y down), view depth, and the attributes carried over from the mesh.
struct ProjectedVertex {
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float light = 0.0f;
    bool visible = false;
};

struct ScreenTriangle {
    ProjectedVertex v0;
    ProjectedVertex v1;
    ProjectedVertex v2;
    float sortDepth = 0.0f;
};

// View depth of the nearest opaque surface per pixel, row-major like the
// framebuffer; +infinity where nothing opaque was drawn yet.
using DepthBuffer = std::vector<float>;

// Fills every pixel whose centre lies inside or on the edge of the triangle.
// Both windings draw; degenerate triangles and triangles with an invisible
// vertex draw nothing.
// The look decides how the atlas tile and light become a colour.
void rasterizeTriangle(Framebuffer& framebuffer, DepthBuffer& depthBuffer,
                       const ScreenTriangle& triangle, bool blend, bool depthWrite,
                       Look look = Look::Classic);

// The same, restricted to the pixel rows rowBegin <= py < rowEnd. Rows are
// independent, so two threads may draw disjoint row ranges of one frame.
void rasterizeTriangleRows(Framebuffer& framebuffer, DepthBuffer& depthBuffer,
                           const ScreenTriangle& triangle, bool blend, bool depthWrite,
                           std::int32_t rowBegin, std::int32_t rowEnd, Look look = Look::Classic);

// Whether rasterizeTriangle would visit any pixel of the triangle: all
// vertices visible, not degenerate, bounding box overlapping the screen.
// Triangles for which this is false can be dropped without changing a pixel.
bool triangleTouchesScreen(const ScreenTriangle& triangle, std::int32_t width, std::int32_t height);

// The same test, also giving the first and last pixel row the triangle's
// rasterization visits (only those rows can change).
bool triangleRows(const ScreenTriangle& triangle, std::int32_t width, std::int32_t height,
                  std::int32_t& firstRow, std::int32_t& lastRow);

// How many neighbouring pixels of a row the rasterizer draws per step: one,
// four (SSE2) or eight (AVX2, when the processor has it). Every width draws
// the same bytes; the widest the machine supports is used unless limited.
enum class RasterWidth : std::uint8_t { OnePixel, FourPixels, EightPixels };

RasterWidth rasterWidth();

// Uses the widest supported width up to `widest` from now on, in every
// thread, and returns it. Meant for tests that compare the widths; call it
// while no frame is being drawn.
RasterWidth limitRasterWidth(RasterWidth widest);

// Colours one fragment if it lies on screen and strictly in front of the
// stored depth: tile colour, checker, light, fog, optional blending. The
// classic look colours a tile of the 16 x 16 atlas by its hash and raises
// light to a floor of 0.18; the clear look colours a tile of the 32 x 16
// palette by its block and takes the light as the brightness itself.
void shadePixel(Framebuffer& framebuffer, DepthBuffer& depthBuffer, std::int32_t px,
                std::int32_t py, float depth, float u, float v, float light, bool blend,
                bool depthWrite, Look look = Look::Classic);

}  // namespace brix::render
