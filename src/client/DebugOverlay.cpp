#include "client/DebugOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brix::client {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Fewer frames than this in the last second give no frame rate.
constexpr double kMinFramesForRate = 10.0;

std::string format(const char* pattern, auto... values) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}

// The axis the view points along most: yaw 0 looks along +Z, yaw grows
// towards +X.
const char* facingAxis(double yawDegrees) {
    static const char* const kAxes[4] = {"+Z", "+X", "-Z", "-X"};
    const double quarter = std::floor((yawDegrees + 45.0) / 90.0);
    const auto index = static_cast<int>(std::fmod(std::fmod(quarter, 4.0) + 4.0, 4.0));
    return kAxes[index];
}

}  // namespace

std::vector<std::string> overlayLines(const OverlayFigures& f) {
    double yaw = std::fmod(f.yaw * 180.0 / kPi, 360.0);
    if (!std::isfinite(yaw)) yaw = 0.0;
    if (yaw < 0.0) yaw += 360.0;
    std::vector<std::string> lines;
    // The window draws only when something changed. Standing still draws
    // nothing, and "0 fps" would read like a frozen game; a few redraws in a
    // second count the player's moves, not the game's speed, so a rate is
    // shown only once there are enough frames to measure one.
    if (f.framesPerSecond >= kMinFramesForRate) {
        lines.push_back(format("%.0f fps  %.2f ms per frame", f.framesPerSecond, f.frameMs));
    } else if (f.framesPerSecond > 0.0) {
        lines.push_back(format("Redrawn on change: %.0f in the last second, %.2f ms each",
                               f.framesPerSecond, f.frameMs));
    } else {
        lines.push_back("Idle: nothing to redraw");
    }
    lines.push_back(format("Position %.2f, %.2f, %.2f", f.position.x, f.position.y, f.position.z));
    lines.push_back(
        format("Facing %s  yaw %.1f  pitch %.1f", facingAxis(yaw), yaw, f.pitch * 180.0 / kPi));
    if (f.hasTarget) {
        lines.push_back(format("Block %d:%d at %.0f, %.0f, %.0f", f.targetBlock.id,
                               f.targetBlock.data, f.targetPosition.x, f.targetPosition.y,
                               f.targetPosition.z));
    } else {
        lines.push_back("Block none");
    }
    return lines;
}

void drawOverlay(Painter& painter, const std::vector<std::string>& lines) {
    // The picture is drawn at the game's size and scaled to the window; in a
    // window smaller than that the 8-pixel font would shrink below what can
    // be read, so the overlay is scaled back up to whole window pixels.
    const float textScale = painter.smallWindowTextScale();
    painter.setScale(textScale);

    constexpr float kLeft = 6.0f;
    constexpr float kTop = 6.0f;
    constexpr float kLineHeight = 11.0f;
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    painter.fillRect(
        {kLeft - 3.0f, kTop - 3.0f, static_cast<float>(longest) * Painter::kGlyphSize + 6.0f,
         static_cast<float>(lines.size()) * kLineHeight + 4.0f},
        {0, 0, 0});
    float y = kTop;
    for (const std::string& line : lines) {
        painter.text(kLeft, y, line, {255, 255, 255});
        y += kLineHeight;
    }
    painter.setScale(1.0f);
}

}  // namespace brix::client
