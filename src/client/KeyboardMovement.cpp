/*
 * Asks the held predicate about each movement key and fills MovementKeys from the answers; Ctrl
 * and Shift accept either the left or the right key.
 */
#include "client/KeyboardMovement.h"

namespace brix::client {

MovementKeys movementKeysFromKeyboard(const std::function<bool(Key)>& held) {
    MovementKeys keys;
    keys.forward = held(Key::W);
    keys.back = held(Key::S);
    keys.left = held(Key::A);
    keys.right = held(Key::D);
    keys.up = held(Key::Space);
    keys.down = held(Key::LeftCtrl) || held(Key::RightCtrl);
    keys.fast = held(Key::LeftShift) || held(Key::RightShift);
    return keys;
}

}  // namespace brix::client
