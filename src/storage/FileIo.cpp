/*
 * Reads regular files through platform handles and replaces files so that a failure never leaves a
 * mix of old and new content. InputFile owns one handle and the size seen at opening;
 * readWholeFile and InputFileBuf pull bytes from it in 64 KiB pieces. AtomicFileWriter::open
 * follows links to the real target, clears temporaries of killed saves, creates a uniquely
 * numbered temporary beside the target and points its stream at a private Buffer. commit flushes
 * the stream, syncs and closes the file, renames it over the target and syncs the directory. Every
 * failure before the rename goes through discard, which closes the handle and deletes the
 * temporary.
 */
#include "storage/FileIo.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "storage/PathText.h"

namespace brix::storage {

namespace fs = std::filesystem;

namespace {

// More links than this in a row are taken to be a loop.
constexpr int kMaxLinkHops = 40;
// Bounds the retries in open when createNew finds a name already taken; after the last one the
// error left is file_exists.
constexpr int kMaxTemporaryNameTries = 100;
// A shortened copy of the target's name keeps temporary names within the
// file system's limit.
constexpr std::size_t kMaxNameInTemporary = 100;
constexpr std::string_view kTemporaryMark = ".tmp";

// Close errors are dropped: this runs from the destructor and from discard, where nothing can
// report them.
void closeIfOpen(platform::FileHandle file) {
    std::error_code ignored;
    if (file != platform::kNoFile) platform::closeFile(file, ignored);
}

// Empty text is not digits, so in isTemporaryNameOf a rest like "12-" or "-7" does not match.
bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// ---- InputFile ------------------------------------------------------------

std::optional<InputFile> InputFile::open(const fs::path& path, std::error_code& error) {
    std::uint64_t size = 0;
    const platform::FileHandle file = platform::openForReading(path, size, error);
    if (file == platform::kNoFile) return std::nullopt;
    return InputFile(file, size);
}

// The moved-from object is left with kNoFile, so its destructor closes nothing and the handle
// keeps a single owner.
InputFile::InputFile(InputFile&& other) noexcept
    : file_(std::exchange(other.file_, platform::kNoFile)),
      size_(other.size_),
      error_(other.error_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    // Without this check a self-move would close the handle, then keep the closed handle, to be
    // closed again by the destructor.
    if (this != &other) {
        closeIfOpen(file_);
        file_ = std::exchange(other.file_, platform::kNoFile);
        size_ = other.size_;
        error_ = other.error_;
    }
    return *this;
}

InputFile::~InputFile() {
    closeIfOpen(file_);
}

std::ptrdiff_t InputFile::read(char* buffer, std::size_t count) {
    return platform::readSome(file_, buffer, count, error_);
}

// Stops on the end of the file and on an error alike; a short count alone does not say which,
// error() does.
std::size_t InputFile::readFully(char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::ptrdiff_t got = read(buffer + done, count - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// The limit is checked before each append, so no more than maxBytes are kept. With maxBytes
// 100000, the second 65536-byte piece brings the total to 131072 and fails with file_too_large; a
// file of exactly maxBytes passes.
StorageResult readWholeFile(const fs::path& path, std::uint64_t maxBytes, std::string& out) {
    std::error_code error;
    auto file = InputFile::open(path, error);
    if (!file) return StorageResult::failure(StorageStep::Open, error);
    std::string content;
    std::vector<char> piece(64 * 1024);
    for (;;) {
        const std::ptrdiff_t got = file->read(piece.data(), piece.size());
        if (got < 0) return StorageResult::failure(StorageStep::Read, file->error());
        if (got == 0) break;
        if (content.size() + static_cast<std::size_t>(got) > maxBytes)
            return StorageResult::failure(StorageStep::Read,
                                          std::make_error_code(std::errc::file_too_large));
        content.append(piece.data(), static_cast<std::size_t>(got));
    }
    // out is assigned only here, so on every failure it keeps what it held before.
    out = std::move(content);
    return {};
}

InputFileBuf::int_type InputFileBuf::underflow() {
    // A refill happens only once the get area is used up; each refill restarts at the beginning of
    // buffer_.
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::ptrdiff_t got = file_.read(buffer_, sizeof buffer_);
    // A read error gives eof like the end of the file.
    if (got <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
}

// ---- AtomicFileWriter -----------------------------------------------------

// Buffers output and writes it to a file; after the first failed write every
// later one fails too, so the stream's state tells the truth, and error()
// tells why.
class AtomicFileWriter::Buffer : public std::streambuf {
public:
    // The put area is the whole 64 KiB array; the handle is borrowed, and AtomicFileWriter closes
    // it.
    explicit Buffer(platform::FileHandle file) : file_(file) {
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    const std::error_code& error() const { return error_; }

protected:
    // Called when the put area is full: it is drained first, then ch goes into the emptied area.
    // Returning eof makes the ostream set badbit.
    int_type overflow(int_type ch) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    // stream_.flush() in commit reaches this; -1 sets badbit on the stream.
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        const auto count = static_cast<std::size_t>(pptr() - pbase());
        // Once error_ is set no further write is tried. A writeAll failure that leaves no code
        // gets io_error, so the failure sticks.
        if (!error_ && count > 0 && !platform::writeAll(file_, pbase(), count, error_) && !error_)
            error_ = std::make_error_code(std::errc::io_error);
        // The put area is reset either way, so bytes buffered after a failure are dropped, not
        // retried.
        setp(buffer_, buffer_ + sizeof buffer_);
        return !error_;
    }

    platform::FileHandle file_;
    std::error_code error_;
    char buffer_[64 * 1024];
};

namespace {

// The file a path finally names after following every symbolic link; the
// path itself when it is not a link. Nothing when a link cannot be read or
// the chain is too long.
std::optional<fs::path> followLinks(fs::path path, std::error_code& error) {
    // Hops 0 through kMaxLinkHops give 41 checks; a plain file returns at hop 0, and a chain of 41
    // links fails.
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        std::error_code status;
        const fs::file_status info = fs::symlink_status(path, status);
        // A missing path is no error: its type is not_found, not a link, so the path itself is
        // returned. A dangling link thus yields the path it points to, which a save then creates.
        if (status && status != std::errc::no_such_file_or_directory) {
            error = status;
            return std::nullopt;
        }
        if (!fs::is_symlink(info)) return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return std::nullopt;
        // A relative target is taken from the link's own directory: "b" read from "dir/a" becomes
        // "dir/b".
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return std::nullopt;
}

fs::path directoryOf(const fs::path& target) {
    // A bare name like "level.dat" has an empty parent; "." gives directory listing and syncing a
    // real path.
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

// Removes what killed saves of target left behind. Best effort: whatever
// cannot be listed or removed stays, and the save goes on.
void removeAbandonedTemporaries(const fs::path& target) {
    std::error_code error;
    fs::directory_iterator entries(directoryOf(target), error);
    // All matches are collected before any is removed, so the directory is not changed while it is
    // being iterated; whether each one is removed is left to platform::removeIfAbandoned.
    std::vector<fs::path> abandoned;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& entry = entries->path();
        if (isTemporaryNameOf(pathText(entry.filename()), target)) abandoned.push_back(entry);
    }
    for (const fs::path& path : abandoned) platform::removeIfAbandoned(path);
}

// Shared by every writer in the process, so two saves of the same target get different names; the
// process number in the prefix keeps processes apart.
std::atomic<unsigned> temporaryCounter{0};

}  // namespace

std::string temporaryNamePrefix(const fs::path& target) {
    // For "level.dat" the result is ".level.dat.tmp".
    std::string name(1, '.');
    // Names are compared as UTF-8 on every system; a cut never splits a
    // character.
    const std::string full = pathText(target.filename());
    std::size_t length = std::min(full.size(), kMaxNameInTemporary);
    // Backs up over UTF-8 continuation bytes (10xxxxxx) so that a character crossing byte 100 is
    // left out whole. The test length < full.size() keeps full[length] in range.
    while (length > 0 && length < full.size() &&
           (static_cast<unsigned char>(full[length]) & 0xC0) == 0x80)
        --length;
    name += full.substr(0, length);
    name += kTemporaryMark;
    return name;
}

bool isTemporaryNameOf(std::string_view fileName, const fs::path& target) {
    const std::string prefix = temporaryNamePrefix(target);
    // After the prefix there must be digits, "-", digits: ".level.dat.tmp4321-7" matches, while
    // ".level.dat.tmp", "...tmp12-x" and "...tmp1-2-3" do not.
    if (fileName.substr(0, prefix.size()) != prefix) return false;
    const std::string_view rest = fileName.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    return dash != std::string_view::npos && isDigits(rest.substr(0, dash)) &&
           isDigits(rest.substr(dash + 1));
}

// An ostream built without a buffer starts with badbit set, so writes before a successful open
// fail.
AtomicFileWriter::AtomicFileWriter() : stream_(nullptr) {}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

StorageResult AtomicFileWriter::open(const fs::path& path) {
    // A second open first drops an earlier uncommitted temporary.
    discard();
    // An empty path names no file at all (not the current directory).
    if (path.empty())
        return StorageResult::failure(StorageStep::CreateTemporary,
                                      std::make_error_code(std::errc::no_such_file_or_directory));
    std::error_code error;
    const auto target = followLinks(path, error);
    if (!target) return StorageResult::failure(StorageStep::CreateTemporary, error);
    // A path ending in a separator has no file name left to replace.
    if (target->filename().empty())
        return StorageResult::failure(StorageStep::CreateTemporary,
                                      std::make_error_code(std::errc::is_a_directory));
    // A file the user marked read-only is never replaced, even where the
    // directory would allow it (and for root, whom the bits do not stop).
    if (platform::markedReadOnly(*target))
        return StorageResult::failure(StorageStep::Rename,
                                      std::make_error_code(std::errc::permission_denied),
                                      "the file is marked read-only");
    // The resolved file is kept, so the rename replaces the link's destination and not the link.
    target_ = *target;
    removeAbandonedTemporaries(target_);

    // For example ".level.dat.tmp4321-", followed by the counter in each attempt.
    const std::string prefix =
        temporaryNamePrefix(target_) + std::to_string(platform::processNumber()) + "-";
    for (int attempt = 0; attempt < kMaxTemporaryNameTries && file_ == platform::kNoFile;
         ++attempt) {
        temporary_ =
            target_.parent_path() / pathFromText(prefix + std::to_string(temporaryCounter++));
        error.clear();
        file_ = platform::createNew(temporary_, error);
        // Only a taken name is retried; any other error ends the loop with that error.
        if (file_ == platform::kNoFile && error != std::errc::file_exists) break;
    }
    if (file_ == platform::kNoFile) {
        // The last name tried belongs to someone else's file, so it is cleared before discard
        // could delete it.
        temporary_.clear();
        return StorageResult::failure(StorageStep::CreateTemporary, error);
    }

    // The replacement takes over the old file's owner and permission bits.
    if (!platform::copyAccess(file_, target_, error)) {
        // The temporary is already created, so discard removes it.
        discard();
        return StorageResult::failure(StorageStep::CreateTemporary, error);
    }

    buffer_ = std::make_unique<Buffer>(file_);
    stream_.rdbuf(buffer_.get());
    // Clears the badbit left from having no buffer, or from an earlier failed write.
    stream_.clear();
    return {};
}

// The order is needed: the bytes must be on disk before the rename makes them visible under the
// target's name, or a crash could leave that name with partial content.
StorageResult AtomicFileWriter::commit() {
    if (file_ == platform::kNoFile)
        return StorageResult::failure(StorageStep::Write,
                                      std::make_error_code(std::errc::bad_file_descriptor));
    stream_.flush();
    if (!stream_.good()) {
        std::error_code error = buffer_->error();
        // A stream that failed without a recorded system error is reported as io_error.
        if (!error) error = std::make_error_code(std::errc::io_error);
        discard();
        return StorageResult::failure(StorageStep::Write, error);
    }
    std::error_code error;
    const bool flushed = platform::flushToDisk(file_, error);
    // A close can report a write the system could not complete.
    std::error_code closeError;
    // The handle is taken out before closing, so discard cannot close it again, whatever the close
    // returns.
    const bool closed = platform::closeFile(std::exchange(file_, platform::kNoFile), closeError);
    if (!flushed || !closed) {
        // A failed flush reports its own error; otherwise the close error is reported.
        if (flushed) error = closeError;
        discard();
        return StorageResult::failure(StorageStep::Flush, error);
    }
    if (!platform::replaceFile(temporary_, target_, error)) {
        discard();
        return StorageResult::failure(StorageStep::Rename, error);
    }
    // The temporary is now the target, so neither discard nor the destructor may delete it.
    temporary_.clear();
    stream_.rdbuf(nullptr);
    buffer_.reset();
    // A failed directory sync is reported, but the new content already stands under the target's
    // name.
    if (!platform::syncDirectory(directoryOf(target_), error))
        return StorageResult::failure(StorageStep::SyncDirectory, error);
    return {};
}

void AtomicFileWriter::discard() {
    // Each step does nothing when its resource is absent, so this works in any state. The buffer
    // goes before the handle is closed, and its unflushed bytes are not written.
    stream_.rdbuf(nullptr);
    buffer_.reset();
    closeIfOpen(std::exchange(file_, platform::kNoFile));
    if (!temporary_.empty()) {
        platform::removeFile(temporary_);
        temporary_.clear();
    }
}

StorageResult writeFileAtomically(const fs::path& path, const std::string& text) {
    AtomicFileWriter writer;
    if (auto opened = writer.open(path); !opened) return opened;
    // Write errors are not checked here; commit sees them through the stream's state.
    writer.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    return writer.commit();
}

StorageResult checkWritable(const fs::path& path) {
    // Without a commit the writer removes its temporary file as it goes.
    AtomicFileWriter writer;
    // open also clears abandoned temporaries and tries to take over the target's access, so those
    // failures show up here too.
    return writer.open(path);
}

}  // namespace brix::storage
