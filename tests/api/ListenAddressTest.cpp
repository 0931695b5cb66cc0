// Which addresses the server can be reached on: address literals, and real
// connections over IPv6 and IPv4 loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ApiTestSupport.h"
#include "api/IpAddress.h"

namespace brix::api {
namespace {

using namespace std::chrono_literals;
using testing::ServedState;
using Family = IpAddress::Family;

// Builds a V6 address whose last bytes are tail, with zeros before them. For example, a six-byte
// tail fills bytes 10 to 15.
IpAddress ipv6(std::vector<std::uint8_t> tail) {
    // The empty braces zero all bytes.
    IpAddress address{Family::V6, {}};
    for (std::size_t i = 0; i < tail.size(); ++i) {
        address.bytes[address.bytes.size() - tail.size() + i] = tail[i];
    }
    return address;
}

TEST(IpAddress, ParsesIpv4AndIpv6Literals) {
    struct Case {
        const char* text;
        IpAddress expected;
    };
    // Each 16-bit group is stored high byte first.
    IpAddress full{Family::V6, {0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}};
    // Bytes not listed are zero.
    IpAddress leading{Family::V6, {0x20, 0x01, 0x0d, 0xb8}};
    // Hex digits match in either case, and groups may have leading zeros. "::" may stand at either
    // end, and an IPv4 tail gives the same bytes as its hex form.
    const Case cases[] = {
        {"127.0.0.1", kLoopback},
        {"0.0.0.0", kAnyIpv4},
        {"255.255.255.255", ipv4Address(255, 255, 255, 255)},
        {"::1", kLoopbackIpv6},
        {"::", kAnyIpv6},
        {"0:0:0:0:0:0:0:1", kLoopbackIpv6},
        {"0000:0000::0001", kLoopbackIpv6},
        {"2001:db8:1:2:3:4:5:6", full},
        {"2001:DB8:1:2:3:4:5:6", full},
        {"2001:db8::", leading},
        {"2001:db8:0:0:0:0:0:0", leading},
        {"::ffff:127.0.0.1", ipv6({0xff, 0xff, 127, 0, 0, 1})},
        {"::ffff:7f00:1", ipv6({0xff, 0xff, 127, 0, 0, 1})},
        {"1:2:3:4:5:6:7::", IpAddress{Family::V6, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}}},
        {"::2:3:4:5:6:7:8", ipv6({0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseIpAddress(c.text), c.expected) << c.text;
    }
}

// Refused: surrounding spaces, brackets, zone suffixes, octets with leading zeros, more than one
// "::", wrong group counts, groups of five digits, and IPv4 parts anywhere but the last 32 bits
// after six groups or "::".
TEST(IpAddress, RefusesAnythingElse) {
    for (const char* text : {"",
                             "localhost",
                             "127.0.0.256",
                             "127.0.0",
                             "127.0.0.1.5",
                             "127.0.0.01",
                             " 127.0.0.1",
                             "127.0.0.1 ",
                             "::1 ",
                             "[::1]",
                             ":",
                             ":::",
                             "::1::",
                             "1::2::3",
                             ":1::",
                             "1::2:",
                             "1:2:3:4:5:6:7:8:9",
                             "1:2:3:4:5:6:7",
                             "1:2:3:4:5:6:7:8::",
                             "::1:2:3:4:5:6:7:8",
                             "12345::",
                             "g::",
                             "fe80::1%eth0",
                             "::127.0.0.1.2",
                             "1.2.3.4::",
                             "::ffff:127.0.0.01",
                             "1:2:3:4:5:6:7:1.2.3.4",
                             "-1::"}) {
        EXPECT_EQ(parseIpAddress(text), std::nullopt) << '"' << text << '"';
    }
}

// One script's connection to address:port.
class Client {
public:
    // connectTo may give kInvalidSocket, which connected() reports.
    Client(const IpAddress& address, std::uint16_t port) : socket_(net::connectTo(address, port)) {}
    ~Client() { close(); }
    // Copying is disabled because two copies would close one handle twice.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return socket_ != net::kInvalidSocket; }
    bool send(std::string_view bytes) { return connected() && net::sendAll(socket_, bytes); }

    // One reply line, or nothing when none came within the wait.
    std::optional<std::string> readLine(std::chrono::milliseconds wait) {
        // The timeout is set on the socket, so each one-byte read may wait that long.
        if (!connected() || !net::setReceiveTimeout(socket_, wait)) return std::nullopt;
        std::string line;
        char c = 0;
        while (true) {
            // Reads single bytes so that nothing past the line feed is taken from the socket. The
            // next readLine then starts at the next reply.
            const net::ReceiveResult got = net::receiveSome(socket_, &c, 1);
            // A timeout, a close or an error all give nothing, and any partial line is dropped.
            if (got.status != net::ReceiveStatus::Data) return std::nullopt;
            if (c == '\n') return line;
            line += c;
        }
    }

    void close() {
        if (connected()) net::closeSocket(socket_);
        // Resetting the handle makes a second close, such as the destructor's, do nothing.
        socket_ = net::kInvalidSocket;
    }

private:
    net::SocketHandle socket_;
};

// The reply to one request sent to address:port; nothing when the
// connection is refused.
std::optional<std::string> ask(const IpAddress& address, std::uint16_t port) {
    Client client(address, port);
    // A refused connection fails the send and gives nothing.
    if (!client.send("world.getPlayerIds()\n")) return std::nullopt;
    return client.readLine(10s);
}

bool systemHasIpv6Loopback() {
    const net::SocketHandle s = net::openTcpSocket(Family::V6);
    if (s == net::kInvalidSocket) return false;
    // Port 0 lets the system pick any free port. Only whether the bind succeeds matters.
    const bool bound = net::bindTo(s, kLoopbackIpv6, 0);
    net::closeSocket(s);
    return bound;
}

// By default both loopback addresses answer, so a client that tries ::1
// first for "localhost" is served at once; a bound address keeps the other
// family out.
TEST(ApiServer, ListensOnTheAddressesItIsBoundTo) {
    if (!systemHasIpv6Loopback()) GTEST_SKIP() << "this system has no IPv6 loopback";
    struct Case {
        const char* name;
        std::optional<IpAddress> bind;
        bool ipv6Answers;
        bool ipv4Answers;
    };
    // The default and "::" answer both families. "::1" answers only IPv6, and the IPv4 addresses
    // answer only IPv4.
    for (const Case& c :
         {Case{"default", std::nullopt, true, true}, Case{"::", kAnyIpv6, true, true},
          Case{"::1", kLoopbackIpv6, true, false}, Case{"127.0.0.1", kLoopback, false, true},
          Case{"0.0.0.0", kAnyIpv4, false, true}}) {
        SCOPED_TRACE(c.name);
        ServerOptions options;
        // Without a bind address the server keeps its default.
        if (c.bind) options.bindAddress = *c.bind;
        ServedState served(options);
        ASSERT_TRUE(served.started()) << served.server().failureReason();
        // The reply to world.getPlayerIds() when the server answers.
        const std::optional<std::string> yes = "0";
        EXPECT_EQ(ask(kLoopbackIpv6, served.port()), c.ipv6Answers ? yes : std::nullopt);
        EXPECT_EQ(ask(kLoopback, served.port()), c.ipv4Answers ? yes : std::nullopt);
        // Refused at once, not left waiting in a queue.
        if (!c.ipv6Answers) {
            // A temporary Client whose connect fails at once.
            EXPECT_FALSE(Client(kLoopbackIpv6, served.port()).connected());
        }
        if (!c.ipv4Answers) {
            EXPECT_FALSE(Client(kLoopback, served.port()).connected());
        }
    }
}

// The client limit counts connections of both families together.
TEST(ApiServer, ClientLimitCountsIpv6AndIpv4Together) {
    if (!systemHasIpv6Loopback()) GTEST_SKIP() << "this system has no IPv6 loopback";
    // The 2 sets the first member of ServerOptions; the third connections below find no place.
    ServedState served(ServerOptions{2});
    ASSERT_TRUE(served.started()) << served.server().failureReason();
    Client overIpv6(kLoopbackIpv6, served.port());
    Client overIpv4(kLoopback, served.port());
    // One connection of each family takes both places.
    for (Client* client : {&overIpv6, &overIpv4}) {
        ASSERT_TRUE(client->send("world.getPlayerIds()\n"));
        EXPECT_EQ(client->readLine(10s), "0");
    }
    for (const IpAddress& address : {kLoopbackIpv6, kLoopback}) {
        Client third(address, served.port());
        ASSERT_TRUE(third.send("world.getPlayerIds()\n"));
        // A third connection of either family gets no reply while both places are held.
        EXPECT_EQ(third.readLine(300ms), std::nullopt);
    }
    Client waiting(kLoopback, served.port());
    ASSERT_TRUE(waiting.send("world.getPlayerIds()\n"));
    EXPECT_EQ(waiting.readLine(300ms), std::nullopt);
    overIpv6.close();
    // The place freed by the IPv6 connection goes to the waiting IPv4 one.
    EXPECT_EQ(waiting.readLine(10s), "0");
}

}  // namespace
}  // namespace brix::api
