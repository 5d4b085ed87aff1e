#pragma once
// When an IO cycle's buffers play: the position on the device's sample clock, the host time
// (nanoseconds on a monotonic clock) that goes with it, and which sample clock that is.
//
// The sample times of one clock are on one scale: each cycle's frames follow the last frame of the
// cycle before, and a clock that played nothing for a while (a stopped graph) skips the frames of
// that while. Sample times of two clocks cannot be compared; their host times can.
//
// Threads: a plain value; newSampleClock() from any thread.

#include <atomic>
#include <cstdint>

namespace quellor {

struct AudioTimeStamp {
    double sampleTime = 0;
    std::uint64_t hostTime = 0;
    std::uint64_t clock = 0;  // the sample clock that counts sampleTime (0: one not named)
};

// A name for a new sample clock, never 0 and never given twice in the process.
inline std::uint64_t newSampleClock() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace quellor
