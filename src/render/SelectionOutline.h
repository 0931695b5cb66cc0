#pragma once

#include <cstdint>

#include "render/Framebuffer.h"

namespace brix::render {

// Plots the Bresenham line between two integer points in outline white,
// skipping pixels outside the frame. Only the on-screen part of the line is
// walked, so far-off endpoints cost no more than the screen is wide.
void drawOutlineLine(Framebuffer& framebuffer, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                     std::int64_t y1);

// The same for screen positions, each truncated toward zero to an int32
// first. A line with an end that does not fit an int32 is left out.
void drawOutlineLine(Framebuffer& framebuffer, float x0, float y0, float x1, float y1);

}  // namespace brix::render
