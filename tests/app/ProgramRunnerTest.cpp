// The program runner itself: a program that cannot be started fails the test
// that asked for it, at the line that asked, says why, and ends that test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "ProgramRunner.h"

namespace brix::app {
namespace {

using testing::kProgram;
using testing::RunningProgram;
using testing::TempDir;

// Starts the program in a working directory that does not exist, where
// neither the program nor its output files can be; true when the caller
// went on after the start.
bool startInAMissingDirectory() {
    const TempDir dir;
    try {
        RunningProgram program({"--headless", "--port", "0"}, dir / "missing");
        return true;
    } catch (const ::testing::AssertionException&) {
        return false;
    }
}

TEST(ProgramRunner, AStartThatFailsFailsTheTestWithItsReasonAndEndsIt) {
    ::testing::TestPartResultArray failures;
    bool wentOn = true;
    {
        const ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        wentOn = startInAMissingDirectory();
    }
    EXPECT_FALSE(wentOn) << "the test went on after the failed start";
    ASSERT_EQ(failures.size(), 1);
    const ::testing::TestPartResult& failure = failures.GetTestPartResult(0);
    EXPECT_TRUE(failure.fatally_failed());
    // Reported where the test asked for the program, not inside the runner.
    EXPECT_EQ(std::string(failure.file_name() ? failure.file_name() : ""), __FILE__);
    // The reason as each system gives it: the working directory is not
    // there, so nothing can be made or run in it.
#ifdef _WIN32
    const std::string reason = "creating stdout.txt failed with error 3";
#else
    const std::string reason = "No such file or directory";
#endif
    const std::string message = failure.message();
    EXPECT_NE(message.find("Could not start " + kProgram.string() + ": "), std::string::npos)
        << message;
    EXPECT_NE(message.find(reason), std::string::npos) << message;
}

}  // namespace
}  // namespace brix::app
