#include "client/Client.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <iostream>
#include <utility>

#include "assets/AssetRoot.h"
#include "client/BlockAction.h"
#include "client/BlockTargeting.h"
#include "client/CameraPlacement.h"
#include "client/ChatForwarding.h"
#include "client/DebugOverlay.h"
#include "client/GameWindow.h"
#include "client/Hotbar.h"
#include "client/HudDrawing.h"
#include "client/HudLayout.h"
#include "client/HudText.h"
#include "client/KeyboardMovement.h"
#include "client/MenuScreens.h"
#include "client/NewWorldSeed.h"
#include "client/WorldBackup.h"
#include "client/WorldFile.h"
#include "render/SoftwareRenderer.h"
#include "storage/PathText.h"
#include "storage/SaveWarnings.h"

namespace brix::client {

namespace {

constexpr double kMaxFrameStep = 0.05;              // seconds
constexpr double kMouseLookFactor = 0.0025;         // radians per pixel
constexpr double kPitchLimit = 1.4451326206513049;  // 0.46 pi, just short of straight up
// Displays that do not tell their refresh rate are paced as this.
constexpr float kFallbackRefreshRate = 60.0f;
// Said once, in the first game of a player who has not chosen a look yet.
constexpr const char* kLookHintLine =
    "Tip: F6 switches to the clear look, which colours every block";

}  // namespace

Client::Client(game::SharedGameState& shared, ClientConfig config)
    : shared_(shared),
      worldPath_(std::move(config.worldPath)),
      seed_(config.seed),
      assetsPath_(std::move(config.assetsPath)),
      viewDistance_(config.viewDistance),
      maxFps_(config.maxFps),
      stopRequested_(std::move(config.stopRequested)),
      settingsPath_(std::move(config.settingsPath)),
      stored_(config.stored),
      settingsProblem_(std::move(config.settingsProblem)),
      // A player who has never chosen a look, and did not ask for the clear
      // one, is told once where it is.
      lookHintDue_(!config.stored.look && config.look == render::Look::Classic),
      look_(config.look) {}

int Client::run() {
    int failureCode = 0;
    if (!startUp(failureCode)) return failureCode;

    for (;;) {
        const std::uint64_t startNs = SDL_GetTicksNS();
        const std::uint64_t now = startNs / 1'000'000;
        frameTicks_ = now;
        const double dt =
            std::clamp(static_cast<double>(now - lastTicks_) / 1000.0, 0.0, kMaxFrameStep);
        SDL_Event event;
        bool anyEvent = false;
        while (SDL_PollEvent(&event)) {
            anyEvent = true;
            handleEvent(event);
        }
        // A stop signal ends the window like its close button.
        if (stopRequested_ && stopRequested_()) running_ = false;
        const bool drew = drawFrame(now, dt, anyEvent);
        if (drew) frameStats_.record(startNs, SDL_GetTicksNS());
        if (audioAvailable_) sounds_.pruneFinished();
        if (!running_) break;
        lastTicks_ = now;
        waitForNextFrame(startNs, drew);
    }
    shutDown();
    return 0;
}

bool Client::startUp(int& failureCode) {
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        std::cerr << "SDL_Init failed: " << SDL_GetError() << '\n'
                  << "Use --headless to run the world and the BRIX API without a window.\n";
        failureCode = kExitSdlInitFailed;
        return false;
    }
    // Said before the window opens, so that it is the first thing read.
    if (!settingsProblem_.empty()) {
        reportFailure("Settings file ignored: " + storage::pathText(*settingsPath_),
                      settingsProblem_, messageLog_, 0.0);
    }
    // Without audio the game runs silently.
    audioAvailable_ = SDL_InitSubSystem(SDL_INIT_AUDIO);

