#include "client/NewWorldSeed.h"

#include <chrono>

namespace brix::client {

std::uint32_t seedFromClock(std::int64_t nanoseconds) {
    // C++20 defines >> on negative values as an arithmetic shift.
    return static_cast<std::uint32_t>(nanoseconds ^ (nanoseconds >> 32));
}

std::uint32_t newWorldSeed(const std::optional<std::uint32_t>& configured) {
    if (configured) return *configured;
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return seedFromClock(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count());
}

}  // namespace brix::client
