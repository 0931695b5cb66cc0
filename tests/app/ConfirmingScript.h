#pragma once

// A script that keeps writing blocks into distinct cells and confirms each
// write by reading the cell back, and the check that a saved world holds
// every write it saw confirmed. Shared by the headless and the window tests
// of the shutdown save.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "game/GameState.h"
#include "storage/LevelStorage.h"
#include "support/LineClient.h"

namespace brix::testing {

// Runs on its own thread from construction until the program closes the
// connection: sends a batch of world.setBlock and world.getBlock pairs,
// reads the batch's replies, and so on. A batch is small, so the server
// often runs dry of input and sends what it has at once, as it does for a
// script that waits for its answers.
class ConfirmingScript {
public:
    static constexpr std::size_t kPairsPerBatch = 8;

    explicit ConfirmingScript(std::uint16_t port) : client_(port), thread_([this] { run(); }) {}
    ~ConfirmingScript() { join(); }
    ConfirmingScript(const ConfirmingScript&) = delete;
    ConfirmingScript& operator=(const ConfirmingScript&) = delete;

    // Spawn-relative cell of write i, all distinct for the first 400,000,
    // and its block: gold, iron and diamond blocks, which terrain never holds.
    static void cell(std::size_t i, int& x, int& y, int& z) {
        x = -100 + static_cast<int>(i % 200);
        z = -100 + static_cast<int>(i / 200 % 200);
        y = 10 + static_cast<int>(i / 40000 % 10);
    }
    static int blockOf(std::size_t i) {
        constexpr int kBlocks[] = {41, 42, 57};
        return kBlocks[i % 3];
    }

    bool connected() const { return client_.connected(); }
    // Writes whose read-back reply arrived, in order: writes 0 to
    // confirmed() - 1.
    std::size_t confirmed() const { return confirmed_.load(); }
    // Replies that did not show the block just written (none expected).
    std::size_t wrongReplies() const { return wrongReplies_.load(); }

    bool waitForConfirmed(std::size_t count, std::chrono::seconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (confirmed() < count) {
            if (finished_.load() || std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        for (std::size_t next = 0;; next += kPairsPerBatch) {
            std::string batch;
            for (std::size_t i = next; i < next + kPairsPerBatch; ++i) {
                int x = 0, y = 0, z = 0;
                cell(i, x, y, z);
                const std::string at =
                    std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
                batch += "world.setBlock(" + at + "," + std::to_string(blockOf(i)) + ")\n";
                batch += "world.getBlock(" + at + ")\n";
            }
            if (!client_.send(batch)) break;
            for (std::size_t i = next; i < next + kPairsPerBatch; ++i) {
                const auto reply = client_.readLine(std::chrono::seconds(30));
                if (!reply) {
                    finished_.store(true);
                    return;
                }
                if (*reply != std::to_string(blockOf(i))) ++wrongReplies_;
                confirmed_.store(i + 1);
            }
        }
        finished_.store(true);
    }

    LineClient client_;
    std::atomic<std::size_t> confirmed_{0};
    std::atomic<std::size_t> wrongReplies_{0};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// How many of the first `confirmed` writes of a ConfirmingScript the world
// saved at path lacks; -1 when it does not load.
inline long long writesMissingFrom(const std::filesystem::path& path, std::size_t confirmed) {
    game::GameState saved;
    if (!storage::loadLevel(saved, path)) return -1;
    const BlockPos spawn = saved.getSpawn();
    long long missing = 0;
    for (std::size_t i = 0; i < confirmed; ++i) {
        int x = 0, y = 0, z = 0;
        ConfirmingScript::cell(i, x, y, z);
        if (saved.getBlock(spawn.x + x, spawn.y + y, spawn.z + z) != ConfirmingScript::blockOf(i))
            ++missing;
    }
    return missing;
}

}  // namespace brix::testing
