#pragma once

#include <string>
#include <vector>

#include "client/Painter.h"
#include "world/Types.h"

namespace brix::client {

// The figures the F3 overlay shows. Positions are as scripts see them:
// relative to the spawn point.
struct OverlayFigures {
    double framesPerSecond = 0.0;
    double frameMs = 0.0;
    Vec3 position;
    double yaw = 0.0;    // radians, as the client keeps it (never wrapped)
    double pitch = 0.0;  // radians
    bool hasTarget = false;
    Block targetBlock{};
    Vec3 targetPosition;  // the targeted cell's corner, spawn-relative
};

// The overlay's text lines, top to bottom.
std::vector<std::string> overlayLines(const OverlayFigures& figures);

// Draws the lines at the upper left over a dark backing.
void drawOverlay(Painter& painter, const std::vector<std::string>& lines);

}  // namespace brix::client
