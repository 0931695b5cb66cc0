/*
 * Tests the settings file. parseSettings turns text into StoredSettings plus bad-line reasons.
 * rewriteSettings edits only the changed lines of existing text. loadSettings and
 * saveSettingsChanges wrap these with reading, notices, writing and keeping unreadable files
 * aside. As the parse cases show, StoredSettings holds four values in order: look, view distance,
 * window width and window height, each left unset by {}.
 */
#include "client/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/ReadFile.h"
#include "support/TempDir.h"

namespace brix::client {
namespace {

namespace fs = std::filesystem;
using ::brix::testing::readFile;
using render::Look;
using namespace std::string_literals;

// Binary mode writes "\r\n" and other bytes unchanged. The temporary stream closes at the end of
// the statement, so the file is complete before the test reads it.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SettingsFile, StoredSettingsComeBackAsTheyWereWritten) {
    testing::TempDir dir;
    // The folder does not exist yet: the first save makes it.
    const auto path = dir.path() / "config" / "brixland" / "settings.txt";
    const StoredSettings written{Look::Clear, 3, 1280, 720};
    // An empty failure string means the save worked.
    ASSERT_EQ(saveSettingsChanges(path, written).failure, "");
    const LoadedSettings read = loadSettings(path);
    EXPECT_TRUE(read.notices.empty());
    EXPECT_EQ(read.settings, written);
    // The look is stored as a lowercase word on its own line.
    EXPECT_NE(readFile(path).find("look clear\n"), std::string::npos);

