// Scripts editing the world over the BRIX API on loopback: pipelined
// world.setBlock calls that each change a block, against pipelined
// world.getBlock calls, on a generated world.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "api/ApiServer.h"
#include "api/CommandDispatcher.h"
#include "api/Socket.h"
#include "game/SharedGameState.h"

namespace {

using brix::api::net::SocketHandle;

constexpr int kBatch = 1000;

struct ServedGame {
    brix::game::SharedGameState shared;
    brix::api::ApiServer server{0};
    SocketHandle client = brix::api::net::kInvalidSocket;
    std::string pending;

    ServedGame() {
        shared.lock()->newWorld(12345);
        brix::api::net::startSocketLibrary();
        if (!server.start(brix::api::makeCommandHandler(shared))) return;
        client = brix::api::net::connectLoopback(server.actualPort());
        if (client != brix::api::net::kInvalidSocket) brix::api::net::setNoDelay(client);
    }
    ~ServedGame() {
        if (client != brix::api::net::kInvalidSocket) brix::api::net::closeSocket(client);
        server.stop();
        brix::api::net::stopSocketLibrary();
    }

    // Reads reply lines until `count` have arrived; false on a failure.
    bool readReplies(int count) {
        char buffer[65536];
        while (count > 0) {
            std::size_t feed;
            while (count > 0 && (feed = pending.find('\n')) != std::string::npos) {
                pending.erase(0, feed + 1);
                --count;
            }
            if (count == 0) break;
            const auto received = brix::api::net::receiveSome(client, buffer, sizeof buffer);
            if (received.status != brix::api::net::ReceiveStatus::Data) return false;
            pending.append(buffer, received.size);
        }
        return true;
    }
};

ServedGame& servedGame() {
    static ServedGame* game = new ServedGame;
    return *game;
}

// Each request writes a different cell of a 10 x 10 area above the spawn,
// alternating stone and air, so every one changes the world. One getBlock
// at the end of each batch waits until the server has run them all.
void BM_ApiSetBlockPipelined(benchmark::State& state) {
    ServedGame& game = servedGame();
    if (game.client == brix::api::net::kInvalidSocket) {
        state.SkipWithError("server did not start");
        return;
    }
    std::string batches[2];
    for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < kBatch; ++i) {
            const int x = i % 10 - 5, z = (i / 10) % 10 - 5, y = 3 + (i / 100) % 5;
            batches[b] += "world.setBlock(" + std::to_string(x) + "," + std::to_string(y) + "," +
                          std::to_string(z) + "," + (b == 0 ? "1" : "0") + ")\n";
        }
        batches[b] += "world.getBlock(0,0,0)\n";
    }
    int b = 0;
    for (auto _ : state) {
        if (!brix::api::net::sendAll(game.client, batches[b]) || !game.readReplies(1)) {
            state.SkipWithError("connection failed");
            return;
        }
        b ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ApiSetBlockPipelined)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApiGetBlockPipelined(benchmark::State& state) {
    ServedGame& game = servedGame();
    if (game.client == brix::api::net::kInvalidSocket) {
        state.SkipWithError("server did not start");
        return;
    }
    std::string batch;
    for (int i = 0; i < kBatch; ++i) {
        const int x = i % 10 - 5, z = (i / 10) % 10 - 5, y = 3 + (i / 100) % 5;
        batch += "world.getBlock(" + std::to_string(x) + "," + std::to_string(y) + "," +
                 std::to_string(z) + ")\n";
    }
    for (auto _ : state) {
        if (!brix::api::net::sendAll(game.client, batch) || !game.readReplies(kBatch)) {
            state.SkipWithError("connection failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ApiGetBlockPipelined)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
