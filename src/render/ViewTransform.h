#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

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

inline float sortDepthOf(const ProjectedVertex& a, const ProjectedVertex& b,
                         const ProjectedVertex& c) {
    return a.depth / 3.0f + b.depth / 3.0f + c.depth / 3.0f;
}

}  // namespace brix::render
