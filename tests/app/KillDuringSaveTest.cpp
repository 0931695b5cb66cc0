// The real program killed (SIGKILL) during its shutdown save of a world of
// several megabytes, at every step of the save and at moments spread over
// it: the world file is always the old one or the new one, whole, and the
// next successful save leaves no temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRunner.h"

namespace brix::app {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::RunningProgram;
using testing::TempDir;

constexpr int kChanges = 400000;  // about 4.6 MB of change lines
const std::string kTemporaryPrefix = ".world.brixworld.tmp";

// A generated world (only those are saved at shutdown) with kChanges stone
// blocks. The program writes the
// change lines in ascending key order; this file lists them descending, so
// the file before and after a save differ in every change line.
std::string oldWorld() {
    std::string text =
        "BRIX_REFORGED_WORLD 2\ngenerated 1\nseed 21\nspawn 128 10 128\nplayer 128.5 10 128.5\n"
        "selected 4\ninventory 1 1 0 3 1 0 4 1 0 5 1 0 20 1 0 45 1 0 46 1 0 57 1 0 89 1 0\n"
        "changes " +
        std::to_string(kChanges) + "\n";
    for (int key = kChanges - 1; key >= 0; --key) text += std::to_string(key) + " 1 0\n";
    return text;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The sizes of the temporary files in the directory.
std::vector<std::uintmax_t> temporaries(const fs::path& dir) {
    std::vector<std::uintmax_t> sizes;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(kTemporaryPrefix, 0) == 0)
            sizes.push_back(entry.file_size());
    return sizes;
}

std::vector<std::string> environmentStoppingAt(const std::string& step) {
    // The stopper is not built with the sanitizers, so it comes before their
    // runtime in the list of libraries; it only passes calls on.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan ? std::string(asan) + ":" : std::string();
    return {"LD_PRELOAD=" BRIX_SAVE_STOPPER_PATH, "BRIX_STOP_AT=" + step,
            "ASAN_OPTIONS=" + options + "verify_asan_link_order=0"};
}

class KillDuringSave : public ::testing::Test {
protected:
    void SetUp() override {
        world_ = dir_.path() / "world.brixworld";
        work_ = dir_.path() / "run";
        fs::create_directory(work_);
        old_ = oldWorld();
    }

    std::vector<std::string> args() const {
        return {"--headless", "--port", "0", "--world", world_.string()};
    }

    // One run that saves in full: the new file's bytes, and how long the
    // shutdown took.
    std::chrono::milliseconds saveInFull() {
        RunningProgram program(args(), work_);
        EXPECT_TRUE(program.waitForListeningPort().has_value()) << program.standardError();
        const auto start = std::chrono::steady_clock::now();
        program.sendSignal(SIGTERM);
        EXPECT_EQ(program.waitForExit(), 0) << program.standardError();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }

    std::string whichWorld() const {
        const std::string now = readFile(world_);
        if (now == old_) return "old";
        if (now == new_) return "new";
        return "torn (" + std::to_string(now.size()) + " bytes)";
    }

    TempDir dir_;
    fs::path world_, work_;
    std::string old_, new_;
};

TEST_F(KillDuringSave, WorldFileIsAlwaysWholeAndTemporariesDoNotPileUp) {
    ASSERT_FALSE(dir_.path().empty());
    writeFile(world_, old_);
    const auto fullSave = saveInFull();
    new_ = readFile(world_);
    // Compared as truths: a failure must not print megabytes.
    ASSERT_TRUE(new_ != old_);
    ASSERT_TRUE(new_.size() == old_.size());
    ASSERT_TRUE(temporaries(dir_.path()).empty());
    const std::uintmax_t size = new_.size();
    // The writer hands the file over in pieces of 64 KiB.
    const long middleWrite = static_cast<long>(size / (64 * 1024) / 2);

    struct Step {
        std::string stopAt;
        std::string world;  // which file the world path holds while stopped
        bool temporary;     // whether this save's temporary file exists
        bool complete;      // whether it holds all new bytes
    };
    // The program makes and removes one temporary file at start-up, to learn
    // that the world can be saved; the save's own is the second.
    const std::string create = "create:2";
    const std::vector<Step> steps = {
        {create, "old", false, false},
        {"write:1", "old", true, false},
        {"write:" + std::to_string(middleWrite), "old", true, false},
        {"flush", "old", true, true},
        {"rename", "old", true, true},
        {"renamed", "new", false, false},
        {"syncdir", "new", false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("stopped at " + step.stopAt);
        writeFile(world_, old_);
        // What earlier killed saves left, if anything, before this save.
        const std::size_t leftBefore = temporaries(dir_.path()).size();
        RunningProgram program(args(), work_, environmentStoppingAt(step.stopAt));
        ASSERT_TRUE(program.waitForListeningPort().has_value()) << program.standardError();
        program.sendSignal(SIGTERM);
        ASSERT_TRUE(program.waitForStop()) << program.standardError();

        EXPECT_EQ(whichWorld(), step.world);
        const auto left = temporaries(dir_.path());
        if (step.stopAt != create && step.world == "old") {
            // The save removed what killed saves left before making its own.
            ASSERT_EQ(left.size(), 1u) << "left before: " << leftBefore;
            EXPECT_EQ(left[0] == size, step.complete) << left[0];
            if (step.stopAt == "write:1") {
                EXPECT_EQ(left[0], 0u);
            }
        } else if (step.stopAt == create) {
            EXPECT_TRUE(left.empty()) << "left before: " << leftBefore;
        } else {
            EXPECT_TRUE(left.empty());
        }

        program.sendSignal(SIGKILL);
        EXPECT_EQ(program.waitForExit(), 128 + SIGKILL);
        EXPECT_EQ(whichWorld(), step.world);
    }

    // Kills at moments spread over the whole shutdown, without stopping.
    constexpr int kTimedRounds = 6;
    int oldAfter = 0, newAfter = 0;
    for (int round = 0; round < kTimedRounds; ++round) {
        const auto delay = fullSave * (2 * round + 1) / (2 * kTimedRounds);
        SCOPED_TRACE("killed " + std::to_string(delay.count()) + " ms after SIGTERM");
        writeFile(world_, old_);
        RunningProgram program(args(), work_);
        ASSERT_TRUE(program.waitForListeningPort().has_value()) << program.standardError();
        program.sendSignal(SIGTERM);
        std::this_thread::sleep_for(delay);
        program.sendSignal(SIGKILL);
        const auto status = program.waitForExit();
        ASSERT_TRUE(status == 128 + SIGKILL || status == 0) << status.value_or(-1);
        const std::string world = whichWorld();
        EXPECT_TRUE(world == "old" || world == "new") << world;
        (world == "old" ? oldAfter : newAfter) += 1;
    }
    ::testing::Test::RecordProperty("timed_kills_old", oldAfter);
    ::testing::Test::RecordProperty("timed_kills_new", newAfter);

    // The next save that completes leaves nothing behind.
    writeFile(world_, old_);
    saveInFull();
    EXPECT_EQ(whichWorld(), "new");
    EXPECT_TRUE(temporaries(dir_.path()).empty());
}

}  // namespace
}  // namespace brix::app
