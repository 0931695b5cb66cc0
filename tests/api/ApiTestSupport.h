#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/ApiServer.h"
#include "api/CommandDispatcher.h"
#include "api/Socket.h"
#include "game/SharedGameState.h"
#include "support/LineClient.h"

namespace brix::api::testing {

using LineClient = ::brix::testing::LineClient;

// A real GameState served by a real server on a port the system picks.
class ServedState {
public:
    explicit ServedState(ServerOptions options = {}) : server_(0, options) {
        started_ = server_.start(makeCommandHandler(shared_));
    }

    bool started() const { return started_; }
    std::uint16_t port() const { return server_.actualPort(); }
    ApiServer& server() { return server_; }

    template <typename Fn>
    auto withState(Fn&& fn) {
        return shared_.withLocked(std::forward<Fn>(fn));
    }

    // For tests that must keep the server waiting on the lock.
    game::SharedGameState::Guard lockState() { return shared_.lock(); }

private:
    game::SharedGameState shared_;
    ApiServer server_;  // destroyed first: stops before the state goes
    bool started_ = false;
};

// The marker query sent after the requests under test: its reply comes
// last, so a reply from a request that must stay silent shows up as an
// extra line before it. It reads a cell far below the world.
inline constexpr std::string_view kMarkerRequest = "world.getBlockWithData(0,-1000,0)\n";
inline constexpr std::string_view kMarkerReply = "0,0";

// Sends the request lines, then the marker, and returns the reply lines
// that came before the marker's reply. Fails the test when the marker reply
// does not arrive as line expectedReplies + 1 or anything follows it.
inline std::vector<std::string> exchange(
    LineClient& client, std::string_view requests, std::size_t expectedReplies,
    std::chrono::milliseconds replyWait = std::chrono::seconds(10)) {
    std::vector<std::string> replies;
    EXPECT_TRUE(client.send(std::string(requests) + std::string(kMarkerRequest)));
    for (std::size_t i = 0; i <= expectedReplies; ++i) {
        const auto line = client.readLine(replyWait);
        if (!line) {
            ADD_FAILURE() << "reply " << i << " missing after: " << requests;
            return replies;
        }
        replies.push_back(*line);
    }
    EXPECT_EQ(replies.back(), kMarkerReply) << "unexpected reply order for: " << requests;
    EXPECT_EQ(client.unreadBytes(std::chrono::milliseconds(20)), "")
        << "extra replies for: " << requests;
    replies.pop_back();
    return replies;
}

}  // namespace brix::api::testing
