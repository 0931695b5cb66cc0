#pragma once

#include <cstdint>

// Names for the block ids the program itself uses. Any id 0..255 can be
// stored; the ones not named here behave as unknown ids (BlockProperties.h).
namespace brix::world::blocks {

inline constexpr std::uint8_t kAir = 0;
inline constexpr std::uint8_t kStone = 1;
inline constexpr std::uint8_t kGrass = 2;
inline constexpr std::uint8_t kDirt = 3;
inline constexpr std::uint8_t kCobblestone = 4;
inline constexpr std::uint8_t kPlanks = 5;
inline constexpr std::uint8_t kSapling = 6;
inline constexpr std::uint8_t kBedrock = 7;
inline constexpr std::uint8_t kWater = 8;
inline constexpr std::uint8_t kStillWater = 9;
inline constexpr std::uint8_t kLava = 10;
inline constexpr std::uint8_t kStillLava = 11;
inline constexpr std::uint8_t kLeaves = 18;
inline constexpr std::uint8_t kGlass = 20;
inline constexpr std::uint8_t kYellowFlower = 37;
inline constexpr std::uint8_t kRedFlower = 38;
inline constexpr std::uint8_t kBrownMushroom = 39;
inline constexpr std::uint8_t kRedMushroom = 40;
inline constexpr std::uint8_t kBricks = 45;
inline constexpr std::uint8_t kTnt = 46;
inline constexpr std::uint8_t kTorch = 50;
inline constexpr std::uint8_t kFire = 51;
inline constexpr std::uint8_t kDiamondBlock = 57;
inline constexpr std::uint8_t kGlowstone = 89;
inline constexpr std::uint8_t kPumpkinLantern = 91;

}  // namespace brix::world::blocks
