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

namespace brix::client {

namespace {

constexpr double kMaxFrameStep = 0.05;              // seconds
constexpr double kMouseLookFactor = 0.0025;         // radians per pixel
constexpr double kPitchLimit = 1.4451326206513049;  // 0.46 pi, just short of straight up
constexpr std::int32_t kChunkRadius = 1;            // a 3 x 3 square of chunk columns
constexpr double kMessageWindow = 10.0;             // seconds a message line stays visible
constexpr std::size_t kMaxMessageRows = 10;         // rows of text above the hotbar

}  // namespace

Client::Client(game::GameState& state, std::mutex& stateMutex, ClientConfig config)
    : state_(state),
      stateMutex_(stateMutex),
      worldPath_(std::move(config.worldPath)),
      seed_(config.seed),
      assetsPath_(std::move(config.assetsPath)),
      stopRequested_(std::move(config.stopRequested)),
      look_(config.look) {}

int Client::run() {
    int failureCode = 0;
    if (!startUp(failureCode)) return failureCode;

    for (;;) {
        const std::uint64_t now = SDL_GetTicks();
        frameTicks_ = now;
        const double dt =
            std::clamp(static_cast<double>(now - lastTicks_) / 1000.0, 0.0, kMaxFrameStep);
        SDL_Event event;
        while (SDL_PollEvent(&event)) handleEvent(event);
        // A stop signal ends the window like its close button.
        if (stopRequested_ && stopRequested_()) running_ = false;
        drawFrame(now, dt);
        if (audioAvailable_) sounds_.pruneFinished();
        SDL_Delay(1);
        if (!running_) break;
        lastTicks_ = now;
    }
    return shutDown() ? 0 : kExitWorldNotSaved;
}

bool Client::startUp(int& failureCode) {
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        std::cerr << "SDL_Init failed: " << SDL_GetError() << '\n'
                  << "Use --headless to run the world and the BRIX API without a window.\n";
        failureCode = kExitSdlInitFailed;
        return false;
    }
    // Without audio the game runs silently.
    audioAvailable_ = SDL_InitSubSystem(SDL_INIT_AUDIO);

    if (!SDL_CreateWindowAndRenderer("Brixland - Kite edition", kFrameWidth, kFrameHeight,
                                     SDL_WINDOW_RESIZABLE, &window_, &renderer_)) {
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
    // The world image, the HUD and the menus are all drawn at 848 x 480 and
    // scaled together to the window, letterboxed: the crosshair stays on the
    // view's centre, where the block ray goes, whatever the window's shape.
    if (!SDL_SetRenderLogicalPresentation(renderer_, kFrameWidth, kFrameHeight,
                                          SDL_LOGICAL_PRESENTATION_LETTERBOX)) {
        std::cerr << "Could not set the window's logical size: " << SDL_GetError() << '\n';
    }

    setUpAssets();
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
        std::cout << "Using local Brixland Kite asset tree: " << assets_->local()->root().string()
                  << '\n'
                  << std::flush;
    } else if (assetsPath_) {
        std::cerr << "Asset directory is not readable: " << assetsPath_->string()
                  << "; using project-owned fallbacks.\n";
    }
}

void Client::loadWorldAtStartUp() {
    std::lock_guard lock(stateMutex_);
    const std::optional<bool> exists = worldFileExists(worldPath_, messageLog_, frameSeconds());
    // A world that does not load leaves the title screen with what the state
    // holds; only file-system errors are reported.
    if (exists.value_or(false)) loadWorldFile(state_, worldPath_, messageLog_, frameSeconds());
}

bool Client::shutDown() {
    bool saved = true;
    {
        std::lock_guard lock(stateMutex_);
        if (state_.isGenerated()) {
            saved = saveWorldFile(state_, worldPath_, messageLog_, frameSeconds());
        }
    }
    // Streams belong to SDL's audio subsystem: release them before it goes.
    sounds_.destroyAll();
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
    return saved;
}

bool Client::saveWorldAndAnnounce() {
    const bool saved = saveWorldFile(state_, worldPath_, messageLog_, frameSeconds());
    if (saved) messageLog_.add(kWorldSavedLine, frameSeconds());
    return saved;
}

bool Client::loadWorldAndAnnounce() {
    const bool loaded = loadWorldFile(state_, worldPath_, messageLog_, frameSeconds());
    if (loaded) messageLog_.add(kWorldLoadedLine, frameSeconds());
    return loaded;
}

// N overwrites the world file at once; the file it replaces is kept as the
// backup first. When a file is there but cannot be kept, nothing is
// replaced: the title screen stays and says why.
void Client::startNewWorld() {
    {
        std::lock_guard lock(stateMutex_);
        if (keepPreviousWorld(worldPath_, messageLog_, frameSeconds()) == BackupResult::Failed) {
            return;
        }
        state_.newWorld(newWorldSeed(seed_));
        saveWorldAndAnnounce();
    }
    screen_.play();
    refreshWindow();
}

