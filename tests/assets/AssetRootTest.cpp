#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "assets/AssetRoot.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using brix::assets::discoverAssetRoot;
using brix::assets::usableAssetRoot;

// Runs each test in its own working directory with a controlled environment
// and puts the process's directory and variables back afterwards.
class AssetRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCwd_ = fs::current_path();
        saveEnv("BRIX_ASSETS", savedAssets_);
        saveEnv("HOME", savedHome_);
        fs::create_directories(tmp_ / "work");
        fs::current_path(tmp_ / "work");
        unsetenv("BRIX_ASSETS");
        unsetenv("HOME");
        if (fs::exists("/opt/brixland-kite")) {
            GTEST_SKIP() << "/opt/brixland-kite exists on this machine and would win the search";
        }
    }
    void TearDown() override {
        fs::current_path(savedCwd_);
        restoreEnv("BRIX_ASSETS", savedAssets_);
        restoreEnv("HOME", savedHome_);
    }

    fs::path work() const { return tmp_ / "work"; }

    brix::testing::TempDir tmp_;

private:
    static void saveEnv(const char* name, std::optional<std::string>& into) {
        if (const char* value = std::getenv(name)) into = value;
    }
    static void restoreEnv(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    fs::path savedCwd_;
    std::optional<std::string> savedAssets_;
    std::optional<std::string> savedHome_;
};

TEST_F(AssetRootTest, UsableRootIsAnExistingDirectoryInCanonicalForm) {
    tmp_.makeDir("tree/sounds");
    tmp_.write("file.txt", "x");
    fs::create_directory_symlink(tmp_ / "tree", tmp_ / "link");
    fs::create_symlink(tmp_ / "missing", tmp_ / "dangling");

    EXPECT_EQ(usableAssetRoot(tmp_ / "tree"), tmp_ / "tree");
    EXPECT_EQ(usableAssetRoot(tmp_ / "tree/sounds/.."), tmp_ / "tree");
    EXPECT_EQ(usableAssetRoot(tmp_ / "link"), tmp_ / "tree");
    EXPECT_EQ(usableAssetRoot("../tree"), tmp_ / "tree");
    EXPECT_EQ(usableAssetRoot(tmp_ / "file.txt"), std::nullopt);
    EXPECT_EQ(usableAssetRoot(tmp_ / "missing"), std::nullopt);
    EXPECT_EQ(usableAssetRoot(tmp_ / "dangling"), std::nullopt);
    EXPECT_EQ(usableAssetRoot(""), std::nullopt);
}

TEST_F(AssetRootTest, ExplicitRootIsTheOnlyCandidate) {
    const fs::path good = tmp_.makeDir("good");
    tmp_.makeDir("empty");
    tmp_.write("plain", "not a directory");
    tmp_.makeDir("work/brix");
    setenv("BRIX_ASSETS", good.c_str(), 1);

    EXPECT_EQ(discoverAssetRoot(tmp_ / "empty"), tmp_ / "empty");
    // A bad explicit root does not fall back to BRIX_ASSETS or ./brix.
    EXPECT_EQ(discoverAssetRoot(tmp_ / "plain"), std::nullopt);
    EXPECT_EQ(discoverAssetRoot(tmp_ / "nowhere"), std::nullopt);
}

TEST_F(AssetRootTest, EnvironmentVariableComesFirstWhenUsable) {
    const fs::path fromEnv = tmp_.makeDir("env-tree");
    tmp_.makeDir("work/brix");
    setenv("BRIX_ASSETS", fromEnv.c_str(), 1);
    EXPECT_EQ(discoverAssetRoot(std::nullopt), fromEnv);
}

TEST_F(AssetRootTest, UnusableOrEmptyEnvironmentVariableFallsThroughToDefaults) {
    tmp_.makeDir("work/assets");
    for (const char* value : {"", "/definitely/not/here", "relative-missing"}) {
        SCOPED_TRACE(value);
        setenv("BRIX_ASSETS", value, 1);
        EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "assets");
    }
}

TEST_F(AssetRootTest, WorkingDirectoryCandidatesKeepTheirOrder) {
    tmp_.makeDir("work/assets");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "assets");
    tmp_.makeDir("work/brixland-kite");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "brixland-kite");
    tmp_.makeDir("work/brix");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "brix");
}

TEST_F(AssetRootTest, LinkedCandidateResolvesToItsTarget) {
    const fs::path elsewhere = tmp_.makeDir("elsewhere/kite");
    fs::create_directory_symlink(elsewhere, work() / "brixland-kite");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), elsewhere);
}

TEST_F(AssetRootTest, FileNamedLikeACandidateIsSkipped) {
    tmp_.write("work/brix", "a file, not a tree");
    tmp_.makeDir("work/assets");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "assets");
}

TEST_F(AssetRootTest, HomeIsTheLastCandidate) {
    const fs::path home = tmp_.makeDir("home");
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(discoverAssetRoot(std::nullopt), std::nullopt);

    const fs::path homeTree = tmp_.makeDir("home/brixland-kite");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), homeTree);

    tmp_.makeDir("work/assets");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "assets");

    setenv("HOME", "", 1);
    fs::remove(work() / "assets");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), std::nullopt);
}

TEST_F(AssetRootTest, NothingFoundWithoutHome) {
    EXPECT_EQ(discoverAssetRoot(std::nullopt), std::nullopt);
}

}  // namespace
