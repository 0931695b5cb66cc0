/*
 * Produces the expected frame for the rasterizer tests by following the rendering steps one at a
 * time. renderFrame fills the frame with the sky colour and the depth buffer with infinity. It
 * meshes every chunk within chunkRadius of the camera's chunk and projects each mesh's vertices
 * three at a time into an opaque list and a see-through list. Opaque triangles are drawn first
 * with depth writes, then see-through ones far to near with blending and no depth writes, and
 * finally the selection outline. buildChunkMesh emits two triangles per exposed face, and
 * rasterizeTriangle hands each covered pixel centre's interpolated values to shadePixel for the
 * depth test, checker, light, fog and blend.
 */
#include "ReferenceRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/BlockPalette.h"

namespace brix::render::reference {

namespace {

// Indexed by face in the same order as kOffsets; each face lists four corners as 0/1 offsets from
// the block's minimum corner, in the order kCornerUV and kOrder use.
constexpr int kCorners[6][4][3] = {
    {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}},
    {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}},
    {{1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
};
// Neighbour direction per face: +x, -x, +y, -y, +z, -z; clearLight's shade table follows the same
// order.
constexpr int kOffsets[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
constexpr float kCornerUV[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
// Splits each quad's corners 0 to 3 into triangles (0, 1, 2) and (0, 2, 3), which share the
// diagonal 0-2.
constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};

// Blocks with these ids go to the translucent list and are drawn blended.
bool translucent(int id) {
    return id == 8 || id == 9 || id == 18 || id == 20;
}

// Clear look: top 1, x sides 0.86, z sides 0.72, bottom 0.52, times a
// level curve that keeps 0.8 of the level above, over a floor of 0.2.
float clearLight(int level, int face) {
    const float shade[6] = {0.86f, 0.86f, 1.0f, 0.52f, 0.72f, 0.72f};
    float falloff = 1.0f;
    // One factor of 0.8 per level below 15, so level 13 gives 0.64 and the top face gets 0.2 +
    // 0.512 = 0.712.
    for (int l = 15; l > level; --l) falloff *= 0.8f;
    return shade[face] * (0.2f + 0.8f * falloff);
}

// A face looking out of the world sees open sky.
int levelInFront(const world::World& world, BlockPos front) {
    if (!world.hasChunkAt(front)) return 15;
    // The brighter of the two light values decides.
    return std::max(world.getSkyLight(front), world.getBlockLight(front));
}

// The clear palette is 32 tiles wide: ids have their own slot, wool data d
// has slot 256 + d.
int slotOf(Block b) {
    // The id is masked to 8 bits and the data to 4, so wool slots run from 256 to 271; data 3
    // gives slot 259, which is column 3, row 8.
    const int id = b.id & 0xFF;
    return id == 35 ? 256 + (b.data & 0xF) : id;
}

// Slots past the wool colours are never meshed; they are black.
Rgb colourOfSlot(int slot) {
    // Slots below 256 use the id's colour with data 0, and the next 16 use id 35's colour with
    // data slot - 256.
    if (slot < 256) return clearBlockColour(slot, 0);
    if (slot < 272) return clearBlockColour(35, slot - 256);
    return {0, 0, 0};
}

}  // namespace

ChunkMesh buildChunkMesh(const world::World& world, std::int32_t chunkX, std::int32_t chunkZ,
                         Look look) {
    ChunkMesh mesh;
    // Covers the chunk's 16 by 16 columns, and each column from y 0 to 127.
    for (int x = chunkX * 16; x <= chunkX * 16 + 15; ++x) {
        for (int z = chunkZ * 16; z <= chunkZ * 16 + 15; ++z) {
            for (int y = 0; y <= 127; ++y) {
                const Block b = world.getBlock({x, y, z});
                if (b.id == 0) continue;
                // In the classic look every face takes this light of the block's own cell, scaled
                // to 0..1.
                const int level =
                    std::max(world.getSkyLight({x, y, z}), world.getBlockLight({x, y, z}));
                const float light = static_cast<float>(level) / 15.0f;
                auto& list = translucent(b.id) ? mesh.translucent : mesh.opaque;
                for (int face = 0; face < 6; ++face) {
                    const Block n = world.getBlock(
                        {x + kOffsets[face][0], y + kOffsets[face][1], z + kOffsets[face][2]});
                    // A face is emitted next to air, for an opaque block next to a see-through
                    // one, and for a see-through block unless the neighbour is the same
                    // see-through id; opaque next to opaque never is.
                    const bool emit = n.id == 0 || (!translucent(b.id) && translucent(n.id)) ||
                                      (translucent(b.id) && !(translucent(n.id) && n.id == b.id));
                    if (!emit) continue;
                    // Classic tile index: id 1, data 0, face 2 gives 19, so column 3 and row 1,
                    // that is u 0.1875 and v 0.0625; rows past 15 wrap.
                    const int tile = b.id * 17 + b.data * 5 + face;
                    float tileU = static_cast<float>(tile & 15) * 0.0625f;
                    float tileV = static_cast<float>((tile >> 4) & 15) * 0.0625f;
                    float faceLight = light;
                    if (look == Look::Clear) {
                        const int slot = slotOf(b);
                        // Clear tiles lie 32 to a row at 1/16 each, so u reaches nearly 2; slot
                        // 259 gives u 0.1875 and v 0.5.
                        tileU = static_cast<float>(slot % 32) * 0.0625f;
                        tileV = static_cast<float>(slot / 32) * 0.0625f;
                        faceLight = clearLight(
                            levelInFront(world, {x + kOffsets[face][0], y + kOffsets[face][1],
                                                 z + kOffsets[face][2]}),
                            face);
                    }
                    // Six vertices per face; each corner's uv is scaled to one 1/16 tile and added
                    // to the tile's origin.
                    for (const int c : kOrder) {
                        list.push_back(
                            {static_cast<float>(x) + static_cast<float>(kCorners[face][c][0]),
                             static_cast<float>(y) + static_cast<float>(kCorners[face][c][1]),
                             static_cast<float>(z) + static_cast<float>(kCorners[face][c][2]),
                             kCornerUV[c][0] * 0.0625f + tileU, kCornerUV[c][1] * 0.0625f + tileV,
                             faceLight});
                    }
                }
            }
        }
    }
    return mesh;
}

ProjectedVertex projectVertex(const MeshVertex& vertex, const Camera& camera, std::int32_t width,
                              std::int32_t height) {
    // Works in double, relative to the camera, and rounds to float only at the end.
    const double dx = vertex.x - camera.x, dy = vertex.y - camera.y, dz = vertex.z - camera.z;
    const double sy = std::sin(camera.yaw), cy = std::cos(camera.yaw);
    const double sp = std::sin(camera.pitch), cp = std::cos(camera.pitch);
    // Yaw turns the offset into a forward distance t on the ground plane; pitch then mixes t with
    // height to give the view depth.
    const double t = cy * dz + sy * dx;
    const double depth = cp * t + sp * dy;
    // Points at or behind depth 0.08 get a default vertex instead, so the divisions below never
    // see a tiny or negative depth.
    if (depth <= 0.08) return {};
    const double right = cy * dx - sy * dz;
    const double up = cp * dy - sp * t;
    // The scale comes from the smaller side: in 320x200 it is 184, so a point 1 to the right at
    // depth 2 lands at x = 92 + 160 = 252.
    const double f = std::min(width, height) * 0.92;
    ProjectedVertex out;
    out.x = static_cast<float>(right * f / depth + width * 0.5);
    // Screen y grows downward, so up is subtracted from the centre.
    out.y = static_cast<float>(height * 0.5 - up * f / depth);
    out.depth = static_cast<float>(depth);
    out.u = vertex.u;
    out.v = vertex.v;
    out.light = vertex.light;
    out.visible = true;
    return out;
}

void projectTriangles(const std::vector<MeshVertex>& vertices, const Camera& camera,
                      std::int32_t width, std::int32_t height, std::vector<ScreenTriangle>& out) {
    if (vertices.size() < 3) return;
    // A trailing one or two vertices are ignored, and a triangle is dropped whole when any of its
    // vertices failed to project.
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const ProjectedVertex a = reference::projectVertex(vertices[i], camera, width, height);
        const ProjectedVertex b = reference::projectVertex(vertices[i + 1], camera, width, height);
        const ProjectedVertex c = reference::projectVertex(vertices[i + 2], camera, width, height);
        if (a.visible && b.visible && c.visible) {
            // The sort depth is the mean of the three vertex depths, used only to order
            // see-through triangles.
            out.push_back({a, b, c, a.depth / 3.0f + b.depth / 3.0f + c.depth / 3.0f});
        }
    }
}

void shadePixel(Framebuffer& framebuffer, DepthBuffer& depthBuffer, std::int32_t px,
                std::int32_t py, float depth, float u, float v, float light, bool blend,
                bool depthWrite, Look look) {
    // Pixels outside the frame are ignored, so callers may pass any coordinates.
    if (px < 0 || py < 0 || px >= framebuffer.width || py >= framebuffer.height) return;
    const auto i = static_cast<std::size_t>(py * framebuffer.width + px);
    // Equal depth is rejected, so on ties the surface drawn first keeps the pixel.
    if (depth >= depthBuffer[i]) return;
    // Sixteen tiles per unit of u or v; u = 0.3 gives su = 4.8, so tile column 4 and checker cell
    // 3 of 4.
    const float su = u * 16.0f, sv = v * 16.0f;
    const int lastColumn = look == Look::Clear ? 31 : 15;
    const int tu = std::clamp(static_cast<int>(std::floor(su)), 0, lastColumn);
    const int tv = std::clamp(static_cast<int>(std::floor(sv)), 0, 15);
    const int cu = static_cast<int>((su - std::floor(su)) * 4.0f);
    const int cv = static_cast<int>((sv - std::floor(sv)) * 4.0f);
    // Cells whose coordinates sum to an odd number are darkened to 0.86, giving the checker.
    const float checker = (cu + cv) % 2 == 1 ? 0.86f : 1.0f;
    // Classic maps light 0..1 onto 0.18..1 (light 0.5 gives 0.59); the clear look uses light
    // clamped to 0..1 directly.
    float s = light * 0.82f + 0.18f;
    if (s < 0.18f) s = 0.18f;
    if (s > 1.0f) s = 1.0f;
    if (look == Look::Clear) s = std::clamp(light, 0.0f, 1.0f);
    // Fog starts at depth 24 and grows by 1/42 per unit, capped at 0.88; depth 45 gives 0.5.
    float f = (depth - 24.0f) / 42.0f;
    if (f < 0.0f) f = 0.0f;
    if (f > 0.88f) f = 0.88f;
    // Classic base colour depends only on the tile column and row: red and blue in 70..214, green
    // in 65..214.
    int base[3] = {((13 * tv + 37 * tu) % 145) + 70, ((17 * tu + 41 * tv) % 150) + 65,
                   ((23 * tv + 29 * tu) % 145) + 70};
    if (look == Look::Clear) {
        // Slot index row * 32 + column matches the layout slotOf places tiles in.
        const Rgb colour = colourOfSlot(tv * 32 + tu);
        base[0] = colour.r;
        base[1] = colour.g;
        base[2] = colour.b;
    }
    const float fogColour[3] = {105.0f, 171.0f, 230.0f};
    for (std::size_t ch = 0; ch < 3; ++ch) {
        float c = static_cast<float>(base[ch]) * (checker * s) * (1.0f - f) + f * fogColour[ch];
        // Blending keeps 45% of what is already in the pixel and adds 55% of the new colour.
        if (blend) c = framebuffer.pixels[i * 4 + ch] * 0.45f + c * 0.55f;
        c = std::clamp(c, 0.0f, 255.0f);
        // After clamping, the value is truncated, not rounded, to a byte.
        framebuffer.pixels[i * 4 + ch] = static_cast<std::uint8_t>(static_cast<int>(c));
    }
    // Alpha is always opaque, even when blending.
    framebuffer.pixels[i * 4 + 3] = 255;
    if (depthWrite) depthBuffer[i] = depth;
}

void rasterizeTriangle(Framebuffer& framebuffer, DepthBuffer& depthBuffer,
                       const ScreenTriangle& triangle, bool blend, bool depthWrite, Look look) {
    const ProjectedVertex& a = triangle.v0;
    const ProjectedVertex& b = triangle.v1;
    const ProjectedVertex& c = triangle.v2;
    if (!a.visible || !b.visible || !c.visible) return;
    const float x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y, x2 = c.x, y2 = c.y;
    // The sign of the area depends on winding; dividing each weight by it makes the inside
    // positive for either order.
    const float area = (y1 - y0) * (x2 - x0) - (y2 - y0) * (x1 - x0);
    // Near-zero area triangles are skipped, which also keeps the divisions below from blowing up.
    if (std::fabs(area) < 0.00001f) return;
    // The box is widened by floor and ceil, then clamped to the frame; an off-screen triangle
    // gives an empty range.
    const int minX = std::max(0, static_cast<int>(std::floor(std::min({x0, x1, x2}))));
    const int maxX =
        std::min(framebuffer.width - 1, static_cast<int>(std::ceil(std::max({x0, x1, x2}))));
    const int minY = std::max(0, static_cast<int>(std::floor(std::min({y0, y1, y2}))));
    const int maxY =
        std::min(framebuffer.height - 1, static_cast<int>(std::ceil(std::max({y0, y1, y2}))));
    // An empty x range needs no check because its loop simply runs zero times.
    if (minY > maxY) return;
    for (int py = minY; py <= maxY; ++py) {
        for (int px = minX; px <= maxX; ++px) {
            const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
            // b0 is the weight of vertex a and b1 that of b, with b2 taking what is left; a weight
            // of exactly 0 counts as inside, so centres on an edge are drawn.
            const float b0 = ((y2 - y1) * (cx - x1) - (x2 - x1) * (cy - y1)) / area;
            if (b0 < 0) continue;
            const float b1 = ((y0 - y2) * (cx - x2) - (x0 - x2) * (cy - y2)) / area;
            if (b1 < 0) continue;
            const float b2 = 1.0f - b0 - b1;
            if (b2 < 0) continue;
            const auto lerp = [&](float v0, float v1, float v2) {
                // Float addition is not associative, so this grouping fixes the exact bits of
                // every interpolated value.
                return (b1 * v1 + b0 * v0) + b2 * v2;
            };
            reference::shadePixel(framebuffer, depthBuffer, px, py, lerp(a.depth, b.depth, c.depth),
                                  lerp(a.u, b.u, c.u), lerp(a.v, b.v, c.v),
                                  lerp(a.light, b.light, c.light), blend, depthWrite, look);
        }
    }
}

void drawLine(Framebuffer& framebuffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1) {
    // Error-term line walk: dx is positive and dy negative, and err tracks which axis to step
    // next.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        // Only points inside the frame are written, in white with full alpha.
        if (x0 >= 0 && y0 >= 0 && x0 < framebuffer.width && y0 < framebuffer.height) {
            const std::size_t i =
                (static_cast<std::size_t>(y0) * static_cast<std::size_t>(framebuffer.width) +
                 static_cast<std::size_t>(x0)) *
                4;
            for (std::size_t k = 0; k < 4; ++k) framebuffer.pixels[i + k] = 255;
        }
        // Both endpoints are drawn, since the check comes after plotting.
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        // One step may move in x, in y or in both, which gives diagonal steps.
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void drawSelectionOutline(Framebuffer& framebuffer, const Camera& camera,
                          const BlockSelection& selection) {
    if (!selection.present) return;
    ProjectedVertex p[8];
    // Bits 0, 1 and 2 of i add 1 to x, y and z; i = 5 is the corner (x+1, y, z+1).
    for (int i = 0; i < 8; ++i) {
        const MeshVertex corner{static_cast<float>(selection.block.x + (i & 1)),
                                static_cast<float>(selection.block.y + ((i >> 1) & 1)),
                                static_cast<float>(selection.block.z + ((i >> 2) & 1)),
                                0,
                                0,
                                1};
        p[i] = reference::projectVertex(corner, camera, framebuffer.width, framebuffer.height);
    }
    // Each pair differs in exactly one bit, giving the cube's 12 edges.
    const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                              {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) {
        // An edge is dropped whole if either end failed to project; edges are never clipped.
        if (!p[e[0]].visible || !p[e[1]].visible) continue;
        // Casting to int truncates toward zero.
        reference::drawLine(
            framebuffer, static_cast<std::int32_t>(p[e[0]].x), static_cast<std::int32_t>(p[e[0]].y),
            static_cast<std::int32_t>(p[e[1]].x), static_cast<std::int32_t>(p[e[1]].y));
    }
}

Framebuffer renderFrame(const world::World& world, const Camera& camera, std::int32_t width,
                        std::int32_t height, std::int32_t chunkRadius,
                        const BlockSelection& selection, Look look) {
    // The frame is at least 1x1 even when a zero or negative size is given.
    width = std::max(width, 1);
    height = std::max(height, 1);
    Framebuffer framebuffer;
    framebuffer.width = width;
    framebuffer.height = height;
    for (int i = 0; i < width * height; ++i) {
        // The sky colour equals the fog colour in shadePixel, so fully fogged surfaces fade into
        // the sky.
        framebuffer.pixels.insert(framebuffer.pixels.end(), {105, 171, 230, 255});
    }
    DepthBuffer depth(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                      std::numeric_limits<float>::infinity());
    // floor of x / 16 gives the camera's chunk, including at negative coordinates.
    const int cx = static_cast<int>(std::floor(camera.x * 0.0625));
    const int cz = static_cast<int>(std::floor(camera.z * 0.0625));
    std::vector<ScreenTriangle> opaque, seeThrough;
    // Meshes a square of (2 * chunkRadius + 1)^2 chunks around that chunk.
    for (int chunkX = cx - chunkRadius; chunkX <= cx + chunkRadius; ++chunkX) {
        for (int chunkZ = cz - chunkRadius; chunkZ <= cz + chunkRadius; ++chunkZ) {
            const ChunkMesh mesh = reference::buildChunkMesh(world, chunkX, chunkZ, look);
            reference::projectTriangles(mesh.opaque, camera, width, height, opaque);
            reference::projectTriangles(mesh.translucent, camera, width, height, seeThrough);
        }
    }
    // Opaque triangles go first so that their depths are written before any see-through triangle
    // is tested.
    for (const auto& t : opaque)
        reference::rasterizeTriangle(framebuffer, depth, t, false, true, look);
    // Sorted far to near; the stable sort keeps mesh order among equal sort depths, so the result
    // is fixed.
    std::stable_sort(
        seeThrough.begin(), seeThrough.end(),
        [](const ScreenTriangle& a, const ScreenTriangle& b) { return a.sortDepth > b.sortDepth; });
    // Without depth writes, overlapping see-through triangles all blend over what is behind them.
    for (const auto& t : seeThrough)
        reference::rasterizeTriangle(framebuffer, depth, t, true, false, look);
    // The outline goes last and ignores depth, so it is never hidden.
    reference::drawSelectionOutline(framebuffer, camera, selection);
    return framebuffer;
}

}  // namespace brix::render::reference
