#pragma once
// The timing of one cycle of an aggregate's render on PipeWire's data thread: how many frames the
// cycle has, and the sample and host times that go with it.
//
// The length comes from the buffers alone: the fewest frames any input port delivered (a port that
// delivered nothing does not count); a cycle where none delivered anything keeps the last length,
// and before any length is known there is nothing to render. The graph's position is not read: on
// this PipeWire it can point at memory already given back once the graph is rearranged.
//
// The sample times count the device's frames as the cycles hand them over: each cycle's first frame
// follows the last of the one before, whatever the wall clock does. A busy machine wakes the data
// thread tens of milliseconds late (an xrun of the graph), and a device's own clock runs some
// hundred parts in a million off the system's: neither moves a frame. Only a graph that ran no
// cycle for more than kStopNanos beyond the last cycle's length (a suspended device, a stopped or
// rearranged graph) played nothing for that while, and its sample times skip the frames of it. The
// host times are the wall clock's as the cycle runs, so that clocks of several mixes can be set side
// by side. What is written in a cycle is heard once the device has played the cycle before it: the
// output time is one cycle on.
//
// Threads: one data thread; no allocation, lock or system call.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/AudioTimeStamp.h"

namespace quellor {

class PipeWireCycle {
public:
    static constexpr std::uint32_t kMaxFrames = 8192;  // the largest quantum PipeWire runs a graph at
    // Far longer than the graph's xruns on a busy machine (tens of milliseconds), and than its
    // longest quantum.
    static constexpr std::uint64_t kStopNanos = 400'000'000;

    explicit PipeWireCycle(double rate)
        : nanosPerFrame_(1e9 / (rate > 0 ? rate : 48000.0)), clock_(newSampleClock()) {}

    struct Timing {
        std::uint32_t frames = 0;
        AudioTimeStamp now, output;
    };

    // The next cycle, from the frames each of `count` input ports delivered and the monotonic
    // clock's `wallNanos`; nothing when there is nothing to render.
    std::optional<Timing> next(const std::uint32_t* delivered, std::size_t count, std::uint64_t wallNanos);
    // The length of the last cycle counted; 0 before the first.
    std::uint32_t lastFrames() const { return lastFrames_; }

private:
    double nanosPerFrame_;
    std::uint64_t clock_;
    std::uint32_t lastFrames_ = 0;
    std::uint64_t sampleTime_ = 0;
    std::uint64_t due_ = 0;  // when the next cycle is due by the wall clock (0: no cycle yet)
};

}  // namespace quellor
