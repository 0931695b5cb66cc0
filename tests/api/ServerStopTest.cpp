// What stop() promises the program, which saves the world right after it:
// once it returns, no request is read or run any more, and a request that
// was running when it was called has finished.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ApiTestSupport.h"

namespace brix::api {
namespace {

using testing::LineClient;
using namespace std::chrono_literals;

TEST(ApiServerStop, NothingRunsAfterStopReturnsAndARunningRequestFinishesFirst) {
    std::atomic<long> handled{0};
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    // The first request waits inside the handler until the test lets it go;
    // the others only count.
    CommandHandler handler = [&](const Command&) -> std::optional<std::string> {
        if (first.exchange(false)) {
            entered.set_value();
            released.wait();
        }
        ++handled;
        return std::string("ok");
    };
    ApiServer server(0);
    ASSERT_TRUE(server.start(handler));

    // A script that keeps sending requests and reading replies.
    LineClient script(server.actualPort());
    ASSERT_TRUE(script.connected());
    std::atomic<bool> sending{true};
    std::atomic<long> replies{0};
    std::thread writer([&] {
        std::string batch;
        for (int i = 0; i < 64; ++i) batch += "world.getPlayerIds()\n";
        while (sending.load() && script.send(batch)) {
        }
    });
    std::thread reader([&] {
        while (script.readLine(5s)) ++replies;
    });

    ASSERT_EQ(entered.get_future().wait_for(30s), std::future_status::ready);
    auto stopped = std::async(std::launch::async, [&] { server.stop(); });
    EXPECT_EQ(stopped.wait_for(300ms), std::future_status::timeout)
        << "stop() returned while a request was still running";
    release.set_value();
    ASSERT_EQ(stopped.wait_for(30s), std::future_status::ready);
    const long atStop = handled.load();
    EXPECT_GE(atStop, 1);

    // The server closed the connection, which ends both of the script's
    // threads; whatever it still sent is not run.
    sending.store(false);
    writer.join();
    reader.join();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(handled.load(), atStop);
    // Every reply the script read was for a request that ran before stop()
    // returned.
    EXPECT_LE(replies.load(), atStop);
}

}  // namespace
}  // namespace brix::api