    // Only what changed is written; the rest stays.
    ASSERT_EQ(saveSettingsChanges(path, StoredSettings{Look::Classic, {}, {}, {}}).failure, "");
    EXPECT_EQ(loadSettings(path).settings, (StoredSettings{Look::Classic, 3, 1280, 720}));
}

TEST(SettingsFile, TextIsReadLineByLine) {
    struct Case {
        const char* text;
        StoredSettings expected;
    };
    // Empty text and comment-only text give all-unset settings and no bad lines. CRLF endings and
    // runs of spaces or tabs are accepted, and a view distance of 0 is in range.
    const Case cases[] = {
        {"", {}},
        {"# only a comment\n\n   \n", {}},
        {"look clear\r\nview-distance 8\r\n", {Look::Clear, 8, {}, {}}},
        {"  window   640 \t 360  \n", {{}, {}, 640, 360}},
        // A later line wins; a name from a newer program is passed over.
        {"look clear\nlook classic\ncolour-blind on\n", {Look::Classic, {}, {}, {}}},
        {"view-distance 0", {{}, 0, {}, {}}},
    };
    for (const Case& c : cases) {
        const ParsedSettings parsed = parseSettings(c.text);
        EXPECT_TRUE(parsed.badLines.empty()) << c.text;
        EXPECT_EQ(parsed.settings, c.expected) << c.text;
    }
}

// Each bad line is left out alone and named; the good lines around it count.
TEST(SettingsFile, OnlyTheBadLineIsLeftOut) {
    struct Case {
        std::string text;
        StoredSettings expected;
        std::vector<std::string> badLines;
    };
    // Each case puts one bad line before or after these two good ones. fromGood is what the good
    // lines alone give, so the cases show the bad line disturbs nothing else.
    const std::string good = "look clear\nwindow 900 500\n";
    const StoredSettings fromGood{Look::Clear, {}, 900, 500};
    // Line numbers in reasons start at 1 and count every line. View distance 99 and -1 are out of
    // range, and "2x" and a missing value are bad too. A window needs exactly two numbers, none of
    // them zero, and 99999 is too large. The s suffix keeps the embedded zero byte, which a plain
    // char literal would end at. The control-byte line names nothing known, so it passes without a
    // reason.
    const Case cases[] = {
        {"look sepia\n" + good, fromGood, {"line 1: bad value for look"}},
        {good + "view-distance 99\n", fromGood, {"line 3: bad value for view-distance"}},
        {good + "view-distance -1\n", fromGood, {"line 3: bad value for view-distance"}},
        {good + "view-distance 2x\n", fromGood, {"line 3: bad value for view-distance"}},
        {good + "view-distance\n", fromGood, {"line 3: bad value for view-distance"}},
        {good + "window 800\n", fromGood, {"line 3: bad value for window"}},
        {good + "window 0 600\n", fromGood, {"line 3: bad value for window"}},
        {good + "window 800 600 4\n", fromGood, {"line 3: bad value for window"}},
        {good + "window 99999 600\n", fromGood, {"line 3: bad value for window"}},
        {"look clear\nview-distance 3\0\nwindow 900 500\n"s, {Look::Clear, {}, 900, 500},
         {"line 2: holds a NUL byte"}},
        {"look clear\n\x01\x02 junk\nview-distance 99\nwindow 900 500\n", fromGood,
         {"line 3: bad value for view-distance"}},
        // A bad value does not undo an earlier good one.
        {"view-distance 4\nview-distance 12\n", {{}, 4, {}, {}},
         {"line 2: bad value for view-distance"}},
    };
    for (const Case& c : cases) {
        const ParsedSettings parsed = parseSettings(c.text);
        EXPECT_EQ(parsed.badLines, c.badLines) << c.text;
        EXPECT_EQ(parsed.settings, c.expected) << c.text;
    }
}

TEST(SettingsFile, RewriteChangesOnlyTheChangedSettingsInPlace) {
    struct Case {
        std::string before;
        StoredSettings changed;
        std::string after;
    };
    // The text holds a comment, a bad view-distance line, an unknown name, a look line ending in
    // CRLF and a window line.
    const std::string mixed =
        "# mine\nview-distance 99\ncolour-scheme dark\nlook clear\r\nwindow 900 500\n";
    // A rewritten line ends in "\n", so the look line loses its "\r" only when the look changes. A
    // change that sets nothing returns the text as it was. An empty file gets a header comment
    // before the new line.
    const Case cases[] = {
        // Unknown names, comments, a bad value and line ends stay where they are.
        {mixed, {Look::Classic, {}, {}, {}},
         "# mine\nview-distance 99\ncolour-scheme dark\nlook classic\nwindow 900 500\n"},
        {mixed, {{}, {}, 1000, 600},
         "# mine\nview-distance 99\ncolour-scheme dark\nlook clear\r\nwindow 1000 600\n"},
        // A changed setting replaces a bad line of its own.
        {mixed, {{}, 2, {}, {}},
         "# mine\nview-distance 2\ncolour-scheme dark\nlook clear\r\nwindow 900 500\n"},
        {mixed, {}, mixed},
        // Later lines of a changed setting go; a new one goes at the end.
        {"look clear\nlook clear\nx 1", {Look::Classic, {}, 640, 360},
         "look classic\nx 1\nwindow 640 360\n"},
        {"", {Look::Clear, {}, {}, {}},
         "# Brixland keeps the window's settings here. Options on the command line win.\n"
         "look clear\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rewriteSettings(c.before, c.changed), c.after) << c.before;
    }
}

TEST(SettingsFile, MissingUnreadableOrHugeFilesGiveTheDefaultsAndSaySo) {
    testing::TempDir dir;
    // A missing file is not a fault: it gives the defaults and no notice.
    const LoadedSettings missing = loadSettings(dir.path() / "none.txt");
    EXPECT_TRUE(missing.notices.empty());
    EXPECT_EQ(missing.settings, StoredSettings{});

    // A folder where the file should be cannot be read.
    fs::create_directory(dir.path() / "folder.txt");
    // A directory at the path gives exactly one notice, whose line names the path, and the
    // defaults.
    const LoadedSettings folder = loadSettings(dir.path() / "folder.txt");
    ASSERT_EQ(folder.notices.size(), 1u);
    EXPECT_EQ(folder.notices[0].line, "Settings file ignored: " + (dir.path() / "folder.txt").string());
    EXPECT_EQ(folder.settings, StoredSettings{});

    const auto huge = dir.path() / "huge.txt";
    // 1 << 20 is 1,048,576 bytes of '#'. This size is refused as too large; the exact limit is not
    // pinned here.
    writeText(huge, std::string(1 << 20, '#'));
    const LoadedSettings tooLarge = loadSettings(huge);
    ASSERT_EQ(tooLarge.notices.size(), 1u);
    EXPECT_EQ(tooLarge.notices[0].reason, "read: File too large");
}

// An unreadable file is never replaced: the next save renames it aside,
// says where, and begins a new file; a second one gets another name.
TEST(SettingsFile, UnreadableFileIsKeptBesideTheNewOne) {
    testing::TempDir dir;
    const auto path = dir.path() / "settings.txt";
    const std::string huge(1 << 20, '#');
    // Each pass rewrites the huge file at the path. The first save moves it to ".unreadable". On
    // the second pass that name is taken, so "-2" is used.
    for (const char* keptName : {"settings.txt.unreadable", "settings.txt.unreadable-2"}) {
        writeText(path, huge);
        const SettingsSaved saved = saveSettingsChanges(path, {Look::Clear, {}, {}, {}});
        EXPECT_EQ(saved.failure, "");
        // keptAs reports where the old bytes went. They are unchanged there, and the new file
        // holds only the saved change.
        EXPECT_EQ(saved.keptAs, dir.path() / keptName);
        EXPECT_EQ(readFile(dir.path() / keptName), huge);
        EXPECT_EQ(loadSettings(path).settings, (StoredSettings{Look::Clear, {}, {}, {}}));
    }
}

TEST(SettingsFile, BadLinesAreNamedAtStartAndLeftInTheFile) {
    testing::TempDir dir;
    const auto path = dir.path() / "settings.txt";
    // Five bad lines: the notices name the first three one by one and sum up the other two.
    // Loading leaves the file exactly as written.
    const std::string text = "look sepia\nwindow 1 2 3\nview-distance x\nlook ?\nlook !\n";
    writeText(path, text);
    const LoadedSettings loaded = loadSettings(path);
    std::vector<std::string> reasons;
    for (const SettingsNotice& notice : loaded.notices) {
        EXPECT_EQ(notice.line.find("Settings line"), 0u) << notice.line;
        reasons.push_back(notice.reason);
    }
    EXPECT_EQ(reasons, (std::vector<std::string>{"line 1: bad value for look",
                                                 "line 2: bad value for window",
                                                 "line 3: bad value for view-distance",
                                                 "2 more bad lines"}));
    EXPECT_EQ(readFile(path), text);
}

TEST(SettingsFile, SavingWhereNoFolderCanBeMadeSaysWhy) {
    testing::TempDir dir;
    // A regular file stands where a folder must be made, so the save has to report a failure
    // instead of succeeding.
    writeText(dir.path() / "blocker", "a file, not a folder");
    EXPECT_NE(
        saveSettingsChanges(dir.path() / "blocker" / "brixland" / "settings.txt", StoredSettings{Look::Clear, {}, {}, {}})
            .failure,
        "");
}

#ifndef _WIN32
// Marked read-only by the player: said at start, never replaced, whoever
// runs the game.
TEST(SettingsFile, ReadOnlyFileIsLeftAlone) {
    testing::TempDir dir;
    const auto path = dir.path() / "settings.txt";
    writeText(path, "look classic\n");
    // With every write bit removed, loading still reads the look. It also warns at once that
    // saving will fail, with the same reason a later save returns. The file's text stays as it
    // was.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const LoadedSettings loaded = loadSettings(path);
    EXPECT_EQ(loaded.settings, (StoredSettings{Look::Classic, {}, {}, {}}));
    ASSERT_EQ(loaded.notices.size(), 1u);
    EXPECT_EQ(loaded.notices[0].line, "Warning: the settings cannot be saved to " + path.string());
    const std::string reason = "rename: the file is marked read-only (Permission denied)";
    EXPECT_EQ(loaded.notices[0].reason, reason);
    EXPECT_EQ(saveSettingsChanges(path, StoredSettings{Look::Clear, {}, {}, {}}).failure, reason);
    EXPECT_EQ(readFile(path), "look classic\n");
}

TEST(SettingsFile, LivesInTheUsersConfigurationFolder) {
    // The old values are copied into strings so they can be restored, because setenv may
    // invalidate the pointers getenv returned.
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("HOME", "/home/learner", 1);
    // A non-empty XDG_CONFIG_HOME wins. An empty one falls back to HOME plus ".config". With
    // neither variable set, there is no path.
    EXPECT_EQ(settingsFilePath(), fs::path("/cfg/brixland/settings.txt"));
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(settingsFilePath(), fs::path("/home/learner/.config/brixland/settings.txt"));
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsFilePath(), std::nullopt);
    // Said once at start, and nothing else is tried.
    const LoadedSettings nowhere = loadSettings(std::nullopt);
    ASSERT_EQ(nowhere.notices.size(), 1u);
    EXPECT_EQ(nowhere.notices[0].line,
              "Settings will not be kept: neither HOME nor XDG_CONFIG_HOME is set");

    // Only the variables that were set before are restored; the others are already unset by the
    // unsetenv calls above.
    if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}
#endif

}  // namespace
}  // namespace brix::client
