// What a mix filter's cycles read and call, changed under them: no server, a thread of the test's
// own runs the cycles back to back in place of PipeWire's data thread, on ports of the test's own,
// and the writers take a PipeWire thread loop's lock as the program's do.
#include <gtest/gtest.h>

#include <pipewire/pipewire.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "base/Logger.h"
#include "platform/PipeWireLoop.h"
#include "platform/PipeWireMixRender.h"

namespace quellor {
namespace {

constexpr std::uint32_t kFrames = 256;

// A port of the test's: every cycle, an input delivers a quantum of a steady level; an output takes
// what the cycle sums.
struct TestPort {
    std::vector<float> samples = std::vector<float>(kFrames, 0.25f);
};

float* testPortBuffers(void* port, std::uint32_t& frames, bool output) {
    auto& p = *static_cast<TestPort*>(port);
    frames = output ? std::min(frames, kFrames) : kFrames;
    return p.samples.data();
}

// An IO procedure's own state: whether its stop (or its render's hand-over) has returned, from
// which moment on no cycle may call it any more. Asked to `hold`, it stays in its call (a while at
// the most) until its stop has begun and then until that stop returns, so that the stop meets a
// cycle that is calling it.
struct Procedure {
    std::atomic<bool> hold{false}, inside{false}, stopping{false}, stopped{false};
};

// Waits, in short sleeps, until `flag` is set or `most` has passed; whether it was set.
bool waitFor(const std::atomic<bool>& flag, std::chrono::milliseconds most) {
    const auto until = std::chrono::steady_clock::now() + most;
    while (!flag.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(20));
    return flag.load();
}

// A PipeWire thread loop, never started, whose lock the writers take as the program's writers take
// the connection's.
class WritersLock {
public:
    WritersLock() {
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("quellor-test-writers", nullptr);
    }
    ~WritersLock() {
        if (loop_) pw_thread_loop_destroy(loop_);
    }
    bool made() const { return loop_ != nullptr; }
    struct Held {
        explicit Held(const WritersLock& l) : loop(l.loop_) { PipeWireLoop::lock(loop); }
        ~Held() { PipeWireLoop::unlock(loop); }
        pw_thread_loop* loop;
    };

private:
    pw_thread_loop* loop_ = nullptr;
};

// Two threads taking turns under the loop's lock (as the loop thread and the main thread do) replace
// the renders a mix's cycles read, free the ones taken off, and stop the IO procedures of others
// while a cycle is calling them, while a third runs the cycles without a pause. Every procedure does
// a tap's work on its buffers and notes a call that comes once its stop or its render's hand-over
// has returned: a stop or a hand-over that does not wait for the cycle that may still call it. A
// cycle that read a freed render or list stops the sanitized build at once.
TEST(PipeWireMixRenderTest, NoCycleReadsARenderOrCallsAProcedureOnceItsHandOverOrStopReturned) {
    const WritersLock writers;
    ASSERT_TRUE(writers.made());
    std::vector<TestPort> inputs(2), outputs(2);
    MixRender mix;
    mix.outChannels = {2};
    for (TestPort& p : outputs) mix.outPorts.push_back(&p);

    std::atomic<std::uint64_t> cycles{0}, calls{0}, late{0}, metInACall{0};
    std::deque<Procedure> procedures;  // under the lock; each lives to the end of the test
    // A render whose procedure runs from the first cycle that reads it; its procedure's state goes
    // into `of`.
    const auto render = [&](std::vector<Procedure*>& of) {
        auto r = std::make_unique<Render>(48000.0);
        for (TestPort& p : inputs) r->inPorts.push_back(&p);
        r->input.reshape({{2, kFrames}});  // the cycles are of the ports' quantum
        r->output.reshape({{2, kFrames}});
        r->fold[0].store(1.0f);  // left to left, right to right
        r->fold[3].store(1.0f);
        Procedure& procedure = procedures.emplace_back();
        of.push_back(&procedure);
        r->procs[0].id = 1;
        r->procs[0].block = [&procedure, &calls, &late](const AudioTimeStamp&, const IOBufferList& in, const AudioTimeStamp&,
                                                        const IOBufferList& out, const AudioTimeStamp&) {
            calls.fetch_add(1, std::memory_order_relaxed);
            const IOBuffer& tap = *in.last();
            for (const IOBuffer& b : out)
                for (std::size_t i = 0; i < b.sampleCount(); ++i) b.samples()[i] += 0.5f * tap.samples()[i % tap.sampleCount()];
            if (procedure.hold.load()) {
                procedure.inside.store(true);
                waitFor(procedure.stopping, std::chrono::milliseconds(200));
                waitFor(procedure.stopped, std::chrono::milliseconds(10));
            }
            if (procedure.stopped.load(std::memory_order_acquire)) late.fetch_add(1);
        };
        r->procs[0].running.store(true, std::memory_order_release);
        return r;
    };
    std::atomic<bool> done{false};
    std::thread data([&] {
        while (!done.load()) {
            runMixCycle(mix, &testPortBuffers);
            cycles.fetch_add(1);
        }
    });
    std::vector<std::unique_ptr<Render>> published;  // under the lock
    std::vector<Procedure*> ofPublished;             // each render's procedure, in the same order
    // The changes go on until the cycles have run beside them a while: an optimized build makes 400
    // turns in less time than the data thread may take to be first scheduled.
    constexpr std::uint64_t kCycles = 1000;
    const auto changer = [&](int turns) {
        for (int turn = 0; turn < turns || cycles.load() < kCycles; ++turn) {
            const WritersLock::Held locked(writers);
            if (turn % 3 == 2 && !published.empty() && !ofPublished.front()->stopped.load()) {
                // Stopped while a cycle calls its procedure.
                Procedure& p = *ofPublished.front();
                p.hold.store(true);
                metInACall += waitFor(p.inside, std::chrono::seconds(2));
                p.stopping.store(true);
                stopSlots(mix, *published.front(), nullptr);
                p.stopped.store(true, std::memory_order_release);
                continue;
            }
            std::vector<std::unique_ptr<Render>> next;
            std::vector<Procedure*> ofNext;
            for (int n = 0; n < 6; ++n) next.push_back(render(ofNext));
            // Half of what ran goes on, so that a cycle walks a list of old and new renders.
            const std::size_t kept = published.size() / 2;
            for (std::size_t n = 0; n < kept; ++n) {
                next.push_back(std::move(published[n]));
                ofNext.push_back(ofPublished[n]);
            }
            std::vector<Render*> list;
            for (const auto& r : next) list.push_back(r.get());
            mix.publish(list);
            // What no cycle reads any more: its procedures are done with, and it is freed here.
            for (std::size_t n = kept; n < ofPublished.size(); ++n) ofPublished[n]->stopped.store(true, std::memory_order_release);
            published = std::move(next);
            ofPublished = std::move(ofNext);
        }
    };
    std::thread other([&] { changer(400); });
    changer(400);
    other.join();
    done.store(true);
    data.join();
    EXPECT_GE(cycles.load(), kCycles);
    EXPECT_GT(metInACall.load(), 0u) << "no stop met a cycle calling its procedure";
    EXPECT_EQ(late.load(), 0u) << "calls of a procedure after its stop or its render's hand-over returned";
}

// A writer that does not hold the loop's lock could free what another writer's hand-over still
// lets a cycle read: the program stops at the first such call rather than risk it.
TEST(PipeWireMixRenderTest, AWriterWithoutTheLoopsLockStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto withoutTheLock = [](bool publish) {
        Logger::setStderrEnabled(true);
        MixRender mix;
        Render render(48000.0);
        if (publish)
            mix.publish({&render});
        else
            stopSlots(mix, render, nullptr);
    };
    EXPECT_DEATH(withoutTheLock(true), "published without the loop's lock");
    EXPECT_DEATH(withoutTheLock(false), "stopped without the loop's lock");

    // Held, neither stops anything.
    const WritersLock writers;
    ASSERT_TRUE(writers.made());
    const WritersLock::Held held(writers);
    MixRender mix;
    Render render(48000.0);
    mix.publish({&render});
    stopSlots(mix, render, nullptr);
    mix.publish({});
}

// A port whose buffer holds, each cycle, the frames the test chose (none: no buffer); an output
// notes the frames it was asked for.
struct ScriptedPort {
    std::uint32_t frames = 0;
    std::vector<float> samples = std::vector<float>(PipeWireCycle::kMaxFrames, 0.0f);
};

float* scriptedPortBuffers(void* port, std::uint32_t& frames, bool output) {
    auto& p = *static_cast<ScriptedPort*>(port);
    if (output) p.frames = frames = std::min(frames, PipeWireCycle::kMaxFrames);
    else frames = p.frames;
    return frames ? p.samples.data() : nullptr;
}

// A link's first buffer comes whole (8192 frames) and silent, in the quantum's place. Neither the
// mix's clock nor a procedure counts it whole: every procedure is handed the quantum, at sample times
// that follow on frame for frame, and the device gets the quantum; a take fed those frames would
// otherwise run past the device's sound by the rest of the buffer. A quantum that really grows is
// followed.
TEST(PipeWireMixRenderTest, ALinksFirstBufferWholeAndSilentCountsAsTheQuantumAlone) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint32_t>> delivered;  // per render, per cycle (0: nothing)
        std::vector<std::uint32_t> quantum;                 // the frames of each cycle
    };
    const std::vector<Case> cases = {
        {"a strip's links made beside a playing one",
         {{1024, 1024, 1024, 1024, 1024, 1024}, {0, 0, 8192, 1024, 1024, 1024}},
         {1024, 1024, 1024, 1024, 1024, 1024}},
        {"a link removed and made again", {{1024, 1024, 0, 0, 8192, 1024}}, {1024, 1024, 1024, 1024, 1024, 1024}},
        {"the mix's first cycle", {{8192, 1024, 1024}}, {1024, 1024, 1024}},
        {"a quantum that grows", {{1024, 1024, 2048, 2048}}, {1024, 1024, 2048, 2048}},
    };
    const WritersLock writers;
    ASSERT_TRUE(writers.made());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MixRender mix;
        mix.quantum.store(1024);
        mix.outChannels = {2};
        std::vector<ScriptedPort> outputs(2), inputs(2 * c.delivered.size());
        for (ScriptedPort& p : outputs) mix.outPorts.push_back(&p);
        struct Call {
            std::size_t frames;
            double sampleTime;
        };
        std::vector<std::vector<Call>> calls(c.delivered.size());
        std::vector<std::unique_ptr<Render>> renders;
        std::vector<Render*> list;
        for (std::size_t n = 0; n < c.delivered.size(); ++n) {
            auto r = std::make_unique<Render>(48000.0);
            r->sink = "sink-" + std::to_string(n);
            r->generation = n + 1;
            r->inPorts = {&inputs[2 * n], &inputs[2 * n + 1]};
            r->input.reshape({{2, PipeWireCycle::kMaxFrames}});
            r->output.reshape({{2, PipeWireCycle::kMaxFrames}});
            r->procs[0].id = 1;
            r->procs[0].block = [&calls, n](const AudioTimeStamp& now, const IOBufferList& in, const AudioTimeStamp&,
                                            const IOBufferList&, const AudioTimeStamp&) {
                calls[n].push_back({in.last()->sampleCount() / 2, now.sampleTime});
            };
            r->procs[0].running.store(true);
            list.push_back(r.get());
            renders.push_back(std::move(r));
        }
        {
            const WritersLock::Held held(writers);
            mix.publish(list);
        }
        double sampleTime = 0;
        for (std::size_t cycle = 0; cycle < c.quantum.size(); ++cycle) {
            SCOPED_TRACE(cycle);
            for (std::size_t n = 0; n < c.delivered.size(); ++n)
                inputs[2 * n].frames = inputs[2 * n + 1].frames = c.delivered[n][cycle];
            runMixCycle(mix, &scriptedPortBuffers);
            EXPECT_EQ(outputs[0].frames, c.quantum[cycle]) << "frames the device was handed";
            for (std::size_t n = 0; n < c.delivered.size(); ++n) {
                // A render is called from the first cycle its ports deliver.
                const auto first = std::find_if(c.delivered[n].begin(), c.delivered[n].end(), [](auto f) { return f != 0; });
                const std::size_t since = std::size_t(first - c.delivered[n].begin());
                ASSERT_EQ(calls[n].size(), cycle < since ? 0 : cycle + 1 - since);
                if (cycle < since) continue;
                EXPECT_EQ(calls[n].back().frames, c.quantum[cycle]) << "frames render " << n << " was handed";
                EXPECT_EQ(calls[n].back().sampleTime, sampleTime) << "sample time of render " << n;
            }
            sampleTime += c.quantum[cycle];
        }
        const WritersLock::Held held(writers);
        mix.publish({});
    }
}

}  // namespace
}  // namespace quellor
