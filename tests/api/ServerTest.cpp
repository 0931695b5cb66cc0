// Server behaviour over real loopback sockets: line cutting, one client at
// a time, start failures, stopping, and clients that misbehave.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ApiTestSupport.h"
#include "api/LineSplitter.h"

namespace brix::api {
namespace {

using game::GameState;
using testing::exchange;
using testing::ServedState;
using testing::TestClient;
using namespace std::chrono_literals;

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(ApiServer, RepliesInRequestOrderWhateverTheSegmentation) {
    ServedState served;
    ASSERT_TRUE(served.started());
    served.withState([](GameState& s) { s.setBlock(128, 64, 128, 4, 0); });
    TestClient client(served.port());

    ASSERT_TRUE(client.send("world.getBlock(0,0,0)\nworld.getHeight(0,0)\n"));
    EXPECT_EQ(client.readLine(), "4");
    EXPECT_EQ(client.readLine(), "1");

    // One request dribbled in byte by byte runs when its line feed arrives.
    for (const char c : std::string("world.getBlock(0,0,0)\r")) {
        ASSERT_TRUE(client.send(std::string(1, c)));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(client.send("\n"));
    EXPECT_EQ(client.readLine(), "4");

    // Empty and blank lines get no reply and do not disturb later requests.
    EXPECT_EQ(exchange(client, "\n \t\r\n\r\nworld.getBlock(0,0,0)\r\n", 1),
              std::vector<std::string>{"4"});
}

TEST(ApiServer, UnfinishedLastRequestIsNeverRun) {
    ServedState served;
    ASSERT_TRUE(served.started());
    {
        TestClient first(served.port());
        ASSERT_TRUE(first.send("world.setBlock(0,0,0,1)\nworld.setBlock(1,0,0,1)"));
    }
    // The second client is served only after the first one is done.
    TestClient second(served.port());
    EXPECT_EQ(exchange(second, "world.getBlock(0,0,0)\nworld.getBlock(1,0,0)\n", 2),
              (std::vector<std::string>{"1", "0"}));
}

TEST(ApiServer, ServesOneClientAtATime) {
    ServedState served;
    ASSERT_TRUE(served.started());
    TestClient a(served.port());
    EXPECT_EQ(exchange(a, "world.getPlayerIds()\n", 1), std::vector<std::string>{"0"});

    TestClient b(served.port());
    ASSERT_TRUE(b.connected());
    ASSERT_TRUE(b.send("world.setBlock(0,0,0,2)\nworld.getBlock(0,0,0)\nplayer.getPos()\n"));
    EXPECT_EQ(b.unreadBytes(300ms), "");
    // A is still served while B waits.
    EXPECT_EQ(exchange(a, "world.getBlock(0,0,0)\n", 1), std::vector<std::string>{"0"});

    a.close();
    EXPECT_EQ(b.readLine(), "2");
    EXPECT_EQ(b.readLine(), "-128,-64,-128");
}

TEST(ApiServer, PortZeroBindsAPortTheSystemChose) {
    ServedState served;
    ASSERT_TRUE(served.started());
    EXPECT_NE(served.port(), 0);
    TestClient client(served.port());
    EXPECT_EQ(exchange(client, "world.getPlayerIds()\n", 1), std::vector<std::string>{"0"});
}

TEST(ApiServer, StartFailsWithoutHoldingAnything) {
    GameState state;
    std::mutex mutex;

    // A port another socket listens on cannot be bound.
    const net::SocketHandle other = net::openTcpSocket();
    ASSERT_NE(other, net::kInvalidSocket);
    ASSERT_TRUE(net::bindAllInterfaces(other, 0));
    ASSERT_TRUE(net::listenOn(other, 1));
    const auto busyPort = net::boundPort(other);
    ASSERT_TRUE(busyPort.has_value());
    ApiServer blocked(*busyPort);
    EXPECT_FALSE(blocked.start(makeCommandHandler(state, mutex)));
    blocked.stop();
    net::closeSocket(other);

    ApiServer noHandler(0);
    EXPECT_FALSE(noHandler.start(CommandHandler{}));

    ApiServer twice(0);
    ASSERT_TRUE(twice.start(makeCommandHandler(state, mutex)));
    EXPECT_FALSE(twice.start(makeCommandHandler(state, mutex)));
    TestClient client(twice.actualPort());
    EXPECT_EQ(exchange(client, "world.getPlayerIds()\n", 1), std::vector<std::string>{"0"});
}

// stop() must return even while the thread sits in accept, or serves an
// idle client; the bound only turns a hang into a failure.
TEST(ApiServer, StopReturnsWhileAcceptingOrServingAnIdleClient) {
    for (const bool withClient : {false, true}) {
        SCOPED_TRACE(withClient ? "idle client" : "no client");
        GameState state;
        std::mutex mutex;
        ApiServer server(0);
        ASSERT_TRUE(server.start(makeCommandHandler(state, mutex)));
        std::optional<TestClient> client;
        if (withClient) {
            client.emplace(server.actualPort());
            EXPECT_EQ(exchange(*client, "world.getPlayerIds()\n", 1),
                      std::vector<std::string>{"0"});
        }
        auto stopped = std::async(std::launch::async, [&] { server.stop(); });
        ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
        server.stop();  // a second stop does nothing
        if (client) {
            EXPECT_TRUE(client->waitForClose());
        }
        EXPECT_EQ(net::connectLoopback(server.actualPort()), net::kInvalidSocket);
    }
}

// A line may be up to 1 MiB long; a longer one closes the connection
// unexecuted, and the server goes on with the next client.
TEST(ApiServer, LinesLongerThanOneMebibyteCloseTheConnection) {
    ServedState served;
    ASSERT_TRUE(served.started());
    const std::string prefix = "chat.post(";
    const std::string longest = prefix + std::string(kMiB - prefix.size() - 1, 'a') + ")";
    ASSERT_EQ(longest.size(), kMiB);
    {
        TestClient client(served.port());
        EXPECT_EQ(exchange(client, longest + "\n", 0), std::vector<std::string>{});
    }
    served.withState([&](GameState& s) {
        ASSERT_EQ(s.chatMessages().size(), 1u);
        EXPECT_EQ(s.chatMessages()[0].size(), kMiB - prefix.size() - 1);
    });

    const std::string tooLong = prefix + std::string(kMiB - prefix.size(), 'b') + ")";
    for (const bool withFeed : {true, false}) {
        SCOPED_TRACE(withFeed ? "line feed at the end" : "no line feed");
        TestClient client(served.port());
        ASSERT_TRUE(client.send("world.getBlock(0,0,0)\n" + tooLong + (withFeed ? "\n" : "")));
        EXPECT_EQ(client.readLine(), "0");
        EXPECT_TRUE(client.waitForClose());
    }
    served.withState([](GameState& s) { EXPECT_EQ(s.chatMessages().size(), 1u); });

    // A client that streams bytes without any line feed is cut off too.
    {
        TestClient client(served.port());
        const std::string chunk(64 * 1024, 'x');
        bool closed = false;
        for (int i = 0; i < 64 && !closed; ++i) closed = !client.send(chunk);
        EXPECT_TRUE(closed || client.waitForClose());
    }
    TestClient next(served.port());
    EXPECT_EQ(exchange(next, "world.getPlayerIds()\n", 1), std::vector<std::string>{"0"});
}

// A client that leaves while its replies are on the way must not take the
// process down (the send must not raise SIGPIPE) nor stop the server.
TEST(ApiServer, PeerThatVanishesDuringRepliesEndsOnlyItsConnection) {
    ServedState served;
    ASSERT_TRUE(served.started());
    for (int round = 0; round < 2; ++round) {
        // A reply of several MiB cannot leave in one send. The client has
        // closed before it is built (the test holds the state lock), so its
        // first bytes draw a reset and the next send hits a dead peer.
        std::unique_lock<std::mutex> hold = served.lockState();
        for (int i = 0; i < 300000; ++i) served.stateUnlocked().addBlockHit({i, 1, 2, 1, 0});
        {
            TestClient client(served.port());
            ASSERT_TRUE(client.send("events.block.hits()\n"));
        }
        std::this_thread::sleep_for(50ms);
        hold.unlock();
    }
    TestClient next(served.port());
    EXPECT_EQ(exchange(next, "world.getPlayerIds()\n", 1), std::vector<std::string>{"0"});
    served.withState([](GameState& s) { EXPECT_TRUE(s.pollBlockHits().empty()); });
}

TEST(LineSplitter, SameLinesWhateverTheChunking) {
    const std::string stream = "a(1)\r\n\nlong line here\nx\ny";
    const std::vector<std::string> expected = {"a(1)\r", "", "long line here", "x"};
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, stream.size()}) {
        LineSplitter splitter(64);
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            const auto status = splitter.feed(std::string_view(stream).substr(at, chunk),
                                              [&](std::string_view line) {
                                                  lines.emplace_back(line);
                                                  return true;
                                              });
            EXPECT_EQ(status, LineSplitter::Status::Ok);
        }
        EXPECT_EQ(lines, expected) << "chunk " << chunk;
        EXPECT_EQ(splitter.pendingBytes(), 1u);
    }
}

TEST(LineSplitter, CapCountsTheBytesOfOneLine) {
    const auto ignore = [](std::string_view) { return true; };
    LineSplitter splitter(4);
    EXPECT_EQ(splitter.feed("abcd\nab", ignore), LineSplitter::Status::Ok);
    EXPECT_EQ(splitter.feed("cd", ignore), LineSplitter::Status::Ok);
    EXPECT_EQ(splitter.feed("\nabcde", ignore), LineSplitter::Status::LineTooLong);
    EXPECT_EQ(splitter.pendingBytes(), 0u);

    LineSplitter fed(4);
    EXPECT_EQ(fed.feed("abcde\nx\n", ignore), LineSplitter::Status::LineTooLong);

    int seen = 0;
    LineSplitter stopping(4);
    EXPECT_EQ(stopping.feed("a\nb\nc\n",
                            [&](std::string_view) {
                                ++seen;
                                return seen < 2;
                            }),
              LineSplitter::Status::Stopped);
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace brix::api
