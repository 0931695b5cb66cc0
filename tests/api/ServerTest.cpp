// Server behaviour over real loopback sockets: line cutting, one client at
// a time, start failures, stopping, and clients that misbehave.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ApiTestSupport.h"
#include "api/LineSplitter.h"

namespace brix::api {
namespace {

using game::GameState;
using testing::exchange;
using testing::kMarkerReply;
using testing::kMarkerRequest;
using testing::LineClient;
using testing::ServedState;
using namespace std::chrono_literals;

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(ApiServer, RepliesInRequestOrderWhateverTheSegmentation) {
    ServedState served;
    ASSERT_TRUE(served.started());
    served.withState([](GameState& s) { s.setBlock(128, 64, 128, 4, 0); });
    LineClient client(served.port());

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
        LineClient first(served.port());
        ASSERT_TRUE(first.send("world.setBlock(0,0,0,1)\nworld.setBlock(1,0,0,1)"));
    }
    // The second client is served only after the first one is done.
    LineClient second(served.port());
    EXPECT_EQ(exchange(second, "world.getBlock(0,0,0)\nworld.getBlock(1,0,0)\n", 2),
              (std::vector<std::string>{"1", "0"}));
}

TEST(ApiServer, ServesOneClientAtATime) {
    ServedState served;
    ASSERT_TRUE(served.started());
    LineClient a(served.port());
    EXPECT_EQ(exchange(a, "world.getPlayerIds()\n", 1), std::vector<std::string>{"0"});

    LineClient b(served.port());
    ASSERT_TRUE(b.connected());
    ASSERT_TRUE(b.send("world.setBlock(0,0,0,2)\nworld.getBlock(0,0,0)\nplayer.getPos()\n"));
    EXPECT_EQ(b.unreadBytes(300ms), "");
    // A is still served while B waits.
    EXPECT_EQ(exchange(a, "world.getBlock(0,0,0)\n", 1), std::vector<std::string>{"0"});

    a.close();
    EXPECT_EQ(b.readLine(), "2");
    EXPECT_EQ(b.readLine(), "-128,-64,-128");
}

// With room for N connections, N scripts are served side by side and the
// next one waits, unread, until one of them leaves.
TEST(ApiServer, ServesUpToTheClientLimitSideBySide) {
    for (const std::size_t limit : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        SCOPED_TRACE("clients " + std::to_string(limit));
        ServedState served(ServerOptions{limit});
        ASSERT_TRUE(served.started());
        std::vector<std::unique_ptr<LineClient>> clients;
        for (std::size_t i = 0; i < limit; ++i) {
            clients.push_back(std::make_unique<LineClient>(served.port()));
            EXPECT_EQ(exchange(*clients.back(), "world.getPlayerIds()\n", 1),
                      std::vector<std::string>{"0"});
        }
        LineClient waiting(served.port());
        ASSERT_TRUE(waiting.connected());
        ASSERT_TRUE(waiting.send("world.setBlock(0,0,0,3)\nworld.getBlock(0,0,0)\n"));
        EXPECT_EQ(waiting.unreadBytes(300ms), "");
        // Its request has not run either: none of its bytes were read.
        EXPECT_EQ(exchange(*clients.front(), "world.getBlock(0,0,0)\n", 1),
                  std::vector<std::string>{"0"});
        clients.back()->close();
        EXPECT_EQ(waiting.readLine(), "3");
    }
}

// A script that floods the server with slow requests gets one of them run
// between each two of a quiet script's, instead of all of them first.
TEST(ApiServer, AFloodingClientDoesNotStarveAQuietOne) {
    ServedState served(ServerOptions{2});
    ASSERT_TRUE(served.started());
    LineClient flood(served.port());
    LineClient quiet(served.port());
    EXPECT_EQ(exchange(quiet, "world.getPlayerIds()\n", 1), std::vector<std::string>{"0"});

    std::string requests;
    for (int i = 0; i < 30; ++i) {
        requests +=
            "world.setBlocks(-20,0,-20,20,40,20,1)\nworld.setBlocks(-20,0,-20,20,40,20,0)\n";
    }
    ASSERT_TRUE(flood.send(requests + "world.getBlock(0,0,0)\n"));
    ASSERT_TRUE(quiet.send("world.getHeight(0,0)\n"));
    EXPECT_TRUE(quiet.readLine(60s).has_value());
    // The flood's last request is far from done when the quiet one is answered.
    EXPECT_EQ(flood.unreadBytes(0ms), "");
    EXPECT_EQ(flood.readLine(300s), "0");
}

// A script that sends without ever reading is not read further once its
// replies pile up; another script is served meanwhile, and every reply of
// the first is still there, in order, when it reads at last.
TEST(ApiServer, ClientThatDoesNotReadIsHeldBackWithoutLosingReplies) {
    ServedState served(ServerOptions{2});
    ASSERT_TRUE(served.started());
    LineClient writer(served.port());
    const std::size_t sent = writer.sendUntilStalled("player.getPos()\n", 500ms);
    EXPECT_GT(sent, 1000u);

    LineClient other(served.port());
    const auto position = exchange(other, "player.getPos()\n", 1);
    ASSERT_EQ(position.size(), 1u);

    // The server takes more only as replies are read: send from beside.
    auto rest = std::async(std::launch::async,
                           [&] { return writer.sendUnsentTail() && writer.send(kMarkerRequest); });
    std::size_t replies = 0;
    while (true) {
        const auto line = writer.readLine(30s);
        ASSERT_TRUE(line.has_value()) << "after " << replies << " replies";
        if (*line == kMarkerReply) break;
        ASSERT_EQ(*line, position[0]) << "reply " << replies;
        ++replies;
    }
    EXPECT_TRUE(rest.get());
    // The line cut in half by the stall is completed by the tail.
    EXPECT_GE(replies, sent);
    EXPECT_LE(replies, sent + 1);
}

// Scripts that connect while the one served holds the connection wait in
// the listen queue; a burst of them connects at once instead of stalling
// on retransmitted connection requests.
TEST(ApiServer, ManyWaitingConnectionsAreQueuedAndServedInTurn) {
    ServedState served;
    ASSERT_TRUE(served.started());
    auto holder = std::make_unique<LineClient>(served.port());
    EXPECT_EQ(exchange(*holder, "world.getPlayerIds()\n", 1), std::vector<std::string>{"0"});

    constexpr int kWaiting = 40;
    std::vector<std::unique_ptr<LineClient>> waiting;
    auto connecting = std::async(std::launch::async, [&] {
        for (int i = 0; i < kWaiting; ++i) {
            waiting.push_back(std::make_unique<LineClient>(served.port()));
            if (!waiting.back()->connected()) return false;
            if (!waiting.back()->send("world.getBlock(0,0,0)\n")) return false;
        }
        return true;
    });
    const bool allConnected = connecting.wait_for(20s) == std::future_status::ready;
    holder.reset();  // lets a stalled connect go on before the test ends
    ASSERT_TRUE(allConnected) << "connects stalled while one client was served";
    ASSERT_TRUE(connecting.get());
    for (int i = 0; i < kWaiting; ++i) {
        EXPECT_EQ(waiting[static_cast<std::size_t>(i)]->readLine(), "0") << "client " << i;
        waiting[static_cast<std::size_t>(i)]->close();
    }
}

TEST(ApiServer, PortZeroBindsAPortTheSystemChose) {
    ServedState served;
    ASSERT_TRUE(served.started());
    EXPECT_NE(served.port(), 0);
    LineClient client(served.port());
    EXPECT_EQ(exchange(client, "world.getPlayerIds()\n", 1), std::vector<std::string>{"0"});
}

TEST(ApiServer, StartFailsWithoutHoldingAnything) {
    game::SharedGameState shared;

    // A port another socket listens on cannot be bound.
    const net::SocketHandle other = net::openTcpSocket();
    ASSERT_NE(other, net::kInvalidSocket);
    ASSERT_TRUE(net::bindAllInterfaces(other, 0));
    ASSERT_TRUE(net::listenOn(other, 1));
    const auto busyPort = net::boundPort(other);
    ASSERT_TRUE(busyPort.has_value());
    ApiServer blocked(*busyPort);
    EXPECT_FALSE(blocked.start(makeCommandHandler(shared)));
    blocked.stop();
    net::closeSocket(other);

    ApiServer noHandler(0);
    EXPECT_FALSE(noHandler.start(CommandHandler{}));

    ApiServer twice(0);
    ASSERT_TRUE(twice.start(makeCommandHandler(shared)));
    EXPECT_FALSE(twice.start(makeCommandHandler(shared)));
    LineClient client(twice.actualPort());
    EXPECT_EQ(exchange(client, "world.getPlayerIds()\n", 1), std::vector<std::string>{"0"});
}

// stop() must return even while the thread waits for a connection, serves
// an idle client, or holds replies a client does not read; the bound only
// turns a hang into a failure.
TEST(ApiServer, StopReturnsWhateverTheClientsDo) {
    enum class Client { None, Idle, NeverReads };
    for (const Client kind : {Client::None, Client::Idle, Client::NeverReads}) {
        SCOPED_TRACE(static_cast<int>(kind));
        game::SharedGameState shared;
        ApiServer server(0);
        ASSERT_TRUE(server.start(makeCommandHandler(shared)));
        std::optional<LineClient> client;
        if (kind != Client::None) {
            client.emplace(server.actualPort());
            EXPECT_EQ(exchange(*client, "world.getPlayerIds()\n", 1),
                      std::vector<std::string>{"0"});
        }
        if (kind == Client::NeverReads) {
            EXPECT_GT(client->sendUntilStalled("player.getPos()\n", 500ms), 1000u);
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
        LineClient client(served.port());
        EXPECT_EQ(exchange(client, longest + "\n", 0), std::vector<std::string>{});
    }
    served.withState([&](GameState& s) {
        ASSERT_EQ(s.chatMessages().size(), 1u);
        EXPECT_EQ(s.chatMessages()[0].size(), kMiB - prefix.size() - 1);
    });

    const std::string tooLong = prefix + std::string(kMiB - prefix.size(), 'b') + ")";
    for (const bool withFeed : {true, false}) {
        SCOPED_TRACE(withFeed ? "line feed at the end" : "no line feed");
        LineClient client(served.port());
        ASSERT_TRUE(client.send("world.getBlock(0,0,0)\n" + tooLong + (withFeed ? "\n" : "")));
        EXPECT_EQ(client.readLine(), "0");
        EXPECT_TRUE(client.waitForClose());
    }
    served.withState([](GameState& s) { EXPECT_EQ(s.chatMessages().size(), 1u); });

    // A client that streams bytes without any line feed is cut off too.
    {
        LineClient client(served.port());
        const std::string chunk(64 * 1024, 'x');
        bool closed = false;
        for (int i = 0; i < 64 && !closed; ++i) closed = !client.send(chunk);
        EXPECT_TRUE(closed || client.waitForClose());
    }
    // The server builds both multi-MiB replies before it takes this
    // connection; a sanitizer build on a busy machine needs a while for that.
    LineClient next(served.port());
    EXPECT_EQ(exchange(next, "world.getPlayerIds()\n", 1, 60s), std::vector<std::string>{"0"});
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
        std::optional<game::SharedGameState::Guard> hold = served.lockState();
        for (int i = 0; i < 300000; ++i) (*hold)->addBlockHit({i, 1, 2, 1, 0});
        {
            LineClient client(served.port());
            ASSERT_TRUE(client.send("events.block.hits()\n"));
        }
        std::this_thread::sleep_for(50ms);
        hold.reset();
    }
    // The server builds both multi-MiB replies before it takes this
    // connection; a sanitizer build on a busy machine needs a while for that.
    LineClient next(served.port());
    EXPECT_EQ(exchange(next, "world.getPlayerIds()\n", 1, 60s), std::vector<std::string>{"0"});
    served.withState([](GameState& s) { EXPECT_TRUE(s.pollBlockHits().empty()); });
}

// Takes every line the splitter has; NeedMore or LineTooLong ends the take.
LineSplitter::Status takeLines(LineSplitter& splitter, std::vector<std::string>& lines) {
    while (true) {
        const LineSplitter::Next next = splitter.next();
        if (next.status != LineSplitter::Status::Line) return next.status;
        lines.emplace_back(next.line);
    }
}

TEST(LineSplitter, SameLinesWhateverTheChunking) {
    const std::string stream = "a(1)\r\n\nlong line here\nx\ny";
    const std::vector<std::string> expected = {"a(1)\r", "", "long line here", "x"};
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, stream.size()}) {
        LineSplitter splitter(64);
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            splitter.append(std::string_view(stream).substr(at, chunk));
            EXPECT_EQ(takeLines(splitter, lines), LineSplitter::Status::NeedMore);
        }
        EXPECT_EQ(lines, expected) << "chunk " << chunk;
        EXPECT_EQ(splitter.pendingBytes(), 1u);
    }
}

