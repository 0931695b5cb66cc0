#include "client/HudDrawing.h"

#include <SDL3/SDL_render.h>

#include <algorithm>

namespace brix::client {

namespace {

// These stay fixed pixel values whatever the window size; only the
// rectangles and the crosshair centre follow the layout's scale.
constexpr float kCrosshairHalfLength = 7.0f;
constexpr float kTextX = 12.0f;
constexpr float kFirstLineY = 340.0f;
constexpr float kLineHeight = 10.0f;

// Slots in design pixels: 20 apart, starting 1 in from the hotbar's left
// and top edges, 20 square; the swatch sits 4 inside the slot's border.
constexpr float kSlotPitch = 20.0f;
constexpr float kSlotInset = 1.0f;
constexpr float kSlotSize = 20.0f;
constexpr float kSwatchInset = 4.0f;

void drawSlots(SDL_Renderer* renderer, const HudLayout& layout, const HotbarSwatches& swatches) {
    const float s = layout.scale;
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        const SDL_FRect slot{layout.hotbarX + (kSlotInset + kSlotPitch * static_cast<float>(i)) * s,
                             layout.hotbarY + kSlotInset * s, kSlotSize * s, kSlotSize * s};
        SDL_SetRenderDrawColor(renderer, 88, 88, 88, 255);
        SDL_RenderRect(renderer, &slot);
        if (const auto& colour = swatches[i]) {
            const SDL_FRect swatch{slot.x + kSwatchInset * s, slot.y + kSwatchInset * s,
                                   slot.w - 2 * kSwatchInset * s, slot.h - 2 * kSwatchInset * s};
            SDL_SetRenderDrawColor(renderer, colour->r, colour->g, colour->b, 255);
            SDL_RenderFillRect(renderer, &swatch);
        }
    }
}

}  // namespace

// A failed draw call only spoils this frame's picture; the next frame draws
// everything again, so results are not checked here.
void drawHud(SDL_Renderer* renderer, const HudLayout& layout, const HotbarSwatches& swatches,
             const std::vector<std::string>& rows) {
    SDL_SetRenderDrawColor(renderer, 20, 20, 20, 255);
    const SDL_FRect hotbar{layout.hotbarX, layout.hotbarY, layout.hotbarW, layout.hotbarH};
    SDL_RenderFillRect(renderer, &hotbar);
    drawSlots(renderer, layout, swatches);

    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    const SDL_FRect selection{layout.selectionX, layout.selectionY, layout.selectionW,
                              layout.selectionH};
    SDL_RenderRect(renderer, &selection);

    const float cx = layout.crosshairX;
    const float cy = layout.crosshairY;
    SDL_RenderLine(renderer, cx - kCrosshairHalfLength, cy, cx + kCrosshairHalfLength, cy);
    SDL_RenderLine(renderer, cx, cy - kCrosshairHalfLength, cx, cy + kCrosshairHalfLength);

    drawMessageRows(renderer, rows);
}

void drawMessageRows(SDL_Renderer* renderer, const std::vector<std::string>& rows) {
    drawMessageRows(renderer, rows, kFirstLineY);
}

void drawMessageRows(SDL_Renderer* renderer, const std::vector<std::string>& rows,
                     float firstRowY) {
    constexpr float kBottom = 480.0f;
    const auto fitting =
        static_cast<std::size_t>(std::max(0.0f, (kBottom - firstRowY) / kLineHeight));
    const std::size_t first = rows.size() > fitting ? rows.size() - fitting : 0;
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    for (std::size_t i = first; i < rows.size(); ++i) {
        SDL_RenderDebugText(renderer, kTextX,
                            firstRowY + kLineHeight * static_cast<float>(i - first),
                            rows[i].c_str());
    }
}

}  // namespace brix::client
