// The API server under several scripts at once and under abuse: eight
// pipelining clients, a quiet client's round trip while seven or 63 others
// flood, connections opened and closed in a row, and the memory of the
// headless program after millions of chat lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchClient.h"
#include "api/ApiServer.h"
#include "api/CommandDispatcher.h"
#include "api/Socket.h"
#include "game/SharedGameState.h"

#if defined(__linux__) && defined(BRIX_PROGRAM_PATH)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
extern char** environ;
#endif

namespace {

using namespace brix;
using api::net::SocketHandle;
using bench::connectTo;
using bench::readLines;
using Clock = std::chrono::steady_clock;

// A generated world behind a real server that serves up to `clients`
// connections side by side.
struct ServedWorld {
    game::SharedGameState shared;
    api::ApiServer server;
    explicit ServedWorld(std::size_t clients) : server(0, api::ServerOptions{clients}) {
        shared.lock()->newWorld(42);
        server.start(api::makeCommandHandler(shared));
    }
};

ServedWorld& servedWorld(std::size_t clients) {
    if (clients == 4) {
        static ServedWorld four(4);
        return four;
    }
    if (clients == api::kMaxClientsLimit) {
        static ServedWorld most(api::kMaxClientsLimit);
        return most;
    }
    static ServedWorld eight(8);
    return eight;
}

// A server that nobody floods, to set a quiet script's round trips beside
// the flooded server's under the same load on the machine.
ServedWorld& idleServedWorld() {
    static ServedWorld idle(api::kMaxClientsLimit);
    return idle;
}

std::string getBlockBatch(std::size_t count) {
    std::string batch;
    for (std::size_t i = 0; i < count; ++i) {
        batch += "world.getBlock(" + std::to_string(static_cast<int>(i % 64) - 32) + "," +
                 std::to_string(static_cast<int>(i % 16) - 8) + "," +
                 std::to_string(static_cast<int>(i % 48) - 24) + ")\n";
    }
    return batch;
}

// One batch of queries written by one thread while another reads the replies.
bool pipelineBatch(SocketHandle s, const std::string& batch, std::size_t lines) {
    std::thread writer([&] { api::net::sendAll(s, batch); });
    const bool complete = readLines(s, lines);
    writer.join();
    return complete;
}

// Eight scripts pipelining at once: the items per second are the total of
// all eight, to set beside BM_GetBlockPipelined's single script.
void BM_EightClientsPipelined(benchmark::State& st) {
    constexpr std::size_t kClients = 8;
    constexpr std::size_t kBatch = 8192;
    const std::uint16_t port = servedWorld(kClients).server.actualPort();
    std::vector<SocketHandle> sockets;
    for (std::size_t i = 0; i < kClients; ++i) sockets.push_back(connectTo(port));
    const std::string batch = getBlockBatch(kBatch);
    for (auto _ : st) {
        std::atomic<bool> ok{true};
        std::vector<std::thread> clients;
        for (const SocketHandle s : sockets) {
            clients.emplace_back([&, s] {
                if (!pipelineBatch(s, batch, kBatch)) ok = false;
            });
        }
        for (auto& client : clients) client.join();
        if (!ok) st.SkipWithError("API connection lost");
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kBatch * kClients));
    for (const SocketHandle s : sockets) api::net::closeSocket(s);
}
BENCHMARK(BM_EightClientsPipelined)->UseRealTime()->Unit(benchmark::kMillisecond);

// Sends the batch on every socket and reads each socket's `lines` replies,
// all from one thread over non-blocking sockets. The client side then costs
// the same per request for one script as for eight, so the figures of the
// two compare the server alone.
bool pipelineTogether(const std::vector<SocketHandle>& sockets, std::string_view batch,
                      std::size_t lines) {
    struct Progress {
        std::size_t sent = 0;
        std::size_t linesLeft = 0;
    };
    std::vector<Progress> progress(sockets.size(), Progress{0, lines});
    std::vector<api::net::PollEntry> entries;
    std::vector<char> buffer(1 << 16);
    while (true) {
        entries.clear();
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            const bool wantsWrite = progress[i].sent < batch.size();
            const bool wantsRead = progress[i].linesLeft > 0;
            if (wantsWrite || wantsRead) entries.push_back({sockets[i], wantsRead, wantsWrite});
        }
        if (entries.empty()) return true;
        if (!api::net::waitForSockets(entries, std::chrono::seconds(30))) return false;
        bool any = false;
        for (const auto& entry : entries) {
            const auto at = static_cast<std::size_t>(
                std::find(sockets.begin(), sockets.end(), entry.socket) - sockets.begin());
            Progress& p = progress[at];
            if (entry.broken) return false;
            if (entry.writable) {
                const auto sent = api::net::sendSome(entry.socket, batch.substr(p.sent));
                if (sent.status == api::net::SendStatus::Failed) return false;
                p.sent += sent.size;
                any = true;
            }
            if (entry.readable) {
                const auto r = api::net::receiveSome(entry.socket, buffer.data(), buffer.size());
                if (r.status == api::net::ReceiveStatus::Closed ||
                    r.status == api::net::ReceiveStatus::Failed) {
                    return false;
                }
                const auto feeds = static_cast<std::size_t>(
                    std::count(buffer.data(), buffer.data() + r.size, '\n'));
                p.linesLeft -= std::min(feeds, p.linesLeft);
                any = true;
            }
        }
        if (!any) return false;  // nothing moved within the timeout
    }
}

