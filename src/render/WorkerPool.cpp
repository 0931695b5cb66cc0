/*
 * Runs a job split into numbered pieces on long-lived helper threads and on the calling thread.
 * runErased publishes the job under the mutex and resets next_, whose upper half tags the job and
 * whose lower half is the next piece to claim. Helpers woken by wake_ copy the job fields and,
 * like the caller, call drain, which claims pieces one at a time by compare-and-swap on next_.
 * finished_ counts completed pieces, and the last one to finish signals done_ so runErased can
 * return. The destructor sets stopping_ and joins every helper.
 */
#include "render/WorkerPool.h"

#include <algorithm>
#include <system_error>

namespace brix::render {

namespace {

constexpr std::uint64_t kPieceMask = 0xFFFFFFFFu;

std::uint64_t jobTag(std::uint64_t job) {
    // Example: job 3 gives the tag 0x300000000; only the low 32 bits of the job number survive, so
    // tags repeat every 2^32 jobs.
    return (job & kPieceMask) << 32;
}

}  // namespace

WorkerPool::WorkerPool(int threads) {
    // Example: threads 4 starts 3 helpers, while 1, 0 or a negative value starts none.
    const int helpers = std::max(threads, 1) - 1;
    helpers_.reserve(static_cast<std::size_t>(helpers));
    for (int i = 0; i < helpers; ++i) {
        try {
            helpers_.emplace_back([this] { helperLoop(); });
        } catch (const std::system_error&) {
            break;  // fewer helpers; the caller does their share
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

int WorkerPool::defaultThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // WebAssembly built without threads: the calling thread does everything.
    return 1;
#else
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
#endif
}

void WorkerPool::runErased(std::size_t pieces, const void* context, Trampoline trampoline) {
    if (pieces == 0) return;
    // A piece index above kPieceMask would not fit the lower half of next_, so such jobs, single
    // pieces and pools without helpers run inline, in order.
    if (helpers_.empty() || pieces == 1 || pieces > kPieceMask) {
        for (std::size_t piece = 0; piece < pieces; ++piece) trampoline(context, piece);
        return;
    }
    std::uint64_t job = 0;
    {
        std::lock_guard lock(mutex_);
        job = ++job_;
        context_ = context;
        trampoline_ = trampoline;
        pieces_ = pieces;
        // All fields are set under the lock before any helper is woken, so a helper that sees the
        // new job_ also reads the matching context, trampoline and count.
        finished_.store(0, std::memory_order_relaxed);
        next_.store(jobTag(job), std::memory_order_release);
    }
    wake_.notify_all();
    drain(job, context, trampoline, pieces);
    // drain returns when no piece is left to claim, but helpers may still be running pieces they
    // took; this wait covers them.
    if (finished_.load(std::memory_order_acquire) != pieces) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == pieces; });
    }
}

void WorkerPool::drain(std::uint64_t job, const void* context, Trampoline trampoline,
                       std::size_t pieces) {
    const std::uint64_t tag = jobTag(job);
    std::uint64_t current = next_.load(std::memory_order_acquire);
    for (;;) {
        if ((current & ~kPieceMask) != tag) return;  // a newer job: this one is long done
        const std::size_t piece = static_cast<std::size_t>(current & kPieceMask);
        // Claims stop here, so the low half of next_ never passes pieces.
        if (piece >= pieces) return;
        // On failure compare_exchange_weak reloads current, so the loop re-checks the tag and the
        // bound against the fresh value.
        if (!next_.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            continue;
        }
        trampoline(context, piece);
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == pieces) {
            // Taking the lock orders this notification after the caller's
            // check of the count, so the wake-up cannot be lost.
            std::lock_guard lock(mutex_);
            done_.notify_all();
        }
        current = next_.load(std::memory_order_acquire);
    }
}

void WorkerPool::helperLoop() {
    // Starts equal to the initial job_, and job numbers begin at 1, so a new helper sleeps until
    // the first real job.
    std::uint64_t seen = 0;
    for (;;) {
        const void* context = nullptr;
        Trampoline trampoline = nullptr;
        std::size_t pieces = 0;
        std::uint64_t job = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || job_ != seen; });
            if (stopping_) return;
            seen = job_;
            job = job_;
            context = context_;
            trampoline = trampoline_;
            pieces = pieces_;
        }
        drain(job, context, trampoline, pieces);
    }
}

}  // namespace brix::render
