#pragma once

struct SDL_Renderer;

namespace brix::client {

// The title screen; the continue line shows only when a world is held.
void drawTitleScreen(SDL_Renderer* renderer, bool worldGenerated);

// The pause screen.
void drawPauseScreen(SDL_Renderer* renderer);

}  // namespace brix::client
