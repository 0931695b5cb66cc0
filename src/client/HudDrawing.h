#pragma once

#include <string>
#include <vector>

#include "client/HudLayout.h"

struct SDL_Renderer;

namespace brix::client {

// Draws the hotbar, the frame around the selected slot, the crosshair and
// the message lines (oldest first) over what the renderer already holds.
void drawHud(SDL_Renderer* renderer, const HudLayout& layout,
             const std::vector<std::string>& lines);

}  // namespace brix::client
