/*
 * Drives the game window through a Platform. start() sets up assets, the frame renderer and the
 * first world load; each frame() handles the pending input events, honours a stop request, and
 * draws the game or a menu only when something changed; finish() keeps a new window size among the
 * changed settings. The world is reached only through the shared state's lock, held for short
 * steps so scripts' requests run while frames are drawn. The screen state decides which keys,
 * mouse moves and clicks act, and the message log collects what each action reports, shown in game
 * and menus alike.
 */
#include "client/Client.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "assets/AssetRoot.h"
#include "client/BlockAction.h"
#include "client/BlockTargeting.h"
#include "client/CameraPlacement.h"
#include "client/ChatForwarding.h"
#include "client/DebugOverlay.h"
#include "client/Hotbar.h"
#include "client/HudDrawing.h"
#include "client/HudLayout.h"
#include "client/HudText.h"
#include "client/KeyboardMovement.h"
#include "client/MenuScreens.h"
#include "client/NewWorldSeed.h"
#include "client/WorldBackup.h"
#include "client/WorldFile.h"
#include "game/WorldSaveRule.h"
#include "render/SoftwareRenderer.h"
#include "storage/PathText.h"
#include "storage/SaveWarnings.h"

namespace brix::client {

namespace {

// dt is clamped to this, so a stalled frame of 300 ms moves the player as if 50 ms had passed.
constexpr double kMaxFrameStep = 0.05;              // seconds
// A 400-pixel mouse sweep turns the view by 400 x 0.0025 = 1 radian.
constexpr double kMouseLookFactor = 0.0025;         // radians per pixel
constexpr double kPitchLimit = 1.4451326206513049;  // 0.46 pi, just short of straight up
// Said once when a script writes blocks before there is a world: N and L
// replace what it wrote.
constexpr const char* kEmptyWorldWritesLine =
    "Scripts are changing an empty world: N or L replaces it";
// Said once, in the first game of a player who has not chosen a look yet.
constexpr const char* kLookHintLine =
    "Tip: F6 switches to the clear look, which colours every block";

}  // namespace

// openedSize_ records the size the stored settings asked for, or the frame size, so finish()
// stores a size only when the window ends with a different one.
Client::Client(game::SharedGameState& shared, ClientConfig config, Platform& platform)
    : shared_(shared),
      platform_(platform),
      worldPath_(std::move(config.worldPath)),
      seed_(config.seed),
      assetsPath_(std::move(config.assetsPath)),
      viewDistance_(config.viewDistance),
      stopRequested_(std::move(config.stopRequested)),
      settingsPath_(std::move(config.settingsPath)),
      openedSize_{config.stored.windowWidth.value_or(kFrameWidth),
                  config.stored.windowHeight.value_or(kFrameHeight)},
      settingsNotices_(std::move(config.settingsNotices)),
      // A player who has never chosen a look, and did not ask for the clear
      // one, is told once where it is.
      lookHintDue_(!config.stored.look && config.look == render::Look::Classic),
      worldLoaded_(config.worldLoaded),
      worldFileWarnings_(std::move(config.worldFileWarnings)),
      look_(config.look) {
    for (const std::string& line : config.startUpLines) messageLog_.add(line, 0.0);
}

// Each notice from loading the settings file is reported once, then forgotten.
void Client::reportSettingsNotices() {
    for (const SettingsNotice& notice : settingsNotices_) {
        reportFailure(notice.line, notice.reason, messageLog_, 0.0);
    }
    settingsNotices_.clear();
}

// May run again after a quit: each start rebuilds the assets and the frame renderer and resets the
// view and the screen.
void Client::start() {
    setUpAssets();
    gameFrame_.emplace(render::WorkerPool::defaultThreads(), viewDistance_);
    screen_ = ScreenState();
    yaw_ = 0.0;
    // A slight downward look: -0.18 rad, about 10 degrees.
    pitch_ = -0.18;
    // Platform time is in nanoseconds; the client's ticks are milliseconds.
    lastTicks_ = platform_.nowNs() / 1'000'000;
    frameTicks_ = lastTicks_;
    // Only the first start may find the world already loaded; the page
    // starts again after a quit and loads again.
    if (!worldLoaded_) loadWorldAtStartUp();
    worldLoaded_ = false;
    running_ = true;
    // Starting the count over makes every chat line the state still holds reach the log again
    // after a restart.
    forwardedChatCount_ = 0;
    refreshWindow();
}

// One pass of the loop: events first, so this frame's input shows in what is drawn; the result
// says whether to go on, whether a frame was drawn and when the pass began.
FrameOutcome Client::frame() {
    const std::uint64_t startNs = platform_.nowNs();
    const std::uint64_t now = startNs / 1'000'000;
    frameTicks_ = now;
    // 16 ms since the last frame gives dt 0.016 s; 200 ms is cut to 0.05 s.
    const double dt =
        std::clamp(static_cast<double>(now - lastTicks_) / 1000.0, 0.0, kMaxFrameStep);
    InputEvent event;
    bool anyEvent = false;
    while (platform_.pollEvent(event)) {
        anyEvent = true;
        handleEvent(event);
    }
    // A stop signal ends the window like its close button.
    if (stopRequested_ && stopRequested_()) running_ = false;
    const bool drew = drawFrame(now, dt, anyEvent);
    if (drew) frameStats_.record(startNs, platform_.nowNs());
    platform_.pruneSounds();
    if (running_) lastTicks_ = now;
    return {running_, drew, startNs};
}

void Client::finish() {
    // A window without a size worth keeping (maximised, full-screen) keeps
    // the size from before.
    if (const std::optional<WindowSize> size = platform_.keptWindowSize()) {
        // Each side is capped at kMaxStoredWindowSide before the comparison, so a capped side
        // equal to the opened one stores nothing.
        const int width = std::min(size->width, kMaxStoredWindowSide);
        const int height = std::min(size->height, kMaxStoredWindowSide);
        if (width != openedSize_.width || height != openedSize_.height) {
            changedSettings_.windowWidth = width;
            changedSettings_.windowHeight = height;
        }
    }
    // Writes every change collected in changedSettings_, a look already stored by F6 included;
    // nothing happens without a settings path or a change.
    storeSettings();
}

bool Client::saveWorld() {
    // The lock returned by lock() lives until the end of the full expression, so it is held for
    // the whole save.
    return saveWorldAndAnnounce(*shared_.lock());
}

bool Client::reloadWorld() {
    return loadWorldAndAnnounce(*shared_.lock());
}

void Client::setUpAssets() {
    // Without a usable root, assets_ has no local tree and the project's own fallbacks serve the
    // loads.
    assets_.emplace(assets::discoverAssetRoot(assetsPath_));
    soundPlayer_.emplace(*assets_);
    if (assets_->local()) {
        std::cout << "Using local Brixland Kite asset tree: "
                  << storage::pathText(assets_->local()->root()) << '\n'
                  << std::flush;
    } else if (assetsPath_) {
        std::cerr << "Asset directory is not readable: " << storage::pathText(*assetsPath_)
                  << "; using project-owned fallbacks.\n";
    }
}

void Client::loadWorldAtStartUp() {
    const auto state = shared_.lock();
    // The load runs under the lock, before any frame shows the world.
    loadWorldFileAtStartUp(*state, worldPath_, messageLog_, frameSeconds());
    // The window may save at any time (N saves at once), so a world file
    // that would not keep the world is told about now, not at the end.
    worldFileWarnings_ = storage::announceSaveWarnings(worldPath_);
}

void Client::play() {
    screen_.play();
    // Warnings gathered at load time are shown once, on entering the game, then cleared.
    for (const std::string& line : worldFileWarnings_) messageLog_.add(line, frameSeconds());
    worldFileWarnings_.clear();
    if (lookHintDue_) {
        messageLog_.add(kLookHintLine, frameSeconds());
        lookHintDue_ = false;
    }
    refreshWindow();
}

bool Client::saveWorldAndAnnounce(const game::GameState& state) {
    // When the save rule forbids writing, nothing is said or written here; menuFrame announces the
    // empty-world case once instead.
    if (!game::saveMayWrite(state)) return false;
    // A non-empty savesWithheld_ holds why saves are refused; it is said on every attempt.
    if (!savesWithheld_.empty()) {
        messageLog_.add(savesWithheld_, frameSeconds());
        return false;
    }
    const bool saved = saveWorldFile(state, worldPath_, messageLog_, frameSeconds());
    if (saved) {
        ++worldFileWrites_;
        messageLog_.add(kWorldSavedLine, frameSeconds());
    }
    return saved;
}

bool Client::loadWorldAndAnnounce(game::GameState& state) {
    // Three outcomes: no answer (the check failed and has reported why), false (no file, said
    // here), true (load it).
    const std::optional<bool> exists = worldFileExists(worldPath_, messageLog_, frameSeconds());
    if (!exists) return false;
    if (!*exists) {
        messageLog_.add(noSavedWorldLine(worldPath_), frameSeconds());
        return false;
    }
    const bool loaded = loadWorldFile(state, worldPath_, messageLog_, frameSeconds());
    if (loaded) messageLog_.add(kWorldLoadedLine, frameSeconds());
    return loaded;
}

// N overwrites the world file at once; the file it replaces is kept as the
// backup first. When a file is there but cannot be kept, nothing is
// replaced: the title screen stays and says why.
void Client::startNewWorld() {
    {
        const auto state = shared_.lock();
        // The backup and the new world happen under one lock, so no script request lands between
        // keeping the old world and replacing it.
        if (keepPreviousWorld(worldPath_, messageLog_, frameSeconds()) == BackupResult::Failed) {
            return;
        }
        state->newWorld(newWorldSeed(seed_));
        // Saved at once so the file holds the new world; a failed save is only reported and the
        // game starts anyway.
        saveWorldAndAnnounce(*state);
    }
    play();
}

void Client::toggleLook() {
    look_ = look_ == render::Look::Classic ? render::Look::Clear : render::Look::Classic;
    lookHintDue_ = false;
    messageLog_.add(look_ == render::Look::Clear ? "Clear look on (F6 for classic)"
                                                 : "Classic look on (F6 for clear)",
                    frameSeconds());
    // Recorded as a changed setting and written at once rather than only at finish().
    changedSettings_.look = look_;
    storeSettings();
}

void Client::storeSettings() {
    if (!settingsPath_ || changedSettings_.empty()) return;
    const SettingsSaved saved = saveSettingsChanges(*settingsPath_, changedSettings_);
    if (saved.keptAs) {
        const std::string line =
            "Unreadable settings file kept as " + storage::pathText(*saved.keptAs);
        messageLog_.add(line, frameSeconds());
        std::cerr << line << '\n' << std::flush;
    }
    if (!saved.failure.empty()) {
        reportFailure("Could not save settings: " + storage::pathText(*settingsPath_),
                      saved.failure, messageLog_, frameSeconds());
    }
}

void Client::turnWheel(float notches) {
    // Only whole steps returned by wheelNotches_ move the slot; zero steps take no lock.
    const int steps = wheelNotches_.add(notches);
    if (steps == 0) return;
    const auto state = shared_.lock();
    state->selectHotbarSlot(slotAfterWheel(state->selectedHotbarSlot(), steps));
}

void Client::handleEvent(const InputEvent& event) {
    // Mouse moves, clicks and the wheel act only while the game screen is shown.
    const bool playing = screen_.value() == ScreenState::Playing;
    switch (event.type) {
        case InputEvent::Type::Quit:
            running_ = false;
            break;
        case InputEvent::Type::KeyDown:
            // Held keys repeat; only the first press acts, so toggles and saves happen once per
            // press.
            if (event.repeat) break;
            // The frame overlay is a developer's aid, outside the key table.
            if (event.key == Key::F3 && playing) {
                overlayShown_ = !overlayShown_;
                break;
            }
            handleKey(event.key);
            break;
        case InputEvent::Type::MouseMotion:
            if (playing) lookAround(event.dx, event.dy);
            break;
        case InputEvent::Type::ButtonDown:
            if (playing) blockAction(event.button);
            break;
        case InputEvent::Type::Wheel:
            if (playing) turnWheel(event.wheel);
            break;
        case InputEvent::Type::Other:
            break;
    }
}

void Client::handleKey(Key key) {
    // decideKey maps the current screen and key to an action; keys that give None do nothing.
    const KeyDecision decision = decideKey(screen_.value(), key);
    switch (decision.action) {
        case KeyAction::None:
            return;
        case KeyAction::Quit:
            running_ = false;
            return;
        case KeyAction::NewWorld:
            startNewWorld();
            return;
        case KeyAction::LoadWorld: {
            // Loading replaces the state, so it runs wholly under the lock; the game starts only
            // when the load succeeded.
            const bool loaded = shared_.withLocked(
                [this](game::GameState& state) { return loadWorldAndAnnounce(state); });
            if (loaded) play();
            return;
        }
        case KeyAction::ContinueWorld: {
            // Continuing needs a generated world; without one the key does nothing.
            const bool generated = shared_.withLocked(
                [](const game::GameState& state) { return state.isGenerated(); });
            if (generated) play();
            return;
        }
        case KeyAction::Resume:
            screen_.resume();
            refreshWindow();
            return;
        case KeyAction::ToTitle:
            screen_.toTitle();
            refreshWindow();
            return;
        case KeyAction::SaveWorld:
            saveWorldAndAnnounce(*shared_.lock());
            return;
        case KeyAction::SaveAndPause: {
            {
                const auto state = shared_.lock();
                saveWorldAndAnnounce(*state);
            }
            screen_.pause();
            refreshWindow();
            return;
        }
        case KeyAction::SelectSlot:
            shared_.lock()->selectHotbarSlot(decision.slot);
            return;
        case KeyAction::ReloadWorld:
            loadWorldAndAnnounce(*shared_.lock());
            return;
        case KeyAction::ToggleLook:
            toggleLook();
            return;
    }
}

void Client::lookAround(float xrel, float yrel) {
    // Positive xrel adds to yaw, positive yrel takes from pitch.
    yaw_ += static_cast<double>(xrel) * kMouseLookFactor;
    pitch_ -= static_cast<double>(yrel) * kMouseLookFactor;
    // A pitch of 1.5 becomes about 1.445, so the view never reaches straight up or down.
    pitch_ = std::clamp(pitch_, -kPitchLimit, kPitchLimit);
}

void Client::blockAction(MouseButton button) {
    // The whole action, ray included, runs under one lock, so the targeted block cannot change
    // before it is broken or placed on.
    const std::optional<PreparedSound> sound = shared_.withLocked([&](game::GameState& state) {
        return performBlockAction(state, *soundPlayer_, button, yaw_, pitch_);
    });
    // Decoding and starting the sound is the platform's work, done without
    // the lock.
    if (sound) platform_.playSound(*sound);
}

void Client::refreshWindow() {
    const ScreenState::Value screen = screen_.value();
    // Tells the platform whether the game screen is active and what title the window carries.
    platform_.screenChanged(screen == ScreenState::Playing, windowTitle(screen));
}

// force is true when any event came this frame; a screen change forces it too.
bool Client::drawFrame(std::uint64_t now, double dt, bool force) {
    const ScreenState::Value screen = screen_.value();
    // The window shows another screen than last time: draw it whatever else.
    if (drawnScreen_ != screen) force = true;
    const bool drew = screen == ScreenState::Playing ? gameFrame(now, dt, force) : menuFrame(force);
    // drawnScreen_ follows only frames actually drawn, so a screen switch keeps forcing draws
    // until one happens.
    if (drew) drawnScreen_ = screen;
    return drew;
}

bool Client::gameFrame(std::uint64_t now, double dt, bool force) {
    // Movement comes from held keys rather than events, so it is sampled every frame and scaled by
    // the clamped dt.
    const Vec3 displacement = movementDisplacement(
        movementKeysFromKeyboard([this](Key key) { return platform_.keyHeld(key); }), yaw_, dt);
    {
        // Only the move, the ray and copying what the frame needs hold the
        // lock; scripts' requests run while the world is drawn below.
        const auto state = shared_.lock();
        // The time goes in as seconds; forwardedChatCount_ lets update() hand only new chat lines
        // to the log.
        gameFrame_->update(*state,
                           {displacement, yaw_, pitch_, static_cast<double>(now) / 1000.0, look_},
                           messageLog_, forwardedChatCount_);
    }
    // Without a forced draw or a change since the last drawing, nothing is drawn and the frame
    // reports false.
    if (!force && !gameFrame_->changedSinceDrawn()) return false;
    gameFrame_->draw();
    gameFrame_->show(platform_.painter());
    if (overlayShown_) drawOverlay();
    platform_.present();
    return true;
}

void Client::drawOverlay() const {
    const GameView& view = gameFrame_->view();
    const std::uint64_t nowNs = platform_.nowNs();
    OverlayFigures figures;
    figures.framesPerSecond = frameStats_.framesPerSecond(nowNs);
    figures.frameMs = frameStats_.meanFrameMs(nowNs);
    figures.position = view.scriptPosition;
    figures.yaw = yaw_;
    figures.pitch = pitch_;
    figures.hasTarget = view.target.hit;
    figures.targetBlock = view.targetBlock;
    // Shown relative to spawn: block (105, 64, -3) with spawn (100, 60, 0) appears as (5, 4, -3).
    figures.targetPosition = {
        static_cast<double>(view.target.block.x) - static_cast<double>(view.spawn.x),
        static_cast<double>(view.target.block.y) - static_cast<double>(view.spawn.y),
        static_cast<double>(view.target.block.z) - static_cast<double>(view.spawn.z)};
    client::drawOverlay(platform_.painter(), overlayLines(figures));
}

bool Client::menuFrame(bool force) {
    bool emptyWorldWritten = false;
    // One short lock reads both facts; emptyWorldWritten is filled inside the lambda as a side
    // result.
    const bool generated = shared_.withLocked([&](const game::GameState& state) {
        emptyWorldWritten = !game::saveMayWrite(state) && !state.changes().empty();
        return state.isGenerated();
    });
    // Said at most once for the client's life, however often scripts write.
    if (emptyWorldWritten && !emptyWorldWritesSaid_) {
        emptyWorldWritesSaid_ = true;
        messageLog_.add(kEmptyWorldWritesLine, frameSeconds());
    }
    // The menus show the message log too: a key that fails says why.
    std::vector<std::string> rows = visibleMessageRows(messageLog_, frameSeconds());
    // Redraws only when forced or when the generated flag, the look or the visible rows differ
    // from what was last drawn.
    if (!force && generated == drawnGenerated_ && look_ == drawnLook_ && rows == drawnMenuRows_) {
        return false;
    }
    drawnGenerated_ = generated;
    drawnLook_ = look_;
    // Anything but the title here is the pause screen; Playing never arrives, since drawFrame
    // sends it to gameFrame.
    if (screen_.value() == ScreenState::Title) {
        drawTitleScreen(platform_.painter(), generated, look_, rows);
    } else {
        drawPauseScreen(platform_.painter(), rows);
    }
    // Moved only after drawing, which still used the rows.
    drawnMenuRows_ = std::move(rows);
    platform_.present();
    return true;
}

}  // namespace brix::client
