/*
 * Maps block ids to constant property records through a switch over the named ids, with every
 * other id getting the opaque solid default. From that it builds, once, a 256-entry table of
 * opacity and emission clamped to 0..15 for the light engine.
 */
#include "world/BlockProperties.h"

#include "world/BlockIds.h"

namespace brix::world {

namespace {

// Fields in order: opacity, emission, solid, seeThrough; air and plants neither block light nor
// collide.
constexpr BlockProperties kAir{0, 0, false, false};
constexpr BlockProperties kPlant{0, 0, false, false};
// Water dims light by 2 per cell and is drawn blended, but is not solid.
constexpr BlockProperties kWater{2, 0, false, true};
// Lava blocks light fully and glows at full level, yet is not solid.
constexpr BlockProperties kLava{15, 15, false, false};
constexpr BlockProperties kLeaves{1, 0, true, true};
constexpr BlockProperties kGlass{0, 0, true, true};
constexpr BlockProperties kTorch{0, 14, false, false};
constexpr BlockProperties kFire{0, 15, false, false};
constexpr BlockProperties kGlowstone{15, 15, true, false};
constexpr BlockProperties kPumpkinLantern{15, 15, true, false};
constexpr BlockProperties kDefault{15, 0, true, false};

}  // namespace

// Returns a reference to a static record, so it stays valid for callers; ids outside the switch,
// negatives and those above 255 included, get the default.
const BlockProperties& blockProperties(std::int32_t id) {
    switch (id) {
        case blocks::kAir:
            return kAir;
        case blocks::kSapling:
        case blocks::kYellowFlower:
        case blocks::kRedFlower:
        case blocks::kBrownMushroom:
        case blocks::kRedMushroom:
            return kPlant;
        case blocks::kWater:
        case blocks::kStillWater:
            return kWater;
        case blocks::kLava:
        case blocks::kStillLava:
            return kLava;
        case blocks::kLeaves:
            return kLeaves;
        case blocks::kGlass:
            return kGlass;
        case blocks::kTorch:
            return kTorch;
        case blocks::kFire:
            return kFire;
        case blocks::kGlowstone:
            return kGlowstone;
        case blocks::kPumpkinLantern:
            return kPumpkinLantern;
        default:
            return kDefault;
    }
}

}  // namespace brix::world

namespace brix::world {

namespace {

// Keeps a record's value in the nibble range, e.g. 20 becomes 15 and -3 becomes 0.
std::uint8_t clampLevel(std::int32_t value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 15 ? 15 : value));
}

LightProperties makeLightProperties() {
    LightProperties table{};
    for (int id = 0; id < 256; ++id) {
        const BlockProperties& properties = blockProperties(id);
        table.opacity[static_cast<std::size_t>(id)] = clampLevel(properties.opacity);
        table.emission[static_cast<std::size_t>(id)] = clampLevel(properties.emission);
    }
    return table;
}

}  // namespace

const LightProperties& lightProperties() {
    // Built on the first call; a function-local static is initialized once even with concurrent
    // callers.
    static const LightProperties table = makeLightProperties();
    return table;
}

}  // namespace brix::world
