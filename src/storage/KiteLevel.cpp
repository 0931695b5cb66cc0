/*
 * Converts between the level.dat byte layout and KiteLevelData, and connects it to the game state.
 * A file is an 8-byte little-endian header, storage version and payload length, followed by
 * exactly one little-endian NBT compound. parseKiteLevel checks the header against the real file
 * size, decodes the NBT within kKiteNbtLimits, and needs the seed, the three spawn coordinates and
 * a three-float player position. encodeKiteLevel builds that same tree and header. load reads the
 * file with the header-plus-payload cap before parsing; save narrows the double position to floats
 * and writes through writeFileAtomically.
 */
#include "storage/KiteLevel.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "storage/FileIo.h"
#include "storage/LevelStorage.h"
#include "storage/MemoryStream.h"

namespace brix::storage {

namespace {

// From the signed 32-bit minimum up to the unsigned 32-bit maximum, so a seed stored as -1 or as
// 4294967295 is accepted.
constexpr std::int64_t kMinSeed = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxSeed = std::numeric_limits<std::uint32_t>::max();

std::uint32_t littleEndian32(std::string_view bytes) {
    std::uint32_t value = 0;
    // Byte 0 ends lowest: the bytes 03 00 00 00 give 3. Needs at least four bytes.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
    return value;
}

void appendLittleEndian32(std::string& out, std::uint32_t value) {
    // The reverse of littleEndian32: 3 becomes 03 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool isKiteHeader(std::uint32_t version, std::uint32_t payloadLength, std::uint64_t fileSize) {
    // The payload bound is tested before the sum, so the sum cannot wrap. A length of 100 needs a
    // file of exactly 108 bytes, and an empty payload is refused.
    return version == kKiteStorageVersion && payloadLength >= 1 &&
           payloadLength <= kKiteMaxPayload && fileSize == kKiteHeaderSize + payloadLength;
}

std::optional<KiteLevelData> parseKiteLevel(std::string_view file, std::string* whyNot) {
    const auto fail = [whyNot](const char* why) -> std::optional<KiteLevelData> {
        if (whyNot) *whyNot = why;
        return std::nullopt;
    };
    // Checked first, so both four-byte substrings below are complete.
    if (file.size() < kKiteHeaderSize) return fail("shorter than a level.dat header");
    const std::uint32_t version = littleEndian32(file.substr(0, 4));
    const std::uint32_t length = littleEndian32(file.substr(4, 4));
    if (!isKiteHeader(version, length, file.size()))
        return fail("the level.dat header does not fit the file");

    MemoryInputStream in(file.substr(kKiteHeaderSize));
    std::string rootName;
    NbtTag root;
    if (!readNamedTag(in, rootName, root, ByteOrder::LittleEndian, kKiteNbtLimits))
        return fail("damaged NBT data");
    if (root.type() != NbtTagType::Compound) return fail("the NBT root is not a compound");
    // The payload must be exactly one tag; trailing bytes are refused.
    if (in.peek() != std::char_traits<char>::eof()) return fail("bytes after the NBT root");

    // find takes the expected type, so an entry of another type counts as missing.
    const NbtTag* seed = root.find("RandomSeed", NbtTagType::Long);
    const NbtTag* spawnX = root.find("SpawnX", NbtTagType::Int);
    const NbtTag* spawnY = root.find("SpawnY", NbtTagType::Int);
    const NbtTag* spawnZ = root.find("SpawnZ", NbtTagType::Int);
    const NbtTag* player = root.find("Player", NbtTagType::Compound);
    if (!seed || !spawnX || !spawnY || !spawnZ || !player)
        return fail("a required entry is missing or of the wrong type");
    // StorageVersion may be absent; when present it must equal kKiteStorageVersion.
    const NbtTag* version3 = root.find("StorageVersion", NbtTagType::Int);
    if (version3 && version3->intValue() != static_cast<std::int32_t>(kKiteStorageVersion))
        return fail("unknown StorageVersion");
    const NbtTag* pos = player->find("Pos", NbtTagType::List);
    if (!pos || pos->listElementType() != NbtTagType::Float || pos->listElements().size() != 3)
        return fail("the player position is not three floats");
    // The list's declared element type is checked above; each element is checked as well.
    for (const NbtTag& element : pos->listElements())
        if (element.type() != NbtTagType::Float)
            return fail("the player position is not three floats");
    if (seed->longValue() < kMinSeed || seed->longValue() > kMaxSeed)
        return fail("RandomSeed out of range");

    KiteLevelData data;
    // The low 32 bits: -1 is seed 4294967295.
    data.seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed->longValue()));
    data.spawn = {spawnX->intValue(), spawnY->intValue(), spawnZ->intValue()};
    data.playerX = pos->listElements()[0].floatValue();
    data.playerY = pos->listElements()[1].floatValue();
    data.playerZ = pos->listElements()[2].floatValue();
    return data;
}

