#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace brix::render {

// Helper threads that live as long as the pool and share the pieces of one
// job at a time. Pieces are handed out one by one from a shared counter, and
// the calling thread takes pieces too, so a helper that the system does not
// schedule holds up at most the one piece it has taken, never a fixed share
// of the job. With one thread the pool starts no helper at all.
class WorkerPool {
public:
    // threads counts the calling thread: 1 means no helpers. Values below 1
    // count as 1. When the system refuses a thread the pool works with the
    // ones it got.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The calling thread plus the helpers.
    int threads() const { return static_cast<int>(helpers_.size()) + 1; }

    // Runs work(0) .. work(pieces - 1), each exactly once, in any order and
    // on any of the threads, and returns when all have finished. Everything
    // the pieces wrote is visible to the caller afterwards. One job at a
    // time: run is called by one thread only.
    template <typename Work>
    void run(std::size_t pieces, const Work& work) {
        runErased(pieces, &work, [](const void* context, std::size_t piece) {
            (*static_cast<const Work*>(context))(piece);
        });
    }

    // A sensible pool size for this machine: one thread per core, at most 8.
    static int defaultThreads();

private:
    using Trampoline = void (*)(const void*, std::size_t);

    void runErased(std::size_t pieces, const void* context, Trampoline trampoline);
    void helperLoop();
    // Takes and runs pieces of the current job until none are left.
    void drain(std::uint64_t job, const void* context, Trampoline trampoline, std::size_t pieces);

    // Job number in the upper 32 bits, next piece in the lower 32: a helper
    // that wakes late cannot take a piece of a newer job by mistake.
    std::atomic<std::uint64_t> next_{0};
    std::atomic<std::size_t> finished_{0};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::uint64_t job_ = 0;
    const void* context_ = nullptr;
    Trampoline trampoline_ = nullptr;
    std::size_t pieces_ = 0;
    bool stopping_ = false;

    std::vector<std::thread> helpers_;
};

}  // namespace brix::render
