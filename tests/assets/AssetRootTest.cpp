/*
 * Tests how the asset root is chosen: usableAssetRoot turns a path into its canonical form only if
 * it is an existing directory, and discoverAssetRoot picks one. When an explicit root is given, it
 * is the only candidate. Otherwise BRIX_ASSETS comes first if usable, then brix, brixland-kite and
 * assets in the working directory, and last brixland-kite under HOME. Each test runs in the
 * fixture's own empty working directory with BRIX_ASSETS and HOME unset, so only the candidates a
 * test creates can be found.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "assets/AssetRoot.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using brix::assets::discoverAssetRoot;
using brix::assets::usableAssetRoot;

// On Windows an empty value removes the variable, which the program treats
// the same as an empty one.
void setEnv(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

void unsetEnv(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

// Runs each test in its own working directory with a controlled environment
// and puts the process's directory and variables back afterwards.
class AssetRootTest : public ::testing::Test {
protected:
    // The current values are saved before anything is changed, so TearDown can put back exactly
    // what the process had.
    void SetUp() override {
        savedCwd_ = fs::current_path();
        saveEnv("BRIX_ASSETS", savedAssets_);
        saveEnv("HOME", savedHome_);
        // The working-directory candidates are looked up relative to this directory, so every test
        // starts with none of them present.
        fs::create_directories(tmp_ / "work");
        fs::current_path(tmp_ / "work");
        unsetEnv("BRIX_ASSETS");
        unsetEnv("HOME");
        // This check comes after the environment is cleared, so a skipped test leaves the same
        // state for TearDown to restore.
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

    // tmp_ is declared before the saved values, so it is destroyed last, after TearDown has moved
    // the process out of its tree.
    brix::testing::TempDir tmp_;

private:
    // When the variable is unset, into stays empty, and restoreEnv then unsets the variable again
    // instead of setting a value.
    static void saveEnv(const char* name, std::optional<std::string>& into) {
        if (const char* value = std::getenv(name)) into = value;
    }
    static void restoreEnv(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setEnv(name, value->c_str());
        } else {
            unsetEnv(name);
        }
    }

    fs::path savedCwd_;
    std::optional<std::string> savedAssets_;
    std::optional<std::string> savedHome_;
};

TEST_F(AssetRootTest, UsableRootIsAnExistingDirectoryInCanonicalForm) {
    tmp_.makeDir("tree/sounds");
    tmp_.write("file.txt", "x");

    EXPECT_EQ(usableAssetRoot(tmp_ / "tree"), tmp_ / "tree");
    EXPECT_EQ(usableAssetRoot(tmp_ / "tree/sounds/.."), tmp_ / "tree");
    // The relative path is resolved from the working directory tmp_/work, so "../tree" reaches
    // tmp_/tree.
    EXPECT_EQ(usableAssetRoot("../tree"), tmp_ / "tree");
    EXPECT_EQ(usableAssetRoot(tmp_ / "file.txt"), std::nullopt);
    EXPECT_EQ(usableAssetRoot(tmp_ / "missing"), std::nullopt);
    EXPECT_EQ(usableAssetRoot(""), std::nullopt);

    // The link checks come last because a skip here ends the test.
    if (!tmp_.linksWork()) GTEST_SKIP() << "symbolic links cannot be made here";
    fs::create_directory_symlink(tmp_ / "tree", tmp_ / "link");
    fs::create_symlink(tmp_ / "missing", tmp_ / "dangling");
    EXPECT_EQ(usableAssetRoot(tmp_ / "link"), tmp_ / "tree");
    EXPECT_EQ(usableAssetRoot(tmp_ / "dangling"), std::nullopt);
}

TEST_F(AssetRootTest, ExplicitRootIsTheOnlyCandidate) {
    const fs::path good = tmp_.makeDir("good");
    tmp_.makeDir("empty");
    tmp_.write("plain", "not a directory");
    tmp_.makeDir("work/brix");
    setEnv("BRIX_ASSETS", good.string().c_str());

    // An empty directory still counts as usable, and it beats both the good BRIX_ASSETS and
    // work/brix.
    EXPECT_EQ(discoverAssetRoot(tmp_ / "empty"), tmp_ / "empty");
    // A bad explicit root does not fall back to BRIX_ASSETS or ./brix.
    EXPECT_EQ(discoverAssetRoot(tmp_ / "plain"), std::nullopt);
    EXPECT_EQ(discoverAssetRoot(tmp_ / "nowhere"), std::nullopt);
}

TEST_F(AssetRootTest, EnvironmentVariableComesFirstWhenUsable) {
    const fs::path fromEnv = tmp_.makeDir("env-tree");
    tmp_.makeDir("work/brix");
    setEnv("BRIX_ASSETS", fromEnv.string().c_str());
    EXPECT_EQ(discoverAssetRoot(std::nullopt), fromEnv);
}

TEST_F(AssetRootTest, UnusableOrEmptyEnvironmentVariableFallsThroughToDefaults) {
    tmp_.makeDir("work/assets");
    // The empty value is unset on Windows and set but empty elsewhere, and both must fall through
    // in the same way.
    for (const char* value : {"", "/definitely/not/here", "relative-missing"}) {
        SCOPED_TRACE(value);
        setEnv("BRIX_ASSETS", value);
        EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "assets");
    }
}

// Each directory added here outranks the ones before it, so the order of preference is brix, then
// brixland-kite, then assets.
TEST_F(AssetRootTest, WorkingDirectoryCandidatesKeepTheirOrder) {
    tmp_.makeDir("work/assets");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "assets");
    tmp_.makeDir("work/brixland-kite");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "brixland-kite");
    tmp_.makeDir("work/brix");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "brix");
}

TEST_F(AssetRootTest, LinkedCandidateResolvesToItsTarget) {
    if (!tmp_.linksWork()) GTEST_SKIP() << "symbolic links cannot be made here";
    const fs::path elsewhere = tmp_.makeDir("elsewhere/kite");
    fs::create_directory_symlink(elsewhere, work() / "brixland-kite");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), elsewhere);
}

TEST_F(AssetRootTest, FileNamedLikeACandidateIsSkipped) {
    tmp_.write("work/brix", "a file, not a tree");
    tmp_.makeDir("work/assets");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "assets");
}

// HOME/brixland-kite is found only while no working-directory candidate exists, and HOME itself is
// never a candidate.
TEST_F(AssetRootTest, HomeIsTheLastCandidate) {
    const fs::path home = tmp_.makeDir("home");
    setEnv("HOME", home.string().c_str());
    EXPECT_EQ(discoverAssetRoot(std::nullopt), std::nullopt);

    const fs::path homeTree = tmp_.makeDir("home/brixland-kite");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), homeTree);

    tmp_.makeDir("work/assets");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), work() / "assets");

    // An empty HOME offers no candidate, so once the only assets directory is removed nothing is
    // found.
    setEnv("HOME", "");
    fs::remove(work() / "assets");
    EXPECT_EQ(discoverAssetRoot(std::nullopt), std::nullopt);
}

TEST_F(AssetRootTest, NothingFoundWithoutHome) {
    EXPECT_EQ(discoverAssetRoot(std::nullopt), std::nullopt);
}

}  // namespace
