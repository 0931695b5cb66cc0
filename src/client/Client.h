#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/ClientAssetSource.h"
#include "client/ClientConfig.h"
#include "client/FramePacing.h"
#include "client/GameFrame.h"
#include "client/Hotbar.h"
#include "client/KeyTable.h"
#include "client/MessageLog.h"
#include "client/Platform.h"
#include "client/ScreenState.h"
#include "client/SettingsFile.h"
#include "client/Sound.h"
#include "game/SharedGameState.h"
#include "render/Framebuffer.h"
#include "render/Look.h"

namespace brix::client {

// What one frame step did.
struct FrameOutcome {
    bool running = true;        // false once the game is to end
    bool drew = false;          // a new picture was presented
    std::uint64_t startNs = 0;  // when the step began, on the platform's clock
};

// The game as the player sees it: title, game and pause screens over the
// shared game state, drawn and fed through a Platform. The platform's loop
// calls frame() once per frame (the desktop window's loop, or the browser
// page's frame callback). Every access to the state or to the world file
// holds the state's lock, and the platform is never called while holding
// it, so API requests run between frames. The save when the game ends is
// not made here but by the owner of the run, once the API has stopped.
class Client {
public:
    static constexpr int kFrameWidth = 848;
    static constexpr int kFrameHeight = 480;

    Client(game::SharedGameState& shared, ClientConfig config, Platform& platform);
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Tells what was wrong with the settings file, when something was; said
    // before the window opens, so that it is the first thing read.
    void reportSettingsNotices();
    // Loads the world file when there is one (unless the owner of the run
    // already did) and shows the title screen.
    void start();
    // Handles the waiting input, moves the player and draws when something
    // changed.
    FrameOutcome frame();
    // Keeps what the player changed of the settings for the next run.
    void finish();

    // F5's save and F9's reload, for a platform that offers them otherwise
    // too (the page's own buttons); each says in the log how it went. A save
    // writes only a world the game holds (game/WorldSaveRule.h) and is false
    // otherwise.
    bool saveWorld();
    bool reloadWorld();
    // While the reason is not empty, saves write nothing and the log says
    // the reason instead of "World saved" (the page's world may be kept by
    // another tab); an empty reason lets them write again.
    void withholdSaves(std::string reason) { savesWithheld_ = std::move(reason); }
    // N's new world, for a platform that asks for one otherwise (the page's
    // address can name a seed).
    void newWorld() { startNewWorld(); }
    // How many times the world file has been written in this run.
    std::uint64_t worldFileWrites() const { return worldFileWrites_; }
    const MessageLog& messageLog() const { return messageLog_; }
    ScreenState::Value screen() const { return screen_.value(); }

private:
    void setUpAssets();
    void loadWorldAtStartUp();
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
    // Writes the settings the player changed in the game (F6's look, the
    // window's size) to the settings file, leaving the rest of it as it is;
    // a failure is reported and otherwise ignored.
    void storeSettings();
    void turnWheel(float notches);

    void handleEvent(const InputEvent& event);
    void handleKey(Key key);
    void lookAround(float xrel, float yrel);
    void blockAction(MouseButton button);
    void refreshWindow();

    // Each returns whether it drew; nothing is drawn when nothing changed
    // since the last frame and force is false.
    bool drawFrame(std::uint64_t now, double dt, bool force);
    bool gameFrame(std::uint64_t now, double dt, bool force);
    bool menuFrame(bool force);
    void drawOverlay() const;

    // Seconds since the platform started of the frame being handled, for
    // log lines.
    double frameSeconds() const { return static_cast<double>(frameTicks_) / 1000.0; }

    game::SharedGameState& shared_;
    Platform& platform_;
    const std::filesystem::path worldPath_;
    const std::optional<std::uint32_t> seed_;
    const std::optional<std::filesystem::path> assetsPath_;
    const std::int32_t viewDistance_;
    const std::function<bool()> stopRequested_;
    const std::optional<std::filesystem::path> settingsPath_;
    // The window's size as it opened; only a change is stored.
    const WindowSize openedSize_;
    // What the player changed in this run; options given for one run are
    // never among them.
    StoredSettings changedSettings_;
    std::vector<SettingsNotice> settingsNotices_;
    bool lookHintDue_ = false;
    bool worldLoaded_ = false;
    // Said once: scripts write to the empty world of the title screen, which
    // N or L replaces.
    bool emptyWorldWritesSaid_ = false;

    std::optional<ClientAssetSource> assets_;
    std::optional<SoundPlayer> soundPlayer_;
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
    std::uint64_t worldFileWrites_ = 0;
    std::string savesWithheld_;

    std::optional<GameFrame> gameFrame_;
    FrameStats frameStats_;
    bool overlayShown_ = false;
    // What the window showed last, so unchanged frames are not drawn again.
    std::optional<ScreenState::Value> drawnScreen_;
    bool drawnGenerated_ = false;
    render::Look drawnLook_ = render::Look::Classic;
    std::vector<std::string> drawnMenuRows_;
};

}  // namespace brix::client
