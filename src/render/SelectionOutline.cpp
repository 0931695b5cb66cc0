#include "render/SelectionOutline.h"

#include <algorithm>
#include <cmath>

namespace brix::render {

namespace {

__extension__ typedef __int128 Wide;

void plot(Framebuffer& framebuffer, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= framebuffer.width || y >= framebuffer.height) return;
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(framebuffer.width) +
         static_cast<std::size_t>(x)) *
        4;
    framebuffer.pixels[i] = 255;
    framebuffer.pixels[i + 1] = 255;
    framebuffer.pixels[i + 2] = 255;
    framebuffer.pixels[i + 3] = 255;
}

// Step range [first, last] of n in 0..steps for which start + direction * n
// lies in 0..size-1; first > last when there is none.
void stepsInside(std::int64_t start, std::int64_t direction, std::int64_t size, std::int64_t steps,
                 std::int64_t& first, std::int64_t& last) {
    if (direction > 0) {
        first = -start;
        last = size - 1 - start;
    } else {
        first = start - (size - 1);
        last = start;
    }
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, steps);
}

}  // namespace

// The all-octant Bresenham walk (err = dx + dy; e2 = 2 err; x steps when
// e2 >= dy, y steps when e2 <= dx) visits, for a line whose x distance a is
// at least its y distance b, exactly one pixel per x step n = 0..a, at the
// y step m = floor((2 b n + a) / (2 a)); with the axes swapped otherwise.
// That closed form lets the walk start where the line enters the screen.
void drawOutlineLine(Framebuffer& framebuffer, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                     std::int64_t y1) {
    const std::int64_t a = x1 > x0 ? x1 - x0 : x0 - x1;
    const std::int64_t b = y1 > y0 ? y1 - y0 : y0 - y1;
    const std::int64_t sx = x0 < x1 ? 1 : -1;
    const std::int64_t sy = y0 < y1 ? 1 : -1;
    if (a == 0 && b == 0) {
        plot(framebuffer, x0, y0);
        return;
    }
    std::int64_t first = 0;
    std::int64_t last = 0;
    if (a >= b) {
        stepsInside(x0, sx, framebuffer.width, a, first, last);
        for (std::int64_t n = first; n <= last; ++n) {
            const auto m = static_cast<std::int64_t>((2 * Wide{b} * n + a) / (2 * Wide{a}));
            plot(framebuffer, x0 + sx * n, y0 + sy * m);
        }
    } else {
        stepsInside(y0, sy, framebuffer.height, b, first, last);
        for (std::int64_t m = first; m <= last; ++m) {
            const auto n = static_cast<std::int64_t>((2 * Wide{a} * m + b) / (2 * Wide{b}));
            plot(framebuffer, x0 + sx * n, y0 + sy * m);
        }
    }
}

void drawOutlineLine(Framebuffer& framebuffer, float x0, float y0, float x1, float y1) {
    // int32 truncation is defined only for values in (-2^31 - 1, 2^31).
    const auto fits = [](float value) { return value >= -2147483648.0f && value < 2147483648.0f; };
    if (!fits(x0) || !fits(y0) || !fits(x1) || !fits(y1)) return;
    const auto truncate = [](float value) {
        return static_cast<std::int64_t>(static_cast<std::int32_t>(value));
    };
    drawOutlineLine(framebuffer, truncate(x0), truncate(y0), truncate(x1), truncate(y1));
}

}  // namespace brix::render
