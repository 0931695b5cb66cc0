#include "client/MenuScreens.h"

#include <SDL3/SDL_render.h>

#include "client/HudDrawing.h"

namespace brix::client {

// Both screens are redrawn from scratch every frame, so a failed draw call
// is not checked: it only spoils one frame.

std::string titleLookLine(render::Look look) {
    return look == render::Look::Clear ? "F6      Look: clear (block colours)"
                                       : "F6      Look: classic (clear: block colours)";
}

void drawTitleScreen(SDL_Renderer* renderer, bool worldGenerated, render::Look look,
                     const std::vector<std::string>& messageRows) {
    SDL_SetRenderDrawColor(renderer, 95, 163, 225, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 30, 30, 30, 255);
    const SDL_FRect box{190.0f, 105.0f, 468.0f, 270.0f};
    SDL_RenderFillRect(renderer, &box);
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderDebugText(renderer, 316.0f, 145.0f, "BRIXLAND: KITE EDITION");
    SDL_RenderDebugText(renderer, 270.0f, 210.0f, "N       Create new world");
    SDL_RenderDebugText(renderer, 270.0f, 232.0f, "L       Load saved world");
    if (worldGenerated) SDL_RenderDebugText(renderer, 270.0f, 254.0f, "ENTER   Continue world");
    SDL_RenderDebugText(renderer, 270.0f, 276.0f, titleLookLine(look).c_str());
    SDL_RenderDebugText(renderer, 270.0f, 300.0f, "ESC     Quit");
    // Below the box, so that the menu stays readable.
    drawMessageRows(renderer, messageRows, 385.0f);
}

void drawPauseScreen(SDL_Renderer* renderer, const std::vector<std::string>& messageRows) {
    SDL_SetRenderDrawColor(renderer, 35, 40, 48, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderDebugText(renderer, 330.0f, 170.0f, "GAME PAUSED");
    SDL_RenderDebugText(renderer, 258.0f, 215.0f, "ESC / ENTER  Resume");
    SDL_RenderDebugText(renderer, 258.0f, 235.0f, "T            Title screen");
    SDL_RenderDebugText(renderer, 258.0f, 255.0f, "F5           Save world");
    drawMessageRows(renderer, messageRows);
}

}  // namespace brix::client
