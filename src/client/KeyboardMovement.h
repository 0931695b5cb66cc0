#pragma once

#include "client/MovementInput.h"

namespace brix::client {

// The movement keys from SDL's keyboard state, indexed by physical key
// (scancode): W, A, S, D, Space, either Ctrl and either Shift.
MovementKeys movementKeysFromKeyboard(const bool* keyboardState);

}  // namespace brix::client
