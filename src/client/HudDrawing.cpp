#include "client/HudDrawing.h"

#include <SDL3/SDL_render.h>

namespace brix::client {

namespace {

// These stay fixed pixel values whatever the window size; only the
// rectangles and the crosshair centre follow the layout's scale.
constexpr float kCrosshairHalfLength = 7.0f;
constexpr float kTextX = 12.0f;
constexpr float kFirstLineY = 340.0f;
constexpr float kLineHeight = 10.0f;

}  // namespace

// A failed draw call only spoils this frame's picture; the next frame draws
// everything again, so results are not checked here.
void drawHud(SDL_Renderer* renderer, const HudLayout& layout,
             const std::vector<std::string>& lines) {
    SDL_SetRenderDrawColor(renderer, 20, 20, 20, 255);
    const SDL_FRect hotbar{layout.hotbarX, layout.hotbarY, layout.hotbarW, layout.hotbarH};
    SDL_RenderFillRect(renderer, &hotbar);

    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    const SDL_FRect selection{layout.selectionX, layout.selectionY, layout.selectionW,
                              layout.selectionH};
    SDL_RenderRect(renderer, &selection);

    const float cx = layout.crosshairX;
    const float cy = layout.crosshairY;
    SDL_RenderLine(renderer, cx - kCrosshairHalfLength, cy, cx + kCrosshairHalfLength, cy);
    SDL_RenderLine(renderer, cx, cy - kCrosshairHalfLength, cx, cy + kCrosshairHalfLength);

    for (std::size_t i = 0; i < lines.size(); ++i) {
        SDL_RenderDebugText(renderer, kTextX, kFirstLineY + kLineHeight * static_cast<float>(i),
                            lines[i].c_str());
    }
}

}  // namespace brix::client
