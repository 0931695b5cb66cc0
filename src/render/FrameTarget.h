#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "render/Framebuffer.h"
#include "render/Rasterizer.h"

namespace brix::render {

// The colour image and the depth buffer that frames are drawn into. The
// caller owns it and hands the same target to every frame, so drawing a frame
// allocates nothing once the target has its size.
class FrameTarget {
public:
    // Sizes below 1 count as 1. Keeps the memory when the size stays.
    void resize(std::int32_t width, std::int32_t height) {
        image_.width = width < 1 ? 1 : width;
        image_.height = height < 1 ? 1 : height;
        const std::size_t pixels =
            static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(image_.height);
        image_.pixels.resize(pixels * 4);
        depth_.resize(pixels, std::numeric_limits<float>::infinity());
    }

    std::int32_t width() const { return image_.width; }
    std::int32_t height() const { return image_.height; }
    Framebuffer& image() { return image_; }
    const Framebuffer& image() const { return image_; }
    DepthBuffer& depth() { return depth_; }

private:
    Framebuffer image_;
    DepthBuffer depth_;
};

}  // namespace brix::render
