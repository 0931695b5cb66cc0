#pragma once

#include <cstdint>
#include <optional>

namespace brix::client {

// The seed a clock reading gives: the low 32 bits of t ^ (t >> 32), with an
// arithmetic shift.
std::uint32_t seedFromClock(std::int64_t nanoseconds);

// The seed for a new world: the configured one, else one from the
// monotonic clock, so that each new world differs.
std::uint32_t newWorldSeed(const std::optional<std::uint32_t>& configured);

}  // namespace brix::client
