// Saving over existing worlds and under names outside ASCII on every system,
// and what Windows adds: read-only targets, targets another program holds
// open, and temporaries of running saves.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/GameState.h"
#include "storage/LevelStorage.h"
#include "storage/PathText.h"
#include "storage/PlatformFile.h"
#include "storage/StorageTestSupport.h"

#ifdef _WIN32
#include "win32/SystemErrorText.h"
#endif

namespace brix::storage {
namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::TempDir;

// A generated world with one block of its own, which tells saves apart.
StorageResult saveWorldWithMark(const fs::path& path, std::uint32_t seed, std::int32_t mark) {
    game::GameState state;
    state.newWorld(seed);
    state.setBlock(3, 100, 4, mark, 0);
    return saveLevel(state, path);
}

std::vector<fs::path> entriesOf(const fs::path& directory) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename());
    return names;
}

TEST(PlatformSaveTest, SavingOverAnExistingWorldReplacesItWhole) {
    TempDir dir;
    for (const char* name : {"world.brixworld", "level.dat"}) {
        const fs::path path = dir.path() / name;
        ASSERT_TRUE(saveWorldWithMark(path, 1, 20));
        ASSERT_TRUE(saveWorldWithMark(path, 2, 45)) << name;
        game::GameState loaded;
        ASSERT_TRUE(loadLevel(loaded, path)) << name;
        EXPECT_EQ(loaded.seed(), 2u) << name;
    }
    // Nothing but the two worlds: no temporary stays behind.
    EXPECT_EQ(entriesOf(dir.path()).size(), 2u);
    game::GameState native;
    ASSERT_TRUE(loadLevel(native, dir.path() / "world.brixworld"));
    EXPECT_EQ(native.getBlock(3, 100, 4), 45);
}

TEST(PlatformSaveTest, WorldNamesOutsideAsciiSaveAndLoadUnderTheirOwnName) {
    TempDir dir;
    // Cyrillic and CJK lie outside every ANSI code page of Windows that
    // holds the other; a narrow conversion would lose one of them.
    const fs::path path = dir.path() / pathFromText("Welt-мир-世界.brixworld");
    ASSERT_TRUE(saveWorldWithMark(path, 7, 20));
    ASSERT_TRUE(saveWorldWithMark(path, 7, 45));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<fs::path>{path.filename()});
    game::GameState loaded;
    ASSERT_TRUE(loadLevel(loaded, path));
    EXPECT_EQ(loaded.getBlock(3, 100, 4), 45);
    EXPECT_EQ(pathText(path.filename()), "Welt-мир-世界.brixworld");
}

#ifdef _WIN32

void setReadOnly(const fs::path& path, bool readOnly) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(),
                                     readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                              : attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}));
}

