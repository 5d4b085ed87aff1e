#pragma once
// The cycles of one device's graph as the program's filters in it see them: which cycle runs now,
// how many frames it has, and the sample and host times that go with it.
//
// The graph's clock node (PipeWireMixes) runs first in every cycle, before any mix that reads a
// strip in that graph: it counts the cycle (begin()). The mixes then run in whatever order their
// strips complete, and each asks for the cycle's timing (timing()): the first to ask fixes it for
// all of them, so that every mix of the graph hands its procedures the same times and a take gets
// one frame for each frame the device played. A mix whose strip did not complete in a cycle (its
// application stopped or late) simply does not ask; the cycle is counted all the same.
//
// The length comes from the buffers alone: the fewest frames the first reader's ports delivered of
// those that carried the cycle before. A link's first buffer (after a cycle of nothing) comes whole,
// the most frames a buffer holds, and silent: it counts only where nothing else gives a length,
// and never beyond the quantum the main thread knows. A cycle nobody read is taken to be as long as
// the last one. The graph's position is not read: on this PipeWire it can point at memory already
// given back once the graph is rearranged.
//
// The sample times count the device's frames as the cycles hand them over: each cycle's first frame
// follows the last of the one before, whatever the wall clock does. A busy machine wakes the data
// thread tens of milliseconds late (an xrun of the graph), and a device's own clock runs some
// hundred parts in a million off the system's: neither moves a frame. Only a graph that ran no
// cycle for more than kStopNanos beyond the cycles it counted (a suspended device, a stopped or
// rearranged graph) played nothing for that while, and its sample times skip the frames of it. The
// host times are the wall clock's as the cycle began, so that clocks of several graphs can be set
// side by side. What is written in a cycle is heard once the device has played the cycle before
// it: the output time is one cycle on.
//
// Threads: the clock node and the mixes of one graph run on the one data thread of the program's
// PipeWire context, one at a time; no allocation, lock or system call.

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

    // The clock node: the graph's next cycle begins, at `wallNanos` on the monotonic clock.
    void begin(std::uint64_t wallNanos) {
        ++ordinal_;
        beganAt_ = wallNanos;
    }
    // The cycle that runs now (0 before the clock node first ran).
    std::uint64_t ordinal() const { return ordinal_; }

    // The timing of the cycle that runs now, for a reader whose ports delivered `trusted` frames
    // (the fewest of those that carried the cycle before; 0 for none) and `fresh` frames in first
    // buffers alone (the fewest; 0 for none). `quantum` is the graph's quantum as the main thread
    // knows it. Nothing before the clock node ran, or while no length is known at all.
    std::optional<Timing> timing(std::uint32_t trusted, std::uint32_t fresh, std::uint32_t quantum);
    // The length of the last cycle timed; 0 before the first.
    std::uint32_t lastFrames() const { return lastFrames_; }

private:
    std::uint64_t length(std::uint64_t frames) const;

    double nanosPerFrame_;
    std::uint64_t clock_;
    std::uint64_t ordinal_ = 0, beganAt_ = 0;
    // The last cycle timed: its ordinal, when it began, its first sample and its timing.
    std::uint64_t timed_ = 0, timedAt_ = 0;
    std::uint64_t sampleTime_ = 0;
    std::uint32_t lastFrames_ = 0;
    Timing current_;
};

}  // namespace quellor
