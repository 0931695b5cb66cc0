#pragma once

#include <filesystem>

#include "client/MessageLog.h"

namespace brix::client {

// Where the previous world file is kept: the world file's name plus ".bak".
std::filesystem::path backupPathOf(const std::filesystem::path& worldPath);

enum class BackupResult {
    NothingToKeep,  // no regular file at the world path
    Kept,           // copied whole to the backup path
    Failed,         // a file was there but could not be copied (reported)
};

// Before a new world replaces the file at worldPath, keeps a copy of it as
// the backup (one generation: an older backup is replaced). The copy is
// written like every save, to a temporary file renamed over the backup, so
// a crash leaves either the old backup or the new one. Reports the outcome
// in the log ("Previous world kept as ...") and a failure on standard error
// too.
BackupResult keepPreviousWorld(const std::filesystem::path& worldPath, MessageLog& log, double now);

}  // namespace brix::client
