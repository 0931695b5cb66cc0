#include "storage/LevelStorage.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include "storage/FileIo.h"
#include "storage/KiteLevel.h"
#include "storage/NativeWorldFormat.h"

namespace brix::storage {

namespace fs = std::filesystem;

bool LegacyLevelStorage::load(game::GameState& state, const fs::path& path) {
    return state.readNativeWorld(path);
}

bool LegacyLevelStorage::save(const game::GameState& state, const fs::path& path) {
    return state.writeNativeWorld(path);
}

LevelFormat detectLevelFormat(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return LevelFormat::None;
    auto file = InputFile::open(path);
    if (!file) return LevelFormat::None;

    std::array<char, std::max<std::size_t>(kKiteHeaderSize, kNativeMagic.size())> head{};
    const std::size_t got = file->readFully(head.data(), head.size());
    if (got >= kKiteHeaderSize) {
        std::uint32_t version = 0, length = 0;
        for (int i = 3; i >= 0; --i) {
            version = (version << 8) | static_cast<std::uint8_t>(head[static_cast<std::size_t>(i)]);
            length =
                (length << 8) | static_cast<std::uint8_t>(head[static_cast<std::size_t>(4 + i)]);
        }
        if (isKiteHeader(version, length, file->size())) return LevelFormat::Kite;
    }
    if (got >= kNativeMagic.size() &&
        std::string_view(head.data(), kNativeMagic.size()) == kNativeMagic)
        return LevelFormat::Legacy;
    return LevelFormat::None;
}

LevelFormat formatFromExtension(const fs::path& path) {
    // The standard extension already skips a dot that begins the name and
    // gives none for "." and "..".
    return path.filename().extension().string() == ".dat" ? LevelFormat::Kite : LevelFormat::Legacy;
}

bool loadLevel(game::GameState& state, const fs::path& path) {
    // Throws std::filesystem::filesystem_error when existence cannot be told.
    if (!fs::exists(path)) return false;
    switch (detectLevelFormat(path)) {
        case LevelFormat::Legacy:
            return LegacyLevelStorage().load(state, path);
        case LevelFormat::Kite:
            return KiteLevelStorage().load(state, path);
        case LevelFormat::None:
            break;
    }
    return false;
}

bool saveLevel(const game::GameState& state, const fs::path& path) {
    // Throws std::filesystem::filesystem_error when existence cannot be told.
    const LevelFormat format =
        fs::exists(path) ? detectLevelFormat(path) : formatFromExtension(path);
    switch (format) {
        case LevelFormat::Legacy:
            return LegacyLevelStorage().save(state, path);
        case LevelFormat::Kite:
            return KiteLevelStorage().save(state, path);
        case LevelFormat::None:
            break;  // an existing file of unknown content is never overwritten
    }
    return false;
}

}  // namespace brix::storage
