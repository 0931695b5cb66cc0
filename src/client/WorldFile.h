#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "client/MessageLog.h"
#include "game/GameState.h"

namespace brix::client {

// The client's loads and saves of the world file. They never throw: a save
// that fails and a file-system error met on the way are reported on standard
// error and as a line in the message log (stamped with now), so the user's
// work is never lost silently. A load that finds no file is not reported
// (the caller knows whether the player asked for it); one that finds a file
// it cannot load says why.

// Reports a failure: the line, then "Reason: " and the reason on the next
// line (left out when there is none), on standard error and in the log.
void reportFailure(const std::string& line, const std::string& reason, MessageLog& log, double now);

// Whether something exists at path; nothing when that cannot be determined
// (already reported).
std::optional<bool> worldFileExists(const std::filesystem::path& path, MessageLog& log, double now);

// Lines for the keys whose outcome the player waits to see (F5, F9, Esc, L).
inline constexpr const char* kWorldSavedLine = "World saved";
inline constexpr const char* kWorldLoadedLine = "World loaded";

// What L and F9 say when there is no world file to load.
std::string noSavedWorldLine(const std::filesystem::path& path);

bool loadWorldFile(game::GameState& state, const std::filesystem::path& path, MessageLog& log,
                   double now);

// The load when the game starts: the file is loaded when something is
// there; a file that does not load, and a file-system error, are reported.
void loadWorldFileAtStartUp(game::GameState& state, const std::filesystem::path& path,
                            MessageLog& log, double now);

bool saveWorldFile(const game::GameState& state, const std::filesystem::path& path, MessageLog& log,
                   double now);

}  // namespace brix::client
