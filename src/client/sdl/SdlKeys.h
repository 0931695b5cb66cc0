#pragma once

#include <SDL3/SDL_scancode.h>

#include "client/Keys.h"

namespace brix::client::sdl {

// The client's key for an SDL scancode (Key::Unknown for keys it has no
// name for), and the scancode of a key.
Key keyOfScancode(SDL_Scancode scancode);
SDL_Scancode scancodeOfKey(Key key);

}  // namespace brix::client::sdl
