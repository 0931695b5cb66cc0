#pragma once

#include <array>
#include <optional>

#include "game/GameState.h"
#include "render/BlockPalette.h"
#include "render/Look.h"

namespace brix::client {

// The slot the selection moves to after a turn of the mouse wheel: each step
// away from the user (positive) moves one slot to the left, each step
// towards the user one to the right, wrapping around the nine slots.
int slotAfterWheel(int selected, int steps);

// Turns the wheel's scroll amounts (whole notches from a mouse, fractions
// from a touchpad) into whole steps, keeping the remainder for later.
class WheelNotches {
public:
    // Positive amounts scroll away from the user. Non-finite amounts are
    // ignored.
    int add(float amount);

private:
    float remainder_ = 0.0f;
};

// The colour of each hotbar slot's block in a look; nothing for an empty slot.
using HotbarSwatches = std::array<std::optional<render::Rgb>, 9>;
HotbarSwatches hotbarSwatches(const game::GameState& state, render::Look look);

}  // namespace brix::client
