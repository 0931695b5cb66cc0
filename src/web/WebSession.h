#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/CommandDispatcher.h"
#include "client/Client.h"
#include "game/SharedGameState.h"
#include "render/ChunkMeshCache.h"
#include "render/FrameDrawer.h"
#include "render/FrameTarget.h"
#include "render/Framebuffer.h"
#include "render/Look.h"
#include "render/WorkerPool.h"
#include "web/WebPlatform.h"

namespace brix::web {

// The world file the page keeps in the browser's storage.
inline constexpr const char* kWorldPath = "/brix/world.brixworld";
// Where the page puts an asset folder the player gave it (sounds, ...).
inline constexpr const char* kAssetsPath = "/assets";

// Everything one page's game holds: the game state, the client that plays it
// through the browser's platform, and the API's way into the state.
class WebSession {
public:
    static constexpr std::int32_t kWidth = client::Client::kFrameWidth;
    static constexpr std::int32_t kHeight = client::Client::kFrameHeight;

    // Starts at the title screen with the world file loaded when there is
    // one; with a seed, a new world of that seed is made and played at once.
    explicit WebSession(std::optional<std::uint32_t> seed);
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    WebPlatform& platform() { return platform_; }

    // One frame at the page's time; true when a new picture was painted.
    // Quitting from the title screen keeps the world and starts over at the
    // title, since a page cannot close itself.
    bool frame(double nowMs);

    // One request line through the server's parser and dispatcher: the reply
    // bytes with their line feed, or nothing when the request gets none.
    std::optional<std::string> request(std::string_view line);

    bool save() { return client_.saveWorld(); }
    bool reload() { return client_.reloadWorld(); }
    // World file writes since the last call.
    std::uint64_t takeWorldFileWrites();
    std::string lastMessage() const;

    // Draws the world from the eye without the HUD into a picture of its own
    // that picture() then gives: the same pixels as the renderer's single
    // frame, drawn the way the game draws its frames, with the meshes kept
    // from one view to the next, so a view drawn again costs what a frame of
    // the game costs.
    void renderView(const render::Camera& camera, std::int32_t chunkRadius, render::Look look);

    // The newest picture: the game's, or the view last rendered after it.
    const render::Framebuffer& picture() const {
        return showingView_ ? viewTarget_.image() : platform_.picture();
    }

private:
    static client::ClientConfig configFor(std::optional<std::uint32_t> seed);

    game::SharedGameState shared_;
    api::CommandHandler handler_;
    WebPlatform platform_;
    client::Client client_;
    render::WorkerPool viewPool_{1};
    render::ChunkMeshCache viewMeshes_;
    render::FrameDrawer viewDrawer_;
    render::FrameTarget viewTarget_;
    bool showingView_ = false;
    std::uint64_t reportedWrites_ = 0;
};

}  // namespace brix::web
