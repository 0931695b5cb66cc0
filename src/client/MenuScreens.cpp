#include "client/MenuScreens.h"

#include "client/HudDrawing.h"

namespace brix::client {

// Both screens are redrawn from scratch every frame, so a failed draw call
// is not checked: it only spoils one frame.

std::string titleLookLine(render::Look look) {
    return look == render::Look::Clear ? "F6      Look: clear (block colours)"
                                       : "F6      Look: classic (clear: block colours)";
}

void drawTitleScreen(Painter& painter, bool worldGenerated, render::Look look,
                     const std::vector<std::string>& messageRows) {
    constexpr PaintColour kWhite{255, 255, 255};
    painter.clear({95, 163, 225});
    painter.fillRect({190.0f, 105.0f, 468.0f, 270.0f}, {30, 30, 30});
    painter.text(316.0f, 145.0f, "BRIXLAND: KITE EDITION", kWhite);
    painter.text(270.0f, 210.0f, "N       Create new world", kWhite);
    painter.text(270.0f, 232.0f, "L       Load saved world", kWhite);
    if (worldGenerated) painter.text(270.0f, 254.0f, "ENTER   Continue world", kWhite);
    painter.text(270.0f, 276.0f, titleLookLine(look), kWhite);
    painter.text(270.0f, 300.0f, "ESC     Quit", kWhite);
    // Below the box, so that the menu stays readable.
    drawMessageRows(painter, messageRows, 385.0f);
}

void drawPauseScreen(Painter& painter, const std::vector<std::string>& messageRows) {
    constexpr PaintColour kWhite{255, 255, 255};
    painter.clear({35, 40, 48});
    painter.text(330.0f, 170.0f, "GAME PAUSED", kWhite);
    painter.text(258.0f, 215.0f, "ESC / ENTER  Resume", kWhite);
    painter.text(258.0f, 235.0f, "T            Title screen", kWhite);
    painter.text(258.0f, 255.0f, "F5           Save world", kWhite);
    drawMessageRows(painter, messageRows);
}

}  // namespace brix::client
