// The cycles of one graph as its mixes see them, step by step through one clock at 1 MHz (one frame
// is one microsecond, so that every time is a whole number of nanoseconds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PipeWireCycle.h"

namespace quellor {
namespace {

TEST(PipeWireCycleTest, EveryMixOfACycleGetsOneTimingAndSampleTimesFollowTheFramesAlone) {
    constexpr std::uint64_t ms = 1'000'000, us = 1'000;
    struct Step {
        const char* what;
        bool begins;            // the clock node counts a new cycle at `wall`
        std::uint64_t wall;
        std::uint32_t trusted, fresh;  // what the asking mix's ports delivered
        std::uint32_t frames;   // 0: nothing to render
        double sample;
    };
    const Step steps[] = {
        {"before the clock ran, no cycle", false, 0, 256, 0, 0, 0},
        {"a first buffer alone counts no more than the quantum", true, 1 * ms, 0, 8192, 1024, 0},
        {"a second mix of the same cycle gets the same timing", false, 0, 256, 0, 1024, 0},
        {"the fewest frames of ports that carried before", true, 2 * ms, 256, 0, 256, 1024},
        {"a first buffer beside a length known counts nothing", true, 2 * ms + 256 * us, 0, 8192, 256, 1280},
        {"a cycle nobody read between two is as long as the last", true, 2 * ms + 768 * us, 256, 0, 256, 1792},
        {"more than the largest quantum is cut to it", true, 3 * ms, 20000, 0, 8192, 2048},
        // A busy machine wakes the data thread late, and the graph's cycles it missed (its xruns)
        // are not this clock's: the device's next frames follow the last ones.
        {"a cycle begun 100 ms late moves no frame", true, 110 * ms, 64, 0, 64, 10240},
        {"nor does the next", true, 110 * ms + 64 * us, 64, 0, 64, 10304},
        // Due at 110.128 ms, it comes 489.872 ms later: the device played none of its frames.
        {"a graph stopped for longer than kStopNanos skips the frames of its stop", true, 600 * ms, 64, 0, 64, 500240},
        {"and runs on from there", true, 600 * ms + 64 * us, 64, 0, 64, 500304},
    };
    PipeWireCycle cycle(1'000'000.0), other(1'000'000.0);
    other.begin(1 * ms);
    const auto otherClock = other.timing(64, 0, 64)->now.clock;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The cycle nobody read: the clock counts it all the same.
        if (std::string(step.what).find("nobody read") != std::string::npos) cycle.begin(step.wall - 256 * us);
        if (step.begins) cycle.begin(step.wall);
        const auto t = cycle.timing(step.trusted, step.fresh, 1024);
        if (step.frames == 0) {
            EXPECT_FALSE(t.has_value());
            continue;
        }
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->frames, step.frames);
        EXPECT_EQ(t->now.sampleTime, step.sample);
        // What is written now is heard one cycle on.
        EXPECT_EQ(t->output.sampleTime, step.sample + step.frames);
        EXPECT_EQ(t->output.hostTime, t->now.hostTime + step.frames * 1000ULL);
        // Each clock names itself, so that its sample times are never taken for another's.
        EXPECT_NE(t->now.clock, 0u);
        EXPECT_NE(t->now.clock, otherClock);
        EXPECT_EQ(t->output.clock, t->now.clock);
    }
}

}  // namespace
}  // namespace quellor
