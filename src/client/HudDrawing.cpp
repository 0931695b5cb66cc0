#include "client/HudDrawing.h"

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

constexpr PaintColour kWhite{255, 255, 255};

void drawSlots(Painter& painter, const HudLayout& layout, const HotbarSwatches& swatches) {
    const float s = layout.scale;
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        const PaintRect slot{layout.hotbarX + (kSlotInset + kSlotPitch * static_cast<float>(i)) * s,
                             layout.hotbarY + kSlotInset * s, kSlotSize * s, kSlotSize * s};
        painter.outlineRect(slot, {88, 88, 88});
        if (const auto& colour = swatches[i]) {
            const PaintRect swatch{slot.x + kSwatchInset * s, slot.y + kSwatchInset * s,
                                   slot.w - 2 * kSwatchInset * s, slot.h - 2 * kSwatchInset * s};
            painter.fillRect(swatch, {colour->r, colour->g, colour->b});
        }
    }
}

}  // namespace

// A failed draw call only spoils this frame's picture; the next frame draws
// everything again, so results are not checked here.
void drawHud(Painter& painter, const HudLayout& layout, const HotbarSwatches& swatches,
             const std::vector<std::string>& rows) {
    painter.fillRect({layout.hotbarX, layout.hotbarY, layout.hotbarW, layout.hotbarH},
                     {20, 20, 20});
    drawSlots(painter, layout, swatches);

    painter.outlineRect(
        {layout.selectionX, layout.selectionY, layout.selectionW, layout.selectionH}, kWhite);

    const float cx = layout.crosshairX;
    const float cy = layout.crosshairY;
    painter.line(cx - kCrosshairHalfLength, cy, cx + kCrosshairHalfLength, cy, kWhite);
    painter.line(cx, cy - kCrosshairHalfLength, cx, cy + kCrosshairHalfLength, kWhite);

    drawMessageRows(painter, rows);
}

void drawMessageRows(Painter& painter, const std::vector<std::string>& rows) {
    drawMessageRows(painter, rows, kFirstLineY);
}

void drawMessageRows(Painter& painter, const std::vector<std::string>& rows, float firstRowY) {
    constexpr float kBottom = 480.0f;
    const auto fitting =
        static_cast<std::size_t>(std::max(0.0f, (kBottom - firstRowY) / kLineHeight));
    const std::size_t first = rows.size() > fitting ? rows.size() - fitting : 0;
    for (std::size_t i = first; i < rows.size(); ++i) {
        painter.text(kTextX, firstRowY + kLineHeight * static_cast<float>(i - first), rows[i],
                     kWhite);
    }
}

}  // namespace brix::client
