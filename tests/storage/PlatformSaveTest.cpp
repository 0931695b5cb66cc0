// Saving over existing worlds and under names outside ASCII on every system,
// and what Windows adds: read-only targets, targets another program holds
// open, and temporaries of running saves.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cctype>
#include <chrono>
#include <filesystem>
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

TEST(PlatformSaveTest, WorldHeldOpenForAMomentIsReplacedOnARetry) {
    TempDir dir;
    const fs::path path = dir.path() / "world.brixworld";
    ASSERT_TRUE(saveWorldWithMark(path, 1, 20));
    HeldOpen holder(path);
    ASSERT_TRUE(holder.held());
    std::thread releaser([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holder.release();
    });

    const StorageResult saved = saveWorldWithMark(path, 1, 45);
    releaser.join();
    ASSERT_TRUE(saved) << saved.reason();
    game::GameState loaded;
    ASSERT_TRUE(loadLevel(loaded, path));
    EXPECT_EQ(loaded.getBlock(3, 100, 4), 45);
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
