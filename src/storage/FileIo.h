#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include "storage/PlatformFile.h"
#include "storage/StorageResult.h"

namespace brix::storage {

// A regular file opened for reading. Opening never blocks: anything that is
// not a regular file (a directory, a pipe, a device) is refused.
class InputFile {
public:
    // Nothing, with the system's reason in error, when it cannot be opened.
    static std::optional<InputFile> open(const std::filesystem::path& path, std::error_code& error);
    static std::optional<InputFile> open(const std::filesystem::path& path) {
        std::error_code ignored;
        return open(path, ignored);
    }

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Size when opened.
    std::uint64_t size() const { return size_; }
    // Reads up to count bytes; 0 at the end, -1 on an error (see error()).
    std::ptrdiff_t read(char* buffer, std::size_t count);
    // Reads until count bytes arrived or the file ended; the number read.
    std::size_t readFully(char* buffer, std::size_t count);
    // The system's error of the last failed read.
    const std::error_code& error() const { return error_; }

private:
    InputFile(platform::FileHandle file, std::uint64_t size) : file_(file), size_(size) {}
    platform::FileHandle file_ = platform::kNoFile;
    std::uint64_t size_ = 0;
    std::error_code error_;
};

// The whole content of a regular file into out. Fails (Open or Read) when it
// cannot be read or holds more than maxBytes. Memory grows with the bytes
// read, not with the size the file system reports.
StorageResult readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                            std::string& out);

// A stream buffer that reads an InputFile in large pieces. A read error ends
// the input like the end of the file; file.error() then tells it apart.
class InputFileBuf : public std::streambuf {
public:
    explicit InputFileBuf(InputFile& file) : file_(file) {}

protected:
    int_type underflow() override;

private:
    InputFile& file_;
    char buffer_[64 * 1024];
};

// Replaces a file so that a crash or a failure at any point leaves either the
// old content or the new one, never a mix. The new content goes to a
// temporary file in the target's directory; commit() flushes and syncs it,
// renames it over the target and syncs the directory. An existing target
// keeps its permission bits; a symbolic link is followed and the file it
// points to is replaced, so the link stays a link. Without a successful
// commit() the temporary file is removed and the target is untouched.
//
// A save that is killed cannot remove its temporary file; open() therefore
// first removes the temporaries of the same target that no running save
// holds. They are named "." + the target's name + ".tmp" + a process number
// + "-" + a counter.
class AtomicFileWriter {
public:
    AtomicFileWriter();
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file for path. Fails (CreateTemporary) when it
    // cannot be created (missing or read-only directory, unresolvable link),
    // and (Rename) when the target is marked read-only: it is never replaced.
    StorageResult open(const std::filesystem::path& path);
    // The stream to write the new content to; valid after a successful open().
    std::ostream& stream() { return stream_; }
    // Succeeds only when every byte reached the disk under the target's name;
    // otherwise names the step that failed.
    StorageResult commit();

private:
    class Buffer;
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    platform::FileHandle file_ = platform::kNoFile;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
};

// The fixed beginning of the temporary file names of target's saves.
std::string temporaryNamePrefix(const std::filesystem::path& target);
// True when fileName is the name of a temporary file of a save of target.
bool isTemporaryNameOf(std::string_view fileName, const std::filesystem::path& target);

// Writes all bytes of text to path through an AtomicFileWriter.
StorageResult writeFileAtomically(const std::filesystem::path& path, const std::string& text);

// Whether a save to path could begin: creates the temporary file beside the
// target as AtomicFileWriter::open does, and removes it again. Fails
// (CreateTemporary, with the system's reason) where that save would, as in
// a missing or read-only directory, or a target marked read-only. Space for
// the content is not tried.
StorageResult checkWritable(const std::filesystem::path& path);

}  // namespace brix::storage
