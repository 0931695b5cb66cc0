#pragma once

#include <string>
#include <vector>

#include "client/Painter.h"
#include "render/Look.h"

namespace brix::client {

// The title screen; the continue line shows only when a world is held, and
// the look line names the look the game will be drawn in. The message rows
// show below, as in the game, so that no key goes unanswered.
void drawTitleScreen(Painter& painter, bool worldGenerated, render::Look look,
                     const std::vector<std::string>& messageRows);

// The pause screen, with the message rows below.
void drawPauseScreen(Painter& painter, const std::vector<std::string>& messageRows);

// The line of the title screen that names F6 and the look it gives.
std::string titleLookLine(render::Look look);

}  // namespace brix::client
