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

namespace {

// The format of an existing file by its first bytes; None with the reason in
// failure when it cannot be read or is neither format.
LevelFormat detect(const fs::path& path, StorageResult& failure) {
    std::error_code error;
    auto file = InputFile::open(path, error);
    if (!file) {
        failure = StorageResult::failure(StorageStep::Open, error);
        return LevelFormat::None;
    }

    std::array<char, std::max<std::size_t>(kKiteHeaderSize, kNativeMagic.size())> head{};
    const std::size_t got = file->readFully(head.data(), head.size());
    if (got < head.size() && file->error()) {
        failure = StorageResult::failure(StorageStep::Read, file->error());
        return LevelFormat::None;
    }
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
    failure = StorageResult::parseFailure("neither a native world nor a level.dat file");
    return LevelFormat::None;
}

// Whether something exists at path, or the reason it cannot be told.
StorageResult exists(const fs::path& path, bool& found) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    found = status.type() != fs::file_type::not_found;
    if (error && found) return StorageResult::failure(StorageStep::Open, error);
    return {};
}

// The format a save to path writes: an existing file keeps its own, a new
// one gets the format its extension picks. None, with the reason in
// failure, when an existing file cannot be read or is of neither format.
LevelFormat formatForSave(const fs::path& path, StorageResult& failure) {
    bool found = false;
    if (auto checked = exists(path, found); !checked) {
        failure = checked;
        return LevelFormat::None;
    }
    return found ? detect(path, failure) : formatFromExtension(path);
}

}  // namespace

LevelFormat detectLevelFormat(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return LevelFormat::None;
    StorageResult ignored;
    return detect(path, ignored);
}

LevelFormat formatFromExtension(const fs::path& path) {
    // The standard extension already skips a dot that begins the name and
    // gives none for "." and "..".
    // As UTF-8: on Windows the narrow form of a name outside the ANSI code
    // page cannot be made at all.
    return path.filename().extension().u8string() == u8".dat" ? LevelFormat::Kite
                                                              : LevelFormat::Legacy;
}

StorageResult loadLevel(game::GameState& state, const fs::path& path) {
    bool found = false;
    if (auto checked = exists(path, found); !checked) return checked;
    if (!found)
        return StorageResult::failure(StorageStep::Open,
                                      std::make_error_code(std::errc::no_such_file_or_directory));
    StorageResult failure;
    switch (detect(path, failure)) {
        case LevelFormat::Legacy:
            return LegacyLevelStorage().load(state, path);
        case LevelFormat::Kite:
            return KiteLevelStorage().load(state, path);
        case LevelFormat::None:
            break;
    }
    return failure;
}

StorageResult saveLevel(const game::GameState& state, const fs::path& path) {
    StorageResult failure;
    switch (formatForSave(path, failure)) {
        case LevelFormat::Legacy:
            return LegacyLevelStorage().save(state, path);
        case LevelFormat::Kite:
            return KiteLevelStorage().save(state, path);
        case LevelFormat::None:
            break;  // an existing file of unknown content is never overwritten
    }
    return failure;
}

LevelFormat saveFormatOf(const fs::path& path) {
    StorageResult ignored;
    return formatForSave(path, ignored);
}

StorageResult checkSaveTarget(const fs::path& path) {
    StorageResult failure;
    if (formatForSave(path, failure) == LevelFormat::None) return failure;
    return checkWritable(path);
}

}  // namespace brix::storage
