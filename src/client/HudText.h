#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "client/MessageLog.h"

namespace brix::client {

// Characters of the HUD's 8 x 8 font that fit one message row: the rows
// start 12 pixels in and keep the same margin on the right of the 848-wide
// HUD.
inline constexpr std::size_t kMessageColumns = (848 - 2 * 12) / 8;

// Splits message lines into rows of at most `columns` characters (UTF-8
// code points, as the debug font draws them), breaking after the last space
// that fits and inside a word only when a word alone is too long. Keeps the
// newest `maxRows` rows, oldest first, so a long line pushes older ones up
// instead of running off the screen.
std::vector<std::string> wrapMessageRows(const std::vector<std::string>& lines, std::size_t columns,
                                         std::size_t maxRows);

// The message rows every screen shows at `now` (seconds since start-up): the
// lines of the last ten seconds, wrapped to the HUD's width, at most ten rows.
std::vector<std::string> visibleMessageRows(const MessageLog& log, double now);

}  // namespace brix::client