// One or eight scripts pipelining at once against the same server (which
// serves up to eight side by side), driven alike: the items per second are
// the total over all of them.
void BM_PipelinedClients(benchmark::State& st) {
    const auto clients = static_cast<std::size_t>(st.range(0));
    constexpr std::size_t kBatch = 8192;
    const std::uint16_t port = servedWorld(8).server.actualPort();
    std::vector<SocketHandle> sockets;
    for (std::size_t i = 0; i < clients; ++i) {
        sockets.push_back(connectTo(port));
        api::net::setNonBlocking(sockets.back());
    }
    const std::string batch = getBlockBatch(kBatch);
    for (auto _ : st) {
        if (!pipelineTogether(sockets, batch, kBatch)) {
            st.SkipWithError("API connection lost");
            break;
        }
    }
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kBatch * clients));
    for (const SocketHandle s : sockets) api::net::closeSocket(s);
}
BENCHMARK(BM_PipelinedClients)
    ->ArgName("clients")
    ->Arg(1)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One script asks one query at a time while seven others keep the server
// busy with pipelined batches; the counters are the quiet script's round
// trip percentiles in microseconds.
void BM_InteractiveWhileSevenFlood(benchmark::State& st) {
    constexpr std::size_t kFlooders = 7;
    constexpr std::size_t kBatch = 4096;
    const std::uint16_t port = servedWorld(8).server.actualPort();
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> flooded{0};
    std::vector<std::thread> flooders;
    const std::string batch = getBlockBatch(kBatch);
    for (std::size_t i = 0; i < kFlooders; ++i) {
        flooders.emplace_back([&] {
            const SocketHandle s = connectTo(port);
            while (!stop && pipelineBatch(s, batch, kBatch)) flooded += kBatch;
            api::net::closeSocket(s);
        });
    }
    // Let the flood build up before timing.
    while (flooded < kFlooders * kBatch) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const SocketHandle quiet = connectTo(port);
    std::vector<double> roundTrips;
    const std::uint64_t floodedBefore = flooded;
    const auto started = Clock::now();
    for (auto _ : st) {
        const auto start = Clock::now();
        const bool ok = api::net::sendAll(quiet, "world.getBlock(0,0,0)\n") && readLines(quiet, 1);
        roundTrips.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (!ok) st.SkipWithError("API connection lost");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const double floodRate = static_cast<double>(flooded - floodedBefore) / seconds;
    stop = true;
    for (auto& flooder : flooders) flooder.join();
    api::net::closeSocket(quiet);

    std::sort(roundTrips.begin(), roundTrips.end());
    const auto percentile = [&](double p) {
        if (roundTrips.empty()) return 0.0;
        const auto at = static_cast<std::size_t>(p * static_cast<double>(roundTrips.size() - 1));
        return roundTrips[at];
    };
    st.counters["p50_us"] = percentile(0.50);
    st.counters["p99_us"] = percentile(0.99);
    st.counters["max_us"] = roundTrips.empty() ? 0.0 : roundTrips.back();
    st.counters["flood_per_s"] = floodRate;
}
BENCHMARK(BM_InteractiveWhileSevenFlood)->UseRealTime()->Iterations(20000);

// Scripts that send the same query without end, all driven from one thread
// over non-blocking sockets. Readers take the replies as they come; the
// others never read, so the server holds their replies until it stops
// reading them (some seconds into the flood).
class Flood {
public:
    Flood(std::uint16_t port, std::size_t scripts, bool read) : read_(read) {
        for (std::size_t i = 0; i < scripts; ++i) {
            sockets_.push_back(connectTo(port));
            api::net::setNonBlocking(sockets_.back());
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Flood() {
        stop_ = true;
        thread_.join();
        for (const SocketHandle s : sockets_) api::net::closeSocket(s);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    // Replies taken by readers, requests sent by the others.
    std::uint64_t count() const { return count_.load(); }
    bool failed() const { return failed_.load(); }

private:
    void run() {
        const std::string_view request = "player.getPos()\n";
        std::string batch;
        for (int i = 0; i < 1024; ++i) batch += request;
        std::vector<std::size_t> offsets(sockets_.size(), 0);
        std::vector<api::net::PollEntry> entries;
        std::vector<char> buffer(1 << 16);
        std::uint64_t sentBytes = 0;
        while (!stop_) {
            entries.clear();
            for (const SocketHandle s : sockets_) entries.push_back({s, read_, true});
            if (!api::net::waitForSockets(entries, std::chrono::milliseconds(100))) continue;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const auto& entry = entries[i];
                if (entry.writable) {
                    const auto sent = api::net::sendSome(
                        entry.socket, std::string_view(batch).substr(offsets[i]));
                    if (sent.status == api::net::SendStatus::Failed) failed_ = true;
                    offsets[i] = (offsets[i] + sent.size) % batch.size();
                    sentBytes += sent.size;
                    if (!read_) count_ = sentBytes / request.size();
                }
                if (read_ && (entry.readable || entry.broken)) {
                    const auto r =
                        api::net::receiveSome(entry.socket, buffer.data(), buffer.size());
                    if (r.status == api::net::ReceiveStatus::Closed ||
                        r.status == api::net::ReceiveStatus::Failed) {
                        failed_ = true;
                        return;
                    }
                    count_ += static_cast<std::uint64_t>(
                        std::count(buffer.data(), buffer.data() + r.size, '\n'));
                }
            }
        }
    }

    bool read_;
    std::vector<SocketHandle> sockets_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<std::uint64_t> count_{0};
    std::thread thread_;
};

double percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0.0;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

// One script asks one query now and then (every millisecond or so) for five
// seconds while 63 others flood the same server (which serves 64 side by
// side); it asks in turn there and on a second server that nobody floods,
// so that both sets of round trips see the same load on the machine. Counters: the quiet
// script's round trip percentiles in microseconds on the flooded (busy_)
// and the idle (idle_) server, and the flooders' replies taken per second
// (readers) or requests sent per second (non-readers, whose sends go only
// as fast as the server takes them once the buffers are full).
void BM_QuietBesideSixtyThreeFlooders(benchmark::State& st) {
    constexpr std::size_t kFlooders = api::kMaxClientsLimit - 1;
    const bool read = st.range(0) != 0;
    const std::uint16_t busyPort = servedWorld(api::kMaxClientsLimit).server.actualPort();
    const SocketHandle busy = connectTo(busyPort);
    const SocketHandle idle = connectTo(idleServedWorld().server.actualPort());
    const auto roundTrip = [](SocketHandle s, std::vector<double>& times) {
        const auto start = Clock::now();
        const bool ok = api::net::sendAll(s, "player.getPos()\n") && readLines(s, 1);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        return ok;
    };
    std::vector<double> busyTimes;
    std::vector<double> idleTimes;
    double floodRate = 0;
    double cpuPerFlooded = 0;
    for (auto _ : st) {
        Flood flood(busyPort, kFlooders, read);
        // Let the flood fill the buffers before timing.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::uint64_t floodedBefore = flood.count();
        const auto started = Clock::now();
        const std::clock_t cpuBefore = std::clock();
        while (Clock::now() - started < std::chrono::seconds(5)) {
            if (!roundTrip(busy, busyTimes) || !roundTrip(idle, idleTimes) || flood.failed()) {
                st.SkipWithError("API connection lost");
                break;
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const auto flooded = static_cast<double>(flood.count() - floodedBefore);
        floodRate = flooded / seconds;
        // The process's processor time (server, flooders and quiet script)
        // per flooded request: less bound to the machine's load than the rate.
        cpuPerFlooded = static_cast<double>(std::clock() - cpuBefore) /
                        static_cast<double>(CLOCKS_PER_SEC) * 1e9 / std::max(flooded, 1.0);
    }
    api::net::closeSocket(busy);
    api::net::closeSocket(idle);
    st.counters["round_trips"] = static_cast<double>(busyTimes.size());
    st.counters["busy_p50_us"] = percentile(busyTimes, 0.50);
    st.counters["busy_p90_us"] = percentile(busyTimes, 0.90);
    st.counters["busy_p99_us"] = percentile(busyTimes, 0.99);
    st.counters["idle_p50_us"] = percentile(idleTimes, 0.50);
    st.counters["idle_p90_us"] = percentile(idleTimes, 0.90);
    st.counters["idle_p99_us"] = percentile(idleTimes, 0.99);
    st.counters["flood_per_s"] = floodRate;
    st.counters["cpu_ns_per_flooded"] = cpuPerFlooded;
}
BENCHMARK(BM_QuietBesideSixtyThreeFlooders)
    ->ArgName("flooders_read")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Scripts that each connect, ask one query and close, one after another.
void BM_FiveThousandConnectionsInARow(benchmark::State& st) {
    constexpr int kConnections = 5000;
    const std::uint16_t port = servedWorld(4).server.actualPort();
    for (auto _ : st) {
        for (int i = 0; i < kConnections; ++i) {
            const SocketHandle s = connectTo(port);
            const bool ok = s != api::net::kInvalidSocket &&
                            api::net::sendAll(s, "world.getPlayerIds()\n") && readLines(s, 1);
            if (s != api::net::kInvalidSocket) api::net::closeSocket(s);
            if (!ok) {
                st.SkipWithError("connection failed");
                break;
            }
        }
    }
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * kConnections));
}
// Few iterations: every connection leaves a port in TIME_WAIT for a minute.
BENCHMARK(BM_FiveThousandConnectionsInARow)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

#if defined(__linux__) && defined(BRIX_PROGRAM_PATH)

// The resident memory of a process in bytes, from /proc.
std::optional<double> residentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib * 1024.0;
        }
        std::getline(status, key);
    }
    return std::nullopt;
}

