#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace brix::game {

// The cell that holds coordinate v: floor(v) as an int32, defined for every
// double. Scripts can put the player or the camera anywhere, so values beyond
// the int32 range saturate and a value that is not a number gives the lowest
// int32, a cell that lies outside every world range.
inline std::int32_t floorToCell(double v) {
    constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(v)) return kLowest;
    const double cell = std::floor(v);
    if (cell >= 2147483647.0) return kHighest;
    if (cell <= -2147483648.0) return kLowest;
    return static_cast<std::int32_t>(cell);
}

}  // namespace brix::game
