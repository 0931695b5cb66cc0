#include "render/BlockPalette.h"

#include <algorithm>
#include <array>

namespace brix::render {

namespace {

constexpr int kWool = 35;
// Wool's sixteen colours take the slots after the 256 ids.
constexpr int kFirstWoolSlot = 256;

struct Named {
    int id;
    Rgb colour;
};

// Colours picked so that the common blocks read at a glance under full
// light: ground in earthy tones, ores as stone with a tint, metal blocks in
// their metal's colour, water and lava unmistakable.
constexpr Named kNamedColours[] = {
    {1, {125, 125, 125}},   // stone
    {2, {94, 157, 52}},     // grass
    {3, {134, 96, 67}},     // dirt
    {4, {98, 98, 104}},     // cobblestone
    {5, {176, 138, 84}},    // wooden planks
    {6, {72, 140, 40}},     // sapling
    {7, {52, 52, 52}},      // bedrock
    {8, {46, 96, 214}},     // flowing water
    {9, {46, 96, 214}},     // water
    {10, {236, 104, 20}},   // flowing lava
    {11, {236, 104, 20}},   // lava
    {12, {222, 210, 154}},  // sand
    {13, {150, 136, 128}},  // gravel
    {14, {186, 162, 90}},   // gold ore
    {15, {170, 140, 118}},  // iron ore
    {16, {66, 66, 66}},     // coal ore
    {17, {106, 82, 48}},    // wood
    {18, {52, 128, 36}},    // leaves
    {19, {204, 202, 84}},   // sponge
    {20, {196, 228, 240}},  // glass
    {21, {92, 112, 166}},   // lapis lazuli ore
    {22, {36, 66, 142}},    // lapis lazuli block
    {24, {206, 190, 138}},  // sandstone
    {26, {158, 32, 32}},    // bed
    {30, {222, 222, 222}},  // cobweb
    {31, {88, 150, 52}},    // tall grass
    {37, {232, 212, 40}},   // dandelion
    {38, {204, 30, 30}},    // rose
    {39, {148, 110, 80}},   // brown mushroom
    {40, {200, 42, 42}},    // red mushroom
    {41, {250, 212, 58}},   // gold block
    {42, {222, 222, 226}},  // iron block
    {43, {164, 164, 164}},  // double stone slab
    {44, {164, 164, 164}},  // stone slab
    {45, {152, 74, 58}},    // bricks
    {46, {204, 60, 40}},    // TNT
    {47, {122, 92, 60}},    // bookshelf
    {48, {88, 116, 88}},    // mossy cobblestone
    {49, {32, 24, 48}},     // obsidian
    {50, {250, 212, 110}},  // torch
    {51, {242, 142, 30}},   // fire
    {53, {176, 138, 84}},   // wooden stairs
    {54, {162, 112, 50}},   // chest
    {56, {118, 172, 178}},  // diamond ore
    {57, {98, 222, 216}},   // diamond block
    {58, {142, 100, 60}},   // crafting table
    {59, {182, 172, 62}},   // wheat
    {60, {100, 70, 44}},    // farmland
    {61, {102, 102, 102}},  // furnace
    {62, {102, 102, 102}},  // lit furnace
    {64, {152, 116, 70}},   // wooden door
    {65, {162, 126, 76}},   // ladder
    {67, {98, 98, 104}},    // cobblestone stairs
    {71, {200, 200, 204}},  // iron door
    {73, {152, 92, 92}},    // redstone ore
    {74, {152, 92, 92}},    // glowing redstone ore
    {78, {240, 246, 250}},  // snow
    {79, {160, 192, 242}},  // ice
    {80, {234, 240, 246}},  // snow block
    {81, {68, 130, 50}},    // cactus
    {82, {160, 166, 182}},  // clay
    {83, {140, 192, 92}},   // sugar cane
    {85, {176, 138, 84}},   // fence
    {89, {246, 212, 122}},  // glowstone
    {91, {230, 142, 32}},   // lit pumpkin
    {98, {120, 120, 122}},  // stone bricks
};

// Wool by data value: white, orange, magenta, light blue, yellow, lime,
// pink, grey, light grey, cyan, purple, blue, brown, green, red, black.
constexpr Rgb kWoolColours[16] = {
    {236, 236, 236}, {236, 126, 50}, {190, 74, 200},  {102, 152, 218},
    {226, 200, 40},  {122, 202, 40}, {236, 142, 166}, {72, 72, 72},
    {160, 160, 160}, {40, 132, 152}, {126, 56, 182},  {44, 60, 152},
    {110, 74, 44},   {58, 90, 32},   {172, 44, 40},   {26, 26, 30},
};

// Ids without a colour of their own: a muted colour from the id, in the
// middle of the range so that light and fog still show on it.
constexpr Rgb unnamedColour(int id) {
    return {static_cast<std::uint8_t>(96 + (id * 37) % 80),
            static_cast<std::uint8_t>(96 + (id * 53) % 80),
            static_cast<std::uint8_t>(96 + (id * 71) % 80)};
}

struct ColourTable {
    std::array<Rgb, kPaletteSlots> slots{};
    constexpr ColourTable() {
        for (int id = 0; id < 256; ++id) slots[static_cast<std::size_t>(id)] = unnamedColour(id);
        for (const Named& named : kNamedColours)
            slots[static_cast<std::size_t>(named.id)] = named.colour;
        slots[kWool] = kWoolColours[0];
        for (int data = 0; data < 16; ++data)
            slots[static_cast<std::size_t>(kFirstWoolSlot + data)] = kWoolColours[data];
    }
};
constexpr ColourTable kColourTable;

// Shade by face direction: top brightest, the x sides a little darker, the
// z sides darker still, the bottom darkest. Lit scenes read as solid shapes
// even where every face gets the same light.
constexpr float kFaceShade[6] = {0.86f, 0.86f, 1.0f, 0.52f, 0.72f, 0.72f};

// Brightness by light level: each level below 15 keeps 0.8 of the one above
// it, over a floor that keeps unlit caves faintly visible.
constexpr float kLevelFloor = 0.2f;
constexpr float kLevelFalloff = 0.8f;

struct LevelCurve {
    float brightness[16] = {};
    constexpr LevelCurve() {
        float falloff = 1.0f;
        for (int level = 15; level >= 0; --level) {
            brightness[level] = kLevelFloor + (1.0f - kLevelFloor) * falloff;
            falloff *= kLevelFalloff;
        }
    }
};
constexpr LevelCurve kLevelCurve;

}  // namespace

int paletteSlot(std::int32_t id, std::int32_t data) {
    const int stored = id & 0xFF;
    if (stored == kWool) return kFirstWoolSlot + (data & 0xF);
    return stored;
}

Rgb clearBlockColour(std::int32_t id, std::int32_t data) {
    return kColourTable.slots[static_cast<std::size_t>(paletteSlot(id, data))];
}

Rgb blockColour(std::int32_t id, std::int32_t data, Look look) {
    if (look == Look::Clear) return clearBlockColour(id, data);
    // The mesh's tile of the top face (face 2) of the stored id and data.
    const int tile = (id & 0xFF) * 17 + (data & 0xF) * 5 + 2;
    return classicTileColour(tile & 15, (tile >> 4) & 15);
}

const PaletteColours& clearPaletteColours() {
    static const PaletteColours colours = [] {
        PaletteColours out{};
        for (std::size_t slot = 0; slot < kColourTable.slots.size(); ++slot) {
            out.rgb[slot][0] = static_cast<float>(kColourTable.slots[slot].r);
            out.rgb[slot][1] = static_cast<float>(kColourTable.slots[slot].g);
            out.rgb[slot][2] = static_cast<float>(kColourTable.slots[slot].b);
        }
        return out;
    }();
    return colours;
}

float clearFaceLight(int level, int face) {
    const int clampedLevel = std::clamp(level, 0, 15);
    const int clampedFace = std::clamp(face, 0, 5);
    return kFaceShade[clampedFace] * kLevelCurve.brightness[clampedLevel];
}

}  // namespace brix::render
