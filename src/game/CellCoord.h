#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace brix::game {

// floor(v) as an int32, defined for every double: values beyond the int32
// range (the infinities included) give its nearest end, and a value that is
// not a number gives nanResult.
inline std::int32_t saturatingFloor(double v, std::int32_t nanResult) {
    constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(v)) return nanResult;
    const double cell = std::floor(v);
    if (cell >= 2147483647.0) return kHighest;
    if (cell <= -2147483648.0) return kLowest;
    return static_cast<std::int32_t>(cell);
}

// The cell that holds coordinate v, for moving and aiming. Scripts can put
// the player or the camera anywhere, so a value that is not a number gives
// the lowest int32, a cell that lies outside every world range.
inline std::int32_t floorToCellNanLowest(double v) {
    return saturatingFloor(v, std::numeric_limits<std::int32_t>::min());
}

// The cell that holds coordinate v, as a script is told it: a value that is
// not a number reports cell 0.
inline std::int32_t floorToCellNanZero(double v) {
    return saturatingFloor(v, 0);
}

}  // namespace brix::game
