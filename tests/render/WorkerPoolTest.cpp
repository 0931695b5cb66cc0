#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "render/WorkerPool.h"

namespace brix::render {
namespace {

TEST(WorkerPool, RunsEveryPieceExactlyOnceJobAfterJob) {
    for (const int threads : {-3, 1, 2, 4}) {
        WorkerPool pool(threads);
        EXPECT_GE(pool.threads(), 1);
        EXPECT_LE(pool.threads(), std::max(threads, 1));
        for (const std::size_t pieces : {0u, 1u, 2u, 7u, 300u}) {
            // Many short jobs in a row: a helper that wakes late must not
            // take pieces of the next job for the one it saw.
            for (int job = 0; job < 40; ++job) {
                std::vector<std::atomic<int>> runs(pieces);
                pool.run(pieces, [&](std::size_t piece) { runs[piece].fetch_add(1); });
                for (std::size_t piece = 0; piece < pieces; ++piece) {
                    ASSERT_EQ(runs[piece].load(), 1)
                        << threads << " threads, piece " << piece << " of " << pieces;
                }
            }
        }
    }
}

TEST(WorkerPool, WritesOfThePiecesAreVisibleAfterRun) {
    WorkerPool pool(3);
    std::vector<int> values(1000, 0);  // plain ints: the pool orders the accesses
    for (int round = 1; round <= 20; ++round) {
        pool.run(values.size(), [&](std::size_t i) { values[i] += round; });
        int expected = round * (round + 1) / 2;
        for (const int value : values) ASSERT_EQ(value, expected);
    }
}

TEST(WorkerPool, AHeldUpPieceDoesNotHoldUpTheOthers) {
    WorkerPool pool(2);
    if (pool.threads() < 2) GTEST_SKIP() << "the system gave no helper thread";
    // Whichever thread takes piece 0 is stuck until every other piece is
    // done, so the other thread must be free to take all of them: a pool
    // that dealt out fixed shares would time out here.
    constexpr std::size_t kPieces = 64;
    std::atomic<std::size_t> othersDone{0};
    std::atomic<bool> timedOut{false};
    pool.run(kPieces, [&](std::size_t piece) {
        if (piece != 0) {
            othersDone.fetch_add(1);
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (othersDone.load() < kPieces - 1) {
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_FALSE(timedOut.load());
    EXPECT_EQ(othersDone.load(), kPieces - 1);
}

}  // namespace
}  // namespace brix::render
