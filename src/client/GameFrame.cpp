/*
 * Builds one world frame in three steps. Update copies from the game state everything the picture
 * depends on into a GameView, and snapshots the chunk columns near the camera into the mesh cache.
 * Draw meshes and renders that view on the worker pool into the frame target, then records it as
 * drawn. Show paints the finished image with the HUD over it. Comparing GameViews lets the caller
 * skip drawing when nothing visible changed.
 */
#include "client/GameFrame.h"

#include "client/CameraPlacement.h"
#include "client/ChatForwarding.h"
#include "client/HudDrawing.h"
#include "client/HudText.h"

namespace brix::client {

namespace {

// Exact comparison of position and angles, so even the smallest camera move counts as a new view.
bool sameCamera(const render::Camera& a, const render::Camera& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.yaw == b.yaw && a.pitch == b.pitch;
}

}  // namespace

// The target is compared by hit and block alone; any other field of BlockTarget is left out of the
// comparison.
bool operator==(const GameView& a, const GameView& b) {
    return sameCamera(a.camera, b.camera) && a.target.hit == b.target.hit &&
           a.target.block == b.target.block && a.worldVersion == b.worldVersion &&
           a.look == b.look && a.selectedSlot == b.selectedSlot && a.swatches == b.swatches &&
           a.rows == b.rows && a.scriptPosition == b.scriptPosition && a.spawn == b.spawn &&
           a.targetBlock == b.targetBlock;
}

GameFrame::GameFrame(int threads, std::int32_t chunkRadius)
    : chunkRadius_(chunkRadius), pool_(threads) {
    // Sized once to the fixed 848 x 480 frame, which draw and show then rely on.
    target_.resize(kWidth, kHeight);
}

void GameFrame::update(game::GameState& state, const GameFrameInput& input, MessageLog& log,
                       std::uint64_t& forwardedChatCount) {
    // The player moves first, so the camera, the ray and the script position all use this frame's
    // position.
    state.movePlayer(input.displacement);
    view_.camera = computeCamera(state, input.yaw, input.pitch);
    view_.target = raycastBlock(state, view_.camera, kReach);
    view_.worldVersion = state.worldVersion();
    view_.look = input.look;
    view_.selectedSlot = state.selectedHotbarSlot();
    view_.swatches = hotbarSwatches(state, input.look);
    // Runs before the rows are wrapped, so messages forwarded this frame already appear in this
    // frame's rows.
    forwardChat(state.chatMessages(), state.chatPostedCount(), forwardedChatCount, log,
                input.seconds);
    view_.rows = visibleMessageRows(log, input.seconds);
    view_.spawn = state.getSpawn();
    const Vec3 position = state.getPlayerPos();
    // For example, the player at (10.5, 70, -3) with spawn (8, 64, 0) gives (2.5, 6, -3).
    view_.scriptPosition = {position.x - view_.spawn.x, position.y - view_.spawn.y,
                            position.z - view_.spawn.z};
    // With no hit this is the default Block, so views without a target do not differ by the block
    // last aimed at.
    view_.targetBlock = view_.target.hit ? state.world().getBlock(view_.target.block) : Block{};
    // The per-column version lets the cache recopy only columns whose version changed; this reads
    // the world, so it belongs in update.
    meshes_.snapshot(
        state.world(), [&state](ChunkPos column) { return state.columnVersion(column); },
        view_.camera, chunkRadius_);
}

void GameFrame::draw() {
    render::BlockSelection selection;
    if (view_.target.hit) selection = {view_.target.block, true};
    drawer_.draw(pool_, target_, meshes_.meshes(pool_, view_.look), view_.camera, selection,
                 view_.look);
    // Recorded only after drawing, so changedSinceDrawn compares later updates against what the
    // target actually holds.
    drawnView_ = view_;
    drawnOnce_ = true;
}

void GameFrame::show(Painter& painter) const {
    painter.image(target_.image());
    drawHud(painter, layoutHud(kWidth, kHeight, view_.selectedSlot), view_.swatches, view_.rows);
}

}  // namespace brix::client
