/*
 * Tests the two asset sources: a built-in one that serves exactly one generated 4x4 RGBA checker
 * image, and one that reads files from a directory tree on disk. Each KiteTreeTest case builds a
 * fresh temporary tree, with files inside it and two files beside it, then checks which relative
 * paths load and which are refused. It also covers how symbolic links and an unresolvable root are
 * handled. Cases that need links skip themselves where links cannot be made.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/FallbackAssetSource.h"
#include "assets/OriginalKiteAssetSource.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using brix::assets::FallbackAssetSource;
using brix::assets::OriginalKiteAssetSource;
using Bytes = std::vector<std::uint8_t>;

// Copies the characters as bytes, so expected file contents can be written as text.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(FallbackAssetSource, CheckerIsA4x4RgbaBoard) {
    const auto checker = FallbackAssetSource().load("fallback/checker.rgba");
    ASSERT_TRUE(checker.has_value());
    // 4 by 4 pixels of 4 bytes each make 64 bytes.
    ASSERT_EQ(checker->size(), 64u);
    const Bytes light{255, 64, 255, 255};
    const Bytes dark{32, 32, 32, 255};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            // Pixels are stored row by row, so pixel (row, column) starts at byte (row * 4 +
            // column) * 4; row 1, column 2 starts at byte 24, and since 1 + 2 is odd it must hold
            // the dark colour.
            const auto first = checker->begin() + (row * 4 + column) * 4;
            EXPECT_EQ(Bytes(first, first + 4), (row + column) % 2 == 0 ? light : dark);
        }
    }
}

TEST(FallbackAssetSource, KnowsNoOtherPath) {
    const FallbackAssetSource source;
    // Near misses of the one known path: other letter case, a trailing slash, empty, a shorter
    // extension, a ./ prefix, and a path only a tree source could serve.
    for (std::string_view path :
         {"Fallback/checker.rgba", "fallback/checker.rgba/", "", "fallback/checker.rgb",
          "./fallback/checker.rgba", "sounds/block/break.wav"}) {
        SCOPED_TRACE(std::string(path));
        EXPECT_EQ(source.load(path), std::nullopt);
    }
    // The view's length counts, not a terminating NUL.
    const std::string longer = "fallback/checker.rgbaX";
    EXPECT_TRUE(source.load(std::string_view(longer).substr(0, 21)).has_value());
}

class KiteTreeTest : public ::testing::Test {
protected:
    // Files under tree/ are the loadable targets; x.wav and secret/ sit beside the tree, so
    // escapes through .. or links have something real to reach and a refusal means something.
    void SetUp() override {
        tmp_.write("tree/sounds/block/break.wav", "break-bytes");
        tmp_.write("tree/sounds/a.wav", "a-bytes");
        // An empty file must load as an empty byte vector, not as a missing file.
        tmp_.write("tree/empty.wav", "");
        tmp_.write("x.wav", "outside");
        tmp_.write("secret/s.wav", "secret");
    }
    fs::path tree() const { return tmp_ / "tree"; }
    brix::testing::TempDir tmp_;
};

TEST_F(KiteTreeTest, LoadsFilesInsideTheTree) {
    const OriginalKiteAssetSource source(tree());
    EXPECT_EQ(source.root(), tree());
    EXPECT_EQ(source.load("sounds/block/break.wav"), bytesOf("break-bytes"));
    EXPECT_EQ(source.load("sounds/./block/break.wav"), bytesOf("break-bytes"));
    EXPECT_EQ(source.load("./sounds/a.wav"), bytesOf("a-bytes"));
    EXPECT_EQ(source.load("empty.wav"), Bytes{});
}

TEST_F(KiteTreeTest, RefusesPathsThatLeaveOrMissTheTree) {
    const OriginalKiteAssetSource source(tree());
    const std::string absolute = (tmp_ / "x.wav").string();
    // Refused: every path with a .. component, even one that ends back inside the tree, absolute
    // paths, the empty path, directories, a missing file, and a view whose embedded NUL after
    // sounds/a.wav is followed by a .. escape.
    for (std::string_view path :
         {std::string_view("../x.wav"), std::string_view("sounds/../../x.wav"),
          std::string_view("sounds/./../x"), std::string_view("sounds/../sounds/a.wav"),
          std::string_view(absolute), std::string_view("/tmp/x.wav"), std::string_view(""),
          std::string_view("sounds"), std::string_view("sounds/"), std::string_view("."),
          std::string_view("sounds/missing.wav"),
          std::string_view("sounds/a.wav\0/../../x.wav", 25)}) {
        SCOPED_TRACE(std::string(path));
        EXPECT_EQ(source.load(path), std::nullopt);
    }
}

TEST_F(KiteTreeTest, LinksWorkOnlyWhileTheyStayInsideTheTree) {
    if (!tmp_.linksWork()) GTEST_SKIP() << "symbolic links cannot be made here";
    // Two links point out of the tree (a directory and a file) and two point to places inside it;
    // only the inside ones may load.
    fs::create_directory_symlink(tmp_ / "secret", tree() / "sounds/out");
    fs::create_symlink(tmp_ / "x.wav", tree() / "sounds/outside.wav");
    fs::create_directory_symlink(tree() / "sounds/block", tree() / "sounds/alias");
    fs::create_symlink(tree() / "sounds/a.wav", tree() / "alias.wav");

    const OriginalKiteAssetSource source(tree());
    EXPECT_EQ(source.load("sounds/out/s.wav"), std::nullopt);
    EXPECT_EQ(source.load("sounds/outside.wav"), std::nullopt);
    EXPECT_EQ(source.load("sounds/alias/break.wav"), bytesOf("break-bytes"));
    EXPECT_EQ(source.load("alias.wav"), bytesOf("a-bytes"));
}

TEST_F(KiteTreeTest, RootGivenThroughALinkIsResolved) {
    if (!tmp_.linksWork()) GTEST_SKIP() << "symbolic links cannot be made here";
    fs::create_directory_symlink(tree(), tmp_ / "tree-link");
    const OriginalKiteAssetSource source(tmp_ / "tree-link");
    EXPECT_EQ(source.root(), tree());
    EXPECT_EQ(source.load("sounds/a.wav"), bytesOf("a-bytes"));
}

TEST_F(KiteTreeTest, IsInsideRootComparesCanonicalPaths) {
    if (!tmp_.linksWork()) GTEST_SKIP() << "symbolic links cannot be made here";
    fs::create_directory_symlink(tmp_ / "secret", tree() / "out");
    const OriginalKiteAssetSource source(tree());
    struct Case {
        fs::path path;
        bool inside;
    };
    // A file that does not exist yet still counts as inside, and tree-sibling shares the tree name
    // as a string prefix without being below it, so the check works on whole path components.
    const Case cases[] = {
        {tree(), true},
        {tree() / "sounds/a.wav", true},
        {tree() / "sounds/not-yet-there.wav", true},
        {tree() / "sounds/../empty.wav", true},
        {tree() / "..", false},
        {tmp_ / "x.wav", false},
        {tree() / "out/s.wav", false},
        {tmp_ / "tree-sibling", false},
        {"/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(source.isInsideRoot(c.path), c.inside);
    }
}

TEST(OriginalKiteAssetSource, RootThatCannotBeResolvedRefusesEverything) {
    brix::testing::TempDir tmp;
    if (!tmp.linksWork()) GTEST_SKIP() << "symbolic links cannot be made here";
    tmp.write("tree/sounds/a.wav", "a");
    // A link to itself: resolving anything below it fails with a loop error.
    fs::create_symlink("loop", tmp / "loop");
    // Both an empty root and a root whose resolution runs into the link loop leave root() empty;
    // such a source then refuses even the checker path, so it has no built-in fallback of its own.
    for (const fs::path& root : {fs::path(), tmp / "loop" / "tree"}) {
        SCOPED_TRACE(root.string());
        const OriginalKiteAssetSource source(root);
        EXPECT_TRUE(source.root().empty());
        EXPECT_EQ(source.load("sounds/a.wav"), std::nullopt);
        EXPECT_EQ(source.load("fallback/checker.rgba"), std::nullopt);
        EXPECT_FALSE(source.isInsideRoot(tmp / "tree"));
        EXPECT_FALSE(source.isInsideRoot("/"));
    }
}

// No caching: a rewrite is seen by the next load, and deleting the file turns the result into
// nothing.
TEST_F(KiteTreeTest, EveryLoadReadsTheFileAgain) {
    const OriginalKiteAssetSource source(tree());
    EXPECT_EQ(source.load("sounds/a.wav"), bytesOf("a-bytes"));
    tmp_.write("tree/sounds/a.wav", "changed");
    EXPECT_EQ(source.load("sounds/a.wav"), bytesOf("changed"));
    fs::remove(tree() / "sounds/a.wav");
    EXPECT_EQ(source.load("sounds/a.wav"), std::nullopt);
}

}  // namespace
