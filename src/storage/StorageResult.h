#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace brix::storage {

// The step of a load or a save that failed. The same steps exist on every
// platform; only the system's error that comes with them differs.
enum class StorageStep : std::uint8_t {
    CreateTemporary,  // the temporary file beside the target could not be made
    Write,            // the new content could not be written to it
    Flush,            // it could not be brought to the disk (or closed)
    Rename,           // it could not replace the target
    SyncDirectory,    // the replacement could not be made durable
    Open,             // the file to load (or to keep the format of) could not be opened
    Read,             // reading it failed
    Parse,            // its content is not a world this program reads
};

// The error of opening something that is not a regular file (a device, a
// pipe) as a world or settings file: the system has no code that says so.
std::error_code notARegularFileError();

// A short name of the step for messages: "write", "sync directory", ...
std::string_view stepName(StorageStep step);

// Why a load or a save failed.
struct StorageError {
    StorageStep step = StorageStep::Open;
    // The system's error for the step; empty when the content was at fault.
    std::error_code system;
    // What was wrong with the content (for Parse), else empty.
    std::string detail;

    // One line for the user, such as "write: File too large" or
    // "parse: the change list ends early".
    std::string message() const;
};

// The outcome of a load or a save: success, or the error that ended it.
class [[nodiscard]] StorageResult {
public:
    // Success.
    StorageResult() = default;
    StorageResult(StorageError error) : error_(std::move(error)) {}

    static StorageResult failure(StorageStep step, std::error_code system = {},
                                 std::string detail = {}) {
        return StorageError{step, system, std::move(detail)};
    }
    static StorageResult parseFailure(std::string detail) {
        return failure(StorageStep::Parse, {}, std::move(detail));
    }

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }

    // The error; only meaningful when !ok().
    const std::optional<StorageError>& error() const { return error_; }
    // error().message(), or an empty text on success.
    std::string reason() const { return error_ ? error_->message() : std::string(); }

private:
    std::optional<StorageError> error_;
};

}  // namespace brix::storage
