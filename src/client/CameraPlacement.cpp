#include "client/CameraPlacement.h"

#include <algorithm>

#include "client/ViewDirection.h"
#include "game/CellCoord.h"

namespace brix::client {

namespace {

// How far behind the eye the third-person camera can sit: the first distance
// whose cell holds any block, pulled in a little, or the full distance.
double thirdPersonDistance(const game::GameApi& api, const Vec3& eye, const Vec3& dir) {
    // The distances accumulate in double precision: 0.1, 0.2, ... about 3.9.
    for (double d = kThirdPersonStep; d <= kThirdPersonMaxDistance; d += kThirdPersonStep) {
        const std::int32_t x = game::floorToCellNanLowest(eye.x - dir.x * d);
        const std::int32_t y = game::floorToCellNanLowest(eye.y - dir.y * d);
        const std::int32_t z = game::floorToCellNanLowest(eye.z - dir.z * d);
        if (api.getBlock(x, y, z) != 0) return std::max(d - kThirdPersonPullIn, 0.0);
    }
    return kThirdPersonMaxDistance;
}

}  // namespace

render::Camera computeCamera(const game::GameApi& api, double yaw, double pitch) {
    const std::int32_t target = api.getCameraTarget();
    Vec3 followed;
    if (!api.getEntityPos(target, followed)) followed = api.getPlayerPos();

    const Vec3 eye{followed.x, followed.y + kEyeHeight, followed.z};
    render::Camera camera{eye.x, eye.y, eye.z, yaw, pitch, target};

    switch (api.getCameraMode()) {
        case game::CameraMode::Fixed: {
            const Vec3 fixed = api.getCameraPos();
            camera.x = fixed.x;
            camera.y = fixed.y;
            camera.z = fixed.z;
            break;
        }
        case game::CameraMode::Normal:
            break;
        default: {
            const Vec3 dir = viewDirection(yaw, pitch);
            const double d = thirdPersonDistance(api, eye, dir);
            camera.x = eye.x - dir.x * d;
            camera.y = eye.y - dir.y * d;
            camera.z = eye.z - dir.z * d;
            break;
        }
    }
    return camera;
}

}  // namespace brix::client
