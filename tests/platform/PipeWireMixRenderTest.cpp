// What the mixes' cycles read and call, changed under them: no server, a thread of the test's own
// runs the cycles of a graph's clock and its mixes in place of PipeWire's data thread, on ports of
// the test's own, and the writers take a PipeWire thread loop's lock as the program's do.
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

// A procedure that adds half the tap to every output, and notes a call that comes once its stop
// (or its render's hand-over) has returned.
IOBlock procedureOf(Procedure& procedure, std::atomic<std::uint64_t>& calls, std::atomic<std::uint64_t>& late) {
    return [&procedure, &calls, &late](const AudioTimeStamp&, const IOBufferList& in, const AudioTimeStamp&,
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

// One graph of the test's: its clock node and the mixes linked from it, each reading a stereo sink
// of its own (two input ports) into one stereo device.
struct TestGraph {
    explicit TestGraph(std::size_t mixes) : clock(48000.0), mixes(mixes), inputs(2 * mixes), outputs(2 * mixes) {
        for (std::size_t n = 0; n < mixes; ++n) {
            MixRender& m = this->mixes[n];
            m.clock = &clock.cycle;
            m.outChannels = {2};
            m.inPorts = {&inputs[2 * n], &inputs[2 * n + 1]};
            m.outPorts = {&outputs[2 * n], &outputs[2 * n + 1]};
        }
    }
    // A render with its procedure running from the first cycle that reads it.
    std::unique_ptr<Render> render(IOBlock block, std::uint64_t generation = 1) {
        auto r = std::make_unique<Render>();
        r->generation = generation;
        r->input.reshape({{2, PipeWireCycle::kMaxFrames}});
        r->output.reshape({{2, PipeWireCycle::kMaxFrames}});
        r->fold[0].store(1.0f);  // left to left, right to right
        r->fold[3].store(1.0f);
        r->procs[0].id = 1;
        r->procs[0].block = std::move(block);
        r->procs[0].running.store(true, std::memory_order_release);
        return r;
    }
    ClockRender clock;
    std::deque<MixRender> mixes;
    std::vector<TestPort> inputs, outputs;
};

// Two threads taking turns under the loop's lock (as the loop thread and the main thread do) replace
// the renders a mix's cycles read, free the ones taken off, and stop the IO procedures of others
// while a cycle is calling them, while a third runs the graph's cycles without a pause. Every
// procedure does a tap's work on its buffers and notes a call that comes once its stop or its
// render's hand-over has returned: a stop or a hand-over that does not wait for the cycle that may
// still call it. A cycle that read a freed render or list stops the sanitized build at once.
TEST(PipeWireMixRenderTest, NoCycleReadsARenderOrCallsAProcedureOnceItsHandOverOrStopReturned) {
    const WritersLock writers;
    ASSERT_TRUE(writers.made());
    TestGraph graph(1);
    MixRender& mix = graph.mixes[0];
    CycleGates gates;
    {
        const WritersLock::Held held(writers);
        gates.add(mix.cycles);
    }
    std::atomic<std::uint64_t> cycles{0}, calls{0}, late{0}, metInACall{0};
    std::deque<Procedure> procedures;  // under the lock; each lives to the end of the test
    std::uint64_t generation = 0;
    const auto render = [&](std::vector<Procedure*>& of) {
        Procedure& procedure = procedures.emplace_back();
        of.push_back(&procedure);
        return graph.render(procedureOf(procedure, calls, late), ++generation);
    };
    std::atomic<bool> done{false};
    std::thread data([&] {
        while (!done.load()) {
            runClockCycle(graph.clock, &testPortBuffers);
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
            if (turn % 3 == 2 && !published.empty() && !ofPublished.back()->stopped.load()) {
                // Stopped while a cycle calls its procedure: the newest render plays its sink.
                Procedure& p = *ofPublished.back();
                p.hold.store(true);
                metInACall += waitFor(p.inside, std::chrono::seconds(2));
                p.stopping.store(true);
                stopSlots(gates, *published.back(), nullptr);
                p.stopped.store(true, std::memory_order_release);
                continue;
            }
            std::vector<std::unique_ptr<Render>> next;
            std::vector<Procedure*> ofNext;
            // Half of what ran goes on, so that a cycle walks a list of old and new renders.
            const std::size_t kept = published.size() / 2;
            for (std::size_t n = 0; n < kept; ++n) {
                next.push_back(std::move(published[n]));
                ofNext.push_back(ofPublished[n]);
            }
            for (int n = 0; n < 6; ++n) next.push_back(render(ofNext));
            for (auto& r : next) r->turn = next.front()->turn;  // all of them read the one sink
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
    EXPECT_GT(calls.load(), 0u);
    EXPECT_GT(metInACall.load(), 0u) << "no stop met a cycle calling its procedure";
    EXPECT_EQ(late.load(), 0u) << "calls of a procedure after its stop or its render's hand-over returned";
}

// A kept strip's render runs the procedures of its application's live strip, whose render reads
// through another mix: a stop of those procedures returns only once no cycle of the kept strip's
// mix calls them either.
TEST(PipeWireMixRenderTest, AStopWaitsForTheKeptStripsThatRunTheProcedureOnEveryMix) {
    const WritersLock writers;
    ASSERT_TRUE(writers.made());
    TestGraph graph(2);
    CycleGates gates;
    std::atomic<std::uint64_t> calls{0}, late{0};
    Procedure procedure;
    // The live strip's render on the first mix; the kept one follows it on the second.
    std::unique_ptr<Render> live = graph.render(procedureOf(procedure, calls, late), 1);
    std::unique_ptr<Render> kept = graph.render({}, 2);
    kept->procs[0].running.store(false);
    {
        const WritersLock::Held held(writers);
        for (MixRender& m : graph.mixes) gates.add(m.cycles);
        graph.mixes[0].publish({live.get()});
        graph.mixes[1].publish({kept.get()});
        setLead(graph.mixes[1], *kept, live.get());
    }
    // The first mix's strip stops (its application stalled): only the kept strip's mix runs, on a
    // thread of its own as a second data thread would.
    std::atomic<bool> done{false};
    std::thread data([&] {
        while (!done.load()) {
            runClockCycle(graph.clock, &testPortBuffers);
            runMixCycle(graph.mixes[1], &testPortBuffers);
        }
    });
    procedure.hold.store(true);
    ASSERT_TRUE(waitFor(procedure.inside, std::chrono::seconds(5))) << "the kept strip never ran the live procedure";
    {
        const WritersLock::Held held(writers);
        procedure.stopping.store(true);
        stopSlots(gates, *live, nullptr);
        procedure.stopped.store(true, std::memory_order_release);
        // Freed once no follower can read it.
        setLead(graph.mixes[1], *kept, nullptr);
        live.reset();
    }
    const std::uint64_t after = calls.load();
    done.store(true);
    data.join();
    EXPECT_EQ(late.load(), 0u) << "the kept strip's mix called the procedure after its stop returned";
    EXPECT_GT(after, 0u);
    const WritersLock::Held held(writers);
    for (MixRender& m : graph.mixes) m.publish({});
}

// A writer that does not hold the loop's lock could free what another writer's hand-over still
// lets a cycle read: the program stops at the first such call rather than risk it.
TEST(PipeWireMixRenderTest, AWriterWithoutTheLoopsLockStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum class Writer { Publish, Stop, Lead, Gates };
    const auto withoutTheLock = [](Writer writer) {
        Logger::setStderrEnabled(true);
        MixRender mix;
        Render render, lead;
        CycleGates gates;
        switch (writer) {
        case Writer::Publish: mix.publish({&render}); break;
        case Writer::Stop: stopSlots(gates, render, nullptr); break;
        case Writer::Lead: setLead(mix, render, &lead); break;
        case Writer::Gates: gates.add(mix.cycles); break;
        }
    };
    EXPECT_DEATH(withoutTheLock(Writer::Publish), "published without the loop's lock");
    EXPECT_DEATH(withoutTheLock(Writer::Stop), "stopped without the loop's lock");
    EXPECT_DEATH(withoutTheLock(Writer::Lead), "set without the loop's lock");
    EXPECT_DEATH(withoutTheLock(Writer::Gates), "counted without the loop's lock");

    // Held, none stops anything.
    const WritersLock writers;
    ASSERT_TRUE(writers.made());
    const WritersLock::Held held(writers);
    MixRender mix;
    Render render, lead;
    CycleGates gates;
    gates.add(mix.cycles);
    mix.publish({&render});
    setLead(mix, render, &lead);
    stopSlots(gates, render, nullptr);
    setLead(mix, render, nullptr);
    gates.drainAll();
    gates.remove(mix.cycles);
    mix.publish({});
}

// A port whose buffer holds, each cycle, the frames the test chose (none: no buffer); an output
// notes the frames it was asked for.
struct ScriptedPort {
    std::uint32_t frames = 0;
    float level = 0.25f;
    std::vector<float> samples = std::vector<float>(PipeWireCycle::kMaxFrames, 0.0f);
};

float* scriptedPortBuffers(void* port, std::uint32_t& frames, bool output) {
    auto& p = *static_cast<ScriptedPort*>(port);
    if (output) {
        p.frames = frames = std::min(frames, PipeWireCycle::kMaxFrames);
        return p.samples.data();
    }
    frames = p.frames;
    std::fill(p.samples.begin(), p.samples.begin() + frames, p.level);
    return frames ? p.samples.data() : nullptr;
}

// The mixes of one graph, each on scripted ports: its sink's two channels and one stereo device.
struct ScriptedGraph {
    explicit ScriptedGraph(std::size_t mixes) : clock(48000.0), mixes(mixes), inputs(2 * mixes), outputs(2 * mixes) {
        clock.quantum.store(1024);
        for (std::size_t n = 0; n < mixes; ++n) {
            MixRender& m = this->mixes[n];
            m.clock = &clock.cycle;
            m.quantum.store(1024);
            m.outChannels = {2};
            m.inPorts = {&inputs[2 * n], &inputs[2 * n + 1]};
            m.outPorts = {&outputs[2 * n], &outputs[2 * n + 1]};
        }
    }
    void deliver(std::size_t mix, std::uint32_t frames) { inputs[2 * mix].frames = inputs[2 * mix + 1].frames = frames; }
    // What the mix played on its device's left channel this cycle, sample by sample the same.
    float played(std::size_t mix) const { return outputs[2 * mix].frames ? outputs[2 * mix].samples[0] : 0.0f; }
    ClockRender clock;
    std::deque<MixRender> mixes;
    std::vector<ScriptedPort> inputs, outputs;
};

struct Call {
    std::size_t frames;
    double sampleTime;
};

// A render whose procedure notes each call's frames and time and plays half its tap.
std::unique_ptr<Render> notingRender(std::vector<Call>& calls, std::uint64_t generation) {
    auto r = std::make_unique<Render>();
    r->generation = generation;
    r->input.reshape({{2, PipeWireCycle::kMaxFrames}});
    r->output.reshape({{2, PipeWireCycle::kMaxFrames}});
    r->fold[0].store(1.0f);
    r->fold[3].store(1.0f);
    r->procs[0].id = 1;
    r->procs[0].block = [&calls](const AudioTimeStamp& now, const IOBufferList& in, const AudioTimeStamp&,
                                 const IOBufferList& out, const AudioTimeStamp&) {
        calls.push_back({in.last()->sampleCount() / 2, now.sampleTime});
        for (const IOBuffer& b : out)
            for (std::size_t i = 0; i < b.sampleCount(); ++i) b.samples()[i] += 0.5f * in.last()->samples()[i];
    };
    r->procs[0].running.store(true);
    return r;
}

// A link's first buffer comes whole (8192 frames) and silent, in the quantum's place. Neither the
// graph's clock nor a procedure counts it whole: every procedure is handed the quantum, at sample
// times that follow on frame for frame, and the device gets the quantum; a take fed those frames
// would otherwise run past the device's sound by the rest of the buffer. A quantum that really grows
// is followed.
TEST(PipeWireMixRenderTest, ALinksFirstBufferWholeAndSilentCountsAsTheQuantumAlone) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint32_t>> delivered;  // per mix, per cycle (0: nothing)
        std::vector<std::uint32_t> quantum;                 // the frames of each cycle
    };
    const std::vector<Case> cases = {
        {"a strip's links made beside a playing one",
         {{1024, 1024, 1024, 1024, 1024, 1024}, {0, 0, 8192, 1024, 1024, 1024}},
         {1024, 1024, 1024, 1024, 1024, 1024}},
        {"the new strip's mix runs first", {{0, 0, 8192, 1024, 1024}, {1024, 1024, 1024, 1024, 1024}},
         {1024, 1024, 1024, 1024, 1024}},
        {"a link removed and made again", {{1024, 1024, 0, 0, 8192, 1024}}, {1024, 1024, 1024, 1024, 1024, 1024}},
        {"the graph's first cycle", {{8192, 1024, 1024}}, {1024, 1024, 1024}},
        {"a quantum that grows", {{1024, 1024, 2048, 2048}}, {1024, 1024, 2048, 2048}},
    };
    const WritersLock writers;
    ASSERT_TRUE(writers.made());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedGraph graph(c.delivered.size());
        std::vector<std::vector<Call>> calls(c.delivered.size());
        std::vector<std::unique_ptr<Render>> renders;
        for (std::size_t n = 0; n < c.delivered.size(); ++n) {
            renders.push_back(notingRender(calls[n], n + 1));
            const WritersLock::Held held(writers);
            graph.mixes[n].publish({renders.back().get()});
        }
        double sampleTime = 0;
        for (std::size_t cycle = 0; cycle < c.quantum.size(); ++cycle) {
            SCOPED_TRACE(cycle);
            for (std::size_t n = 0; n < c.delivered.size(); ++n) graph.deliver(n, c.delivered[n][cycle]);
            runClockCycle(graph.clock, &scriptedPortBuffers);
            for (MixRender& m : graph.mixes) runMixCycle(m, &scriptedPortBuffers);
            for (std::size_t n = 0; n < c.delivered.size(); ++n) {
                if (c.delivered[n][cycle]) {
                    EXPECT_EQ(graph.outputs[2 * n].frames, c.quantum[cycle]) << "frames the device was handed";
                }
                // A render is called from the first cycle its ports deliver.
                const auto first = std::find_if(c.delivered[n].begin(), c.delivered[n].end(), [](auto f) { return f != 0; });
                const std::size_t since = std::size_t(first - c.delivered[n].begin());
                // A cycle in which its sink delivered nothing renders nothing.
                if (cycle < since) {
                    ASSERT_EQ(calls[n].size(), 0u);
                    continue;
                }
                const auto zeros = std::count(c.delivered[n].begin() + long(since), c.delivered[n].begin() + long(cycle) + 1, 0u);
                ASSERT_EQ(calls[n].size(), cycle + 1 - since - std::size_t(zeros));
                if (c.delivered[n][cycle] == 0) continue;
                EXPECT_EQ(calls[n].back().frames, c.quantum[cycle]) << "frames render " << n << " was handed";
                EXPECT_EQ(calls[n].back().sampleTime, sampleTime) << "sample time of render " << n;
            }
            sampleTime += c.quantum[cycle];
        }
        const WritersLock::Held held(writers);
        for (MixRender& m : graph.mixes) m.publish({});
    }
}

// Each strip's mix runs on its own: a strip whose application stopped (its sink never completes, so
// its mix is not run) takes nothing from the others. They play every cycle at times that follow on,
// and the stopped one, back, plays at the graph's times of the cycles it comes back in.
TEST(PipeWireMixRenderTest, AStalledStripsMixLeavesTheOthersAndTheGraphsClockRunning) {
    const WritersLock writers;
    ASSERT_TRUE(writers.made());
    ScriptedGraph graph(3);
    std::vector<std::vector<Call>> calls(3);
    std::vector<std::unique_ptr<Render>> renders;
    for (std::size_t n = 0; n < 3; ++n) {
        renders.push_back(notingRender(calls[n], n + 1));
        const WritersLock::Held held(writers);
        graph.mixes[n].publish({renders.back().get()});
        graph.deliver(n, 1024);
    }
    constexpr std::size_t kCycles = 12;
    for (std::size_t cycle = 0; cycle < kCycles; ++cycle) {
        runClockCycle(graph.clock, &scriptedPortBuffers);
        const bool stalled = cycle >= 3 && cycle < 8;
        // The mixes of a graph run in whatever order their strips complete.
        for (std::size_t n : cycle % 2 ? std::vector<std::size_t>{2, 1, 0} : std::vector<std::size_t>{0, 1, 2})
            if (n != 1 || !stalled) runMixCycle(graph.mixes[n], &scriptedPortBuffers);
        EXPECT_FLOAT_EQ(graph.played(0), 0.125f) << cycle;
        EXPECT_FLOAT_EQ(graph.played(2), 0.125f) << cycle;
    }
    for (std::size_t n : {0u, 2u}) {
        ASSERT_EQ(calls[n].size(), kCycles);
        for (std::size_t cycle = 0; cycle < kCycles; ++cycle) EXPECT_EQ(calls[n][cycle].sampleTime, 1024.0 * cycle);
    }
    ASSERT_EQ(calls[1].size(), kCycles - 5);
    EXPECT_EQ(calls[1][2].sampleTime, 1024.0 * 2);
    EXPECT_EQ(calls[1][3].sampleTime, 1024.0 * 8) << "the cycle it came back in";
    const WritersLock::Held held(writers);
    for (MixRender& m : graph.mixes) m.publish({});
}

// A tap replaced by another of its application, or rebuilt in another shape, reads its sink through
// a mix of its own beside the old one's: from the first cycle in which the new one has the sink's
// frames of a link that carried before, it plays the sink alone, whichever mix runs first in that
// cycle; the sound neither stops nor doubles. A render of the sink let go plays nothing beside it.
TEST(PipeWireMixRenderTest, ARenderTakesItsSinkOverFromTheOldOneAtOneCycleInEitherOrder) {
    const WritersLock writers;
    ASSERT_TRUE(writers.made());
    for (bool newFirst : {false, true}) {
        SCOPED_TRACE(newFirst ? "the new mix runs first" : "the old mix runs first");
        ScriptedGraph graph(2);
        std::vector<std::vector<Call>> calls(2);
        std::unique_ptr<Render> old = notingRender(calls[0], 1), fresh = notingRender(calls[1], 2);
        fresh->turn = old->turn;
        {
            const WritersLock::Held held(writers);
            graph.mixes[0].publish({old.get()});
            graph.mixes[1].publish({fresh.get()});
        }
        // The new mix's links come up at cycle 2 (its first buffer whole and silent) and carry from 3.
        const std::vector<std::uint32_t> newDelivers{0, 0, 8192, 1024, 1024, 1024, 1024};
        for (std::size_t cycle = 0; cycle < newDelivers.size(); ++cycle) {
            SCOPED_TRACE(cycle);
            graph.deliver(0, 1024);
            graph.deliver(1, newDelivers[cycle]);
            if (newDelivers[cycle] == 8192) graph.inputs[2].level = graph.inputs[3].level = 0.0f;
            else graph.inputs[2].level = graph.inputs[3].level = 0.25f;
            runClockCycle(graph.clock, &scriptedPortBuffers);
            for (std::size_t n : newFirst ? std::vector<std::size_t>{1, 0} : std::vector<std::size_t>{0, 1})
                runMixCycle(graph.mixes[n], &scriptedPortBuffers);
            EXPECT_FLOAT_EQ(graph.played(0) + graph.played(1), 0.125f) << "the strip heard once, and only once";
            if (cycle >= 4) {
                EXPECT_FLOAT_EQ(graph.played(1), 0.125f) << "the new one plays the sink";
            }
        }
        // The old one let go (its procedures stopped) plays nothing, nor does it take the sink back.
        old->procs[0].running.store(false);
        old->passThrough.store(true);
        runClockCycle(graph.clock, &scriptedPortBuffers);
        for (MixRender& m : graph.mixes) runMixCycle(m, &scriptedPortBuffers);
        EXPECT_FLOAT_EQ(graph.played(0), 0.0f);
        EXPECT_FLOAT_EQ(graph.played(1), 0.125f);
        const WritersLock::Held held(writers);
        for (MixRender& m : graph.mixes) m.publish({});
    }
}

}  // namespace
}  // namespace quellor
