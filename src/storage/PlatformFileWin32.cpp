// The Windows file API provides the calls of storage/PlatformFile.h on
// Windows. Paths reach the system as UTF-16 through path::c_str(), which is
// wide there; handles are opened in binary (Windows has no text mode below
// the C library) and are never inherited by child processes.
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <climits>

#include "storage/PlatformFile.h"
#include "storage/StorageResult.h"
#include "win32/SystemErrorText.h"

namespace brix::storage::platform {

namespace fs = std::filesystem;

namespace {

// A virus scanner or an indexer opens a new file for a moment; replacing
// the target is tried again for about a second before the save fails.
constexpr DWORD kReplaceRetryDelaysMs[] = {20, 50, 100, 200, 300, 400};

HANDLE handleOf(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

FileHandle fileOf(HANDLE handle) {
    return reinterpret_cast<FileHandle>(handle);
}

// The common failures as the portable error codes, so that the reason a
// user reads is the same on every system ("No such file or directory"); the
// rest keep the system's own text ("Sharing violation").
std::error_code errorFromCode(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_WRITE_PROTECT:
            return std::make_error_code(std::errc::read_only_file_system);
        case ERROR_FILENAME_EXCED_RANGE:
            return std::make_error_code(std::errc::filename_too_long);
        case ERROR_DIRECTORY:
            return std::make_error_code(std::errc::not_a_directory);
        default:
            return win32::systemError(code);
    }
}

std::error_code lastError() {
    return errorFromCode(::GetLastError());
}

DWORD clampToDword(std::size_t count) {
    return static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
}

// Errors that another program holding the file for a moment can cause.
bool isTransient(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// Renaming over a file that another program holds open fails with "access
// denied", as a denied permission does. Opening the target for deletion with
// every sharing allowed tells the two apart: the hold makes that open fail
// with a sharing violation, which is the reason the user needs to read.
DWORD reasonForFailedReplace(const fs::path& target, DWORD code) {
    if (code != ERROR_ACCESS_DENIED) return code;
    const HANDLE handle = ::CreateFileW(
        target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return code;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : code;
}

}  // namespace

FileHandle openForReading(const fs::path& path, std::uint64_t& size, std::error_code& error) {
    // Directories cannot be opened without FILE_FLAG_BACKUP_SEMANTICS and
    // would give "access denied"; say what they are instead.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::make_error_code(std::errc::is_a_directory);
        return kNoFile;
    }
    // Others may go on reading, writing and even renaming the file while we
    // read it, as they could on POSIX systems.
    const HANDLE handle = ::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastError();
        return kNoFile;
    }
    // Devices (NUL, CON, COM1) and pipes are not world files.
    LARGE_INTEGER length{};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        error = notARegularFileError();
    } else if (!::GetFileSizeEx(handle, &length)) {
        error = lastError();
    } else if (length.QuadPart < 0) {
        error = std::make_error_code(std::errc::invalid_argument);
    } else {
        size = static_cast<std::uint64_t>(length.QuadPart);
        return fileOf(handle);
    }
    ::CloseHandle(handle);
    return kNoFile;
}

std::ptrdiff_t readSome(FileHandle file, char* buffer, std::size_t count, std::error_code& error) {
    DWORD got = 0;
    if (!::ReadFile(handleOf(file), buffer, clampToDword(count), &got, nullptr)) {
        error = lastError();
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

FileHandle createNew(const fs::path& path, std::error_code& error) {
    // Without FILE_SHARE_DELETE nobody can remove or rename the file while
    // this handle is open, which is how a cleaner tells a save in progress
    // from an abandoned one (removeIfAbandoned).
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        error = errorFromCode(code);
        return kNoFile;
    }
    return fileOf(handle);
}

bool markedReadOnly(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool copyAccess(FileHandle, const fs::path&, std::error_code&) {
    // Windows files have no owner and permission bits to carry over: access
    // is decided by the directory's inherited access list, which the new
    // file gets the same way the old one did.
    return true;
}

bool writeAll(FileHandle file, const char* data, std::size_t count, std::error_code& error) {
    while (count > 0) {
        DWORD wrote = 0;
        if (!::WriteFile(handleOf(file), data, clampToDword(count), &wrote, nullptr)) {
            error = lastError();
            return false;
        }
        if (wrote == 0) {
            error = std::make_error_code(std::errc::io_error);
            return false;
        }
        data += wrote;
        count -= wrote;
    }
    return true;
}

bool flushToDisk(FileHandle file, std::error_code& error) {
    if (::FlushFileBuffers(handleOf(file))) return true;
    error = lastError();
    return false;
}

bool closeFile(FileHandle file, std::error_code& error) {
    if (::CloseHandle(handleOf(file))) return true;
    error = lastError();
    return false;
}

bool replaceFile(const fs::path& source, const fs::path& target, std::error_code& error) {
    // A read-only target stays as it is: that is what the user asked for by
    // marking it so, and no retry will change it. (Saves refuse it before
    // they write; this holds for one marked while the save was written.)
    if (markedReadOnly(target)) {
        error = std::make_error_code(std::errc::permission_denied);
        return false;
    }
    // The temporary is always beside the target, so MoveFileExW renames it
    // over the target in one step within the volume; the content was
    // brought to the disk (FlushFileBuffers) before. No copy is ever made,
    // so MOVEFILE_WRITE_THROUGH, which only waits for the copy of a move
    // across volumes, is not asked for.
    for (std::size_t attempt = 0;; ++attempt) {
        if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            return true;
        }
        const DWORD code = ::GetLastError();
        if (!isTransient(code) || attempt == std::size(kReplaceRetryDelaysMs)) {
            error = errorFromCode(reasonForFailedReplace(target, code));
            return false;
        }
        ::Sleep(kReplaceRetryDelaysMs[attempt]);
    }
}

bool syncDirectory(const fs::path&, std::error_code&) {
    // Nothing is done here: Windows documents no way to flush a directory's
    // entries (FlushFileBuffers is for files and whole volumes). NTFS writes
    // the rename to its journal, so after a crash the volume holds the old
    // name or the new one, each a complete file; a rename made just before a
    // power loss may still be undone. FAT volumes have no journal and make
    // no such promise.
    return true;
}

void removeFile(const fs::path& path) {
    ::DeleteFileW(path.c_str());
}

bool removeIfAbandoned(const fs::path& path) {
    // A save in progress holds its temporary open without FILE_SHARE_DELETE,
    // so this open fails for it; a killed save's handle died with it. The
    // open does not follow links: a link that happens to carry such a name
    // is not ours.
    const HANDLE handle = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool removed = false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        removed = ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                               sizeof disposition) != 0;
    }
    ::CloseHandle(handle);
    return removed;
}

std::uint64_t processNumber() {
    return ::GetCurrentProcessId();
}

void ignoreFileSizeLimitSignal() {
    // Windows has no file size limit signal: a write beyond a limit fails
    // with an error.
}

}  // namespace brix::storage::platform

#endif  // _WIN32