    const int width = stored_.windowWidth.value_or(kFrameWidth);
    const int height = stored_.windowHeight.value_or(kFrameHeight);
    if (!openGameWindow("Brixland - Kite edition", width, height, &window_, &renderer_)) {
        std::cerr << "Could not create Brixland Kite window: " << SDL_GetError() << '\n';
        SDL_Quit();
        failureCode = kExitWindowFailed;
        return false;
    }
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                 kFrameWidth, kFrameHeight);
    if (texture_ == nullptr) {
        std::cerr << "Could not create framebuffer texture: " << SDL_GetError() << '\n';
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
        failureCode = kExitTextureFailed;
        return false;
    }
    // Below half the game's size the HUD's text could no longer be read.
    SDL_SetWindowMinimumSize(window_, kFrameWidth / 2, kFrameHeight / 2);
    // The world image is opaque: copying it is enough, blending only costs.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    // The world image, the HUD and the menus are all drawn at 848 x 480 and
    // scaled together to the window, letterboxed: the crosshair stays on the
    // view's centre, where the block ray goes, whatever the window's shape.
    if (!SDL_SetRenderLogicalPresentation(renderer_, kFrameWidth, kFrameHeight,
                                          SDL_LOGICAL_PRESENTATION_LETTERBOX)) {
        std::cerr << "Could not set the window's logical size: " << SDL_GetError() << '\n';
    }

    setUpAssets();
    setUpPacing();
    gameFrame_.emplace(render::WorkerPool::defaultThreads(), viewDistance_);
    screen_ = ScreenState();
    yaw_ = 0.0;
    pitch_ = -0.18;
    lastTicks_ = SDL_GetTicks();
    frameTicks_ = lastTicks_;
    loadWorldAtStartUp();
    running_ = true;
    forwardedChatCount_ = 0;
    refreshWindow();
    return true;
}

void Client::setUpAssets() {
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

void Client::setUpPacing() {
    if (maxFps_) {
        // An explicit rate, or none at all: the display must not slow it.
        SDL_SetRenderVSync(renderer_, 0);
        pacer_ = FramePacer(static_cast<double>(*maxFps_));
        return;
    }
    // Wait for the display where it can be waited for. A display that
    // cannot (a virtual one, for example) accepts or refuses vsync without
    // waiting, so frames are also held to its refresh rate by sleeping; where
    // vsync works, presenting already waited and the sleep is empty.
    SDL_SetRenderVSync(renderer_, 1);
    float refreshRate = 0.0f;
    if (const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window_))) {
        refreshRate = mode->refresh_rate;
    }
    if (!(refreshRate > 0.0f)) refreshRate = kFallbackRefreshRate;
    pacer_ = FramePacer(static_cast<double>(refreshRate));
}

void Client::waitForNextFrame(std::uint64_t frameStartNs, bool drew) {
    // Unpaced, an idle frame still waits a little, so that standing still
    // does not poll the game state at full speed.
    constexpr std::uint64_t kIdleWaitNs = 4'000'000;
    std::uint64_t deadline = pacer_.nextStart(frameStartNs);
    if (!drew) deadline = std::max(deadline, frameStartNs + kIdleWaitNs);
    // A plain sleep, not SDL's event wait: input waits at most one frame
    // either way, and SDL's wake-up of a waiting thread can reach the X
    // server after the window it names is gone, which ends the program.
    const std::uint64_t nowNs = SDL_GetTicksNS();
    if (nowNs < deadline) SDL_DelayNS(deadline - nowNs);
}

void Client::loadWorldAtStartUp() {
    const auto state = shared_.lock();
    const std::optional<bool> exists = worldFileExists(worldPath_, messageLog_, frameSeconds());
    // A world that does not load leaves the title screen with what the state
    // holds; only file-system errors are reported.
    if (exists.value_or(false)) loadWorldFile(*state, worldPath_, messageLog_, frameSeconds());
    // The window may save at any time (N saves at once), so a world file
    // that would not keep the world is told about now, not at the end.
    worldFileWarnings_ = storage::saveWarnings(worldPath_);
    for (const std::string& line : worldFileWarnings_) std::cerr << line << '\n';
    std::cerr << std::flush;
}

