#include "storage/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace brix::storage {

namespace fs = std::filesystem;

namespace {

// More links than this in a row are taken to be a loop.
constexpr int kMaxLinkHops = 40;
constexpr int kMaxTemporaryNameTries = 100;

void closeIfOpen(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace

// ---- InputFile ------------------------------------------------------------

std::optional<InputFile> InputFile::open(const fs::path& path) {
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer;
    // such files are refused right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return std::nullopt;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return InputFile(fd, static_cast<std::uint64_t>(info.st_size));
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        closeIfOpen(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

InputFile::~InputFile() {
    closeIfOpen(fd_);
}

std::ptrdiff_t InputFile::read(char* buffer, std::size_t count) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, count);
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

std::size_t InputFile::readFully(char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::ptrdiff_t got = read(buffer + done, count - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::optional<std::string> readWholeFile(const fs::path& path, std::uint64_t maxBytes) {
    auto file = InputFile::open(path);
    if (!file) return std::nullopt;
    std::string content;
    char piece[64 * 1024];
    for (;;) {
        const std::ptrdiff_t got = file->read(piece, sizeof piece);
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        if (content.size() + static_cast<std::size_t>(got) > maxBytes) return std::nullopt;
        content.append(piece, static_cast<std::size_t>(got));
    }
}

InputFileBuf::int_type InputFileBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::ptrdiff_t got = file_.read(buffer_, sizeof buffer_);
    if (got <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
}

// ---- AtomicFileWriter -----------------------------------------------------

// Buffers output and writes it to a file descriptor; after the first failed
// write every later one fails too, so the stream's state tells the truth.
class AtomicFileWriter::Buffer : public std::streambuf {
public:
    explicit Buffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

protected:
    int_type overflow(int_type ch) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        const char* data = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        while (left > 0 && !failed_) {
            const ssize_t wrote = ::write(fd_, data, left);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                failed_ = true;
                break;
            }
            data += wrote;
            left -= static_cast<std::size_t>(wrote);
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return !failed_;
    }

    int fd_;
    bool failed_ = false;
    char buffer_[64 * 1024];
};

namespace {

// The file a path finally names after following every symbolic link; the
// path itself when it is not a link. Nothing when a link cannot be read or
// the chain is too long.
std::optional<fs::path> followLinks(fs::path path) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (error && error != std::errc::no_such_file_or_directory) return std::nullopt;
        if (!fs::is_symlink(status)) return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return std::nullopt;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

bool syncDirectory(const fs::path& directory) {
    const fs::path name = directory.empty() ? fs::path(".") : directory;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot sync a directory at all; that is no failure
    // of this save.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

std::atomic<unsigned> temporaryCounter{0};

}  // namespace

AtomicFileWriter::AtomicFileWriter() : stream_(nullptr) {}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

bool AtomicFileWriter::open(const fs::path& path) {
    discard();
    const auto target = followLinks(path);
    if (!target || target->filename().empty()) return false;
    target_ = *target;

    for (int attempt = 0; attempt < kMaxTemporaryNameTries && fd_ < 0; ++attempt) {
        // A shortened copy of the name keeps the temporary name within the
        // file system's limit.
        std::string name(1, '.');
        name += target_.filename().string().substr(0, 100);
        name += ".tmp";
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(temporaryCounter.fetch_add(1));
        temporary_ = target_.parent_path() / name;
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temporary_.clear();
        return false;
    }

    // The replacement takes over the old file's owner and permission bits.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // Only possible with privileges; without them the file simply
            // becomes the saver's, as any newly written file would.
            [[maybe_unused]] const int ignored = ::fchown(fd_, old.st_uid, old.st_gid);
        }
        if (::fchmod(fd_, old.st_mode & 07777) != 0) {
            discard();
            return false;
        }
    }

    buffer_ = std::make_unique<Buffer>(fd_);
    stream_.rdbuf(buffer_.get());
    stream_.clear();
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0) return false;
    stream_.flush();
    const bool written = stream_.good() && ::fsync(fd_) == 0;
    const int fd = std::exchange(fd_, -1);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
    stream_.rdbuf(nullptr);
    buffer_.reset();
    return syncDirectory(target_.parent_path());
}

void AtomicFileWriter::discard() {
    stream_.rdbuf(nullptr);
    buffer_.reset();
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool writeFileAtomically(const fs::path& path, const std::string& text) {
    AtomicFileWriter writer;
    if (!writer.open(path)) return false;
    writer.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    return writer.commit();
}

}  // namespace brix::storage
