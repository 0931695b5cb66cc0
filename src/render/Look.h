#pragma once

#include <cstdint>

namespace brix::render {

// How faces are lit and coloured. Classic lights a face by its own cell and
// colours tiles by their atlas hash; Clear lights a face by the cell it faces,
// shades it by its direction and colours it from a per-block palette, so that
// sunlit ground and wool colours can be told apart.
enum class Look : std::uint8_t { Classic, Clear };

}  // namespace brix::render
