// The program's API port as scripts meet it: how many are served at once,
// which addresses it listens on, and that no script can keep the program
// from ending.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "api/ApiTestSupport.h"
#include "api/Socket.h"

namespace brix::app {
namespace {

using api::testing::exchange;
using api::testing::LineClient;
using testing::RunningProgram;
using testing::TempDir;
using namespace std::chrono_literals;

// A script that keeps sending requests without ever reading a reply must
// not keep SIGTERM from ending the program: the world is saved and the
// process exits while the script is still connected.
TEST(ApiServing, TermEndsTheRunWhileAScriptSendsWithoutReading) {
    TempDir dir;
    const std::string world = (dir.path() / "world.brixworld").string();
    RunningProgram program({"--headless", "--port", "0", "--seed", "3", "--world", world},
                           dir.path());
    const auto port = program.waitForListeningPort();
    ASSERT_TRUE(port.has_value()) << program.standardError();

    // Replies several times longer than their requests fill the way back
    // long before the requests fill the way in: the server has to hold them.
    LineClient script(*port);
    const auto position = exchange(
        script,
        "player.setPos(0.1234567890123,-1.1234567890123,2.1234567890123)\nplayer.getPos()\n", 1);
    ASSERT_EQ(position.size(), 1u);
    ASSERT_GE(position[0].size(), 3 * std::string("player.getPos()\n").size());
    EXPECT_GT(script.sendUntilStalled("player.getPos()\n", 500ms), 1000u);

    program.sendSignal(SIGTERM);
    // The bound only turns a hang into a failure.
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(30)), 0) << program.standardError();
    EXPECT_TRUE(script.waitForClose());
    EXPECT_TRUE(std::filesystem::exists(world));
}

// --clients N serves N scripts side by side; the one after them waits with
// its bytes unread. Without the option one script is served at a time.
TEST(ApiServing, ClientsOptionSetsHowManyScriptsAreServedAtOnce) {
    for (const int limit : {0, 1, 3}) {
        SCOPED_TRACE("--clients " + std::to_string(limit));
        TempDir dir;
        std::vector<std::string> args{"--headless", "--port", "0"};
        if (limit > 0) args.insert(args.end(), {"--clients", std::to_string(limit)});
        RunningProgram program(args, dir.path());
        const auto port = program.waitForListeningPort();
        ASSERT_TRUE(port.has_value()) << program.standardError();

        const int served = limit == 0 ? 1 : limit;
        std::vector<std::unique_ptr<LineClient>> scripts;
        for (int i = 0; i < served; ++i) {
            scripts.push_back(std::make_unique<LineClient>(*port));
            EXPECT_EQ(exchange(*scripts.back(), "world.getPlayerIds()\n", 1),
                      std::vector<std::string>{"0"});
        }
        LineClient next(*port);
        ASSERT_TRUE(next.send("world.getPlayerIds()\n"));
        EXPECT_EQ(next.unreadBytes(300ms), "");
        scripts.front()->close();
        EXPECT_EQ(next.readLine(), "0");

        program.sendSignal(SIGTERM);
        EXPECT_EQ(program.waitForExit(std::chrono::seconds(30)), 0);
    }
}

// Whether a request sent to address:port is answered.
bool answers(const api::IpAddress& address, std::uint16_t port) {
    const api::net::SocketHandle s = api::net::connectTo(address, port);
    if (s == api::net::kInvalidSocket) return false;
    std::string reply;
    if (api::net::sendAll(s, "world.getPlayerIds()\n") &&
        api::net::setReceiveTimeout(s, std::chrono::seconds(10))) {
        char c = 0;
        while (api::net::receiveSome(s, &c, 1).status == api::net::ReceiveStatus::Data &&
               c != '\n') {
            reply += c;
        }
    }
    api::net::closeSocket(s);
    return reply == "0";
}

