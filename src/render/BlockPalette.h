#pragma once

#include <cstdint>

#include "render/Look.h"

// The colours and light curve of the clear look. The classic look needs
// none of this: its tile colours come from the atlas hash.
namespace brix::render {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The clear look keeps the mesh's atlas coordinates, so that the rasterizer
// finds the checker inside a tile as in the classic look, but the tile names
// a palette slot instead of a hashed colour. The palette is 32 tiles wide
// and 16 high: every block id has a slot of its own, and wool one slot per
// data value.
inline constexpr int kPaletteColumns = 32;
inline constexpr int kPaletteRows = 16;
inline constexpr int kPaletteSlots = kPaletteColumns * kPaletteRows;

// The slot of a block, from its stored id and data (id & 0xFF, data & 0xF).
int paletteSlot(std::int32_t id, std::int32_t data);

// The clear look's base colour of a block. Blocks without a colour of their
// own get a muted one from their id, so different ids still differ.
Rgb clearBlockColour(std::int32_t id, std::int32_t data);

// The classic look's colour of atlas tile (column, row), 0..15 each: a fixed
// hash, so neighbouring tiles differ.
constexpr Rgb classicTileColour(int column, int row) {
    return {static_cast<std::uint8_t>(((13 * row + 37 * column) % 145) + 70),
            static_cast<std::uint8_t>(((17 * column + 41 * row) % 150) + 65),
            static_cast<std::uint8_t>(((23 * row + 29 * column) % 145) + 70)};
}

// The colour a block shows in full light in a look, as seen from above: the
// classic look's tile of its top face, or the clear look's palette colour.
Rgb blockColour(std::int32_t id, std::int32_t data, Look look);

// The base colour of each slot as floats, row-major, for the rasterizer.
// Slots past the wool colours are never meshed; they are black.
struct PaletteColours {
    float rgb[kPaletteSlots][3];
};
const PaletteColours& clearPaletteColours();

// Brightness of a face in the clear look: the shade of its direction (face
// 0..5 as in the mesh: +X, -X, +Y, -Y, +Z, -Z) times the brightness of the
// light level 0..15 in the cell it faces. Levels outside 0..15 are clamped.
float clearFaceLight(int level, int face);

// A face that looks out of the world (above or below it, or into a column
// that holds no blocks) sees open sky.
inline constexpr int kOpenSkyLevel = 15;

}  // namespace brix::render