// Another program holding the file open without letting anyone replace it,
// as virus scanners and indexers do for a moment.
class HeldOpen {
public:
    explicit HeldOpen(const fs::path& path)
        : handle_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() { release(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// The English texts of Windows and of Wine for ERROR_SHARING_VIOLATION.
bool namesASharingViolation(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("sharing violation") != std::string::npos ||
           text.find("being used by another process") != std::string::npos;
}

TEST(PlatformSaveTest, ReadOnlyWorldIsLeftAsItIsAndTheSaveFails) {
    TempDir dir;
    const fs::path path = dir.path() / "world.brixworld";
    ASSERT_TRUE(saveWorldWithMark(path, 1, 20));
    const std::string before = readFile(path);
    setReadOnly(path, true);

    const StorageResult saved = saveWorldWithMark(path, 1, 45);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error()->step, StorageStep::Rename) << saved.reason();
    EXPECT_EQ(saved.error()->system, std::errc::permission_denied) << saved.reason();
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(entriesOf(dir.path()).size(), 1u);
    setReadOnly(path, false);
}

TEST(PlatformSaveTest, WorldHeldOpenByAnotherProgramFailsAfterRetriesAndStaysIntact) {
    TempDir dir;
    const fs::path path = dir.path() / "world.brixworld";
    ASSERT_TRUE(saveWorldWithMark(path, 1, 20));
    const std::string before = readFile(path);
    HeldOpen holder(path);
    ASSERT_TRUE(holder.held());

    const StorageResult saved = saveWorldWithMark(path, 1, 45);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error()->step, StorageStep::Rename) << saved.reason();
    // The reason is Windows' own, in UTF-8, whatever the ANSI code page.
    EXPECT_EQ(saved.error()->system.value(), ERROR_SHARING_VIOLATION) << saved.reason();
    EXPECT_EQ(saved.reason(), "rename: " + win32::systemErrorText(ERROR_SHARING_VIOLATION));
    if (PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_ENGLISH) {
        EXPECT_TRUE(namesASharingViolation(saved.reason())) << saved.reason();
    }
    holder.release();
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(entriesOf(dir.path()).size(), 1u);
}

// The temporary file of a save of world.brixworld in the directory, if
// there is one yet.
std::optional<fs::path> temporaryIn(const fs::path& directory) {
    for (const fs::path& name : entriesOf(directory)) {
        if (name.wstring().starts_with(L".world.brixworld.tmp")) return directory / name;
    }
    return std::nullopt;
}

// Whether the save has closed its temporary: while it writes, it holds the
// file without letting anyone delete it, so an open for deletion fails.
bool closedBySave(const fs::path& temporary) {
    const HANDLE handle = ::CreateFileW(temporary.c_str(), DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

TEST(PlatformSaveTest, WorldHeldOpenForAMomentIsReplacedOnARetry) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    TempDir dir;
    const fs::path path = dir.path() / "world.brixworld";
    ASSERT_TRUE(saveWorldWithMark(path, 1, 20));
    const std::string before = readFile(path);
    game::GameState state;
    state.newWorld(1);
    state.setBlock(3, 100, 4, 45, 0);

    // The save closes its temporary and then tries to replace the world,
    // again and again for about a second (its pauses add up to more than
    // 950 ms even where the system's clock ticks cut each one short). The
    // hold ends shortly after the save was seen to close its temporary, so
    // its first try meets the hold. A hold that ended less than kInside
    // after a moment when the temporary was still open ended before the
    // save's last try: the save must then succeed. Only a machine so slow
    // that this test itself missed kInside leaves a failure unexplained,
    // and that attempt is made again.
    constexpr milliseconds kInside{700};
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        HeldOpen holder(path);
        ASSERT_TRUE(holder.held());
        // Taken before the save starts: its temporary is not closed yet.
        Clock::time_point stillOpen = Clock::now();
        std::atomic<bool> saveEnded{false};
        StorageResult saved;
        std::thread saver([&] {
            saved = saveLevel(state, path);
            saveEnded = true;
        });

        bool closed = false;
        while (!closed && !saveEnded) {
            const Clock::time_point probe = Clock::now();
            const std::optional<fs::path> temporary = temporaryIn(dir.path());
            closed = temporary && closedBySave(*temporary);
            if (!closed) {
                stillOpen = probe;
                std::this_thread::sleep_for(milliseconds(1));
            }
        }
        std::this_thread::sleep_for(milliseconds(50));
        holder.release();
        const auto heldFor = std::chrono::duration_cast<milliseconds>(Clock::now() - stillOpen);
        saver.join();

        if (saved) {
            game::GameState loaded;
            ASSERT_TRUE(loadLevel(loaded, path));
            EXPECT_EQ(loaded.getBlock(3, 100, 4), 45);
            return;
        }
        ASSERT_EQ(saved.error()->step, StorageStep::Rename) << saved.reason();
        ASSERT_FALSE(closed && heldFor < kInside)
            << "the save gave up although the hold ended " << heldFor.count()
            << " ms after its temporary was still open: " << saved.reason();
        EXPECT_EQ(readFile(path), before) << "a save that fails leaves the world as it was";
    }
    FAIL() << "in five attempts the hold never ended within " << kInside.count()
           << " ms of the save's last write: the machine is too busy to tell";
}

TEST(PlatformSaveTest, TemporaryOfARunningSaveIsNotTakenForAbandoned) {
    TempDir dir;
    const fs::path path = dir.path() / ".world.brixworld.tmp1-0";
    std::error_code error;
    const platform::FileHandle file = platform::createNew(path, error);
    ASSERT_NE(file, platform::kNoFile) << error.message();
    EXPECT_FALSE(platform::removeIfAbandoned(path));
    EXPECT_TRUE(fs::exists(path));
    ASSERT_TRUE(platform::closeFile(file, error));
    EXPECT_TRUE(platform::removeIfAbandoned(path));
    EXPECT_FALSE(fs::exists(path));
}

TEST(PlatformSaveTest, DevicesAndDirectoriesAreNotWorldFiles) {
    TempDir dir;
    for (const fs::path& path : {fs::path(L"NUL"), fs::path(L"CON"), dir.path()}) {
        game::GameState state;
        EXPECT_FALSE(loadLevel(state, path)) << pathText(path);
    }
}

#endif  // _WIN32

}  // namespace
}  // namespace brix::storage
