#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brix::client {

// One 8 x 8 glyph: a byte per row, top first, leftmost pixel in bit 7.
using HudGlyph = std::array<std::uint8_t, 8>;

// The glyph the HUD draws for a code point: blank below 32, a checked box
// for code points the font does not hold (above 255).
const HudGlyph& hudGlyph(char32_t codePoint);

// Decodes the UTF-8 code point at text[at] and moves at past it; a byte that
// starts no valid sequence gives U+FFFD and moves on by one.
char32_t nextCodePoint(std::string_view text, std::size_t& at);

}  // namespace brix::client
