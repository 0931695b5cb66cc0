#pragma once

#include <cstdint>
#include <filesystem>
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
#include "web/PageScripts.h"
#include "web/WebPlatform.h"

namespace brix::web {

// Where the page puts an asset folder the player gave it (sounds, ...).
inline constexpr const char* kAssetsPath = "/assets";

// What a save says in a tab whose world another tab keeps.
inline constexpr const char* kKeptElsewhereLine =
    "This world is not saved here: it is open in another tab.";

// Everything one page's game holds: the game state, the client that plays it
// through the browser's platform, and the API's way into the state.
class WebSession {
public:
    static constexpr std::int32_t kWidth = client::Client::kFrameWidth;
    static constexpr std::int32_t kHeight = client::Client::kFrameHeight;

    // How a session begins with its world file.
    enum class Begin {
        Keep,     // at the title screen, the file loaded when there is one
        NewWorld  // a new world (of the seed, when one is given) played at once
    };

    WebSession(std::filesystem::path worldPath, Begin begin, std::optional<std::uint32_t> seed);
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    WebPlatform& platform() { return platform_; }

    // One frame at the page's time; true when a new picture was painted.
    // Quitting from the title screen keeps the world and starts over at the
    // title, since a page cannot close itself.
    bool frame(double nowMs);

    // One request line served as a connection of its own: the reply bytes
    // with their line feed, or nothing when the request gets none (or when
    // the line is over the cap, where the server would close).
    std::optional<std::string> request(std::string_view line);
    // The connections of the page's scripts.
    PageScripts& scripts() { return scripts_; }

    // The save a player asks for; writes only a world the game holds.
    bool save() { return client_.saveWorld(); }
    // Writes the world when it changed since it was last written, without a
    // word in the game; what went wrong otherwise ("" when nothing did).
    // The page calls it every few seconds, so a script's work is kept
    // without F5.
    enum class Kept { Unchanged, Written, Failed };
    Kept keepChanges(std::string& problem);
    bool reload() { return client_.reloadWorld(); }
    // Whether another tab keeps this world: while it does, nothing is
    // written here and the game's saves say so instead of "World saved".
    void setKeptElsewhere(bool elsewhere);
    // World file writes since the last call.
    std::uint64_t takeWorldFileWrites();
    std::string lastMessage() const;
    // Whether the game holds a world (generated or loaded), and when the
    // world file was there but did not load at the start, why.
    bool holdsWorld();
    const std::string& startProblem() const { return startProblem_; }
    std::uint32_t seed();
    bool onTitleScreen() const { return client_.screen() == client::ScreenState::Title; }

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
    static client::ClientConfig configFor(std::filesystem::path worldPath,
                                          std::optional<std::uint32_t> seed);
    // Notes the world as written now, when the player's keys saved it.
    void noteClientSaves();

    game::SharedGameState shared_;
    api::CommandHandler handler_;
    PageScripts scripts_{handler_};
    WebPlatform platform_;
    client::Client client_;
    render::WorkerPool viewPool_{1};
    render::ChunkMeshCache viewMeshes_;
    render::FrameDrawer viewDrawer_;
    render::FrameTarget viewTarget_;
    bool showingView_ = false;
    std::uint64_t reportedWrites_ = 0;
    std::filesystem::path worldPath_;
    std::string startProblem_;
    bool keptElsewhere_ = false;
    // The world version last written to the file, and the write count then.
    std::uint64_t writtenVersion_ = 0;
    std::uint64_t seenClientWrites_ = 0;
};

}  // namespace brix::web
