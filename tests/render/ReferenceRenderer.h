#pragma once

// A deliberately plain renderer written straight from the rendering rules:
// per-cell World reads, every vertex projected on its own, every pixel's
// weights computed in full, the outline walked step by step. The real
// renderer must produce exactly the same bytes. The clear look is written
// here from its rules too (light of the cell in front of a face, a shade per
// direction, the palette's colour per block); only the palette's colours are
// taken from the renderer, as data.

#include <cstdint>
#include <vector>

#include "render/SoftwareRenderer.h"

namespace brix::render::reference {

ChunkMesh buildChunkMesh(const world::World& world, std::int32_t chunkX, std::int32_t chunkZ,
                         Look look = Look::Classic);
ProjectedVertex projectVertex(const MeshVertex& vertex, const Camera& camera, std::int32_t width,
                              std::int32_t height);
void projectTriangles(const std::vector<MeshVertex>& vertices, const Camera& camera,
                      std::int32_t width, std::int32_t height, std::vector<ScreenTriangle>& out);
void shadePixel(Framebuffer& framebuffer, DepthBuffer& depthBuffer, std::int32_t px,
                std::int32_t py, float depth, float u, float v, float light, bool blend,
                bool depthWrite, Look look = Look::Classic);
void rasterizeTriangle(Framebuffer& framebuffer, DepthBuffer& depthBuffer,
                       const ScreenTriangle& triangle, bool blend, bool depthWrite,
                       Look look = Look::Classic);
// The classic walk; endpoints must be small enough to walk.
void drawLine(Framebuffer& framebuffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1);
void drawSelectionOutline(Framebuffer& framebuffer, const Camera& camera,
                          const BlockSelection& selection);
Framebuffer renderFrame(const world::World& world, const Camera& camera, std::int32_t width,
                        std::int32_t height, std::int32_t chunkRadius,
                        const BlockSelection& selection, Look look = Look::Classic);

}  // namespace brix::render::reference
