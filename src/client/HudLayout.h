#pragma once

#include <cstdint>

namespace brix::client {

// Where the HUD's pieces go on a screen of a given size: the 848 x 480
// design scaled to fit and centred.
struct HudLayout {
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float crosshairX = 0.0f;
    float crosshairY = 0.0f;
    float hotbarX = 0.0f;
    float hotbarY = 0.0f;
    float hotbarW = 0.0f;
    float hotbarH = 0.0f;
    float selectionX = 0.0f;
    float selectionY = 0.0f;
    float selectionW = 0.0f;
    float selectionH = 0.0f;
};

// selectedSlot is clamped to the hotbar's 0..8.
HudLayout layoutHud(std::int32_t width, std::int32_t height, std::int32_t selectedSlot);

}  // namespace brix::client
