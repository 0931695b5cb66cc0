#include "client/HudLayout.h"

#include <algorithm>

namespace brix::client {

namespace {

constexpr float kDesignWidth = 848.0f;
constexpr float kDesignHeight = 480.0f;
// Floor on the scale, so sizes never collapse to zero on a tiny or empty screen.
constexpr float kMinScale = 0.01f;
constexpr float kCrosshairX = 424.0f;
constexpr float kCrosshairY = 240.0f;
constexpr float kHotbarX = 333.0f;
constexpr float kHotbarY = 456.0f;
constexpr float kHotbarW = 182.0f;
constexpr float kHotbarH = 22.0f;
constexpr float kSlotPitch = 20.0f;
constexpr float kSelectionW = 22.0f;
constexpr float kSelectionH = 24.0f;
constexpr std::int32_t kLastSlot = 8;

}  // namespace

// Scales the 848 x 480 design uniformly by the smaller of width/848 and height/480, then centres
// it, leaving equal bars on the longer axis. Each piece is its design coordinate times the scale
// plus the offset. For example, 1696 x 1200 gives scale min(2, 2.5) = 2, offsetX 0 and offsetY
// (1200 - 960) / 2 = 120, which puts the crosshair at (848, 600).
HudLayout layoutHud(std::int32_t width, std::int32_t height, std::int32_t selectedSlot) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    HudLayout layout;
    // A zero or negative size counts as 1, giving about 0.0012, which the next line raises to
    // kMinScale.
    layout.scale = std::min(static_cast<float>(std::max(width, 1)) / kDesignWidth,
                            static_cast<float>(std::max(height, 1)) / kDesignHeight);
    layout.scale = std::max(layout.scale, kMinScale);
    const float s = layout.scale;
    // Clamping keeps the selection frame on the bar for any slot number.
    const float slot = static_cast<float>(std::clamp(selectedSlot, 0, kLastSlot));

    layout.offsetX = (w - kDesignWidth * s) * 0.5f;
    layout.offsetY = (h - kDesignHeight * s) * 0.5f;
    layout.crosshairX = layout.offsetX + kCrosshairX * s;
    layout.crosshairY = layout.offsetY + kCrosshairY * s;
    layout.hotbarX = layout.offsetX + kHotbarX * s;
    layout.hotbarY = layout.offsetY + kHotbarY * s;
    layout.hotbarW = kHotbarW * s;
    layout.hotbarH = kHotbarH * s;
    // The frame starts 1 design pixel right of the slot and 1 above the bar. At scale 1, slot 3
    // gives x 333 + 61 = 394 and y 455, and its height of 24 overhangs the 22-high bar by one
    // pixel at top and bottom.
    layout.selectionX = layout.hotbarX + (slot * kSlotPitch + 1.0f) * s;
    layout.selectionY = layout.hotbarY - s;
    layout.selectionW = kSelectionW * s;
    layout.selectionH = kSelectionH * s;
    return layout;
}

}  // namespace brix::client
