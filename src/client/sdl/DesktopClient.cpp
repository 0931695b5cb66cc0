#include "client/sdl/DesktopClient.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "client/Client.h"
#include "client/FramePacing.h"
#include "client/sdl/GameWindow.h"
#include "client/sdl/SdlPlatform.h"

namespace brix::client::sdl {

namespace {

// Displays that do not tell their refresh rate are paced as this.
constexpr float kFallbackRefreshRate = 60.0f;

FramePacer setUpPacing(SDL_Window* window, SDL_Renderer* renderer,
                       std::optional<std::int32_t> maxFps) {
    if (maxFps) {
        // An explicit rate, or none at all: the display must not slow it.
        SDL_SetRenderVSync(renderer, 0);
        return FramePacer(static_cast<double>(*maxFps));
    }
    // Wait for the display where it can be waited for. A display that
    // cannot (a virtual one, for example) accepts or refuses vsync without
    // waiting, so frames are also held to its refresh rate by sleeping; where
    // vsync works, presenting already waited and the sleep is empty.
    SDL_SetRenderVSync(renderer, 1);
    float refreshRate = 0.0f;
    if (const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window))) {
        refreshRate = mode->refresh_rate;
    }
    if (!(refreshRate > 0.0f)) refreshRate = kFallbackRefreshRate;
    return FramePacer(static_cast<double>(refreshRate));
}

// Sleeps until the next frame is due.
void waitForNextFrame(FramePacer& pacer, std::uint64_t frameStartNs, bool drew) {
    // Unpaced, an idle frame still waits a little, so that standing still
    // does not poll the game state at full speed.
    constexpr std::uint64_t kIdleWaitNs = 4'000'000;
    std::uint64_t deadline = pacer.nextStart(frameStartNs);
    if (!drew) deadline = std::max(deadline, frameStartNs + kIdleWaitNs);
    // A plain sleep, not SDL's event wait: input waits at most one frame
    // either way, and SDL's wake-up of a waiting thread can reach the X
    // server after the window it names is gone, which ends the program.
    const std::uint64_t nowNs = SDL_GetTicksNS();
    if (nowNs < deadline) SDL_DelayNS(deadline - nowNs);
}

}  // namespace

int runDesktopClient(game::SharedGameState& shared, ClientConfig config) {
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        std::cerr << "SDL_Init failed: " << SDL_GetError() << '\n'
                  << "Use --headless to run the world and the BRIX API without a window.\n";
        return kExitSdlInitFailed;
    }
    const std::optional<std::int32_t> maxFps = config.maxFps;
    const int width = config.stored.windowWidth.value_or(Client::kFrameWidth);
    const int height = config.stored.windowHeight.value_or(Client::kFrameHeight);
    // The client is made before the window opens, to tell of the settings
    // first; the platform gets its window once there is one.
    SdlPlatform platform;
    Client client(shared, std::move(config), platform);
    client.reportSettingsNotices();
    // Without audio the game runs silently.
    const bool audioAvailable = SDL_InitSubSystem(SDL_INIT_AUDIO);

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (!openGameWindow("Brixland - Kite edition", width, height, &window, &renderer)) {
        std::cerr << "Could not create Brixland Kite window: " << SDL_GetError() << '\n';
        SDL_Quit();
        return kExitWindowFailed;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                          Client::kFrameWidth, Client::kFrameHeight);
    if (texture == nullptr) {
        std::cerr << "Could not create framebuffer texture: " << SDL_GetError() << '\n';
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return kExitTextureFailed;
    }
    // Below half the game's size the HUD's text could no longer be read.
    SDL_SetWindowMinimumSize(window, Client::kFrameWidth / 2, Client::kFrameHeight / 2);
    // The world image is opaque: copying it is enough, blending only costs.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    // The world image, the HUD and the menus are all drawn at 848 x 480 and
    // scaled together to the window, letterboxed: the crosshair stays on the
    // view's centre, where the block ray goes, whatever the window's shape.
    if (!SDL_SetRenderLogicalPresentation(renderer, Client::kFrameWidth, Client::kFrameHeight,
                                          SDL_LOGICAL_PRESENTATION_LETTERBOX)) {
        std::cerr << "Could not set the window's logical size: " << SDL_GetError() << '\n';
    }

    platform.attach(window, renderer, texture, audioAvailable);
    FramePacer pacer = setUpPacing(window, renderer, maxFps);
    client.start();
    for (;;) {
        const FrameOutcome outcome = client.frame();
        if (!outcome.running) break;
        waitForNextFrame(pacer, outcome.startNs, outcome.drew);
    }
    client.finish();
    platform.detach();
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace brix::client::sdl
