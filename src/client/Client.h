#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_video.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/ClientAssetSource.h"
#include "client/ClientConfig.h"
#include "client/FramePacing.h"
#include "client/GameFrame.h"
#include "client/Hotbar.h"
#include "client/KeyTable.h"
#include "client/MessageLog.h"
#include "client/ScreenState.h"
#include "client/SettingsFile.h"
#include "client/Sound.h"
#include "client/SoundStreams.h"
#include "game/SharedGameState.h"
#include "render/Framebuffer.h"
#include "render/Look.h"

namespace brix::client {

// Exit codes of run() when SDL cannot be set up.
inline constexpr int kExitSdlInitFailed = 20;
inline constexpr int kExitWindowFailed = 21;
inline constexpr int kExitTextureFailed = 22;

// The window: title, game and pause screens over the shared game state.
// Runs on the main thread; every access to the state or to the world file
// holds the state's lock, and no SDL call is made while holding it, so API
// requests run between frames. The save when the window closes is not made
// here but by the owner of the run, once the API has stopped.
class Client {
public:
    static constexpr int kFrameWidth = 848;
    static constexpr int kFrameHeight = 480;

    Client(game::SharedGameState& shared, ClientConfig config);
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The whole life of the window; returns 0 when it was closed, else the
    // code of the SDL set-up step that failed. A Client runs once.
    int run();

private:
    bool startUp(int& failureCode);
    void setUpAssets();
    void loadWorldAtStartUp();
    void shutDown();
    // Switches to the game screen; the first time, the start-up warnings
    // about the world file go to the message log, where they are seen; the
    // first time in a run that has no look stored yet, so does the tip that
    // F6 gives the clear look.
    void play();

    // Saving and loading on the player's request, with a line in the log
    // on success; failures are reported by the world file functions. The
    // state comes from the caller's guard.
    bool saveWorldAndAnnounce(const game::GameState& state);
    bool loadWorldAndAnnounce(game::GameState& state);
    void startNewWorld();
    void toggleLook();
    // Writes the look, the view distance and the window size to the
    // settings file; a failure is reported and otherwise ignored.
    void storeSettings();
    void turnWheel(const SDL_MouseWheelEvent& wheel);

    void handleEvent(const SDL_Event& event);
    void handleKey(SDL_Scancode key);
    void lookAround(float xrel, float yrel);
    void blockAction(Uint8 button);
    void refreshWindow();

    void setUpPacing();
    // Each returns whether it drew; nothing is drawn when nothing changed
    // since the last frame and force is false.
    bool drawFrame(std::uint64_t now, double dt, bool force);
    bool gameFrame(std::uint64_t now, double dt, bool force);
    bool menuFrame(bool force);
    void drawOverlay() const;
    // Sleeps until the next frame is due.
    void waitForNextFrame(std::uint64_t frameStartNs, bool drew);

    // Seconds since SDL start-up of the frame being handled, for log lines.
    double frameSeconds() const { return static_cast<double>(frameTicks_) / 1000.0; }

    game::SharedGameState& shared_;
    const std::filesystem::path worldPath_;
    const std::optional<std::uint32_t> seed_;
    const std::optional<std::filesystem::path> assetsPath_;
    const std::int32_t viewDistance_;
    const std::optional<std::int32_t> maxFps_;
    const std::function<bool()> stopRequested_;
    const std::optional<std::filesystem::path> settingsPath_;
    StoredSettings stored_;
    const std::string settingsProblem_;
    bool lookHintDue_ = false;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool audioAvailable_ = false;
    std::optional<ClientAssetSource> assets_;
    std::optional<SoundPlayer> soundPlayer_;
    SoundStreams sounds_;
    MessageLog messageLog_;
    ScreenState screen_;
    double yaw_ = 0.0;
    double pitch_ = -0.18;
    std::uint64_t forwardedChatCount_ = 0;
    // Printed at start-up, shown in the log when the game is first entered.
    std::vector<std::string> worldFileWarnings_;
    render::Look look_ = render::Look::Classic;
    WheelNotches wheelNotches_;
    bool running_ = false;
    std::uint64_t lastTicks_ = 0;
    std::uint64_t frameTicks_ = 0;

    std::optional<GameFrame> gameFrame_;
    FramePacer pacer_;
    FrameStats frameStats_;
    bool overlayShown_ = false;
    // What the window showed last, so unchanged frames are not drawn again.
    std::optional<ScreenState::Value> drawnScreen_;
    bool drawnGenerated_ = false;
    render::Look drawnLook_ = render::Look::Classic;
    std::vector<std::string> drawnMenuRows_;
};

}  // namespace brix::client
