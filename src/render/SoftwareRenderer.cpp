/*
 * Turns a world and a camera into one image: it picks the chunk columns around the camera, meshes
 * them in parallel on a worker pool, and hands the meshes in column order to a FrameDrawer that
 * draws into a FrameTarget, whose image is returned. Each projection helper builds one
 * ViewTransform per call and reuses it for every vertex. The selection outline projects the eight
 * corners of the selected cube and draws its edges as lines.
 */
#include "render/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/FrameDrawer.h"
#include "render/FrameTarget.h"
#include "render/RenderConstants.h"
#include "render/SelectionOutline.h"
#include "render/ViewTransform.h"
#include "render/WorkerPool.h"

namespace brix::render {

namespace {

// The column square is clamped to these bounds before any chunk is looked up.
constexpr std::int64_t kMinChunk = world::Chunk::kMinCoord;
constexpr std::int64_t kMaxChunk = world::Chunk::kMaxCoord;

}  // namespace

std::int64_t chunkOfCoordinate(double coordinate) {
    const double chunk = std::floor(coordinate * kChunkScale);
    // A clamp of 1e12 keeps cx plus or minus any int32 radius far inside int64. For example, a
    // coordinate of 40.0 times 0.0625 is 2.5, which floors to column 2.
    constexpr double kLimit = 1e12;
    // NaN fails the comparison, so it lands on the low clamp.
    if (!(chunk > -kLimit)) return -static_cast<std::int64_t>(kLimit);  // also NaN
    if (chunk > kLimit) return static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(chunk);
}

ProjectedVertex projectVertex(const MeshVertex& vertex, const Camera& camera, std::int32_t width,
                              std::int32_t height) {
    return ViewTransform(camera, width, height).project(vertex);
}

void projectTriangles(const std::vector<MeshVertex>& vertices, const Camera& camera,
                      std::int32_t width, std::int32_t height, std::vector<ScreenTriangle>& out) {
    const ViewTransform view(camera, width, height);
    // Writing the test as i + 3 <= size avoids the unsigned wrap of size - 3. With 7 vertices,
    // groups start at 0 and 3, and vertex 6 is ignored.
    for (std::size_t i = 0; i + 3 <= vertices.size(); i += 3) {
        const ProjectedVertex a = view.project(vertices[i]);
        const ProjectedVertex b = view.project(vertices[i + 1]);
        const ProjectedVertex c = view.project(vertices[i + 2]);
        if (a.visible && b.visible && c.visible) out.push_back({a, b, c, sortDepthOf(a, b, c)});
    }
}

void drawSelectionOutline(Framebuffer& framebuffer, const Camera& camera,
                          const BlockSelection& selection) {
    if (!selection.present) return;
    const ViewTransform view(camera, framebuffer.width, framebuffer.height);
    ProjectedVertex corners[8];
    // Bit 0 of i adds 1 to x, bit 1 adds 1 to y and bit 2 adds 1 to z. So i = 5 is the corner
    // (x+1, y, z+1).
    for (int i = 0; i < 8; ++i) {
        MeshVertex corner;
        corner.x = static_cast<float>(selection.block.x) + static_cast<float>(i & 1);
        corner.y = static_cast<float>(selection.block.y) + static_cast<float>((i >> 1) & 1);
        corner.z = static_cast<float>(selection.block.z) + static_cast<float>((i >> 2) & 1);
        corner.light = 1.0f;
        corners[i] = view.project(corner);
    }
    // Each pair differs in exactly one bit. The first four edges run along x, the next four along
    // y and the last four along z.
    static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges) {
        const ProjectedVertex& a = corners[edge[0]];
        const ProjectedVertex& b = corners[edge[1]];
        // Edges are not clipped at the near limit. An edge with a corner behind it is dropped
        // whole.
        if (!a.visible || !b.visible) continue;
        drawOutlineLine(framebuffer, a.x, a.y, b.x, b.y);
    }
}

std::vector<ChunkPos> columnsInRange(const world::World& world, const Camera& camera,
                                     std::int32_t chunkRadius) {
    std::vector<ChunkPos> columns;
    if (chunkRadius < 0) return columns;
    const std::int64_t cx = chunkOfCoordinate(camera.x);
    const std::int64_t cz = chunkOfCoordinate(camera.z);
    const std::int64_t minX = std::max(cx - chunkRadius, kMinChunk);
    const std::int64_t maxX = std::min(cx + chunkRadius, kMaxChunk);
    const std::int64_t minZ = std::max(cz - chunkRadius, kMinChunk);
    const std::int64_t maxZ = std::min(cz + chunkRadius, kMaxChunk);
    if (minX > maxX || minZ > maxZ) return columns;

    // The span is computed in double so that a huge radius cannot overflow the product. It picks
    // the cheaper walk: radius 2 gives 25 columns, so a world of 100 chunks is probed column by
    // column.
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
    // Sorting gives the same x-outer, z-inner order as the probing loop, so both paths draw in the
    // same order.
    std::sort(columns.begin(), columns.end(), [](const ChunkPos& a, const ChunkPos& b) {
        return a.x != b.x ? a.x < b.x : a.z < b.z;
    });
    return columns;
}

Framebuffer renderFrame(const world::World& world, const Camera& camera, std::int32_t width,
                        std::int32_t height, std::int32_t chunkRadius,
                        const BlockSelection& selection, Look look) {
    return renderFrameWithThreads(world, camera, width, height, chunkRadius, selection, 1, look);
}

Framebuffer renderFrameWithThreads(const world::World& world, const Camera& camera,
                                   std::int32_t width, std::int32_t height,
                                   std::int32_t chunkRadius, const BlockSelection& selection,
                                   int threads, Look look) {
    WorkerPool pool(threads);
    const std::vector<ChunkPos> columns = columnsInRange(world, camera, chunkRadius);
    std::vector<ChunkMesh> meshes(columns.size());
    // Each task writes only its own slot meshes[i]. Because meshes is sized beforehand, the slots
    // never move while tasks run.
    pool.run(columns.size(), [&](std::size_t i) {
        meshes[i] = buildChunkMesh(world, columns[i].x, columns[i].z, look);
    });
    std::vector<const ChunkMesh*> order;
    order.reserve(meshes.size());
    // These pointers stay valid because meshes is not resized after this point.
    for (const ChunkMesh& mesh : meshes) order.push_back(&mesh);

    FrameTarget target;
    target.resize(width, height);
    FrameDrawer drawer;
    drawer.draw(pool, target, order, camera, selection, look);
    // The image is moved out of the target, which is destroyed on return.
    return std::move(target.image());
}

}  // namespace brix::render
