#include "client/WorldBackup.h"

#include <iostream>
#include <string>
#include <system_error>

#include "storage/FileIo.h"

namespace brix::client {

namespace fs = std::filesystem;

namespace {

// Streams the whole file into the writer's stream.
bool copyInto(storage::InputFile& input, std::ostream& out) {
    char buffer[64 * 1024];
    for (;;) {
        const std::ptrdiff_t n = input.read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return static_cast<bool>(out);
        if (!out.write(buffer, n)) return false;
    }
}

bool copyFileAtomically(const fs::path& from, const fs::path& to) {
    std::optional<storage::InputFile> input = storage::InputFile::open(from);
    if (!input) return false;
    storage::AtomicFileWriter writer;
    if (!writer.open(to)) return false;
    if (!copyInto(*input, writer.stream())) return false;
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
    bool copied = false;
    if (!error) {
        if (status.type() != fs::file_type::regular) return BackupResult::NothingToKeep;
        copied = copyFileAtomically(worldPath, backup);
    } else if (status.type() == fs::file_type::not_found) {
        return BackupResult::NothingToKeep;
    }
    if (copied) {
        log.add("Previous world kept as " + backup.string(), now);
        return BackupResult::Kept;
    }
    const std::string line = "Could not keep previous world as " + backup.string();
    std::cerr << line << '\n' << std::flush;
    log.add(line, now);
    return BackupResult::Failed;
}

}  // namespace brix::client