void Client::play() {
    screen_.play();
    for (const std::string& line : worldFileWarnings_) messageLog_.add(line, frameSeconds());
    worldFileWarnings_.clear();
    if (lookHintDue_) {
        messageLog_.add(kLookHintLine, frameSeconds());
        lookHintDue_ = false;
    }
    refreshWindow();
}

void Client::shutDown() {
    storeSettings();
    // Streams belong to SDL's audio subsystem: release them before it goes.
    sounds_.destroyAll();
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
}

bool Client::saveWorldAndAnnounce(const game::GameState& state) {
    const bool saved = saveWorldFile(state, worldPath_, messageLog_, frameSeconds());
    if (saved) messageLog_.add(kWorldSavedLine, frameSeconds());
    return saved;
}

bool Client::loadWorldAndAnnounce(game::GameState& state) {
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
        if (keepPreviousWorld(worldPath_, messageLog_, frameSeconds()) == BackupResult::Failed) {
            return;
        }
        state->newWorld(newWorldSeed(seed_));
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
    storeSettings();
}

void Client::storeSettings() {
    if (!settingsPath_) return;
    stored_.look = look_;
    stored_.viewDistance = viewDistance_;
    // A maximised or full-screen window says nothing of the size the player
    // gave it; the size from before is kept then.
    const SDL_WindowFlags flags = SDL_GetWindowFlags(window_);
    int width = 0;
    int height = 0;
    if ((flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) == 0 &&
        SDL_GetWindowSize(window_, &width, &height) && width > 0 && height > 0) {
        stored_.windowWidth = std::min(width, kMaxStoredWindowSide);
        stored_.windowHeight = std::min(height, kMaxStoredWindowSide);
    }
    if (const std::string problem = saveSettings(*settingsPath_, stored_); !problem.empty()) {
        reportFailure("Could not save settings: " + storage::pathText(*settingsPath_), problem,
                      messageLog_, frameSeconds());
    }
}

void Client::turnWheel(const SDL_MouseWheelEvent& wheel) {
    // A flipped wheel reports its amounts the other way round.
    const float amount = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    const int steps = wheelNotches_.add(amount);
    if (steps == 0) return;
    const auto state = shared_.lock();
    state->selectHotbarSlot(slotAfterWheel(state->selectedHotbarSlot(), steps));
}

void Client::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_EVENT_QUIT:
            running_ = false;
            break;
        case SDL_EVENT_KEY_DOWN:
            if (event.key.repeat) break;
            // The frame overlay is a developer's aid, outside the key table.
            if (event.key.scancode == SDL_SCANCODE_F3 && screen_.value() == ScreenState::Playing) {
                overlayShown_ = !overlayShown_;
                break;
            }
            handleKey(event.key.scancode);
            break;
        case SDL_EVENT_MOUSE_MOTION:
            if (screen_.value() == ScreenState::Playing) {
                lookAround(event.motion.xrel, event.motion.yrel);
            }
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            if (screen_.value() == ScreenState::Playing) blockAction(event.button.button);
            break;
        case SDL_EVENT_MOUSE_WHEEL:
            if (screen_.value() == ScreenState::Playing) turnWheel(event.wheel);
            break;
        default:
            break;
    }
}

void Client::handleKey(SDL_Scancode key) {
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
            const bool loaded = shared_.withLocked(
                [this](game::GameState& state) { return loadWorldAndAnnounce(state); });
            if (loaded) play();
            return;
        }
        case KeyAction::ContinueWorld: {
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
                if (state->isGenerated()) saveWorldAndAnnounce(*state);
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
    yaw_ += static_cast<double>(xrel) * kMouseLookFactor;
    pitch_ -= static_cast<double>(yrel) * kMouseLookFactor;
    pitch_ = std::clamp(pitch_, -kPitchLimit, kPitchLimit);
}

