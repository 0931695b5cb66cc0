#pragma once

#include <string>
#include <vector>

#include "client/Hotbar.h"
#include "client/HudLayout.h"
#include "client/Painter.h"

namespace brix::client {

// Draws the hotbar with a swatch of each slot's block inside a slot border,
// the frame around the selected slot, the crosshair and the message rows
// (oldest first) over what the renderer already holds.
void drawHud(Painter& painter, const HudLayout& layout, const HotbarSwatches& swatches,
             const std::vector<std::string>& rows);

// Draws the message rows (oldest first) in the lower left, as every screen
// shows them: from the HUD's first row down, or from firstRowY on a screen
// whose upper part is taken; the newest rows that fit above the bottom.
void drawMessageRows(Painter& painter, const std::vector<std::string>& rows);
void drawMessageRows(Painter& painter, const std::vector<std::string>& rows, float firstRowY);

}  // namespace brix::client
