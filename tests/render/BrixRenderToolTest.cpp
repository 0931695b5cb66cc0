/*
 * Runs the brix-render tool as a child process through the shell and checks its results. Output
 * files are compared byte for byte with frames rendered in-process by renderFrame from the same
 * world, seed or saved file. Other cases cover the PNG header size, refused arguments (exit 2),
 * worlds that cannot be loaded (exit 3) and an output that cannot be written (exit 1). The fixture
 * gives each test its own temporary directory, and run stores the tool's stderr in errorText_ for
 * the checks and failure messages.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RenderTestSupport.h"
#include "game/GameState.h"
#include "render/SoftwareRenderer.h"
#include "storage/LevelStorage.h"
#include "support/ReadFile.h"

namespace brix::render {
namespace {

namespace fs = std::filesystem;
using brix::testing::readFile;

// BRIX_BINARY_DIR comes from the build; the tool is found under its tools directory.
const std::string kTool = std::string(BRIX_BINARY_DIR) + "/tools/brix-render";

class BrixRenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep concurrent test processes and tests from sharing a
        // directory.
        directory_ = fs::temp_directory_path() /
                     ("brix-render-test-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(directory_);
    }
    // Runs even after a failed assertion, so no files are left behind.
    void TearDown() override { fs::remove_all(directory_); }

    // Runs the tool with the arguments; returns its exit code, keeps stderr.
    int run(const std::string& arguments) {
        const fs::path errors = directory_ / "stderr.txt";
        // The arguments go in unquoted, so callers wrap paths in single quotes themselves; stdout
        // is discarded and stderr goes to a file read back below.
        const std::string command =
            "'" + kTool + "' " + arguments + " >/dev/null 2>'" + errors.string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(errors);
        errorText_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // std::system returns a wait status; a tool killed by a signal yields -1 here, which fails
        // every exit code check.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path directory_;
    std::string errorText_;
};

TEST_F(BrixRenderTool, PpmHoldsTheFrameOfTheGeneratedWorld) {
    const fs::path out = directory_ / "frame.ppm";
    ASSERT_EQ(run("--seed 7 --camera 100.5,75.2,90.25,-0.4,-0.3 --size 96x60 --radius 1 --select "
                  "99,64,97 --out '" +
                  out.string() + "'"),
              0)
        << errorText_;
    game::GameState state;
    state.newWorld(7);
    // The sixth camera field is not given on the command line and is 0 here; radius 1 and a marked
    // selection match --radius 1 and --select.
    const Framebuffer frame = renderFrame(state.world(), {100.5, 75.2, 90.25, -0.4, -0.3, 0}, 96,
                                          60, 1, {{99, 64, 97}, true});
    // Frames hold four bytes per pixel; only the first three of each go into P6, e.g. 96 x 60
    // gives 17280 bytes after the header.
    std::string expected = "P6\n96 60\n255\n";
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        expected.append(reinterpret_cast<const char*>(&frame.pixels[i]), 3);
    }
    EXPECT_EQ(readFile(out), expected);
}

TEST_F(BrixRenderTool, LookChoosesHowTheFrameIsShaded) {
    const Camera camera{100.5, 75.2, 90.25, -0.4, -0.3, 0};
    game::GameState state;
    state.newWorld(7);
    for (const Look look : {Look::Classic, Look::Clear}) {
        const fs::path out = directory_ / "frame.ppm";
        ASSERT_EQ(run("--seed 7 --camera 100.5,75.2,90.25,-0.4,-0.3 --size 64x40 --look " +
                      std::string(lookName(look)) + " --out '" + out.string() + "'"),
                  0)
            << errorText_;
        // No --radius or --select is passed, so this expects the tool's defaults to be radius 1
        // and no selection.
        const Framebuffer frame = renderFrame(state.world(), camera, 64, 40, 1, {}, look);
        std::string expected = "P6\n64 40\n255\n";
        for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
            expected.append(reinterpret_cast<const char*>(&frame.pixels[i]), 3);
        }
        EXPECT_EQ(readFile(out), expected) << lookName(look);
    }
}

TEST_F(BrixRenderTool, PngHasTheRequestedSizeAndDefaultsTo848x480) {
    const fs::path small = directory_ / "small.png";
    const fs::path standard = directory_ / "standard.png";
    ASSERT_EQ(run("--seed 1 --camera 128,75,128,0,0 --size 33x17 --out '" + small.string() + "'"),
              0)
        << errorText_;
    // Options in another order and no --size, which must give 848 x 480.
    ASSERT_EQ(run("--out '" + standard.string() + "' --camera 128,75,128,0,0 --seed 1"), 0)
        << errorText_;
    const auto sizeOf = [this](const fs::path& path) {
        const std::string png = readFile(path);
        // After the 8-byte signature, the first chunk's 4-byte length is followed by its type at
        // 12 and by the big-endian width and height at 16 and 20.
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        const auto be32 = [&png](std::size_t at) {
            // Each char goes through unsigned char first, so bytes of 0x80 or more do not
            // sign-extend.
            return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 3]));
        };
        return std::pair{be32(16), be32(20)};
    };
    EXPECT_EQ(sizeOf(small), (std::pair{33u, 17u}));
    EXPECT_EQ(sizeOf(standard), (std::pair{848u, 480u}));
}

TEST_F(BrixRenderTool, BadArgumentsExitWithCode2AndAMessage) {
    const std::string out = "--out '" + (directory_ / "x.ppm").string() + "'";
    const std::string camera = "--camera 1,2,3,0,0";
    // Missing or conflicting sources, a seed below 0 or at 4294967296 (one past the 32-bit range),
    // cameras with four, six, non-finite or empty values, bad sizes, an unknown extension or
    // option, a value missing at the end, and look names it does not accept, a capitalized one
    // included.
    const std::string cases[] = {
        "",
        camera + " " + out,    // no world
        "--seed 1 " + out,     // no camera
        "--seed 1 " + camera,  // no output
        "--seed 1 --world w.brixworld " + camera + " " + out,
        "--seed -1 " + camera + " " + out,
        "--seed 4294967296 " + camera + " " + out,
        "--seed 12a " + camera + " " + out,
        "--seed 1 --camera 1,2,3,0 " + out,
        "--seed 1 --camera 1,2,3,0,0,0 " + out,
        "--seed 1 --camera 1,2,nan,0,0 " + out,
        "--seed 1 --camera 1,2,inf,0,0 " + out,
        "--seed 1 --camera 1,,3,0,0 " + out,
        "--seed 1 " + camera + " --size 0x10 " + out,
        "--seed 1 " + camera + " --size 640 " + out,
        "--seed 1 " + camera + " --size 100000x10 " + out,
        "--seed 1 " + camera + " --radius one " + out,
        "--seed 1 " + camera + " --select 1,2 " + out,
        "--seed 1 " + camera + " --out frame.jpg",
        "--seed 1 " + camera + " " + out + " --fast",
        "--seed 1 " + camera + " " + out + " --radius",
        "--seed 1 " + camera + " --look bright " + out,
        "--seed 1 " + camera + " --look Clear " + out,
        "--seed 1 " + camera + " " + out + " --look",
    };
    for (const std::string& arguments : cases) {
        EXPECT_EQ(run(arguments), 2) << arguments;
        EXPECT_NE(errorText_.find("brix-render: "), std::string::npos) << arguments;
        // Every case shares one output path, so a refused run must not have created it.
        EXPECT_FALSE(fs::exists(directory_ / "x.ppm")) << arguments;
    }
}

TEST_F(BrixRenderTool, WorldFileIsLoadedAsTheProgramDoes) {
    // A native world with a glass block and a stone pillar added after generation.
    game::GameState saved;
    saved.newWorld(3);
    // Edits made after generation, so the frame can only match if the tool reads the file rather
    // than regenerating the seed.
    saved.setBlock(130, 75, 133, 20, 0);
    saved.setBlocks(126, 70, 132, 126, 80, 132, 1, 0);
    const fs::path world = directory_ / "world.brixworld";
    ASSERT_TRUE(storage::saveLevel(saved, world));

    const fs::path out = directory_ / "world.ppm";
    ASSERT_EQ(run("--world '" + world.string() +
                  "' --camera 128.5,76,128.5,0.2,-0.1 --size 80x50 --out '" + out.string() + "'"),
              0)
        << errorText_;
    game::GameState loaded;
    // The expected frame comes from the world as loadLevel reads it back.
    ASSERT_TRUE(storage::loadLevel(loaded, world));
    const Framebuffer frame =
        renderFrame(loaded.world(), {128.5, 76, 128.5, 0.2, -0.1, 0}, 80, 50, 1, {});
    std::string expected = "P6\n80 50\n255\n";
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        expected.append(reinterpret_cast<const char*>(&frame.pixels[i]), 3);
    }
    EXPECT_EQ(readFile(out), expected);
    // The edits are part of the picture: the generated world alone differs.
    game::GameState plain;
    plain.newWorld(3);
    // Without this, a tool that ignored the saved edits could still pass.
    EXPECT_NE(renderFrame(plain.world(), {128.5, 76, 128.5, 0.2, -0.1, 0}, 80, 50, 1, {}).pixels,
              frame.pixels);
}

TEST_F(BrixRenderTool, MissingOrBrokenWorldFilesFail) {
    const std::string rest = " --camera 1,2,3,0,0 --out '" + (directory_ / "x.ppm").string() + "'";
    // A missing file counts as a bad argument (2); a file that fails to parse gives 3.
    EXPECT_EQ(run("--world '" + (directory_ / "absent.brixworld").string() + "'" + rest), 2);
    EXPECT_NE(errorText_.find("no world file"), std::string::npos);
    const fs::path broken = directory_ / "broken.brixworld";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool runs.
    std::ofstream(broken) << "not a world\n";
    EXPECT_EQ(run("--world '" + broken.string() + "'" + rest), 3);
    EXPECT_NE(errorText_.find("could not load world"), std::string::npos);
    EXPECT_FALSE(fs::exists(directory_ / "x.ppm"));
}

TEST_F(BrixRenderTool, WorldThatCannotBeReadIsReportedWithTheReason) {
    const std::string rest = " --camera 1,2,3,0,0 --out '" + (directory_ / "x.ppm").string() + "'";
    const fs::path broken = directory_ / "broken.brixworld";
    std::ofstream(broken) << "not a world\n";
    EXPECT_EQ(run("--world '" + broken.string() + "'" + rest), 3);
    // The whole message is fixed: prefix, path, and a Reason line naming the failing stage.
    EXPECT_EQ(errorText_, "brix-render: could not load world: " + broken.string() +
                              "\nReason: parse: neither a native world nor a level.dat file\n");
    // A path whose existence cannot be told is reported, not thrown.
    fs::create_symlink("loop", directory_ / "loop");
    const fs::path inLoop = directory_ / "loop" / "world.brixworld";
    EXPECT_EQ(run("--world '" + inLoop.string() + "'" + rest), 3);
    EXPECT_EQ(errorText_, "brix-render: could not load world: " + inLoop.string() +
                              "\nReason: open: Too many levels of symbolic links\n");
    EXPECT_FALSE(fs::exists(directory_ / "x.ppm"));
}

TEST_F(BrixRenderTool, UnwritableOutputFails) {
    const std::string target = (directory_ / "missing-dir" / "x.png").string();
    // The parent directory does not exist, so writing fails and the tool exits with 1.
    EXPECT_EQ(run("--seed 1 --camera 128,75,128,0,0 --size 8x8 --out '" + target + "'"), 1);
    EXPECT_NE(errorText_.find("could not write"), std::string::npos);
}

}  // namespace
}  // namespace brix::render
