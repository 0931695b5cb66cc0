#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/Nbt.h"
#include "world/Types.h"

namespace brix::storage {

// What a level.dat file keeps of a world: no blocks, only what is needed to
// regenerate it and put the player back.
struct KiteLevelData {
    std::uint32_t seed = 0;
    BlockPos spawn;
    float playerX = 0.0f;
    float playerY = 0.0f;
    float playerZ = 0.0f;
    friend bool operator==(const KiteLevelData&, const KiteLevelData&) = default;
};

inline constexpr std::uint32_t kKiteStorageVersion = 3;
inline constexpr std::uint32_t kKiteHeaderSize = 8;
inline constexpr std::uint32_t kKiteMaxPayload = 0x1000000;
inline constexpr NbtLimits kKiteNbtLimits{64, 0x100000, 0x1000000};

// True when an 8-byte header of version and payload length fits a file of
// fileSize bytes.
bool isKiteHeader(std::uint32_t version, std::uint32_t payloadLength, std::uint64_t fileSize);

// Decodes a whole level.dat file held in memory; nothing unless every check
// passes, and then what was wrong in whyNot when it is given.
std::optional<KiteLevelData> parseKiteLevel(std::string_view file, std::string* whyNot = nullptr);

// The bytes of the level.dat file for data; nothing if it cannot be encoded.
std::optional<std::string> encodeKiteLevel(const KiteLevelData& data);

// A double narrowed to the nearest float without undefined behaviour for
// values beyond the float range (they become the largest float or infinity
// as round-to-nearest gives).
float narrowToFloat(double value);

}  // namespace brix::storage