// The headless program's memory before and after two million chat lines of
// 80 bytes from one script; the counter is the growth in MB.
void BM_ChatFloodMemory(benchmark::State& st) {
    constexpr std::size_t kLines = 2'000'000;
    constexpr std::size_t kBatchLines = 10'000;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "brix-bench-chat";
    std::filesystem::create_directories(dir);
    const std::filesystem::path out = dir / "stdout.txt";
    for (auto _ : st) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::string program = BRIX_PROGRAM_PATH;
        std::string headless = "--headless", portFlag = "--port", zero = "0";
        std::string worldFlag = "--world", world = (dir / "none.brixworld").string();
        char* argv[] = {program.data(),   headless.data(), portFlag.data(), zero.data(),
                        worldFlag.data(), world.data(),    nullptr};
        pid_t pid = -1;
        if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            st.SkipWithError("could not start the program");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);

        std::uint16_t port = 0;
        const std::string prefix = "BRIX API listening on port ";
        for (int tries = 0; tries < 3000 && port == 0; ++tries) {
            std::ifstream in(out);
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            const auto at = text.find(prefix);
            if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
                port = static_cast<std::uint16_t>(std::stoul(text.substr(at + prefix.size())));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        const SocketHandle s = port == 0 ? api::net::kInvalidSocket : connectTo(port);
        // 80 bytes of text per line, as a chatty script would post.
        std::string batch;
        for (std::size_t i = 0; i < kBatchLines; ++i) {
            std::string text = "line " + std::to_string(i) + " ";
            text.resize(80, 'x');
            batch += "chat.post(" + text + ")\n";
        }
        // A first batch settles the buffers; the start is measured after it.
        bool ok = s != api::net::kInvalidSocket && api::net::sendAll(s, batch) &&
                  api::net::sendAll(s, "world.getPlayerIds()\n") && readLines(s, 1);
        const auto before = residentBytes(pid);
        for (std::size_t sent = 0; ok && sent < kLines; sent += kBatchLines) {
            ok = api::net::sendAll(s, batch);
        }
        ok = ok && api::net::sendAll(s, "world.getPlayerIds()\n") && readLines(s, 1);
        const auto after = residentBytes(pid);
        if (s != api::net::kInvalidSocket) api::net::closeSocket(s);
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!ok || !before || !after) {
            st.SkipWithError("chat flood failed");
            break;
        }
        st.counters["start_MB"] = *before / 1e6;
        st.counters["end_MB"] = *after / 1e6;
        st.counters["growth_MB"] = (*after - *before) / 1e6;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_ChatFloodMemory)->UseRealTime()->Iterations(1)->Unit(benchmark::kSecond);

#endif

}  // namespace
