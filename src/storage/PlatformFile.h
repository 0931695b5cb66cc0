#pragma once

// The operating-system calls that storage needs, as one small set of
// functions: PlatformFilePosix.cpp provides them on POSIX systems; another
// platform provides the same set in its own file. Every call reports failure
// through its result and the system's error code; none throws.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace brix::storage::platform {

// A native file handle (a descriptor, or a HANDLE stored as an integer).
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Opens a regular file for reading and tells its size. Anything that is not a
// regular file (a directory, a pipe, a device) is refused without blocking.
FileHandle openForReading(const std::filesystem::path& path, std::uint64_t& size,
                          std::error_code& error);
// Reads up to count bytes: the number read, 0 at the end, -1 on an error.
std::ptrdiff_t readSome(FileHandle file, char* buffer, std::size_t count, std::error_code& error);

// Creates a file that must not exist yet, for writing, and holds it so that
// no other process takes it for abandoned (see removeIfAbandoned) while this
// one writes it. The error is std::errc::file_exists when the name is taken.
FileHandle createNew(const std::filesystem::path& path, std::error_code& error);
// Gives file the owner (where permitted) and the permission bits of the
// existing file at like; nothing to do when like does not exist.
bool copyAccess(FileHandle file, const std::filesystem::path& like, std::error_code& error);
// True when the regular file at path is marked read-only, which a save must
// respect whoever runs it (root, too): on POSIX systems no write permission
// bit is set, on Windows it has the read-only attribute. False when there is
// no such file or it cannot be told.
bool markedReadOnly(const std::filesystem::path& path);
// Writes all count bytes, or fails.
bool writeAll(FileHandle file, const char* data, std::size_t count, std::error_code& error);
// Brings the file's content to the disk.
bool flushToDisk(FileHandle file, std::error_code& error);
bool closeFile(FileHandle file, std::error_code& error);
// Replaces target by source in one step: a crash leaves either of them.
bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target,
                 std::error_code& error);
// Makes the last replacement in directory durable where the system can be
// asked to: POSIX systems flush the directory; Windows has no such call and
// relies on its file system's journal, so this does nothing there.
bool syncDirectory(const std::filesystem::path& directory, std::error_code& error);
void removeFile(const std::filesystem::path& path);
// Removes path when it is a regular file that no running save holds; true
// when it was removed.
bool removeIfAbandoned(const std::filesystem::path& path);

// A number that tells this process's temporary files from other processes'.
std::uint64_t processNumber();

// A write beyond the process's file size limit then fails with an error
// instead of ending the process. Called once at program start.
void ignoreFileSizeLimitSignal();

}  // namespace brix::storage::platform
