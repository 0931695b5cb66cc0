#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/RequestSyntax.h"
#include "game/GameApi.h"
#include "game/SharedGameState.h"

namespace brix::api {

// Runs one parsed request and gives the reply line (without its line feed),
// or nothing when the request gets no reply.
using CommandHandler = std::function<std::optional<std::string>(const Command&)>;

// One request line (without its line feed) as a script receives the answer:
// the reply followed by its line feed, or nothing when the line is no
// request or the request gets no reply. Every way in (the TCP server, the
// browser's page) answers through this, so the bytes are the same.
std::optional<std::string> answerRequestLine(std::string_view line, const CommandHandler& handler);

// Maps a request onto the game. Coordinates in requests and replies are
// relative to the spawn point, fetched anew for every request.
std::optional<std::string> dispatchCommand(game::GameApi& api, const Command& command);

// Sets the camera target from an optional single entity id argument. True when
// there was no argument or one valid id; false (and no change) otherwise.
bool setOptionalCameraTarget(game::GameApi& api, const std::vector<std::string>& args);

// A handler that runs each request on the shared state, holding its lock for
// the whole request.
CommandHandler makeCommandHandler(game::SharedGameState& shared);

}  // namespace brix::api
