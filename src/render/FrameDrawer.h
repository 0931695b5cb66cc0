#pragma once

#include <cstdint>
#include <vector>

#include "render/ChunkMesher.h"
#include "render/FrameTarget.h"
#include "render/Framebuffer.h"
#include "render/Look.h"
#include "render/Rasterizer.h"
#include "render/WorkerPool.h"

namespace brix::render {

// Draws frames from chunk meshes on a worker pool. The work of a frame is cut
// into small pieces: one per column for the projection, one per band of pixel
// rows for the drawing (each band draws every triangle that reaches it, in
// frame order, so the image is the same as drawn by one thread). The triangle
// lists are kept from frame to frame and only cleared, so a frame of a size
// drawn before allocates nothing.
class FrameDrawer {
public:
    // Fills the target with the sky, draws the opaque faces of the meshes
    // (in the order given, each mesh in its own order), then every see-through
    // face far to near, then the selection outline. The look must be the one
    // the meshes were built in.
    void draw(WorkerPool& pool, FrameTarget& target, const std::vector<const ChunkMesh*>& meshes,
              const Camera& camera, const BlockSelection& selection, Look look = Look::Classic);

    // Pixel rows per drawing piece when more than one thread draws.
    static constexpr std::int32_t kBandRows = 16;

private:
    struct ColumnTriangles {
        std::vector<ScreenTriangle> opaque;
        std::vector<ScreenTriangle> translucent;
        // Per band, the opaque triangles that reach it, in list order.
        std::vector<std::vector<std::uint32_t>> opaqueBands;
    };

    std::vector<ColumnTriangles> columns_;
    std::vector<ScreenTriangle> seeThrough_;
    std::vector<std::vector<std::uint32_t>> seeThroughBands_;
};

}  // namespace brix::render
