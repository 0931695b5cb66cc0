#include "render/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

#include "render/RenderConstants.h"
#include "render/SelectionOutline.h"

namespace brix::render {

namespace {

// The camera's view transform, computed once per frame. Projecting through
// it performs exactly the double-precision steps of projectVertex.
struct ViewTransform {
    double eyeX, eyeY, eyeZ;
    double sinYaw, cosYaw, sinPitch, cosPitch;
    double focal, halfWidth, halfHeight;

    ViewTransform(const Camera& camera, std::int32_t width, std::int32_t height)
        : eyeX(camera.x),
          eyeY(camera.y),
          eyeZ(camera.z),
          sinYaw(std::sin(camera.yaw)),
          cosYaw(std::cos(camera.yaw)),
          sinPitch(std::sin(camera.pitch)),
          cosPitch(std::cos(camera.pitch)),
          focal(static_cast<double>(std::min(width, height)) * kFocalFactor),
          halfWidth(static_cast<double>(width) * 0.5),
          halfHeight(static_cast<double>(height) * 0.5) {}

    ProjectedVertex project(const MeshVertex& vertex) const {
        const double dx = static_cast<double>(vertex.x) - eyeX;
        const double dy = static_cast<double>(vertex.y) - eyeY;
        const double dz = static_cast<double>(vertex.z) - eyeZ;
        const double t = cosYaw * dz + sinYaw * dx;
        const double depth = cosPitch * t + sinPitch * dy;
        if (!(depth > kNearLimit)) return {};  // also NaN
        const double right = cosYaw * dx - sinYaw * dz;
        const double up = cosPitch * dy - sinPitch * t;
        ProjectedVertex out;
        out.x = static_cast<float>(right * focal / depth + halfWidth);
        out.y = static_cast<float>(halfHeight - up * focal / depth);
        out.depth = static_cast<float>(depth);
        // Only reachable with absurd camera values; such a vertex has no
        // place on screen.
        if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.depth)) return {};
        out.u = vertex.u;
        out.v = vertex.v;
        out.light = vertex.light;
        out.visible = true;
        return out;
    }
};

float sortDepthOf(const ProjectedVertex& a, const ProjectedVertex& b, const ProjectedVertex& c) {
    return a.depth / 3.0f + b.depth / 3.0f + c.depth / 3.0f;
}

void appendTriangle(std::vector<ScreenTriangle>& out, const ProjectedVertex& a,
                    const ProjectedVertex& b, const ProjectedVertex& c) {
    out.push_back({a, b, c, sortDepthOf(a, b, c)});
}

// Projects a mesh list made of faces (six vertices: c0 c1 c2 c0 c2 c3) and
// keeps the triangles that can touch the screen. Each face's four distinct
// corners are projected once, which gives the same values as projecting
// all six vertices; triangles that draw nothing change no pixel when left out.
void projectFaces(const std::vector<MeshVertex>& vertices, const ViewTransform& view,
                  std::int32_t width, std::int32_t height, std::vector<ScreenTriangle>& out) {
    const std::size_t faces = vertices.size() / 6;
    for (std::size_t face = 0; face < faces; ++face) {
        const MeshVertex* v = &vertices[face * 6];
        const ProjectedVertex c0 = view.project(v[0]);
        const ProjectedVertex c2 = view.project(v[2]);
        if (!c0.visible || !c2.visible) continue;
        const ProjectedVertex c1 = view.project(v[1]);
        const ProjectedVertex c3 = view.project(v[5]);
        const ScreenTriangle first{c0, c1, c2, sortDepthOf(c0, c1, c2)};
        if (triangleTouchesScreen(first, width, height)) out.push_back(first);
        const ScreenTriangle second{c0, c2, c3, sortDepthOf(c0, c2, c3)};
        if (triangleTouchesScreen(second, width, height)) out.push_back(second);
    }
}

// Runs work(0) .. work(threads - 1), the first on the calling thread.
template <typename Work>
void runOnThreads(int threads, const Work& work) {
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads > 1 ? threads - 1 : 0));
    int inlineFrom = threads;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&work, t] { work(t); });
        } catch (const std::system_error&) {
            // No thread to be had: this thread does the remaining shares.
            inlineFrom = t;
            break;
        }
    }
    work(0);
    for (int t = inlineFrom; t < threads; ++t) work(t);
    for (std::thread& helper : helpers) helper.join();
}

// Rows are dealt to threads in bands of this many rows, round robin, so
// that each thread gets a share of the busy lower half of the screen.
constexpr int kBandRows = 8;

