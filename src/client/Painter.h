#pragma once

#include <cstdint>
#include <string_view>

#include "render/Framebuffer.h"

namespace brix::client {

struct PaintColour {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct PaintRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

// What the screens, the HUD and the overlay draw with, in the game's own
// 848 x 480 coordinates; the platform scales the finished picture to its
// window. Everything is opaque. Text uses an 8 x 8 pixel font, one cell per
// UTF-8 code point.
class Painter {
public:
    static constexpr float kGlyphSize = 8.0f;

    virtual ~Painter() = default;
    virtual void clear(PaintColour colour) = 0;
    // The world picture, stretched over the whole frame.
    virtual void image(const render::Framebuffer& picture) = 0;
    virtual void fillRect(const PaintRect& rect, PaintColour colour) = 0;
    virtual void outlineRect(const PaintRect& rect, PaintColour colour) = 0;
    virtual void line(float x1, float y1, float x2, float y2, PaintColour colour) = 0;
    virtual void text(float x, float y, std::string_view utf8, PaintColour colour) = 0;
    // Multiplies what follows by this factor (1 undoes it).
    virtual void setScale(float scale) = 0;
    // The factor that brings text drawn at the game's size back to whole
    // window pixels when the window is smaller than the game: 1 otherwise.
    virtual float smallWindowTextScale() const = 0;
};

}  // namespace brix::client
