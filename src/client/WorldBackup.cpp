#include "client/WorldBackup.h"

#include <iostream>
#include <string>
#include <system_error>

#include "client/WorldFile.h"
#include "storage/FileIo.h"
#include "storage/PathText.h"

namespace brix::client {

namespace fs = std::filesystem;

namespace {

using storage::StorageResult;
using storage::StorageStep;

// Streams the whole file into the writer's stream.
StorageResult copyInto(storage::InputFile& input, std::ostream& out) {
    char buffer[64 * 1024];
    for (;;) {
        const std::ptrdiff_t n = input.read(buffer, sizeof buffer);
        if (n < 0) return StorageResult::failure(StorageStep::Read, input.error());
        if (n == 0) break;
        if (!out.write(buffer, n)) break;
    }
    // A stream that failed to take the bytes reports its step at commit().
    return {};
}

StorageResult copyFileAtomically(const fs::path& from, const fs::path& to) {
    std::error_code error;
    std::optional<storage::InputFile> input = storage::InputFile::open(from, error);
    if (!input) return StorageResult::failure(StorageStep::Open, error);
    storage::AtomicFileWriter writer;
    if (StorageResult opened = writer.open(to); !opened) return opened;
    if (StorageResult copied = copyInto(*input, writer.stream()); !copied) return copied;
    return writer.commit();
}

}  // namespace

fs::path backupPathOf(const fs::path& worldPath) {
    fs::path backup = worldPath;
    backup += ".bak";
    return backup;
}

BackupResult keepPreviousWorld(const fs::path& worldPath, MessageLog& log, double now) {
    const fs::path backup = backupPathOf(worldPath);
    std::error_code error;
    const fs::file_status status = fs::status(worldPath, error);
    // Only a regular file holds a world to keep; anything else at the path
    // cannot be replaced by the save either, which reports that itself.
    std::string reason;
    if (!error) {
        if (status.type() != fs::file_type::regular) return BackupResult::NothingToKeep;
        const StorageResult copied = copyFileAtomically(worldPath, backup);
        if (copied.ok()) {
            log.add("Previous world kept as " + storage::pathText(backup), now);
            return BackupResult::Kept;
        }
        reason = copied.reason();
    } else if (status.type() == fs::file_type::not_found) {
        return BackupResult::NothingToKeep;
    } else {
        reason = error.message();
    }
    reportFailure("Could not keep previous world as " + storage::pathText(backup), reason, log,
                  now);
    return BackupResult::Failed;
}

}  // namespace brix::client