void rasterizeBands(Framebuffer& framebuffer, DepthBuffer& depthBuffer,
                    const ScreenTriangle& triangle, bool blend, bool depthWrite, int thread,
                    int threads, Look look) {
    if (threads == 1) {
        rasterizeTriangle(framebuffer, depthBuffer, triangle, blend, depthWrite, look);
        return;
    }
    const float top = std::min({triangle.v0.y, triangle.v1.y, triangle.v2.y});
    const float bottom = std::max({triangle.v0.y, triangle.v1.y, triangle.v2.y});
    const int height = framebuffer.height;
    const int firstRow =
        top > 0.0f ? static_cast<int>(std::min(top, static_cast<float>(height))) : 0;
    const int lastRow = bottom < static_cast<float>(height - 1)
                            ? std::max(static_cast<int>(std::max(bottom, -1.0f)) + 1, 0)
                            : height - 1;
    const int step = kBandRows * threads;
    int band = (firstRow / kBandRows) * kBandRows;
    // Advance to this thread's first band at or after firstRow's band.
    const int bandIndex = band / kBandRows;
    band += ((thread - bandIndex % threads + threads) % threads) * kBandRows;
    for (; band <= lastRow; band += step) {
        rasterizeTriangleRows(framebuffer, depthBuffer, triangle, blend, depthWrite, band,
                              band + kBandRows, look);
    }
}

constexpr std::int64_t kMinChunk = -(std::int64_t{1} << 27);
constexpr std::int64_t kMaxChunk = (std::int64_t{1} << 27) - 1;

// floor(coordinate / 16) as a chunk index, clamped far outside the range of
// existing chunks so the arithmetic around it cannot overflow.
std::int64_t cameraChunk(double coordinate) {
    const double chunk = std::floor(coordinate * kChunkScale);
    constexpr double kLimit = 1e12;
    if (!(chunk > -kLimit)) return -static_cast<std::int64_t>(kLimit);  // also NaN
    if (chunk > kLimit) return static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(chunk);
}

}  // namespace

ProjectedVertex projectVertex(const MeshVertex& vertex, const Camera& camera, std::int32_t width,
                              std::int32_t height) {
    return ViewTransform(camera, width, height).project(vertex);
}

void projectTriangles(const std::vector<MeshVertex>& vertices, const Camera& camera,
                      std::int32_t width, std::int32_t height, std::vector<ScreenTriangle>& out) {
    const ViewTransform view(camera, width, height);
    for (std::size_t i = 0; i + 3 <= vertices.size(); i += 3) {
        const ProjectedVertex a = view.project(vertices[i]);
        const ProjectedVertex b = view.project(vertices[i + 1]);
        const ProjectedVertex c = view.project(vertices[i + 2]);
        if (a.visible && b.visible && c.visible) appendTriangle(out, a, b, c);
    }
}

void drawSelectionOutline(Framebuffer& framebuffer, const Camera& camera,
                          const BlockSelection& selection) {
    if (!selection.present) return;
    const ViewTransform view(camera, framebuffer.width, framebuffer.height);
    ProjectedVertex corners[8];
    for (int i = 0; i < 8; ++i) {
        MeshVertex corner;
        corner.x = static_cast<float>(selection.block.x) + static_cast<float>(i & 1);
        corner.y = static_cast<float>(selection.block.y) + static_cast<float>((i >> 1) & 1);
        corner.z = static_cast<float>(selection.block.z) + static_cast<float>((i >> 2) & 1);
        corner.light = 1.0f;
        corners[i] = view.project(corner);
    }
    static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges) {
        const ProjectedVertex& a = corners[edge[0]];
        const ProjectedVertex& b = corners[edge[1]];
        if (!a.visible || !b.visible) continue;
        drawOutlineLine(framebuffer, a.x, a.y, b.x, b.y);
    }
}

std::vector<ChunkPos> columnsInRange(const world::World& world, const Camera& camera,
                                     std::int32_t chunkRadius) {
    std::vector<ChunkPos> columns;
    if (chunkRadius < 0) return columns;
    const std::int64_t cx = cameraChunk(camera.x);
    const std::int64_t cz = cameraChunk(camera.z);
    const std::int64_t minX = std::max(cx - chunkRadius, kMinChunk);
    const std::int64_t maxX = std::min(cx + chunkRadius, kMaxChunk);
    const std::int64_t minZ = std::max(cz - chunkRadius, kMinChunk);
    const std::int64_t maxZ = std::min(cz + chunkRadius, kMaxChunk);
    if (minX > maxX || minZ > maxZ) return columns;

    const auto span = static_cast<double>(maxX - minX + 1) * static_cast<double>(maxZ - minZ + 1);
    if (span <= static_cast<double>(world.chunks().size())) {
        for (std::int64_t x = minX; x <= maxX; ++x) {
            for (std::int64_t z = minZ; z <= maxZ; ++z) {
                const ChunkPos pos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)};
                if (world.findChunk(pos)) columns.push_back(pos);
            }
        }
        return columns;
    }
    // A radius wider than the world: walk the existing chunks instead of the
    // (possibly huge) square, then restore the x-then-z drawing order.
    for (const auto& entry : world.chunks()) {
        const ChunkPos pos = entry.first;
        if (pos.x >= minX && pos.x <= maxX && pos.z >= minZ && pos.z <= maxZ)
            columns.push_back(pos);
    }
    std::sort(columns.begin(), columns.end(), [](const ChunkPos& a, const ChunkPos& b) {
        return a.x != b.x ? a.x < b.x : a.z < b.z;
    });
    return columns;
}

