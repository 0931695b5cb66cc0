// POSIX provides the calls of storage/PlatformFile.h.
#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "storage/PlatformFile.h"
#include "storage/StorageResult.h"

namespace brix::storage::platform {

namespace fs = std::filesystem;

namespace {

int fdOf(FileHandle file) {
    return static_cast<int>(file);
}

std::error_code lastError() {
    return {errno, std::system_category()};
}

}  // namespace

FileHandle openForReading(const fs::path& path, std::uint64_t& size, std::error_code& error) {
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer;
    // such files are refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = lastError();
        return kNoFile;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = lastError();
    } else if (S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode) || info.st_size < 0) {
        error = notARegularFileError();
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            error = lastError();
        } else {
            size = static_cast<std::uint64_t>(info.st_size);
            return fd;
        }
    }
    ::close(fd);
    return kNoFile;
}

std::ptrdiff_t readSome(FileHandle file, char* buffer, std::size_t count, std::error_code& error) {
    for (;;) {
        const ssize_t got = ::read(fdOf(file), buffer, count);
        if (got >= 0) return got;
        if (errno != EINTR) {
            error = lastError();
            return -1;
        }
    }
}

FileHandle createNew(const fs::path& path, std::error_code& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = lastError();
        return kNoFile;
    }
    // The kernel drops the lock when the process ends, however it ends. A
    // cleaner that came between the open and the lock holds it or has removed
    // the name: then the caller tries another one. A file system without
    // locks only loses the protection (cleaners then leave every file alone).
    const bool heldByOther = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat mine = {};
    struct stat named = {};
    if (heldByOther || ::fstat(fd, &mine) != 0 || ::stat(path.c_str(), &named) != 0 ||
        mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
        ::close(fd);
        error = std::make_error_code(std::errc::file_exists);
        return kNoFile;
    }
    return fd;
}

bool copyAccess(FileHandle file, const fs::path& like, std::error_code& error) {
    struct stat old {};
    if (::stat(like.c_str(), &old) != 0) return true;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        // Only possible with privileges; without them the file simply becomes
        // the saver's, as any newly written file would.
        [[maybe_unused]] const int ignored = ::fchown(fdOf(file), old.st_uid, old.st_gid);
    }
    if (::fchmod(fdOf(file), old.st_mode & 07777) != 0) {
        error = lastError();
        return false;
    }
    return true;
}

bool markedReadOnly(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool writeAll(FileHandle file, const char* data, std::size_t count, std::error_code& error) {
    while (count > 0) {
        const ssize_t wrote = ::write(fdOf(file), data, count);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) {
            error = lastError();
            return false;
        }
        if (wrote == 0) {
            error = std::make_error_code(std::errc::io_error);
            return false;
        }
        data += wrote;
        count -= static_cast<std::size_t>(wrote);
    }
    return true;
}

bool flushToDisk(FileHandle file, std::error_code& error) {
    if (::fsync(fdOf(file)) == 0) return true;
    error = lastError();
    return false;
}

bool closeFile(FileHandle file, std::error_code& error) {
    if (::close(fdOf(file)) == 0) return true;
    error = lastError();
    return false;
}

bool replaceFile(const fs::path& source, const fs::path& target, std::error_code& error) {
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    error = lastError();
    return false;
}

bool syncDirectory(const fs::path& directory, std::error_code& error) {
    const fs::path name = directory.empty() ? fs::path(".") : directory;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    // Some file systems cannot sync a directory at all; that is no failure
    // of this save.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced) error = lastError();
    ::close(fd);
    return synced;
}

void removeFile(const fs::path& path) {
    ::unlink(path.c_str());
}

bool removeIfAbandoned(const fs::path& path) {
    // O_NOFOLLOW: a link that happens to carry such a name is not ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool removed = false;
    // A save in progress holds its temporary locked; a killed one held it
    // only as long as it lived.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

std::uint64_t processNumber() {
    return static_cast<std::uint64_t>(::getpid());
}

void ignoreFileSizeLimitSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace brix::storage::platform

#endif
