#pragma once

#include "client/Painter.h"
#include "render/Framebuffer.h"

namespace brix::client {

// Paints into a framebuffer of its own on the CPU, for a platform that shows
// finished pictures (the browser's page). Coordinates are rounded to whole
// pixels; what falls outside the picture is cut off.
class PixelPainter : public Painter {
public:
    PixelPainter(std::int32_t width, std::int32_t height);

    void clear(PaintColour colour) override;
    void image(const render::Framebuffer& picture) override;
    void fillRect(const PaintRect& rect, PaintColour colour) override;
    void outlineRect(const PaintRect& rect, PaintColour colour) override;
    void line(float x1, float y1, float x2, float y2, PaintColour colour) override;
    void text(float x, float y, std::string_view utf8, PaintColour colour) override;
    void setScale(float scale) override { scale_ = scale > 0.0f ? scale : 1.0f; }
    float smallWindowTextScale() const override { return 1.0f; }

    const render::Framebuffer& picture() const { return picture_; }

private:
    void put(std::int64_t x, std::int64_t y, PaintColour colour);
    void fill(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
              PaintColour colour);
    std::int64_t scaled(float value) const;

    render::Framebuffer picture_;
    float scale_ = 1.0f;
};

}  // namespace brix::client