// Lines are handed out one at a time, so a server can take turns between
// connections; bytes that arrive meanwhile join the unfinished line.
TEST(LineSplitter, HandsOutOneLineAtATime) {
    LineSplitter splitter(64);
    splitter.append("first\nsecond\nthi");
    const LineSplitter::Next first = splitter.next();
    ASSERT_EQ(first.status, LineSplitter::Status::Line);
    EXPECT_EQ(first.line, "first");
    EXPECT_EQ(splitter.pendingBytes(), 10u);
    const LineSplitter::Next second = splitter.next();
    ASSERT_EQ(second.status, LineSplitter::Status::Line);
    EXPECT_EQ(second.line, "second");
    EXPECT_EQ(splitter.next().status, LineSplitter::Status::NeedMore);
    splitter.append("rd\n");
    std::vector<std::string> rest;
    EXPECT_EQ(takeLines(splitter, rest), LineSplitter::Status::NeedMore);
    EXPECT_EQ(rest, std::vector<std::string>{"third"});
    EXPECT_EQ(splitter.pendingBytes(), 0u);
}

TEST(LineSplitter, CapCountsTheBytesOfOneLine) {
    std::vector<std::string> lines;
    LineSplitter splitter(4);
    splitter.append("abcd\nab");
    EXPECT_EQ(takeLines(splitter, lines), LineSplitter::Status::NeedMore);
    splitter.append("cd");
    EXPECT_EQ(takeLines(splitter, lines), LineSplitter::Status::NeedMore);
    splitter.append("\nabcde");
    EXPECT_EQ(takeLines(splitter, lines), LineSplitter::Status::LineTooLong);
    EXPECT_EQ(lines, (std::vector<std::string>{"abcd", "abcd"}));
    EXPECT_EQ(splitter.pendingBytes(), 0u);

    LineSplitter fed(4);
    fed.append("abcde\nx\n");
    EXPECT_EQ(takeLines(fed, lines), LineSplitter::Status::LineTooLong);
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
}  // namespace brix::api
