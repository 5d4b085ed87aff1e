// The timing of an aggregate's render cycle, step by step through one cycle clock at 1 MHz (one
// frame is one microsecond, so that every time is a whole number of nanoseconds).
#include <gtest/gtest.h>

#include <vector>

#include "platform/PipeWireCycle.h"

namespace quellor {
namespace {

TEST(PipeWireCycleTest, LengthComesFromTheBuffersAndSampleTimesFromTheFramesAlone) {
    struct Step {
        const char* what;
        std::vector<std::uint32_t> delivered;
        std::uint64_t wall;
        std::uint32_t frames;  // 0: nothing to render
        double sample;
    };
    constexpr std::uint64_t ms = 1'000'000, us = 1'000;
    const Step steps[] = {
        {"no port yet, no length yet", {}, 1 * ms, 0, 0},
        {"ports that delivered nothing give no length", {0, 0}, 1 * ms, 0, 0},
        {"the fewest frames delivered", {256, 128}, 2 * ms, 128, 0},
        {"a silent port does not shorten the cycle; jitter moves no frame", {256, 0, 512}, 2 * ms + 137 * us, 256, 128},
        {"nothing delivered keeps the last length", {0, 0}, 2 * ms + 300 * us, 256, 384},
        {"more than the largest quantum is cut to it", {20000, 20000}, 2 * ms + 640 * us, 8192, 640},
        // A busy machine wakes the data thread late, and the graph's cycles it missed (its xruns)
        // are not this clock's: the device's next frames follow the last ones.
        {"a cycle woken 100 ms late moves no frame", {64}, 110 * ms + 832 * us, 64, 8832},
        {"nor does the next, after an xrun", {64}, 111 * ms, 64, 8896},
        // Due at 111.064 ms, it comes 488.936 ms later: the device played none of its frames.
        {"a graph stopped for longer than kStopNanos skips the frames of its stop", {64}, 600 * ms, 64, 497896},
        {"and runs on from there", {64}, 600 * ms + 64 * us, 64, 497960},
    };
    PipeWireCycle cycle(1'000'000.0), other(1'000'000.0);
    const auto otherClock = other.next(std::vector<std::uint32_t>{64}.data(), 1, 1 * ms)->now.clock;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto t = cycle.next(step.delivered.data(), step.delivered.size(), step.wall);
        if (step.frames == 0) {
            EXPECT_FALSE(t.has_value());
            continue;
        }
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->frames, step.frames);
        EXPECT_EQ(t->now.sampleTime, step.sample);
        EXPECT_EQ(t->now.hostTime, step.wall) << "host times are the wall clock's";
        // What is written now is heard one cycle on.
        EXPECT_EQ(t->output.sampleTime, step.sample + step.frames);
        EXPECT_EQ(t->output.hostTime, step.wall + step.frames * 1000ULL);
        // Each clock names itself, so that its sample times are never taken for another's.
        EXPECT_NE(t->now.clock, 0u);
        EXPECT_NE(t->now.clock, otherClock);
        EXPECT_EQ(t->output.clock, t->now.clock);
    }
}

}  // namespace
}  // namespace quellor
