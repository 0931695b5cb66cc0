// Fair turns between many scripts over real loopback sockets: a handler
// that records whose request runs when shows the order the server chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ApiTestSupport.h"

namespace brix::api {
namespace {

using testing::LineClient;
using namespace std::chrono_literals;

constexpr std::size_t kFlooders = kMaxClientsLimit - 1;
constexpr std::size_t kQuiet = kFlooders;  // the quiet script's number in the log
constexpr int kLinesPerFlooder = 2000;
constexpr int kQuietRequests = 200;
// While one script has a request waiting, no other one runs more than a few
// visits' worth of lines, however many scripts there are.
constexpr std::size_t kMostLinesOfAnotherWhileWaiting = 64;

// Requests "f(client,index)" and "q(index)" are answered with their index and
// logged by client; "gate()" holds the server until the test opens it, so
// that the test can line up every script's requests before any of them runs.
class ServiceLog {
public:
    CommandHandler handler() {
        return [this](const Command& command) -> std::optional<std::string> {
            if (command.name == "hello") return "hi";
            if (command.name == "gate") {
                std::unique_lock<std::mutex> lock(mutex_);
                gateReached_ = true;
                changed_.notify_all();
                changed_.wait(lock, [&] { return gateOpen_; });
                return std::nullopt;
            }
            const bool flood = command.name == "f" && command.args.size() == 2;
            const bool quiet = command.name == "q" && command.args.size() == 1;
            if (!flood && !quiet) return "unexpected";
            const std::lock_guard<std::mutex> lock(mutex_);
            clients_.push_back(flood ? std::stoul(command.args[0]) : kQuiet);
            return command.args.back();
        };
    }

    void waitUntilGateReached() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return gateReached_; });
    }
    void openGate() {
        const std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = true;
        changed_.notify_all();
    }
    std::size_t size() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return clients_.size();
    }
    // The client of each request run so far, in the order they ran.
    std::vector<std::size_t> clients() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return clients_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool gateReached_ = false;
    bool gateOpen_ = false;
    std::vector<std::size_t> clients_;
};

// The most lines any one flooder ran in the log's range [from, to).
std::size_t mostLinesOfOneFlooder(const std::vector<std::size_t>& log, std::size_t from,
                                  std::size_t to) {
    std::array<std::size_t, kFlooders> lines{};
    for (std::size_t at = from; at < to; ++at) {
        if (log[at] != kQuiet) ++lines[log[at]];
    }
    return *std::max_element(lines.begin(), lines.end());
}

// The most lines one flooder ran between two consecutive lines of another,
// that is, while the other had its next request received and waiting.
std::size_t widestGapBetweenAFloodersLines(const std::vector<std::size_t>& log) {
    // sinceLast[c][d]: lines of d since c's last line.
    std::vector<std::array<std::size_t, kFlooders>> sinceLast(kFlooders);
    std::vector<bool> started(kFlooders, false);
    std::size_t widest = 0;
    for (const std::size_t client : log) {
        if (client == kQuiet) continue;
        if (started[client]) {
            const auto& gap = sinceLast[client];
            widest = std::max(widest, *std::max_element(gap.begin(), gap.end()));
        }
        started[client] = true;
        sinceLast[client].fill(0);
        for (std::size_t other = 0; other < kFlooders; ++other) {
            if (other != client) ++sinceLast[other][client];
        }
    }
    return widest;
}

// 63 scripts each pipeline a long run of requests, all lined up before the
// first runs, while one more asks one request at a time. Every script gets
// all its replies in order; no script, busy or quiet, waits while others run
// more than a few lines each. A server that serves only the connections
// within one window of lines per turn lets some flooders run hundreds of
// lines while the others wait, and the quiet script with them.
TEST(ApiServerFairness, EveryWaitingScriptIsServedWithinAFewLinesOfEachOther) {
    ServiceLog log;
    ApiServer server(0, ServerOptions{kMaxClientsLimit});
    ASSERT_TRUE(server.start(log.handler()));
    std::vector<std::unique_ptr<LineClient>> flooders;
    for (std::size_t i = 0; i < kFlooders; ++i) {
        flooders.push_back(std::make_unique<LineClient>(server.actualPort()));
        ASSERT_EQ(flooders.back()->ask("hello()"), "hi") << "flooder " << i;
    }
    LineClient quiet(server.actualPort());
    ASSERT_EQ(quiet.ask("hello()"), "hi");

    // With the server held in the gate, every flooder's requests arrive
    // before any of them runs.
    ASSERT_TRUE(flooders[0]->send("gate()\n"));
    log.waitUntilGateReached();
    for (std::size_t i = 0; i < kFlooders; ++i) {
        std::string requests;
        for (int n = 0; n < kLinesPerFlooder; ++n) {
            requests += "f(" + std::to_string(i) + "," + std::to_string(n) + ")\n";
        }
        ASSERT_TRUE(flooders[i]->send(requests)) << "flooder " << i;
    }
    log.openGate();

    // Each quiet request is in the server's socket once sent: whatever runs
    // after that point ran while it waited.
    std::vector<std::size_t> loggedWhenSent;
    for (int n = 0; n < kQuietRequests; ++n) {
        ASSERT_TRUE(quiet.sendLine("q(" + std::to_string(n) + ")"));
        loggedWhenSent.push_back(log.size());
        ASSERT_EQ(quiet.readLine(60s), std::to_string(n));
    }
    for (std::size_t i = 0; i < kFlooders; ++i) {
        for (int n = 0; n < kLinesPerFlooder; ++n) {
            const auto reply = flooders[i]->readLine(60s);
            ASSERT_EQ(reply, std::to_string(n)) << "flooder " << i;
        }
    }
    server.stop();

    const std::vector<std::size_t> order = log.clients();
    ASSERT_EQ(order.size(), kFlooders * kLinesPerFlooder + kQuietRequests);
    EXPECT_LE(widestGapBetweenAFloodersLines(order), kMostLinesOfAnotherWhileWaiting);
    std::size_t quietRan = 0;
    for (std::size_t at = 0; at < order.size(); ++at) {
        if (order[at] != kQuiet) continue;
        EXPECT_LE(mostLinesOfOneFlooder(order, loggedWhenSent[quietRan], at),
                  kMostLinesOfAnotherWhileWaiting)
            << "quiet request " << quietRan;
        ++quietRan;
    }
}

}  // namespace
}  // namespace brix::api
