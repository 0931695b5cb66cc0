/*
 * Gives storage failures readable text: a private error category for non-regular files, a name for
 * each step, and StorageError::message joining step, detail and system message.
 */
#include "storage/StorageResult.h"

namespace brix::storage {

namespace {

class FileKindCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "brix file kind"; }
    std::string message(int) const override { return "not a regular file"; }
};

}  // namespace

// The single static category makes every returned code compare equal, and the nonzero value 1
// makes it test as an error.
std::error_code notARegularFileError() {
    static const FileKindCategory category;
    return {1, category};
}

std::string_view stepName(StorageStep step) {
    switch (step) {
        case StorageStep::CreateTemporary:
            return "create temporary";
        case StorageStep::Write:
            return "write";
        case StorageStep::Flush:
            return "flush";
        case StorageStep::Rename:
            return "rename";
        case StorageStep::SyncDirectory:
            return "sync directory";
        case StorageStep::Open:
            return "open";
        case StorageStep::Read:
            return "read";
        case StorageStep::Parse:
            return "parse";
    }
    return "unknown step";
}

// For example, step Write with no detail but a system code reads "write: " plus the system's
// message; with neither it reads "write: failed".
std::string StorageError::message() const {
    std::string text(stepName(step));
    text += ": ";
    if (!detail.empty()) {
        text += detail;
        if (system) text += " (" + system.message() + ")";
    } else if (system) {
        text += system.message();
    } else {
        text += "failed";
    }
    return text;
}

}  // namespace brix::storage
