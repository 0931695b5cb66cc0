#pragma once

#include <cstdint>
#include <vector>

#include "render/ChunkMesher.h"
#include "render/Framebuffer.h"
#include "render/Rasterizer.h"
#include "world/World.h"

namespace brix::render {

// Projects one mesh vertex for a width x height frame. Vertices at a view
// depth of 0.08 or less (and vertices whose screen position is not a finite
// float) come back invisible and all zero.
ProjectedVertex projectVertex(const MeshVertex& vertex, const Camera& camera, std::int32_t width,
                              std::int32_t height);

// Appends one ScreenTriangle per group of three vertices whose three
// vertices are visible; trailing vertices that fill no group are ignored.
void projectTriangles(const std::vector<MeshVertex>& vertices, const Camera& camera,
                      std::int32_t width, std::int32_t height, std::vector<ScreenTriangle>& out);

// White wire-frame of the selected unit cube, with no depth test; edges with
// a corner behind the near limit are left out.
void drawSelectionOutline(Framebuffer& framebuffer, const Camera& camera,
                          const BlockSelection& selection);

// One frame of the world seen from the camera: the chunk columns within
// chunkRadius of the camera's column, opaque faces first, then see-through
// faces far to near, then the selection outline, in the given look. Keeps
// nothing between calls.
Framebuffer renderFrame(const world::World& world, const Camera& camera, std::int32_t width,
                        std::int32_t height, std::int32_t chunkRadius,
                        const BlockSelection& selection, Look look = Look::Classic);

// renderFrame with an explicit number of worker threads (1 or more). The
// image does not depend on it; renderFrame picks it from the machine.
Framebuffer renderFrameWithThreads(const world::World& world, const Camera& camera,
                                   std::int32_t width, std::int32_t height,
                                   std::int32_t chunkRadius, const BlockSelection& selection,
                                   int threads, Look look = Look::Classic);

// floor(coordinate / 16): the chunk column of a world coordinate, clamped
// far outside the range of existing chunks (NaN to the low end) so that the
// arithmetic around it cannot overflow.
std::int64_t chunkOfCoordinate(double coordinate);

// The chunk columns renderFrame meshes, in drawing order (x outer, z inner),
// leaving out columns the World does not hold (they mesh to nothing).
std::vector<ChunkPos> columnsInRange(const world::World& world, const Camera& camera,
                                     std::int32_t chunkRadius);

}  // namespace brix::render