Framebuffer renderFrame(const world::World& world, const Camera& camera, std::int32_t width,
                        std::int32_t height, std::int32_t chunkRadius,
                        const BlockSelection& selection, Look look) {
    const unsigned cores = std::thread::hardware_concurrency();
    const int threads = static_cast<int>(std::clamp(cores, 1u, 4u));
    return renderFrameWithThreads(world, camera, width, height, chunkRadius, selection, threads,
                                  look);
}

Framebuffer renderFrameWithThreads(const world::World& world, const Camera& camera,
                                   std::int32_t width, std::int32_t height,
                                   std::int32_t chunkRadius, const BlockSelection& selection,
                                   int threads, Look look) {
    threads = std::max(threads, 1);
    Framebuffer framebuffer;
    framebuffer.width = std::max(width, 1);
    framebuffer.height = std::max(height, 1);
    const std::size_t pixelCount =
        static_cast<std::size_t>(framebuffer.width) * static_cast<std::size_t>(framebuffer.height);
    framebuffer.pixels.resize(pixelCount * 4);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        framebuffer.pixels[i * 4 + 0] = kSkyR;
        framebuffer.pixels[i * 4 + 1] = kSkyG;
        framebuffer.pixels[i * 4 + 2] = kSkyB;
        framebuffer.pixels[i * 4 + 3] = 255;
    }
    // The depth buffer is filled afresh on every call, but its memory stays
    // with the calling thread: a fresh 1.6 MB block each frame costs the
    // kernel's page faults and zeroing, which took longer than drawing.
    // (A plain reference: the helper threads must use this thread's buffer,
    // not their own thread_local one.)
    thread_local DepthBuffer scratchDepth;
    DepthBuffer& depthBuffer = scratchDepth;
    depthBuffer.assign(pixelCount, std::numeric_limits<float>::infinity());

    // Mesh and project the columns, several at a time; each column keeps
    // its own lists so the drawing order stays column by column.
    const std::vector<ChunkPos> columns = columnsInRange(world, camera, chunkRadius);
    const ViewTransform view(camera, framebuffer.width, framebuffer.height);
    std::vector<std::vector<ScreenTriangle>> opaque(columns.size());
    std::vector<std::vector<ScreenTriangle>> translucent(columns.size());
    const int meshThreads = std::min<int>(threads, static_cast<int>(columns.size()));
    runOnThreads(std::max(meshThreads, 1), [&](int thread) {
        for (std::size_t i = static_cast<std::size_t>(thread); i < columns.size();
             i += static_cast<std::size_t>(std::max(meshThreads, 1))) {
            const ChunkMesh mesh = buildChunkMesh(world, columns[i].x, columns[i].z, look);
            projectFaces(mesh.opaque, view, framebuffer.width, framebuffer.height, opaque[i]);
            projectFaces(mesh.translucent, view, framebuffer.width, framebuffer.height,
                         translucent[i]);
        }
    });

    std::vector<ScreenTriangle> seeThrough;
    for (const auto& list : translucent)
        seeThrough.insert(seeThrough.end(), list.begin(), list.end());
    // Farthest first; a stable sort keeps ties in mesh order, so the image
    // does not depend on the sort implementation.
    std::stable_sort(
        seeThrough.begin(), seeThrough.end(),
        [](const ScreenTriangle& a, const ScreenTriangle& b) { return a.sortDepth > b.sortDepth; });

    // Rows are independent, so threads draw disjoint row bands of the same
    // triangle sequence and the image is the same as drawn by one thread.
    runOnThreads(threads, [&](int thread) {
        for (const auto& list : opaque) {
            for (const ScreenTriangle& triangle : list) {
                rasterizeBands(framebuffer, depthBuffer, triangle, false, true, thread, threads,
                               look);
            }
        }
        for (const ScreenTriangle& triangle : seeThrough) {
            rasterizeBands(framebuffer, depthBuffer, triangle, true, false, thread, threads, look);
        }
    });

    drawSelectionOutline(framebuffer, camera, selection);
    return framebuffer;
}

}  // namespace brix::render