void Client::blockAction(Uint8 button) {
    const MouseButton which = button == SDL_BUTTON_LEFT    ? MouseButton::Left
                              : button == SDL_BUTTON_RIGHT ? MouseButton::Right
                                                           : MouseButton::Other;
    const std::optional<PreparedSound> sound = shared_.withLocked([&](game::GameState& state) {
        return performBlockAction(state, *soundPlayer_, which, yaw_, pitch_);
    });
    // Decoding and starting the sound is SDL work, done without the lock.
    if (audioAvailable_ && sound) sounds_.startSound(*sound);
}

void Client::refreshWindow() {
    const ScreenState::Value screen = screen_.value();
    // Failing to capture the mouse or to set the title leaves the game
    // playable, so both are best effort.
    SDL_SetWindowRelativeMouseMode(window_, screen == ScreenState::Playing);
    SDL_SetWindowTitle(window_, windowTitle(screen));
}

bool Client::drawFrame(std::uint64_t now, double dt, bool force) {
    const ScreenState::Value screen = screen_.value();
    // The window shows another screen than last time: draw it whatever else.
    if (drawnScreen_ != screen) force = true;
    const bool drew = screen == ScreenState::Playing ? gameFrame(now, dt, force) : menuFrame(force);
    if (drew) drawnScreen_ = screen;
    return drew;
}

bool Client::gameFrame(std::uint64_t now, double dt, bool force) {
    const Vec3 displacement =
        movementDisplacement(movementKeysFromKeyboard(SDL_GetKeyboardState(nullptr)), yaw_, dt);
    {
        // Only the move, the ray and copying what the frame needs hold the
        // lock; scripts' requests run while the world is drawn below.
        const auto state = shared_.lock();
        gameFrame_->update(*state,
                           {displacement, yaw_, pitch_, static_cast<double>(now) / 1000.0, look_},
                           messageLog_, forwardedChatCount_);
    }
    if (!force && !gameFrame_->changedSinceDrawn()) return false;
    gameFrame_->draw();
    gameFrame_->show(renderer_, texture_);
    if (overlayShown_) drawOverlay();
    SDL_RenderPresent(renderer_);
    return true;
}

void Client::drawOverlay() const {
    const GameView& view = gameFrame_->view();
    const std::uint64_t nowNs = SDL_GetTicksNS();
    OverlayFigures figures;
    figures.framesPerSecond = frameStats_.framesPerSecond(nowNs);
    figures.frameMs = frameStats_.meanFrameMs(nowNs);
    figures.position = view.scriptPosition;
    figures.yaw = yaw_;
    figures.pitch = pitch_;
    figures.hasTarget = view.target.hit;
    figures.targetBlock = view.targetBlock;
    figures.targetPosition = {
        static_cast<double>(view.target.block.x) - static_cast<double>(view.spawn.x),
        static_cast<double>(view.target.block.y) - static_cast<double>(view.spawn.y),
        static_cast<double>(view.target.block.z) - static_cast<double>(view.spawn.z)};
    client::drawOverlay(renderer_, overlayLines(figures));
}

bool Client::menuFrame(bool force) {
    const bool generated =
        shared_.withLocked([](const game::GameState& state) { return state.isGenerated(); });
    // The menus show the message log too: a key that fails says why.
    std::vector<std::string> rows = visibleMessageRows(messageLog_, frameSeconds());
    if (!force && generated == drawnGenerated_ && look_ == drawnLook_ && rows == drawnMenuRows_) {
        return false;
    }
    drawnGenerated_ = generated;
    drawnLook_ = look_;
    if (screen_.value() == ScreenState::Title) {
        drawTitleScreen(renderer_, generated, look_, rows);
    } else {
        drawPauseScreen(renderer_, rows);
    }
    drawnMenuRows_ = std::move(rows);
    SDL_RenderPresent(renderer_);
    return true;
}

}  // namespace brix::client
