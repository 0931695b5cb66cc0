// Frame rate of the software renderer over the generated world of seed 42,
// seen from the spawn column at eye height, at the client's 848 x 480 with
// chunk radius 1; and the same frame split into its meshing, projection and
// rasterizing parts, and the frame as the client draws it. The frame and the
// meshing run in both looks (look 0 classic, 1 clear): the clear look must
// cost no more than the classic one. Each result is the time of one frame
// at one view (0 level, 1 looking down a little, 2 looking down steeply)
// and thread count.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

#include "game/GameState.h"
#include "render/ChunkMeshCache.h"
#include "render/FrameDrawer.h"
#include "render/SoftwareRenderer.h"
#include "render/ViewTransform.h"

namespace {

using namespace brix;

constexpr int kWidth = 848;
constexpr int kHeight = 480;
constexpr double kEyeHeight = 1.62;

const game::GameState& spawnWorld() {
    static const game::GameState* state = [] {
        auto* s = new game::GameState();
        s->newWorld(42);
        return s;
    }();
    return *state;
}

// Yaw and pitch per benchmark argument: level view, looking down a little,
// looking down steeply.
render::Camera spawnCamera(int view) {
    const BlockPos spawn = spawnWorld().getSpawn();
    const double pitch[] = {0.0, -0.35, -0.9};
    return {spawn.x + 0.5, spawn.y + kEyeHeight, spawn.z + 0.5, 0.6, pitch[view], 0};
}

void BM_RenderFrame(benchmark::State& state) {
    const auto camera = spawnCamera(static_cast<int>(state.range(0)));
    const int threads = static_cast<int>(state.range(1));
    const auto look = static_cast<render::Look>(state.range(2));
    for (auto _ : state) {
        render::Framebuffer frame = render::renderFrameWithThreads(
            spawnWorld().world(), camera, kWidth, kHeight, 1, {}, threads, look);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"view", "threads", "look"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame as the client draws it: worker threads that live for the whole
// run, meshes kept from frame to frame (nothing changes here, so after the
// first frame none is rebuilt) and the same frame target every time.
void drawFrames(benchmark::State& state, const render::Camera& camera, int threads,
                std::int32_t radius, render::Look look) {
    render::WorkerPool pool(threads);
    render::ChunkMeshCache cache;
    render::FrameDrawer drawer;
    render::FrameTarget target;
    target.resize(kWidth, kHeight);
    for (auto _ : state) {
        cache.snapshot(
            spawnWorld().world(),
            [](ChunkPos column) { return spawnWorld().columnVersion(column); }, camera, radius);
        drawer.draw(pool, target, cache.meshes(pool, look), camera, {}, look);
        benchmark::DoNotOptimize(target.image().pixels.data());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The client's frame at view distance 1, by view, thread count and look.
void BM_DrawFrame(benchmark::State& state) {
    drawFrames(state, spawnCamera(static_cast<int>(state.range(0))),
               static_cast<int>(state.range(1)), 1, static_cast<render::Look>(state.range(2)));
}
BENCHMARK(BM_DrawFrame)
    ->ArgNames({"view", "threads", "look"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The client's frame on one thread at view distance 1, 2 and 3: most
// columns of a wider view lie beside or behind the camera and are left out
// before their faces are projected.
void BM_DrawFrameByRadius(benchmark::State& state) {
    drawFrames(state, spawnCamera(static_cast<int>(state.range(0))), 1,
               static_cast<std::int32_t>(state.range(1)), render::Look::Classic);
}
BENCHMARK(BM_DrawFrameByRadius)
    ->ArgNames({"view", "radius"})
    ->ArgsProduct({{0, 1, 2}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same frame on one thread with the rasterizer limited to one, four or
// eight pixels per step (the widest the machine supports up to that); the
// image is the same for each.
void BM_DrawFrameByRasterWidth(benchmark::State& state) {
    const auto camera = spawnCamera(static_cast<int>(state.range(0)));
    const auto wanted = static_cast<render::RasterWidth>(state.range(1));
    const render::RasterWidth used = render::limitRasterWidth(wanted);
    if (used != wanted) {
        render::limitRasterWidth(render::RasterWidth::EightPixels);
        state.SkipWithError("this processor lacks the instructions for that width");
        return;
    }
    drawFrames(state, camera, 1, 1, render::Look::Classic);
    render::limitRasterWidth(render::RasterWidth::EightPixels);
}
BENCHMARK(BM_DrawFrameByRasterWidth)
    ->ArgNames({"view", "width"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::vector<ChunkPos> spawnColumns() {
    return render::columnsInRange(spawnWorld().world(), spawnCamera(0), 1);
}

void BM_MeshNineColumns(benchmark::State& state) {
    const auto columns = spawnColumns();
    const auto look = static_cast<render::Look>(state.range(0));
    std::size_t vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (const ChunkPos& column : columns) {
            const render::ChunkMesh mesh =
                render::buildChunkMesh(spawnWorld().world(), column.x, column.z, look);
            vertices += mesh.opaque.size() + mesh.translucent.size();
        }
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_MeshNineColumns)
    ->ArgName("look")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::vector<render::ScreenTriangle> spawnTriangles(int view) {
    std::vector<render::ScreenTriangle> triangles;
    for (const ChunkPos& column : spawnColumns()) {
        const render::ChunkMesh mesh =
            render::buildChunkMesh(spawnWorld().world(), column.x, column.z);
        render::projectTriangles(mesh.opaque, spawnCamera(view), kWidth, kHeight, triangles);
    }
    return triangles;
}

// The projection as the frame drawer runs it: the view transform once per
// frame, then every column's opaque and see-through faces, keeping the
// triangles that can touch the screen in lists that are cleared, not
// reallocated, from frame to frame.
void BM_ProjectNineColumns(benchmark::State& state) {
    std::vector<render::ChunkMesh> meshes;
    for (const ChunkPos& column : spawnColumns()) {
        meshes.push_back(render::buildChunkMesh(spawnWorld().world(), column.x, column.z));
    }
    const auto camera = spawnCamera(static_cast<int>(state.range(0)));
    std::vector<render::ScreenTriangle> triangles;
    for (auto _ : state) {
        triangles.clear();
        const render::ViewTransform view(camera, kWidth, kHeight);
        const auto keep = [&](const render::ScreenTriangle& triangle, std::int32_t, std::int32_t) {
            triangles.push_back(triangle);
        };
        for (const auto& mesh : meshes) {
            render::projectFaces(mesh.opaque, view, kWidth, kHeight, keep);
            render::projectFaces(mesh.translucent, view, kWidth, kHeight, keep);
        }
        benchmark::DoNotOptimize(triangles.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles.size());
}
BENCHMARK(BM_ProjectNineColumns)
    ->ArgName("view")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Rasterizing alone, one thread, over every projected triangle (the frame
// driver additionally drops the ones that cannot touch the screen).
void BM_RasterizeOpaque(benchmark::State& state) {
    const auto triangles = spawnTriangles(static_cast<int>(state.range(0)));
    // The buffers are reset, not reallocated, so that page faults of fresh
    // memory do not count as drawing time.
    render::Framebuffer frame;
    frame.width = kWidth;
    frame.height = kHeight;
    render::DepthBuffer depth;
    for (auto _ : state) {
        frame.pixels.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
        depth.assign(static_cast<std::size_t>(kWidth) * kHeight,
                     std::numeric_limits<float>::infinity());
        for (const auto& triangle : triangles)
            render::rasterizeTriangle(frame, depth, triangle, false, true);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles.size());
}
BENCHMARK(BM_RasterizeOpaque)
    ->ArgName("view")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
