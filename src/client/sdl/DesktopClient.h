#pragma once

#include "client/ClientConfig.h"
#include "game/SharedGameState.h"

namespace brix::client::sdl {

// Exit codes of runDesktopClient when SDL cannot be set up.
inline constexpr int kExitSdlInitFailed = 20;
inline constexpr int kExitWindowFailed = 21;
inline constexpr int kExitTextureFailed = 22;

// The whole life of the desktop window: opens it, runs the client's frame
// step in a paced loop until the window is closed and closes it again.
// Returns 0 when it was closed, else the code of the SDL set-up step that
// failed.
int runDesktopClient(game::SharedGameState& shared, ClientConfig config);

}  // namespace brix::client::sdl
