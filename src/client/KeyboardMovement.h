#pragma once

#include <functional>

#include "client/Keys.h"
#include "client/MovementInput.h"

namespace brix::client {

// The movement keys from which keys are held: W, A, S, D, Space, either
// Ctrl and either Shift.
MovementKeys movementKeysFromKeyboard(const std::function<bool(Key)>& held);

}  // namespace brix::client
