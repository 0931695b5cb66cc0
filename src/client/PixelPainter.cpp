/*
 * Implements the painter by writing RGBA bytes straight into its own picture, four bytes per
 * pixel. Each drawing call first turns game coordinates into whole pixels through scaled, which
 * multiplies by the current scale and rounds. Rectangles and glyph cells then go through fill,
 * which clamps the span to the picture, and every pixel finally passes through put, which drops
 * anything outside. Only image works on the picture's bytes directly, copying or stretching a
 * world framebuffer. The picture keeps whatever was drawn until it is painted over, so a frame
 * starts with clear or image.
 */
#include "client/PixelPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "client/HudFont.h"

namespace brix::client {

// The picture starts fully white and opaque: every byte, alpha included, is 255.
PixelPainter::PixelPainter(std::int32_t width, std::int32_t height) {
    picture_.width = width;
    picture_.height = height;
    picture_.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                           255);
}

// Rounds value times scale to a whole pixel; example: scale 2 and value 3.3 give round(6.6) = 7.
// Clamping to one billion either way keeps the callers' sums such as x + scaled(w) far from int64
// overflow and avoids casting an out-of-range double.
std::int64_t PixelPainter::scaled(float value) const {
    const double result = std::round(static_cast<double>(value) * static_cast<double>(scale_));
    // Far outside any picture either way; NaN counts as outside.
    if (!(result > -1e9)) return -1'000'000'000;
    if (result > 1e9) return 1'000'000'000;
    return static_cast<std::int64_t>(result);
}

void PixelPainter::put(std::int64_t x, std::int64_t y, PaintColour colour) {
    // Every drawing path ends here, so this check is what keeps writes inside the picture. The
    // byte index is (y * width + x) * 4; example: width 848 and pixel (2, 1) start at byte 3400.
    if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) return;
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture_.width) +
                            static_cast<std::size_t>(x)) *
                           4;
    picture_.pixels[at] = colour.r;
    picture_.pixels[at + 1] = colour.g;
    picture_.pixels[at + 2] = colour.b;
    picture_.pixels[at + 3] = 255;
}

// Fills x0 <= x < x1, y0 <= y < y1.
void PixelPainter::fill(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                        PaintColour colour) {
    // Clamping before the loops keeps the work proportional to the visible area, so a rectangle a
    // billion pixels wide costs no more than one the size of the picture. An empty or inverted
    // span draws nothing.
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min<std::int64_t>(x1, picture_.width);
    y1 = std::min<std::int64_t>(y1, picture_.height);
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) put(x, y, colour);
    }
}

void PixelPainter::clear(PaintColour colour) {
    fill(0, 0, picture_.width, picture_.height, colour);
}

void PixelPainter::image(const render::Framebuffer& picture) {
    if (picture.width == picture_.width && picture.height == picture_.height &&
        picture.pixels.size() == picture_.pixels.size()) {
        // Same size is a straight byte copy, so the source's alpha bytes are copied as they are
        // rather than set to 255.
        std::memcpy(picture_.pixels.data(), picture.pixels.data(), picture_.pixels.size());
        return;
    }
    // Another size is stretched, nearest pixel.
    if (picture.width <= 0 || picture.height <= 0) return;
    for (std::int32_t y = 0; y < picture_.height; ++y) {
        // The nearest source row is y * source height / picture height, done in int64 so the
        // product cannot overflow; example: a 240-row source on a 480-row picture reads row 479 *
        // 240 / 480 = 239.
        const auto sy = static_cast<std::size_t>(static_cast<std::int64_t>(y) * picture.height /
                                                 picture_.height);
        for (std::int32_t x = 0; x < picture_.width; ++x) {
            const auto sx = static_cast<std::size_t>(static_cast<std::int64_t>(x) * picture.width /
                                                     picture_.width);
            const std::size_t from = (sy * static_cast<std::size_t>(picture.width) + sx) * 4;
            // A source whose pixel array is shorter than its width and height claim skips those
            // pixels instead of reading past the end; they keep what the picture held.
            if (from + 3 >= picture.pixels.size()) continue;
            put(x, y, {picture.pixels[from], picture.pixels[from + 1], picture.pixels[from + 2]});
        }
    }
}

