/*
 * Paces frame starts to a fixed period and keeps a ring of recent frame timings for the overlay's
 * rate and mean frame time. The pacer advances its plan one period per call, restarting from the
 * current frame after a stall; the stats walk back from the newest sample.
 */
#include "client/FramePacing.h"

#include <cmath>

namespace brix::client {

namespace {

constexpr std::uint64_t kSecondNs = 1'000'000'000;

}  // namespace

FramePacer::FramePacer(double framesPerSecond) {
    if (framesPerSecond > 0.0 && std::isfinite(framesPerSecond)) {
        const double period = 1e9 / framesPerSecond;
        // Above a billion frames per second the period falls below a nanosecond, so it is clamped
        // to 1, keeping capped() true.
        periodNs_ = period < 1.0 ? 1 : static_cast<std::uint64_t>(period);
    }
}

std::uint64_t FramePacer::nextStart(std::uint64_t frameStartNs) {
    if (periodNs_ == 0) return frameStartNs;
    // Keep to the plan while the frame was less than a period late.
    if (next_ == 0 || next_ + periodNs_ < frameStartNs)
        next_ = frameStartNs + periodNs_;
    else
        next_ += periodNs_;
    return next_;
}

void FrameStats::record(std::uint64_t startNs, std::uint64_t endNs) {
    // An end before the start records a zero length instead of wrapping the unsigned difference.
    samples_[next_] = {startNs, endNs > startNs ? endNs - startNs : 0};
    next_ = (next_ + 1) % kCapacity;
    if (count_ < kCapacity) ++count_;
}

double FrameStats::framesPerSecond(std::uint64_t nowNs) const {
    std::size_t frames = 0;
    for (std::size_t k = 1; k <= count_; ++k) {
        const Sample& sample = samples_[(next_ + kCapacity - k) % kCapacity];
        // Samples run newest first, so the first that started a second or more ago ends the count.
        if (sample.start + kSecondNs <= nowNs) break;
        ++frames;
    }
    return static_cast<double>(frames);
}

double FrameStats::meanFrameMs(std::uint64_t nowNs) const {
    std::size_t frames = 0;
    double total = 0.0;
    for (std::size_t k = 1; k <= count_; ++k) {
        const Sample& sample = samples_[(next_ + kCapacity - k) % kCapacity];
        if (sample.start + kSecondNs <= nowNs) break;
        ++frames;
        total += static_cast<double>(sample.length);
    }
    return frames == 0 ? 0.0 : total / static_cast<double>(frames) / 1e6;
}

}  // namespace brix::client