std::optional<std::string> encodeKiteLevel(const KiteLevelData& data) {
    const NbtTag pos = NbtTag::ofList(NbtTagType::Float,
                                      {NbtTag::ofFloat(data.playerX), NbtTag::ofFloat(data.playerY),
                                       NbtTag::ofFloat(data.playerZ)});
    const NbtTag root = NbtTag::ofCompound({
        {"Player", NbtTag::ofCompound({{"Pos", pos}})},
        {"RandomSeed", NbtTag::ofLong(static_cast<std::int64_t>(data.seed))},
        {"SpawnX", NbtTag::ofInt(data.spawn.x)},
        {"SpawnY", NbtTag::ofInt(data.spawn.y)},
        {"SpawnZ", NbtTag::ofInt(data.spawn.z)},
        {"StorageVersion", NbtTag::ofInt(static_cast<std::int32_t>(kKiteStorageVersion))},
    });
    std::ostringstream payload;
    if (!writeNamedTag(payload, "", root, ByteOrder::LittleEndian, kKiteNbtLimits))
        return std::nullopt;
    const std::string bytes = payload.str();
    // The same bounds as isKiteHeader, so the output passes its own header check.
    if (bytes.empty() || bytes.size() > kKiteMaxPayload) return std::nullopt;

    std::string file;
    appendLittleEndian32(file, kKiteStorageVersion);
    appendLittleEndian32(file, static_cast<std::uint32_t>(bytes.size()));
    file += bytes;
    return file;
}

// A double to float conversion beyond the float range is undefined in C++, hence the explicit
// branches. A value just above the largest float but below kOverflow gives the largest float;
// -1e39 gives minus infinity.
float narrowToFloat(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Halfway between the largest float and the next power of two: from here
    // on round-to-nearest gives infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    // Converting a NaN is defined and keeps its sign.
    if (std::isnan(value)) return static_cast<float>(value);
    // At exactly kOverflow round-half-to-even also gives infinity, hence >=.
    if (std::fabs(value) >= kOverflow)
        return std::copysign(std::numeric_limits<float>::infinity(),
                             static_cast<float>(value > 0 ? 1 : -1));
    if (std::fabs(value) > kLargest) return static_cast<float>(value > 0 ? kLargest : -kLargest);
    return static_cast<float>(value);
}

StorageResult KiteLevelStorage::load(game::GameState& state, const std::filesystem::path& path) {
    std::string file;
    // A file larger than header plus maximum payload already fails at Read.
    if (auto read = readWholeFile(path, kKiteHeaderSize + kKiteMaxPayload, file); !read)
        return read;
    std::string why;
    const auto data = parseKiteLevel(file, &why);
    if (!data) return StorageResult::parseFailure(why);

    // The state is touched only after the whole file has parsed, so a bad file leaves it as it
    // was.
    state.newWorld(data->seed);
    state.setSpawn(data->spawn);
    state.setPlayerPos({data->playerX, data->playerY, data->playerZ});
    return {};
}

StorageResult KiteLevelStorage::save(const game::GameState& state,
                                     const std::filesystem::path& path) {
    // The file keeps floats, so each coordinate is narrowed without undefined conversion.
    const Vec3 position = state.getPlayerPos();
    const KiteLevelData data{state.seed(), state.getSpawn(), narrowToFloat(position.x),
                             narrowToFloat(position.y), narrowToFloat(position.z)};
    const auto file = encodeKiteLevel(data);
    // Cannot happen for the few fixed entries written; checked all the same.
    if (!file) return StorageResult::parseFailure("the level data cannot be encoded");
    return writeFileAtomically(path, *file);
}

}  // namespace brix::storage
