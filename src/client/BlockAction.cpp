/*
 * Turns a mouse click into a world change: a camera built from the state and the client's yaw and
 * pitch casts the ray, the left button breaks the hit block and records a hit, the right one
 * places into the cell sampled before it, and a sound is prepared at that cell's centre.
 */
#include "client/BlockAction.h"

#include <string_view>

#include "client/BlockTargeting.h"
#include "client/CameraPlacement.h"

namespace brix::client {

namespace {

Vec3 centreOf(const BlockPos& cell) {
    return {cell.x + 0.5, cell.y + 0.5, cell.z + 0.5};
}

}  // namespace

std::optional<PreparedSound> performBlockAction(game::GameState& state, SoundPlayer& sounds,
                                                MouseButton button, double yaw, double pitch) {
    const render::Camera camera = computeCamera(state, yaw, pitch);
    const BlockTarget target = raycastBlock(state, camera, kReach);
    if (!target.hit) return std::nullopt;

    Vec3 centre;
    std::string_view soundName;
    switch (button) {
        case MouseButton::Left: {
            const BlockPos& b = target.block;
            centre = centreOf(b);
            state.breakBlockAsPlayer(b.x, b.y, b.z);
            // Recorded right after the break call, whatever the break did.
            state.addBlockHit({b.x, b.y, b.z, 1, 0});
            soundName = "block.break";
            break;
        }
        case MouseButton::Right: {
            const BlockPos& a = target.adjacent;
            centre = centreOf(a);
            state.placeBlockAsPlayer(a.x, a.y, a.z);
            soundName = "block.place";
            break;
        }
        case MouseButton::Other:
            return std::nullopt;
    }
    // The sound plays whether or not the world changed.
    if (!sounds.request(soundName, centre, camera, kHearingDistance)) return std::nullopt;
    // Hands over the sound request() just prepared; the caller starts it once the lock is
    // released.
    return sounds.takePending();
}

}  // namespace brix::client
