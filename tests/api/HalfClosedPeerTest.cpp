// A script that sends its requests, shuts down its sending side and then
// reads the replies slowly: it gets them all, and the server waits for the
// room to send them in rather than spinning.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ApiTestSupport.h"

namespace brix::api {
namespace {

using namespace std::chrono_literals;
using testing::ServedState;

// CPU time of every thread of this process, the server's included.
std::chrono::microseconds processCpuTime() {
#ifdef _WIN32
    FILETIME creation{}, exit{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user)) return {};
    const auto ticks = [](const FILETIME& t) {
        return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
    };
    // FILETIME counts 100 ns ticks.
    return std::chrono::microseconds((ticks(kernel) + ticks(user)) / 10);
#else
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return {};
    const auto micros = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
#endif
}

constexpr auto kReadPause = std::chrono::milliseconds(20);

// The share of wall time this process spends on the CPU over a second of
// the same pauses with the server idle: what the system itself costs (a few
// per cent natively, far more under an emulation layer such as Wine).
double idleCpuShare() {
    const auto wallStart = std::chrono::steady_clock::now();
    const auto cpuStart = processCpuTime();
    for (int i = 0; i < 50; ++i) std::this_thread::sleep_for(kReadPause);
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - wallStart);
    return static_cast<double>((processCpuTime() - cpuStart).count()) /
           static_cast<double>(wall.count());
}

TEST(ApiServer, HalfClosedPeerThatReadsSlowlyGetsEveryReplyWithoutSpinning) {
    ServedState served;
    ASSERT_TRUE(served.started());
    // One reply of several MiB: far more than the socket buffers hold, so
    // the server waits on a full buffer for most of the slow read.
    constexpr int kHits = 400000;
    served.withState([](game::GameState& s) {
        for (int i = 0; i < kHits; ++i) s.addBlockHit({i, 1, 2, 1, 0});
    });
    const double idleShare = idleCpuShare();
    const net::SocketHandle client = net::connectLoopback(served.port());
    ASSERT_NE(client, net::kInvalidSocket);
    ASSERT_TRUE(net::sendAll(client, "events.block.hits()\nworld.getBlock(0,0,0)\n"));
    ASSERT_TRUE(net::shutdownSending(client));
    ASSERT_TRUE(net::setReceiveTimeout(client, 60s));

    // Reads a little at a time with pauses, as a script busy with each
    // reply would, until the server closes the connection.
    std::string received;
    std::vector<char> chunk(64 * 1024);
    std::chrono::steady_clock::time_point readStart;
    std::chrono::microseconds cpuStart{};
    bool closed = false;
    while (!closed) {
        const net::ReceiveResult got = net::receiveSome(client, chunk.data(), chunk.size());
        ASSERT_NE(got.status, net::ReceiveStatus::Failed);
        ASSERT_NE(got.status, net::ReceiveStatus::TimedOut) << "after " << received.size();
        closed = got.status == net::ReceiveStatus::Closed;
        // The reply is built before its first byte goes out: the clock
        // starts once the server has only sending left to do.
        if (received.empty()) {
            readStart = std::chrono::steady_clock::now();
            cpuStart = processCpuTime();
        }
        received.append(chunk.data(), got.size);
        std::this_thread::sleep_for(kReadPause);
    }
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - readStart);
    const auto cpu = processCpuTime() - cpuStart;
    net::closeSocket(client);

    const std::size_t firstEnd = received.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    EXPECT_EQ(
        std::count(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(firstEnd), '|'),
        kHits - 1);
    EXPECT_EQ(received.substr(firstEnd + 1), "0\n");
    // A server that spins takes a core for itself all along: its CPU time is
    // near the wall time, or half of it where other programs load the
    // machine. Under Wine most of a spin's cost lands in the Wine server
    // process, and this one still shows a quarter of the wall time. Waiting,
    // the server adds a few per cent for the sends to what the idle process
    // costs, in a sanitizer build or under Wine; 15 points above the idle
    // share lies between the two with room on either side.
    const double share = static_cast<double>(cpu.count()) / static_cast<double>(wall.count());
#ifndef __SANITIZE_THREAD__
    EXPECT_LT(share, idleShare + 0.15)
        << "CPU " << cpu.count() << " us over " << wall.count() << " us of slow reading";
#else
    // ThreadSanitizer makes every send cost many times more CPU, so the share
    // says nothing there; that run checks the threads, the others the spin.
    (void)share;
#endif
    std::printf("slow read of %zu bytes: %lld us wall, %lld us CPU; idle CPU share %.3f\n",
                received.size(), static_cast<long long>(wall.count()),
                static_cast<long long>(cpu.count()), idleShare);
}

}  // namespace
}  // namespace brix::api
