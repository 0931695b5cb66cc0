#include "client/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace brix::client {
namespace {

using render::Look;

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SettingsFile, StoredSettingsComeBackAsTheyWereWritten) {
    testing::TempDir dir;
    // The folder does not exist yet: the first save makes it.
    const auto path = dir.path() / "config" / "brixland" / "settings.txt";
    const StoredSettings written{Look::Clear, 3, 1280, 720};
    ASSERT_EQ(saveSettings(path, written), "");
    const ParsedSettings read = loadSettings(path);
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.settings, written);
    EXPECT_NE(contentOf(path).find("look clear\n"), std::string::npos);

    // Settings that were never stored stay absent.
    ASSERT_EQ(saveSettings(path, StoredSettings{Look::Classic, {}, {}, {}}), "");
    EXPECT_EQ(loadSettings(path).settings, (StoredSettings{Look::Classic, {}, {}, {}}));
}

TEST(SettingsFile, TextIsReadLineByLine) {
    struct Case {
        const char* text;
        StoredSettings expected;
    };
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
        EXPECT_EQ(parsed.problem, "") << c.text;
        EXPECT_EQ(parsed.settings, c.expected) << c.text;
    }
}

TEST(SettingsFile, DamagedTextIsReportedAndIgnoredWhole) {
    const char* const damaged[] = {
        "look clear\nlook sepia\n", "view-distance 9\n",
        "view-distance -1\n",       "view-distance 2x\n",
        "view-distance\n",          "window 800\n",
        "window 0 600\n",           "window 800 600 4\n",
        "window 99999 600\n",       "look clear\n\x01\x02 junk\nview-distance 99\n",
    };
    for (const char* text : damaged) {
        const ParsedSettings parsed = parseSettings(text);
        EXPECT_NE(parsed.problem, "") << text;
        EXPECT_EQ(parsed.settings, StoredSettings{}) << text;
    }
    EXPECT_NE(parseSettings("look clear\nview-distance 12\n").problem.find("line 2"),
              std::string::npos);
}

TEST(SettingsFile, MissingUnreadableOrHugeFilesGiveTheDefaults) {
    testing::TempDir dir;
    const ParsedSettings missing = loadSettings(dir.path() / "none.txt");
    EXPECT_EQ(missing.problem, "");
    EXPECT_EQ(missing.settings, StoredSettings{});

    // A folder where the file should be cannot be read.
    std::filesystem::create_directory(dir.path() / "folder.txt");
    const ParsedSettings folder = loadSettings(dir.path() / "folder.txt");
    EXPECT_NE(folder.problem, "");
    EXPECT_EQ(folder.settings, StoredSettings{});

    const auto huge = dir.path() / "huge.txt";
    std::ofstream(huge) << std::string(1 << 20, '#');
    EXPECT_NE(loadSettings(huge).problem, "");
}

TEST(SettingsFile, SavingWhereNoFolderCanBeMadeSaysWhy) {
    testing::TempDir dir;
    std::ofstream(dir.path() / "blocker") << "a file, not a folder";
    EXPECT_NE(saveSettings(dir.path() / "blocker" / "brixland" / "settings.txt", {}), "");
}

#ifndef _WIN32
TEST(SettingsFile, LivesInTheUsersConfigurationFolder) {
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("HOME", "/home/learner", 1);
    EXPECT_EQ(settingsFilePath(), std::filesystem::path("/cfg/brixland/settings.txt"));
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(settingsFilePath(),
              std::filesystem::path("/home/learner/.config/brixland/settings.txt"));
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsFilePath(), std::nullopt);

    if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}
#endif

}  // namespace
}  // namespace brix::client
