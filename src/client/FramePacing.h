#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brix::client {

// Plans frame starts at most framesPerSecond apart on average. A frame that
// starts late is made up by a shorter wait for the next one, but a stall of
// more than a frame is not made up by a burst of frames.
class FramePacer {
public:
    // 0 (or less) draws as fast as possible.
    explicit FramePacer(double framesPerSecond = 0.0);

    bool capped() const { return periodNs_ > 0; }
    std::uint64_t periodNs() const { return periodNs_; }
    // The earliest start of the next frame, given the start of the frame
    // just drawn (nanoseconds of a monotonic clock); that start itself when
    // there is no cap.
    std::uint64_t nextStart(std::uint64_t frameStartNs);

private:
    std::uint64_t periodNs_ = 0;
    std::uint64_t next_ = 0;
};

// Frame rate and frame time over the last second, for the overlay: how many
// frames were drawn and how long drawing them took (without the waits).
class FrameStats {
public:
    void record(std::uint64_t startNs, std::uint64_t endNs);
    // Frames that started within the second before nowNs.
    double framesPerSecond(std::uint64_t nowNs) const;
    // Their mean time from start to present, in milliseconds (0 without frames).
    double meanFrameMs(std::uint64_t nowNs) const;

private:
    struct Sample {
        std::uint64_t start = 0;
        std::uint64_t length = 0;
    };
    // More frames per second than this are counted as this many.
    static constexpr std::size_t kCapacity = 2048;
    std::array<Sample, kCapacity> samples_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

}  // namespace brix::client
