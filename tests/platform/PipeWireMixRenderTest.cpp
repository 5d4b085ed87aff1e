// What a mix filter's cycles read, changed under them: no server, a thread of the test's own runs the
// cycles back to back in place of PipeWire's data thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/PipeWireMixRender.h"

namespace quellor {
namespace {

// Two threads taking turns under one lock (as the loop thread and the main thread do) replace the
// renders a mix's cycles read, free the ones taken off, and stop the procedures of the others,
// while a third runs the cycles without a pause. A cycle that read a freed render or list stops
// the sanitized build at once.
TEST(PipeWireMixRenderTest, NoCycleReadsARenderOrAListOnceItsHandOverReturned) {
    MixRender mix;
    std::mutex lock;
    std::vector<std::unique_ptr<Render>> published;  // under `lock`
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> cycles{0};
    std::thread data([&] {
        while (!done.load()) {
            mixCycle(&mix, nullptr);
            cycles.fetch_add(1);
        }
    });
    // The changes go on until the cycles have run beside them a while: an optimized build makes 400
    // turns in less time than the data thread may take to be first scheduled.
    constexpr std::uint64_t kCycles = 1000;
    const auto changer = [&](int turns) {
        for (int turn = 0; turn < turns || cycles.load() < kCycles; ++turn) {
            std::lock_guard guard(lock);
            if (turn % 3 == 2 && !published.empty()) {
                stopSlots(mix, *published.front(), nullptr);
                continue;
            }
            std::vector<std::unique_ptr<Render>> next;
            for (int n = 0; n < 6; ++n) {
                next.push_back(std::make_unique<Render>(48000.0));
                next.back()->procs[0].running.store(true);
            }
            // Half of what ran goes on, so that a cycle walks a list of old and new renders.
            for (std::size_t n = 0; n < published.size() / 2; ++n) next.push_back(std::move(published[n]));
            std::vector<Render*> list;
            for (const auto& r : next) list.push_back(r.get());
            mix.publish(list);
            published = std::move(next);  // what no cycle reads any more is freed here
        }
    };
    std::thread other([&] { changer(400); });
    changer(400);
    other.join();
    done.store(true);
    data.join();
    EXPECT_GE(cycles.load(), kCycles);
}

}  // namespace
}  // namespace quellor