// By default both loopback addresses and every other local IPv4 address
// reach the API, so "localhost" finds it whichever of ::1 and 127.0.0.1
// comes first. A bound address keeps it to that one (127.0.0.2 stands for another
// interface: it is local, but not the loopback address bound to).
TEST(ApiServing, BindAddressLimitsWhereScriptsCanConnectFrom) {
    struct Case {
        std::vector<std::string> bind;
        bool ipv4Loopback;
        bool otherAddress;
        bool ipv6Loopback;
    };
    for (const Case& c :
         {Case{{}, true, true, true}, Case{{"--bind", "127.0.0.1"}, true, false, false},
          Case{{"--bind", "0.0.0.0"}, true, true, false},
          Case{{"--bind", "::1"}, false, false, true}, Case{{"--bind", "::"}, true, true, true}}) {
        SCOPED_TRACE(c.bind.empty() ? "default" : c.bind[1]);
        TempDir dir;
        std::vector<std::string> args{"--headless", "--port", "0", "--clients", "2"};
        args.insert(args.end(), c.bind.begin(), c.bind.end());
        RunningProgram program(args, dir.path());
        const auto port = program.waitForListeningPort();
        ASSERT_TRUE(port.has_value()) << program.standardError();

        EXPECT_EQ(answers(api::kLoopback, *port), c.ipv4Loopback);
        EXPECT_EQ(answers(api::ipv4Address(127, 0, 0, 2), *port), c.otherAddress);
        EXPECT_EQ(answers(api::kLoopbackIpv6, *port), c.ipv6Loopback);

        program.sendSignal(SIGTERM);
        EXPECT_EQ(program.waitForExit(std::chrono::seconds(30)), 0);
    }
}

#ifndef _WIN32

// The local addresses `ss` lists for listening TCP sockets on the port.
std::set<std::string> listeningAddresses(std::uint16_t port) {
    std::set<std::string> addresses;
    const std::string command = "ss -ltnH 'sport = :" + std::to_string(port) + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return addresses;
    }
    std::string output;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, got);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    // Each line: state, receive queue, send queue, local address, peer address.
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string state, received, sent, local;
        if (fields >> state >> received >> sent >> local) addresses.insert(local);
    }
    return addresses;
}

bool systemHasIpv6Loopback() {
    const api::net::SocketHandle s = api::net::openTcpSocket(api::IpAddress::Family::V6);
    if (s == api::net::kInvalidSocket) return false;
    const bool bound = api::net::bindTo(s, api::kLoopbackIpv6, 0);
    api::net::closeSocket(s);
    return bound;
}

// By default the API is open on every IPv4 interface, as it always was, but
// over IPv6 only on the loopback: a machine's global IPv6 addresses usually
// have no NAT in front of them. "--bind ::" opens every interface.
TEST(ApiServing, ListensOnEveryIpv4InterfaceAndTheIpv6LoopbackByDefault) {
    const bool ipv6 = systemHasIpv6Loopback();
    struct Case {
        std::vector<std::string> bind;
        std::set<std::string> hosts;
    };
    for (const Case& c :
         {Case{{},
               ipv6 ? std::set<std::string>{"0.0.0.0", "[::1]"} : std::set<std::string>{"0.0.0.0"}},
          Case{{"--bind", "::"}, {ipv6 ? "*" : "0.0.0.0"}},
          Case{{"--bind", "127.0.0.1"}, {"127.0.0.1"}}}) {
        SCOPED_TRACE(c.bind.empty() ? "default" : c.bind[1]);
        TempDir dir;
        std::vector<std::string> args{"--headless", "--port", "0"};
        args.insert(args.end(), c.bind.begin(), c.bind.end());
        RunningProgram program(args, dir.path());
        const auto port = program.waitForListeningPort();
        ASSERT_TRUE(port.has_value()) << program.standardError();

        std::set<std::string> expected;
        for (const std::string& host : c.hosts) expected.insert(host + ":" + std::to_string(*port));
        EXPECT_EQ(listeningAddresses(*port), expected);

        program.sendSignal(SIGTERM);
        EXPECT_EQ(program.waitForExit(std::chrono::seconds(30)), 0);
    }
}

#endif

// An address that is not this machine's cannot be listened on: the start-up
// message, then the step that failed and the system's reason.
TEST(ApiServing, BindAddressOfAnotherMachineEndsTheRunWithCodeOne) {
    TempDir dir;
    // 192.0.2.0/24 is reserved for documentation and never a local address.
    RunningProgram program({"--headless", "--port", "0", "--bind", "192.0.2.1"}, dir.path());
    EXPECT_EQ(program.waitForExit(), 1);
    EXPECT_EQ(program.standardError(),
              "Failed to start BRIX API server on port 0.\n"
              "Reason: bind: Cannot assign requested address\n");
    EXPECT_EQ(program.standardOutput(), "");
}

}  // namespace
}  // namespace brix::app
