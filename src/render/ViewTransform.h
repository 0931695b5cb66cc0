#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/ChunkMesher.h"
#include "render/Framebuffer.h"
#include "render/Rasterizer.h"
#include "render/RenderConstants.h"

namespace brix::render {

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

// Whether no vertex inside the box can take part in a drawn triangle: every
// point of it lies behind the near limit, or beyond one edge of the frame by
// more than a few pixels. Each test is linear in the position, so holding at
// the eight corners it holds for the whole box; the margins cover the
// rounding of the projection, so a mesh left out for it would have drawn no
// pixel at all and the image stays exactly the same.
inline bool boxOutOfSight(const ViewTransform& view, const MeshBounds& box) {
    if (!box.known) return false;
    constexpr double kDepthMargin = 1e-3;
    constexpr double kPixelMargin = 4.0;
    const double spanX = view.halfWidth + kPixelMargin;
    const double spanY = view.halfHeight + kPixelMargin;
    bool behind = true, left = true, right = true, above = true, below = true;
    for (int corner = 0; corner < 8; ++corner) {
        const double dx = static_cast<double>((corner & 1) ? box.max[0] : box.min[0]) - view.eyeX;
        const double dy = static_cast<double>((corner & 2) ? box.max[1] : box.min[1]) - view.eyeY;
        const double dz = static_cast<double>((corner & 4) ? box.max[2] : box.min[2]) - view.eyeZ;
        const double t = view.cosYaw * dz + view.sinYaw * dx;
        const double depth = view.cosPitch * t + view.sinPitch * dy;
        const double across = (view.cosYaw * dx - view.sinYaw * dz) * view.focal;
        const double up = (view.cosPitch * dy - view.sinPitch * t) * view.focal;
        // With depth > 0, x < -margin is across + spanX * depth < 0, and
        // so on for the other edges.
        behind = behind && depth < kNearLimit - kDepthMargin;
        left = left && across + spanX * depth < 0.0;
        right = right && across - spanX * depth > 0.0;
        above = above && up - spanY * depth > 0.0;
        below = below && up + spanY * depth < 0.0;
    }
    return behind || left || right || above || below;
}

inline float sortDepthOf(const ProjectedVertex& a, const ProjectedVertex& b,
                         const ProjectedVertex& c) {
    return a.depth / 3.0f + b.depth / 3.0f + c.depth / 3.0f;
}

// Projects a mesh list made of faces (six vertices: c0 c1 c2 c0 c2 c3) and
// hands on the triangles that can touch the screen with the pixel rows they
// reach. Each face's four distinct corners are projected once, which gives
// the same values as projecting all six vertices; triangles that draw
// nothing change no pixel when left out.
template <typename Keep>
void projectFaces(const std::vector<MeshVertex>& vertices, const ViewTransform& view,
                  std::int32_t width, std::int32_t height, const Keep& keep) {
    const std::size_t faces = vertices.size() / 6;
    for (std::size_t face = 0; face < faces; ++face) {
        const MeshVertex* v = &vertices[face * 6];
        // Both triangles use c0 and c2: a face with either behind the near
        // limit draws nothing.
        const ProjectedVertex c0 = view.project(v[0]);
        if (!c0.visible) continue;
        const ProjectedVertex c2 = view.project(v[2]);
        if (!c2.visible) continue;
        const ProjectedVertex c1 = view.project(v[1]);
        const ProjectedVertex c3 = view.project(v[5]);
        std::int32_t first = 0;
        std::int32_t last = 0;
        const ScreenTriangle one{c0, c1, c2, sortDepthOf(c0, c1, c2)};
        if (triangleRows(one, width, height, first, last)) keep(one, first, last);
        const ScreenTriangle two{c0, c2, c3, sortDepthOf(c0, c2, c3)};
        if (triangleRows(two, width, height, first, last)) keep(two, first, last);
    }
}

}  // namespace brix::render
