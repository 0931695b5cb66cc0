#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/BlockTargeting.h"
#include "client/Hotbar.h"
#include "client/HudLayout.h"
#include "client/MessageLog.h"
#include "client/Painter.h"
#include "game/GameState.h"
#include "render/ChunkMeshCache.h"
#include "render/FrameDrawer.h"
#include "render/FrameTarget.h"
#include "render/Look.h"
#include "render/WorkerPool.h"

namespace brix::client {

// What the player asks of one game frame.
struct GameFrameInput {
    Vec3 displacement;  // from the movement keys
    double yaw = 0.0;
    double pitch = 0.0;
    double seconds = 0.0;  // the frame's time, for the message log
    render::Look look = render::Look::Classic;
};

// What a game frame shows, taken from the game state under the lock. Two
// equal views draw the same picture.
struct GameView {
    render::Camera camera;
    BlockTarget target;
    std::uint64_t worldVersion = 0;
    render::Look look = render::Look::Classic;
    std::int32_t selectedSlot = 0;
    HotbarSwatches swatches;
    // The message rows as the HUD shows them, wrapped.
    std::vector<std::string> rows;
    // For the overlay: the player's position and the target as scripts see
    // them (relative to the spawn point), and the target's block.
    Vec3 scriptPosition;
    BlockPos spawn{};
    Block targetBlock{};

    friend bool operator==(const GameView& a, const GameView& b);
};

// The world part of the game frame, split at the lock:
// - update (the caller holds the state's lock): moves the player, places the
//   camera, casts the block ray, copies what changed of the world around the
//   camera, forwards chat and lays out the HUD;
// - draw (no lock): meshes what changed and draws the world into the frame
//   target on the worker threads;
// - show (no lock): paints the image and the HUD over it.
// Requests of scripts therefore run while the world is being drawn.
class GameFrame {
public:
    static constexpr std::int32_t kWidth = 848;
    static constexpr std::int32_t kHeight = 480;

    // threads: worker threads including the caller's; chunkRadius: how many
    // columns around the camera's are drawn.
    GameFrame(int threads, std::int32_t chunkRadius);

    void update(game::GameState& state, const GameFrameInput& input, MessageLog& log,
                std::uint64_t& forwardedChatCount);
    // Whether the view of the last update differs from the last one drawn.
    bool changedSinceDrawn() const { return !drawnOnce_ || !(view_ == drawnView_); }
    // Draws in the look of the last update.
    void draw();
    void show(Painter& painter) const;

    const GameView& view() const { return view_; }
    const render::Framebuffer& image() const { return target_.image(); }
    std::int32_t chunkRadius() const { return chunkRadius_; }
    // Chunk columns the last update copied from the world (for benchmarks).
    std::size_t copiedColumns() const { return meshes_.lastCopied(); }

private:
    std::int32_t chunkRadius_;
    render::WorkerPool pool_;
    render::ChunkMeshCache meshes_;
    render::FrameDrawer drawer_;
    render::FrameTarget target_;
    GameView view_;
    GameView drawnView_;
    bool drawnOnce_ = false;
};

}  // namespace brix::client
