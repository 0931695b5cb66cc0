// Connections that hold a place without sending requests, over real
// loopback sockets: a script that waits for a place gets the quietest one
// once it has been quiet past the limit, and nobody else loses theirs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ApiTestSupport.h"

namespace brix::api {
namespace {

using testing::exchange;
using testing::LineClient;
using testing::ServedState;
using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

// The lines the server gives for closing connections of its own accord.
class Notices {
public:
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& line) {
            const std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        };
    }
    std::vector<std::string> lines() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

ServerOptions optionsWith(std::size_t maxClients, std::chrono::milliseconds idleLimit,
                          Notices& notices) {
    ServerOptions options;
    options.maxClients = maxClients;
    options.idleLimitWhenFull = idleLimit;
    options.notice = notices.sink();
    return options;
}

const std::vector<std::string> kPlayerIds{"0"};

// The quiet connection goes, the one that keeps asking stays, and the
// waiting script is served in the quiet one's place.
TEST(ApiServer, AWaitingScriptGetsThePlaceOfTheQuietestConnection) {
    Notices notices;
    ServedState served(optionsWith(2, 300ms, notices));
    ASSERT_TRUE(served.started());
    LineClient quiet(served.port());
    EXPECT_EQ(exchange(quiet, "world.getPlayerIds()\n", 1), kPlayerIds);
    LineClient busy(served.port());
    EXPECT_EQ(exchange(busy, "world.getPlayerIds()\n", 1), kPlayerIds);

    LineClient waiting(served.port());
    ASSERT_TRUE(waiting.sendLine("world.getPlayerIds()"));
    std::optional<std::string> reply;
    const auto deadline = Clock::now() + 20s;
    while (!reply && Clock::now() < deadline) {
        ASSERT_EQ(busy.ask("world.getPlayerIds()"), "0");
        reply = waiting.readLine(50ms);
    }
    EXPECT_EQ(reply, "0");
    EXPECT_TRUE(quiet.waitForClose(5s));
    EXPECT_EQ(exchange(busy, "world.getPlayerIds()\n", 1), kPlayerIds);
    EXPECT_EQ(exchange(waiting, "world.getPlayerIds()\n", 1), kPlayerIds);

    const auto lines = notices.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("closed a connection that had sent no request for"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("all 2 places for scripts (--clients) were taken"), std::string::npos)
        << lines[0];
}

// Quiet connections keep their places while nobody waits, and while they
// are quiet for less than the limit.
TEST(ApiServer, QuietConnectionsKeepTheirPlacesUnlessAScriptWaitsPastTheLimit) {
    {
        SCOPED_TRACE("nobody waits");
        Notices notices;
        ServedState served(optionsWith(1, 100ms, notices));
        ASSERT_TRUE(served.started());
        LineClient quiet(served.port());
        EXPECT_EQ(exchange(quiet, "world.getPlayerIds()\n", 1), kPlayerIds);
        std::this_thread::sleep_for(600ms);
        EXPECT_EQ(exchange(quiet, "world.getPlayerIds()\n", 1), kPlayerIds);
        EXPECT_TRUE(notices.lines().empty());
    }
    {
        SCOPED_TRACE("quiet for less than the limit");
        Notices notices;
        ServedState served(optionsWith(1, 60s, notices));
        ASSERT_TRUE(served.started());
        LineClient quiet(served.port());
        EXPECT_EQ(exchange(quiet, "world.getPlayerIds()\n", 1), kPlayerIds);
        LineClient waiting(served.port());
        ASSERT_TRUE(waiting.sendLine("world.getPlayerIds()"));
        EXPECT_EQ(waiting.readLine(600ms), std::nullopt);
        EXPECT_EQ(exchange(quiet, "world.getPlayerIds()\n", 1), kPlayerIds);
        EXPECT_TRUE(notices.lines().empty());
        quiet.close();
        EXPECT_EQ(waiting.readLine(), "0");
    }
}

// Sends one byte a second, never a line feed, on every connection it holds,
// as a client that trickles bytes to keep its connections alive would.
class Trickler {
public:
    explicit Trickler(std::vector<std::unique_ptr<LineClient>>& clients)
        : thread_([this, &clients] {
              std::unique_lock<std::mutex> lock(mutex_);
              while (!stop_) {
                  for (auto& client : clients) client->send("x");
                  changed_.wait_for(lock, 1s, [&] { return stop_; });
              }
          }) {}
    ~Trickler() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::thread thread_;
};

// With the limit the game runs with, every place held by a connection that
// trickles bytes without ever finishing a line: a waiting script still gets
// a place, the oldest one, and nobody else loses theirs.
TEST(ApiServer, AWaitingScriptGetsAPlaceBackFromConnectionsThatOnlyTrickle) {
    Notices notices;
    ServerOptions options;
    options.maxClients = kMaxClientsLimit;
    options.notice = notices.sink();
    ServedState served(options);
    ASSERT_TRUE(served.started());
    std::vector<std::unique_ptr<LineClient>> holders;
    for (std::size_t i = 0; i < kMaxClientsLimit; ++i) {
        holders.push_back(std::make_unique<LineClient>(served.port()));
        ASSERT_TRUE(holders.back()->connected());
    }
    // Every place is taken: the last holder is served.
    ASSERT_TRUE(holders.back()->send("world.getPlayerIds()\n"));
    ASSERT_EQ(holders.back()->readLine(), "0");
    {
        Trickler trickler(holders);
        LineClient waiting(served.port());
        ASSERT_TRUE(waiting.sendLine("world.getPlayerIds()"));
        EXPECT_EQ(waiting.readLine(35s), "0");
    }
    EXPECT_TRUE(holders.front()->waitForClose(5s));
    // The others are still served: a line feed ends their trickled bytes,
    // which are no request, and the query after it is answered.
    for (std::size_t i = 1; i < holders.size(); ++i) {
        ASSERT_TRUE(holders[i]->send("\nworld.getPlayerIds()\n")) << "holder " << i;
        EXPECT_EQ(holders[i]->readLine(), "0") << "holder " << i;
    }
    EXPECT_EQ(notices.lines().size(), 1u);
}

}  // namespace
}  // namespace brix::api
