/*
 * Tests frame pacing, frame statistics and the debug overlay text. The pacer turns a frame-rate
 * cap into a period in nanoseconds and plans each frame start from the previous plan. The
 * statistics take frame start and end times and report the rate and mean duration over the last
 * second. The overlay formats those figures with position, facing and target into four lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "client/DebugOverlay.h"
#include "client/FramePacing.h"

namespace brix::client {
namespace {

// One millisecond in nanoseconds, the unit all times here use.
constexpr std::uint64_t kMs = 1'000'000;

TEST(FramePacer, StartsFramesAPeriodApartAndDoesNotBurstAfterAStall) {
    FramePacer uncapped(0.0);
    EXPECT_FALSE(uncapped.capped());
    EXPECT_EQ(uncapped.nextStart(123 * kMs), 123 * kMs);

    // A cap of 100 frames per second gives a period of 1e9 / 100 ns = 10 ms.
    FramePacer pacer(100.0);  // 10 ms
    ASSERT_TRUE(pacer.capped());
    EXPECT_EQ(pacer.periodNs(), 10 * kMs);
    EXPECT_EQ(pacer.nextStart(1000 * kMs), 1010 * kMs);
    // Started 2 ms late: the next start keeps to the plan.
    EXPECT_EQ(pacer.nextStart(1012 * kMs), 1020 * kMs);
    EXPECT_EQ(pacer.nextStart(1020 * kMs), 1030 * kMs);
    // A stall of several periods: one period after the late start, no burst.
    EXPECT_EQ(pacer.nextStart(1100 * kMs), 1110 * kMs);
    EXPECT_EQ(pacer.nextStart(1110 * kMs), 1120 * kMs);

    // A negative, infinite or NaN rate, like 0, leaves the pacer uncapped.
    for (const double odd : {-5.0, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(FramePacer(odd).capped());
    }
}

TEST(FrameStats, CountsTheFramesOfTheLastSecondAndTheirMeanTime) {
    FrameStats stats;
    EXPECT_EQ(stats.framesPerSecond(5000 * kMs), 0.0);
    EXPECT_EQ(stats.meanFrameMs(5000 * kMs), 0.0);
    // 3 frames long ago, then 4 frames of 2, 4, 6 and 8 ms in the last second.
    for (std::uint64_t i = 0; i < 3; ++i)
        stats.record(1000 * kMs + i * kMs, 1000 * kMs + i * kMs + 50 * kMs);
    // Starts at 4500, 4600, 4700 and 4800 ms lasting 2, 4, 6 and 8 ms give 4 frames with mean (2 +
    // 4 + 6 + 8) / 4 = 5 ms, while the frames near 1000 ms are more than a second old at 5000 ms.
    for (std::uint64_t i = 0; i < 4; ++i)
        stats.record(4500 * kMs + i * 100 * kMs, 4500 * kMs + i * 100 * kMs + (i + 1) * 2 * kMs);
    EXPECT_EQ(stats.framesPerSecond(5000 * kMs), 4.0);
    EXPECT_DOUBLE_EQ(stats.meanFrameMs(5000 * kMs), 5.0);
    // More frames in a second than the statistics keep still count sensibly.
    FrameStats busy;
    // 5000 frames 0.1 ms apart, each 0.05 ms long, all fall in the second before 500 ms; the rate
    // must still exceed 1000 and the mean stays exact.
    for (std::uint64_t i = 0; i < 5000; ++i) busy.record(i * 100'000, i * 100'000 + 50'000);
    EXPECT_GT(busy.framesPerSecond(500 * kMs), 1000.0);
    EXPECT_DOUBLE_EQ(busy.meanFrameMs(500 * kMs), 0.05);
}

TEST(DebugOverlay, ShowsRatePositionFacingAndTarget) {
    OverlayFigures figures;
    figures.framesPerSecond = 118.0;
    figures.frameMs = 7.914;
    figures.position = {12.345, -3.0, 0.5};
    figures.yaw = -3.14159265358979323846 / 2.0;  // towards -X
    figures.pitch = -0.18;
    figures.hasTarget = true;
    figures.targetBlock = {35, 14};
    figures.targetPosition = {3, -2, 5};
    // Yaw -pi/2 shows as 270.0 degrees and pitch -0.18 rad as -10.3, with times and positions
    // rounded to two places.
    EXPECT_EQ(
        overlayLines(figures),
        (std::vector<std::string>{"118 fps  7.91 ms per frame", "Position 12.35, -3.00, 0.50",
                                  "Facing -X  yaw 270.0  pitch -10.3", "Block 35:14 at 3, -2, 5"}));
    struct Facing {
        double yawDegrees;
        const char* axis;
    };
    // The nearest axis wins: 44 is +Z and 46 is +X, -100 wraps to 260 (-X) and 725 to 5 (+Z).
    for (const Facing& f : {Facing{0.0, "+Z"}, Facing{44.0, "+Z"}, Facing{46.0, "+X"},
                            Facing{180.0, "-Z"}, Facing{-100.0, "-X"}, Facing{725.0, "+Z"}}) {
        figures.yaw = f.yawDegrees * 3.14159265358979323846 / 180.0;
        figures.hasTarget = false;
        const auto lines = overlayLines(figures);
        EXPECT_EQ(lines[2].substr(0, 9), std::string("Facing ") + f.axis) << f.yawDegrees;
        EXPECT_EQ(lines[3], "Block none");
    }
    // A rate needs frames to measure: a single redraw is no "1 fps".
    struct Rate {
        double frames;
        const char* line;
    };
    figures.frameMs = 4.5;
    // Below 10 per second the first line counts redraws instead of giving a rate, and 0 means
    // idle.
    for (const Rate& r : {Rate{0.0, "Idle: nothing to redraw"},
                          Rate{1.0, "Redrawn on change: 1 in the last second, 4.50 ms each"},
                          Rate{9.0, "Redrawn on change: 9 in the last second, 4.50 ms each"},
                          Rate{10.0, "10 fps  4.50 ms per frame"}}) {
        figures.framesPerSecond = r.frames;
        EXPECT_EQ(overlayLines(figures)[0], r.line);
    }
}

}  // namespace
}  // namespace brix::client
