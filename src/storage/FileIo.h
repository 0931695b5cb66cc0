#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

namespace brix::storage {

// A regular file opened for reading. Opening never blocks: anything that is
// not a regular file (a directory, a pipe, a device) is refused.
class InputFile {
public:
    static std::optional<InputFile> open(const std::filesystem::path& path);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Size when opened.
    std::uint64_t size() const { return size_; }
    // Reads up to count bytes; 0 at the end, -1 on an error.
    std::ptrdiff_t read(char* buffer, std::size_t count);
    // Reads until count bytes arrived or the file ended; the number read.
    std::size_t readFully(char* buffer, std::size_t count);

private:
    InputFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The whole content of a regular file, or nothing when it cannot be read or
// holds more than maxBytes. Memory grows with the bytes read, not with the
// size the file system reports.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes);

// A stream buffer that reads an InputFile in large pieces.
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
class AtomicFileWriter {
public:
    AtomicFileWriter();
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file for path. False when it cannot be created
    // (missing or read-only directory, unresolvable link).
    bool open(const std::filesystem::path& path);
    // The stream to write the new content to; valid after a successful open().
    std::ostream& stream() { return stream_; }
    // True only when every byte reached the disk under the target's name.
    bool commit();

private:
    class Buffer;
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
};

// Writes all bytes of text to path through an AtomicFileWriter.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& text);

}  // namespace brix::storage
