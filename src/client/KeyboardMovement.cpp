#include "client/KeyboardMovement.h"

#include <SDL3/SDL_scancode.h>

namespace brix::client {

MovementKeys movementKeysFromKeyboard(const bool* keyboardState) {
    const auto held = [keyboardState](SDL_Scancode key) { return keyboardState[key]; };
    MovementKeys keys;
    keys.forward = held(SDL_SCANCODE_W);
    keys.back = held(SDL_SCANCODE_S);
    keys.left = held(SDL_SCANCODE_A);
    keys.right = held(SDL_SCANCODE_D);
    keys.up = held(SDL_SCANCODE_SPACE);
    keys.down = held(SDL_SCANCODE_LCTRL) || held(SDL_SCANCODE_RCTRL);
    keys.fast = held(SDL_SCANCODE_LSHIFT) || held(SDL_SCANCODE_RSHIFT);
    return keys;
}

}  // namespace brix::client
