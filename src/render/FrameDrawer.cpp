/*
 * Draws one frame in two parallel passes on the worker pool. The first pass handles one mesh per
 * task: it skips columns whose bounds are out of sight and projects each triangle, filing every
 * opaque triangle's index under each band of pixel rows it reaches and gathering the translucent
 * ones. Between the passes, the translucent triangles of all columns are merged, sorted far to
 * near and filed under bands the same way. The second pass handles one band per task: sky, then
 * opaque triangles column by column, then see-through ones, so bands never write the same pixels.
 * The selection outline goes on last.
 */
#include "render/FrameDrawer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "render/RenderConstants.h"
#include "render/SoftwareRenderer.h"
#include "render/ViewTransform.h"

namespace brix::render {

namespace {

// Only grows the outer list, so inner vectors keep their capacity across frames; bands at index
// count and above keep stale contents but are never read.
void resetBands(std::vector<std::vector<std::uint32_t>>& bands, std::size_t count) {
    if (bands.size() < count) bands.resize(count);
    for (std::size_t b = 0; b < count; ++b) bands[b].clear();
}

// Files index under every band that rows first..last overlap; for example, rows 10..40 with 16-row
// bands land in bands 0, 1 and 2. Rows must lie inside the frame so the band stays below the reset
// count.
void addToBands(std::vector<std::vector<std::uint32_t>>& bands, std::uint32_t index,
                std::int32_t firstRow, std::int32_t lastRow, std::int32_t bandRows) {
    for (std::int32_t band = firstRow / bandRows; band <= lastRow / bandRows; ++band) {
        bands[static_cast<std::size_t>(band)].push_back(index);
    }
}

// Infinite depth lets the first fragment drawn at each pixel pass the strict nearer test.
void fillSky(FrameTarget& target, std::int32_t rowBegin, std::int32_t rowEnd) {
    const std::size_t width = static_cast<std::size_t>(target.width());
    const std::size_t begin = static_cast<std::size_t>(rowBegin) * width;
    const std::size_t end = static_cast<std::size_t>(rowEnd) * width;
    const std::uint8_t sky[4] = {kSkyR, kSkyG, kSkyB, 255};
    std::uint8_t* pixels = target.image().pixels.data();
    for (std::size_t i = begin; i < end; ++i) std::memcpy(pixels + i * 4, sky, 4);
    std::fill(target.depth().begin() + static_cast<std::ptrdiff_t>(begin),
              target.depth().begin() + static_cast<std::ptrdiff_t>(end),
              std::numeric_limits<float>::infinity());
}

}  // namespace

void FrameDrawer::draw(WorkerPool& pool, FrameTarget& target,
                       const std::vector<const ChunkMesh*>& meshes, const Camera& camera,
                       const BlockSelection& selection, Look look) {
    const std::int32_t width = target.width();
    const std::int32_t height = target.height();
    // One thread draws the frame as one band: a triangle is then set up once,
    // not once per band it reaches.
    const std::int32_t bandRows = pool.threads() == 1 ? height : kBandRows;
    // Ceiling division: a height of 100 with 16-row bands gives 7 bands, the last holding 4 rows.
    const std::size_t bands = static_cast<std::size_t>((height + bandRows - 1) / bandRows);
    const ViewTransform view(camera, width, height);

    // Each task writes only its own slot c, so tasks never touch the same lists.
    if (columns_.size() < meshes.size()) columns_.resize(meshes.size());
    pool.run(meshes.size(), [&](std::size_t c) {
        ColumnTriangles& column = columns_[c];
        column.opaque.clear();
        column.translucent.clear();
        resetBands(column.opaqueBands, bands);
        // A column wholly out of sight has no face to project.
        if (meshes[c] == nullptr || boxOutOfSight(view, meshes[c]->bounds)) return;
        projectFaces(meshes[c]->opaque, view, width, height,
                     [&](const ScreenTriangle& triangle, std::int32_t first, std::int32_t last) {
                         // The index is taken before push_back, so it names the triangle being
                         // added.
                         addToBands(column.opaqueBands,
                                    static_cast<std::uint32_t>(column.opaque.size()), first, last,
                                    bandRows);
                         column.opaque.push_back(triangle);
                     });
        projectFaces(meshes[c]->translucent, view, width, height,
                     [&](const ScreenTriangle& triangle, std::int32_t, std::int32_t) {
                         column.translucent.push_back(triangle);
                     });
    });

    // Concatenating in mesh order is what makes stable_sort keep ties in mesh order.
    seeThrough_.clear();
    for (std::size_t c = 0; c < meshes.size(); ++c) {
        const auto& list = columns_[c].translucent;
        seeThrough_.insert(seeThrough_.end(), list.begin(), list.end());
    }
    // Farthest first; a stable sort keeps ties in mesh order, so the image
    // does not depend on the sort implementation.
    std::stable_sort(
        seeThrough_.begin(), seeThrough_.end(),
        [](const ScreenTriangle& a, const ScreenTriangle& b) { return a.sortDepth > b.sortDepth; });
    resetBands(seeThroughBands_, bands);
    for (std::size_t i = 0; i < seeThrough_.size(); ++i) {
        std::int32_t first = 0;
        std::int32_t last = 0;
        // Off-screen or degenerate triangles get no band and are never drawn.
        if (triangleRows(seeThrough_[i], width, height, first, last))
            addToBands(seeThroughBands_, static_cast<std::uint32_t>(i), first, last, bandRows);
    }

    Framebuffer& image = target.image();
    DepthBuffer& depth = target.depth();
    pool.run(bands, [&](std::size_t band) {
        const std::int32_t rowBegin = static_cast<std::int32_t>(band) * bandRows;
        const std::int32_t rowEnd = std::min(rowBegin + bandRows, height);
        fillSky(target, rowBegin, rowEnd);
        for (std::size_t c = 0; c < meshes.size(); ++c) {
            const ColumnTriangles& column = columns_[c];
            for (const std::uint32_t i : column.opaqueBands[band]) {
                // Opaque faces are not blended and do write depth, so nearer faces hide later,
                // farther ones.
                rasterizeTriangleRows(image, depth, column.opaque[i], false, true, rowBegin, rowEnd,
                                      look);
            }
        }
        // Blended without writing depth: tested against opaque depth only, so stacked see-through
        // faces all show, layered far to near.
        for (const std::uint32_t i : seeThroughBands_[band]) {
            rasterizeTriangleRows(image, depth, seeThrough_[i], true, false, rowBegin, rowEnd,
                                  look);
        }
    });

    // Runs after both pool runs, on the calling thread, over the finished image.
    drawSelectionOutline(image, camera, selection);
}

}  // namespace brix::render
