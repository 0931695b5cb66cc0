#include "world/BlockProperties.h"

namespace brix::world {

namespace {

constexpr BlockProperties kAir{0, 0, false};
constexpr BlockProperties kPlant{0, 0, false};
constexpr BlockProperties kWater{2, 0, false};
constexpr BlockProperties kLava{15, 15, false};
constexpr BlockProperties kLeaves{1, 0, true};
constexpr BlockProperties kGlass{0, 0, true};
constexpr BlockProperties kTorch{0, 14, false};
constexpr BlockProperties kFire{0, 15, false};
constexpr BlockProperties kGlowstone{15, 15, true};
constexpr BlockProperties kPumpkinLantern{15, 15, true};
constexpr BlockProperties kDefault{15, 0, true};

}  // namespace

const BlockProperties& blockProperties(std::int32_t id) {
    switch (id) {
        case 0:
            return kAir;
        case 6:
        case 37:
        case 38:
        case 39:
        case 40:
            return kPlant;
        case 8:
        case 9:
            return kWater;
        case 10:
        case 11:
            return kLava;
        case 18:
            return kLeaves;
        case 20:
            return kGlass;
        case 50:
            return kTorch;
        case 51:
            return kFire;
        case 89:
            return kGlowstone;
        case 91:
            return kPumpkinLantern;
        default:
            return kDefault;
    }
}

}  // namespace brix::world

namespace brix::world {

namespace {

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
    static const LightProperties table = makeLightProperties();
    return table;
}

}  // namespace brix::world
