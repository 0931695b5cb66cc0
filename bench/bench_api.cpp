// Speed of the BRIX API on loopback: the round trip of one world.getBlock
// query next to a bare echo of a line of the same size, and pipelined
// queries on one connection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchClient.h"
#include "api/ApiServer.h"
#include "api/CommandDispatcher.h"
#include "api/Socket.h"
#include "game/SharedGameState.h"

namespace {

using namespace brix;
using api::net::SocketHandle;
using bench::connectTo;
using bench::readLines;

constexpr std::string_view kQuery = "world.getBlock(0,0,0)\n";

// Echoes every byte back, one connection at a time: the floor any
// request-reply exchange on loopback can reach.
class EchoServer {
public:
    EchoServer() {
        listener_ = api::net::openTcpSocket();
        api::net::setReuseAddress(listener_);
        api::net::bindAllInterfaces(listener_, 0);
        api::net::listenOn(listener_, 4);
        port_ = api::net::boundPort(listener_).value_or(0);
        thread_ = std::thread([this] { run(); });
    }
    ~EchoServer() {
        stopping_ = true;
        api::net::shutdownSocket(listener_);
        thread_.join();
        api::net::closeSocket(listener_);
    }
    std::uint16_t port() const { return port_; }

private:
    void run() {
        while (!stopping_) {
            const auto accepted = api::net::acceptConnection(listener_);
            if (accepted.status != api::net::AcceptStatus::Accepted) continue;
            api::net::setNoDelay(accepted.connection);
            char buffer[4096];
            while (true) {
                const auto r = api::net::receiveSome(accepted.connection, buffer, sizeof buffer);
                if (r.status != api::net::ReceiveStatus::Data) break;
                if (!api::net::sendAll(accepted.connection, std::string_view(buffer, r.size)))
                    break;
            }
            api::net::closeSocket(accepted.connection);
        }
    }

    SocketHandle listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A generated world behind the real server, built once for all benchmarks.
struct ServedWorld {
    game::SharedGameState shared;
    api::ApiServer server{0};
    ServedWorld() {
        shared.lock()->newWorld(42);
        server.start(api::makeCommandHandler(shared));
    }
};

ServedWorld& servedWorld() {
    static ServedWorld world;
    return world;
}

EchoServer& echoServer() {
    static EchoServer echo;
    return echo;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

bool roundTrip(SocketHandle s, std::string_view line) {
    return api::net::sendAll(s, line) && readLines(s, 1);
}

void BM_EchoRoundTrip(benchmark::State& st) {
    const SocketHandle s = connectTo(echoServer().port());
    const std::string line(kQuery.size() - 1, 'x');
    for (auto _ : st) {
        if (!roundTrip(s, line + "\n")) st.SkipWithError("echo connection lost");
    }
    api::net::closeSocket(s);
}
BENCHMARK(BM_EchoRoundTrip)->UseRealTime();

void BM_GetBlockRoundTrip(benchmark::State& st) {
    const SocketHandle s = connectTo(servedWorld().server.actualPort());
    for (auto _ : st) {
        if (!roundTrip(s, kQuery)) st.SkipWithError("API connection lost");
    }
    api::net::closeSocket(s);
}
BENCHMARK(BM_GetBlockRoundTrip)->UseRealTime();

// Both round trips within each iteration, so that the two see the same
// machine load. The counters are medians, so that the few exchanges a busy
// machine stalls do not decide the figure; the ratio is query over echo.
void BM_GetBlockVersusEcho(benchmark::State& st) {
    const SocketHandle api = connectTo(servedWorld().server.actualPort());
    const SocketHandle echo = connectTo(echoServer().port());
    const std::string echoLine = std::string(kQuery.size() - 1, 'x') + "\n";
    std::vector<double> echoTimes;
    std::vector<double> queryTimes;
    bool echoFirst = true;
    for (auto _ : st) {
        // The first exchange after a pause pays more for waking threads up,
        // so the two take turns at going first.
        const auto timed = [](SocketHandle s, std::string_view line, bool& ok) {
            const auto start = std::chrono::steady_clock::now();
            ok = roundTrip(s, line);
            return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                             start)
                .count();
        };
        bool echoed = false;
        bool answered = false;
        if (echoFirst) {
            echoTimes.push_back(timed(echo, echoLine, echoed));
            queryTimes.push_back(timed(api, kQuery, answered));
        } else {
            queryTimes.push_back(timed(api, kQuery, answered));
            echoTimes.push_back(timed(echo, echoLine, echoed));
        }
        echoFirst = !echoFirst;
        if (!echoed || !answered) st.SkipWithError("connection lost");
    }
    const double echoMedian = median(echoTimes);
    const double queryMedian = median(queryTimes);
    st.counters["echo_us"] = echoMedian;
    st.counters["query_us"] = queryMedian;
    st.counters["ratio"] = echoMedian > 0 ? queryMedian / echoMedian : 0;
    api::net::closeSocket(api);
    api::net::closeSocket(echo);
}
BENCHMARK(BM_GetBlockVersusEcho)->UseRealTime();

// Queries sent back to back by one writer while the replies are read.
void BM_GetBlockPipelined(benchmark::State& st) {
    constexpr std::size_t kBatch = 8192;
    const SocketHandle s = connectTo(servedWorld().server.actualPort());
    std::string batch;
    for (std::size_t i = 0; i < kBatch; ++i) {
        batch += "world.getBlock(" + std::to_string(static_cast<int>(i % 64) - 32) + "," +
                 std::to_string(static_cast<int>(i % 16) - 8) + "," +
                 std::to_string(static_cast<int>(i % 48) - 24) + ")\n";
    }
    for (auto _ : st) {
        std::thread writer([&] { api::net::sendAll(s, batch); });
        const bool complete = readLines(s, kBatch);
        writer.join();
        if (!complete) st.SkipWithError("API connection lost");
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kBatch));
    api::net::closeSocket(s);
}
BENCHMARK(BM_GetBlockPipelined)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