void Client::toggleLook() {
    look_ = look_ == render::Look::Classic ? render::Look::Clear : render::Look::Classic;
    messageLog_.add(look_ == render::Look::Clear ? "Clear look on (F6 for classic)"
                                                 : "Classic look on (F6 for clear)",
                    frameSeconds());
}

void Client::turnWheel(const SDL_MouseWheelEvent& wheel) {
    // A flipped wheel reports its amounts the other way round.
    const float amount = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    const int steps = wheelNotches_.add(amount);
    if (steps == 0) return;
    std::lock_guard lock(stateMutex_);
    state_.selectHotbarSlot(slotAfterWheel(state_.selectedHotbarSlot(), steps));
}

void Client::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_EVENT_QUIT:
            running_ = false;
            break;
        case SDL_EVENT_KEY_DOWN:
            if (!event.key.repeat) handleKey(event.key.scancode);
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
            bool loaded = false;
            {
                std::lock_guard lock(stateMutex_);
                loaded = loadWorldAndAnnounce();
            }
            if (loaded) {
                screen_.play();
                refreshWindow();
            }
            return;
        }
        case KeyAction::ContinueWorld: {
            bool generated = false;
            {
                std::lock_guard lock(stateMutex_);
                generated = state_.isGenerated();
            }
            if (generated) {
                screen_.play();
                refreshWindow();
            }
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
        case KeyAction::SaveWorld: {
            std::lock_guard lock(stateMutex_);
            saveWorldAndAnnounce();
            return;
        }
        case KeyAction::SaveAndPause: {
            {
                std::lock_guard lock(stateMutex_);
                if (state_.isGenerated()) saveWorldAndAnnounce();
            }
            screen_.pause();
            refreshWindow();
            return;
        }
        case KeyAction::SelectSlot: {
            std::lock_guard lock(stateMutex_);
            state_.selectHotbarSlot(decision.slot);
            return;
        }
        case KeyAction::ReloadWorld: {
            std::lock_guard lock(stateMutex_);
            loadWorldAndAnnounce();
            return;
        }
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
    std::optional<PreparedSound> sound;
    {
        std::lock_guard lock(stateMutex_);
        sound = performBlockAction(state_, *soundPlayer_, which, yaw_, pitch_);
    }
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

void Client::drawFrame(std::uint64_t now, double dt) {
    if (screen_.value() == ScreenState::Playing) {
        gameFrame(now, dt);
    } else {
        menuFrame();
    }
}

void Client::gameFrame(std::uint64_t now, double dt) {
    const Vec3 displacement =
        movementDisplacement(movementKeysFromKeyboard(SDL_GetKeyboardState(nullptr)), yaw_, dt);
    render::Framebuffer framebuffer;
    HudLayout layout;
    HotbarSwatches swatches;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(stateMutex_);
        state_.movePlayer(displacement);
        const render::Camera camera = computeCamera(state_, yaw_, pitch_);
        const BlockTarget target = raycastBlock(state_, camera, kReach);
        render::BlockSelection selection;
        if (target.hit) selection = {target.block, true};
        framebuffer = render::renderFrame(state_.world(), camera, kFrameWidth, kFrameHeight,
                                          kChunkRadius, selection, look_);
        const double t = static_cast<double>(now) / 1000.0;
        layout = layoutHud(kFrameWidth, kFrameHeight, state_.selectedHotbarSlot());
        swatches = hotbarSwatches(state_, look_);
        forwardChat(state_.chatMessages(), state_.chatPostedCount(), forwardedChatCount_,
                    messageLog_, t);
        lines = messageLog_.visible(t, kMessageWindow);
    }
    // Upload only a frame of the texture's exact size.
    if (framebuffer.width == kFrameWidth && framebuffer.height == kFrameHeight &&
        framebuffer.pixels.size() == static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 4) {
        SDL_UpdateTexture(texture_, nullptr, framebuffer.pixels.data(), kFrameWidth * 4);
    }
    SDL_RenderTexture(renderer_, texture_, nullptr, nullptr);
    drawHud(renderer_, layout, swatches, wrapMessageRows(lines, kMessageColumns, kMaxMessageRows));
    SDL_RenderPresent(renderer_);
}

void Client::menuFrame() {
    bool generated = false;
    {
        std::lock_guard lock(stateMutex_);
        generated = state_.isGenerated();
    }
    if (screen_.value() == ScreenState::Title) {
        drawTitleScreen(renderer_, generated);
    } else {
        drawPauseScreen(renderer_);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace brix::client