void PixelPainter::fillRect(const PaintRect& rect, PaintColour colour) {
    const std::int64_t x = scaled(rect.x);
    const std::int64_t y = scaled(rect.y);
    // The size is scaled apart from the corner, so the right edge is round(x * s) + round(w * s),
    // not round((x + w) * s); a zero or negative size draws nothing.
    fill(x, y, x + scaled(rect.w), y + scaled(rect.h), colour);
}

void PixelPainter::outlineRect(const PaintRect& rect, PaintColour colour) {
    const std::int64_t x0 = scaled(rect.x);
    const std::int64_t y0 = scaled(rect.y);
    const std::int64_t x1 = x0 + scaled(rect.w);
    const std::int64_t y1 = y0 + scaled(rect.h);
    // The right and bottom edges are the last column x1 - 1 and last row y1 - 1, inside the span
    // fillRect would fill; a one-pixel rectangle gets the same pixel four times.
    if (x1 <= x0 || y1 <= y0) return;
    fill(x0, y0, x1, y0 + 1, colour);
    fill(x0, y1 - 1, x1, y1, colour);
    fill(x0, y0, x0 + 1, y1, colour);
    fill(x1 - 1, y0, x1, y1, colour);
}

void PixelPainter::line(float x1, float y1, float x2, float y2, PaintColour colour) {
    // Bresenham's line, both ends included; the picture clips each pixel.
    std::int64_t x = scaled(x1);
    std::int64_t y = scaled(y1);
    const std::int64_t xEnd = scaled(x2);
    const std::int64_t yEnd = scaled(y2);
    const std::int64_t dx = std::abs(xEnd - x);
    // dy is kept negative so that the error test needs no sign changes: x steps when 2 * error >=
    // dy, y steps when 2 * error <= dx, both for a diagonal step. Example: from (0, 0) to (2, 1),
    // error starts at 1 and the pixels are (0, 0), (1, 1), (2, 1).
    const std::int64_t dy = -std::abs(yEnd - y);
    // A line that long lies mostly outside: it is not walked.
    if (dx > 4 * static_cast<std::int64_t>(picture_.width) ||
        -dy > 4 * static_cast<std::int64_t>(picture_.height)) {
        return;
    }
    const std::int64_t stepX = x < xEnd ? 1 : -1;
    const std::int64_t stepY = y < yEnd ? 1 : -1;
    std::int64_t error = dx + dy;
    for (;;) {
        put(x, y, colour);
        if (x == xEnd && y == yEnd) break;
        const std::int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

void PixelPainter::text(float x, float y, std::string_view utf8, PaintColour colour) {
    const std::int64_t left = scaled(x);
    const std::int64_t top = scaled(y);
    // Each font pixel becomes a square of cell pixels, at least one so tiny scales still draw; at
    // scale 2 a glyph covers 16 x 16 pixels and the next starts 16 pixels to the right.
    const std::int64_t cell = std::max<std::int64_t>(1, scaled(1.0f));
    std::int64_t column = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        // at moves forward only inside nextCodePoint, so the loop ends only through that call.
        const HudGlyph& glyph = hudGlyph(nextCodePoint(utf8, at));
        const std::int64_t glyphLeft = left + column * 8 * cell;
        // Glyphs past the right edge could not show, so the rest of the string is dropped; glyphs
        // left of the picture are still walked and clipped by fill.
        if (glyphLeft >= picture_.width) break;
        for (std::int64_t row = 0; row < 8; ++row) {
            const std::uint8_t bits = glyph[static_cast<std::size_t>(row)];
            for (std::int64_t bit = 0; bit < 8; ++bit) {
                // Each row is one byte with the leftmost pixel in the top bit, 0x80.
                if ((bits & (0x80 >> bit)) == 0) continue;
                fill(glyphLeft + bit * cell, top + row * cell, glyphLeft + (bit + 1) * cell,
                     top + (row + 1) * cell, colour);
            }
        }
        ++column;
    }
}

}  // namespace brix::client
