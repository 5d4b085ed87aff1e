// Where the MAIN device's cycles go in a take: the cycle clocks of PipeWire's graphs (PipeWireCycle)
// feed the recording lane as the data thread would, woken at the wall-clock times each case gives.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <vector>

#include "TestEnvironment.h"
#include "WavFiles.h"
#include "platform/PipeWireCycle.h"
#include "recording/RecordingLane.h"

namespace quellor {
namespace {

constexpr double kDeviceRate = 48000;
constexpr std::uint64_t kMilliNanos = 1'000'000;

// Three hours of cycles of one mix, the data thread woken when the wall clock says: every frame of
// the device is in the take once, each cycle right after the one before, whether the device's clock
// runs 200 ppm fast or slow beside the system's, the graph misses a cycle (an xrun: 21 ms in which
// the data thread was not woken) every second, the thread wakes late now and then, or the mix feeds
// the take nothing in a cycle now and then (its taps delivered no frames). The frames
// themselves are not written: three hours of them would take minutes; where each cycle lands is
// what decides holes and overlaps.
class TakeClockTest : public test::QuellorTest {
protected:
    struct Mix {
        PipeWireCycle clock{kDeviceRate};
        std::uint32_t quantum;
        float value;
    };
    // One cycle of `mix` run by the data thread at `wall`, its frames added where the lane places them.
    void cycle(Mix& mix, std::uint64_t wall) {
        mix.clock.begin(wall);
        const auto t = mix.clock.timing(mix.quantum, 0, mix.quantum);
        ASSERT_TRUE(t.has_value());
        const CapturePosition at = lane.place(t->output, int(t->frames));
        const std::vector<float> frames(2 * t->frames, mix.value);
        lane.addFramesAt(at, frames.data(), int(t->frames));
        if (++cycles % 16 == 0) lane.drainNow(false);
    }
    static std::uint64_t period(std::uint32_t quantum) { return std::uint64_t(std::llround(quantum * 1e9 / kDeviceRate)); }

    RecordingLane lane{"MAIN", true};
    int cycles = 0;
};

TEST_F(TakeClockTest, ThreeHoursOfADeviceAreInTheTakeFrameForFrameWhateverTheWallClockDoes) {
    struct Case {
        const char* what;
        double ppm;            // the device's clock against the system's
        std::uint64_t xrun;    // wall time lost every second (ns)
        std::uint64_t late;    // every seventh wake this late (ns)
        bool gaps = false;     // every thirteenth cycle feeds the take nothing
    };
    const Case cases[] = {
        {"a device 200 ppm fast", 200, 0, 0},
        {"a device 200 ppm slow", -200, 0, 0},
        {"an xrun of 21 ms every second", 0, 21 * kMilliNanos, 0},
        {"all of it, and wakes 15 ms late", 200, 21 * kMilliNanos, 15 * kMilliNanos},
        {"all of it, and cycles that feed nothing", -200, 21 * kMilliNanos, 15 * kMilliNanos, true},
    };
    constexpr std::uint32_t kQuantum = 1024;
    const auto cycles = std::uint64_t(3 * 3600 * kDeviceRate / kQuantum);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t start = 1'000 * kMilliNanos;
        lane.start(start, kDeviceRate);
        PipeWireCycle clock(kDeviceRate);
        const double framesWall = 1e9 / kDeviceRate / (1.0 + c.ppm * 1e-6);  // ns of wall time a frame plays
        qint64 expected = 0, misplaced = 0, firstMisplaced = -1;
        std::uint64_t lost = 0, nextXrun = start + 1'000 * kMilliNanos;
        for (std::uint64_t k = 0; k < cycles; ++k) {
            std::uint64_t wall = start + 5 * kMilliNanos + std::uint64_t(double(k * kQuantum) * framesWall) + lost;
            if (c.xrun && wall >= nextXrun) {
                lost += c.xrun;
                wall += c.xrun;
                nextXrun += 1'000 * kMilliNanos;
            }
            if (k % 7 == 3) wall += c.late;
            clock.begin(wall);
            const auto t = clock.timing(kQuantum, 0, kQuantum);
            ASSERT_TRUE(t.has_value());
            if (!c.gaps || k % 13 != 5) {
                const CapturePosition at = lane.place(t->output, int(t->frames));
                if (at.frame != expected && misplaced++ == 0) firstMisplaced = qint64(k);
            }
            expected += t->frames;
        }
        EXPECT_EQ(misplaced, 0) << "first at cycle " << firstMisplaced;
        lane.stop();
    }
}

struct ValueRun {
    float value;
    qint64 frames;
};

std::vector<ValueRun> runsOf(const test::WavContent& take) {
    std::vector<ValueRun> runs;
    for (qint64 f = 0; f < take.frames(); ++f) {
        const float v = take.samples[std::size_t(2 * f)];
        if (runs.empty() || runs.back().value != v) runs.push_back({v, 0});
        ++runs.back().frames;
    }
    return runs;
}

// One device's mixes, then another device, as a take hears them: frame values tell the clocks
// apart (mix A 0.25, mix B 0.5, the next device's mix 0.125), and the take's runs of equal frames
// show where each cycle went.
TEST_F(TakeClockTest, MixesMeetInTheSameFramesANewDeviceCarriesOnAndAStopIsHeardAsSilence) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Quellor take.wav");
    const std::uint64_t start = 1'000 * kMilliNanos;
    lane.start(start, kDeviceRate);
    ASSERT_TRUE(lane.openTake(path, false));

    Mix a{.quantum = 1024, .value = 0.25f}, b{.quantum = 1024, .value = 0.5f}, c{.quantum = 512, .value = 0.125f};
    const std::uint64_t t = period(1024), u = period(512);
    // The first cycle comes 300 ms after the take began: the take begins with it all the same.
    std::uint64_t wall = start + 300 * kMilliNanos;
    for (int k = 0; k < 50; ++k, wall += t) cycle(a, wall);
    // A second mix of the device joins, run before the first in its first wake, then after it; one
    // wake comes 15 ms late for both.
    for (int k = 0; k < 50; ++k, wall += t) {
        const std::uint64_t woken = wall + (k == 25 ? 15 * kMilliNanos : 0);
        Mix& first = k == 0 ? b : a;
        cycle(first, woken);
        cycle(&first == &a ? b : a, woken + 20'000);
    }
    for (int k = 0; k < 50; ++k, wall += t) cycle(b, wall);  // the first mix went
    // The MAIN device changes: the next device's mix, at another quantum, plays from 3 ms on.
    wall += 3 * kMilliNanos;
    for (int k = 0; k < 100; ++k, wall += u) cycle(c, wall);
    // Its graph stops for two seconds, then plays on.
    const std::uint64_t stopped = 2'000 * kMilliNanos;
    wall += stopped;
    for (int k = 0; k < 100; ++k, wall += u) cycle(c, wall);
    lane.close(0, true);

    const std::vector<ValueRun> runs = runsOf(test::readWav(path));
    ASSERT_EQ(runs.size(), 6u);
    const ValueRun expected[] = {{0.25f, 50 * 1024}, {0.75f, 50 * 1024}, {0.5f, 50 * 1024}, {0.125f, 100 * 512}, {0.0f, 0},
                            {0.125f, 100 * 512}};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].value, expected[i].value);
        if (expected[i].value != 0.0f) {
            EXPECT_EQ(runs[i].frames, expected[i].frames);
        }
    }
    // The stop's silence, within a cycle of the device's.
    EXPECT_NEAR(double(runs[4].frames), double(stopped) * 1e-9 * kDeviceRate, 512.0);
}

}  // namespace
}  // namespace quellor
