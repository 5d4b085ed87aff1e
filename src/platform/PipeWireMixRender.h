#pragma once
// What the program's filters run on PipeWire's data thread: the clock node of each device's graph,
// and each mix, the filter that reads one strip (an application's sink) into its devices: the
// renders of the aggregates that read that sink (their IO procedures, the tap's frames and their
// buffers), summed onto the mix's output ports. Everything here is allocated up front by the main
// thread (PipeWireMixes.h); the data thread never locks, allocates or waits.
//
// Each strip has a mix of its own, so that nothing of one application's sound waits for another
// application's client: a mix runs once its own sink has its streams' frames, and the device, which
// drives the graph, plays what its readers have made when its cycle ends, as it plays what any
// client made. A player that stops (SIGSTOP, a debugger, a hung audio thread) holds up its own strip
// alone. What the mixes of one graph share is its clock (PipeWireCycle): the graph's clock node, a
// filter with no input, runs first in every cycle and counts it, linked to every mix of the graph.
//
// Threads: the cycle functions on the data thread; the rest from the loop thread, or another thread
// holding the loop's lock (the writers' lock: a writer without it stops the program, since two at
// once would each free what the other's hand-over still lets a cycle read). Nothing is queued on the
// data thread and nothing waits for it to run a task: a change is published where the next cycle
// picks it up by itself (the list of renders, a slot's running flag, a render's lead), and what a
// cycle may have read before it is let go only once no cycle that began before the change runs
// (CycleGate). Every filter of the program runs on the one data thread of its context, one at a
// time: what the mixes of one graph share needs no atomics among them.

#include <pipewire/pipewire.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioHardware.h"
#include "platform/IOBufferStorage.h"
#include "platform/PipeWireCycle.h"
#include "platform/PipeWireFormat.h"

namespace quellor {

class PipeWireMixes;

// Where the data thread is in the cycles of one filter, so that the other threads know when a
// cycle can no longer read what they changed. The data thread enters and leaves each cycle; drain()
// returns once every cycle that began before it was called has ended, and every cycle after that
// sees what was stored before the call. A cycle lasts a fraction of the quantum, so drain() waits
// only while one runs (or the system has preempted the data thread in one), in short sleeps.
class CycleGate {
public:
    void enter();  // data thread, as a cycle begins
    void leave();  // data thread, as it ends
    void drain() const;

private:
    std::atomic<std::uint64_t> count_{0};  // odd while a cycle runs
};

// The gates of every filter on one connection. A procedure may be called by the cycles of several
// mixes (a kept strip runs its application's live one), so a writer that stops one, or frees what
// any cycle may read, waits for all of them. The writers' lock held for every call.
class CycleGates {
public:
    void add(const CycleGate& gate);
    void remove(const CycleGate& gate);
    // Returns once no cycle of any filter that began before the call runs.
    void drainAll() const;

private:
    std::vector<const CycleGate*> gates_;
};

// Which render of one sink plays in each cycle of its graph where several read it at once (a tap
// replaced by another of its application, rebuilt in another shape, or a kept one taken back): the
// newest one with its own procedures running, from the first cycle in which it has the sink's
// frames; the others until then and never beside it, so the sound through the strip neither stops
// nor doubles at the hand-over, whichever of their mixes runs first in a cycle. Shared by the renders
// of one sink in one graph; data thread only.
struct SinkTurn {
    std::uint64_t newest = 0;    // the generation of the render that took the sink over (0: none)
    std::uint64_t from = 0;      // the cycle from which it plays the sink alone
    std::uint64_t seen = 0;      // the last cycle its mix ran it
    std::uint64_t playedAt = 0;  // the last cycle in which any render of the sink played
};

// The IO procedures of one aggregate and the memory its cycle works in: the tap's frames from the
// ports of its mix, and one zeroed buffer per sub-device. The data thread reads a slot's block only
// while the slot runs; the other threads change a block only while it does not, once no cycle can
// still be calling it (stopSlots()). A slot starts running with a release store once its block is in
// place, and the data thread reads it with an acquire load before it calls the block.
struct Render {
    static constexpr std::size_t kMaxProcs = 4;
    struct Slot {
        IOProcID id = 0;
        IOBlock block;
        std::atomic<bool> running{false};
    };
    Render() = default;
    std::array<Slot, kMaxProcs> procs;
    // What each channel of the sink adds to each channel of the tap
    // (`fold[sinkChannel * tapChannels + tapChannel]`): the sink has the device's shape, and its
    // channels fold to the tap's pair here. The fold follows the layouts of the streams that play in
    // the sink (routing::stereoFold): the loop thread writes the gains whenever those change, each
    // on its own, and the data thread reads them once a cycle; a cycle that reads some old and some
    // new ones plays a moment between two folds.
    std::array<std::atomic<float>, 2 * pwformat::kMaxChannels> fold{};
    std::uint32_t tapChannels = 2;
    IOBufferStorage input, output;  // the tap's frames; one buffer per sub-device of its mix
    // While no procedure runs, the sink's channels go to the first sub-device as they came, at
    // unity, channel by channel: the sink of an application back at its defaults keeps playing
    // through here.
    std::atomic<bool> passThrough{false};
    // When it was made, and the turn of the renders of its sink in its graph (SinkTurn).
    std::uint64_t generation = 0;
    std::shared_ptr<SinkTurn> turn = std::make_shared<SinkTurn>();
    // A kept strip's render (one whose application left it for a strip on another device) runs the
    // procedures of the render that reads the application's strip now (its lead, of the same rate
    // and tap) in every cycle its own sink carries sound: streams on their way between the two
    // strips are heard at the fader's level wherever they are. Set with the writers' lock held; a
    // lead is freed only once no cycle of a render that it leads can still read it (PipeWireMixes),
    // and its procedures are stopped only once no cycle of any mix runs them (stopSlots()).
    std::atomic<Render*> lead{nullptr};
    // Data thread only: whether its own procedures run this cycle, the lead whose procedures it runs
    // instead, the frames of this cycle, and whether it wrote them.
    bool live = false;
    Render* follows = nullptr;
    std::uint32_t frames = 0;
    bool rendered = false;
};

// What the data thread reads of one mix: the ports of its sink's channels, the port its graph's
// clock node is linked to, its output ports sub-device by sub-device, and the renders of the
// aggregates that read its sink through it. A cycle reads the list of renders published last as it
// begins (renders()); a list replaced, and a render taken off it, are freed only once no cycle can
// still read them (publish()).
struct MixRender {
    MixRender() = default;
    PipeWireMixes* owner = nullptr;  // for the filter's state reports, on the loop thread
    PipeWireCycle* clock = nullptr;  // its graph's; outlives it
    std::vector<void*> inPorts;      // one per channel of its sink
    void* syncPort = nullptr;        // linked from the clock node: every cycle runs after the clock's
    std::vector<void*> outPorts;
    std::vector<std::uint32_t> outChannels;
    // The graph's quantum as the main thread knows it (the device's buffer size, or the one the
    // mix asks for): the length of the zeroed buffers of a cycle in which nothing gave a length.
    std::atomic<std::uint32_t> quantum{1024};
    // The frames of the last cycle in which its sink delivered: the quantum the graph runs at.
    std::atomic<std::uint32_t> ran{0};
    // Its device or its clock went: its sink, driving itself now, is heard nowhere, so nothing of it
    // is rendered (a take would hold frames no device played).
    std::atomic<bool> dead{false};
    CycleGate cycles;
    // Data thread only: this cycle's input samples, the frames each port delivered, whether each
    // delivered the cycle before, and whether what it delivered this cycle is the first buffer of
    // its link (after a cycle of nothing): that one comes whole, the most frames a buffer holds, and
    // silent. The cycle it last ran in.
    std::array<const float*, pwformat::kMaxChannels> in{};
    std::array<std::uint32_t, pwformat::kMaxChannels> delivered{};
    std::array<bool, pwformat::kMaxChannels> carried{}, fresh{};
    std::uint64_t lastCycle = 0;

    // The cycles read `renders` from the next one on; returns once none reads the list before it,
    // so that a render no longer in `renders` may be freed. The writers' lock held.
    void publish(std::vector<Render*> renders);
    // The list a cycle reads; data thread.
    const std::vector<Render*>& renders() const { return *current_.load(std::memory_order_acquire); }

private:
    std::unique_ptr<const std::vector<Render*>> published_ = std::make_unique<const std::vector<Render*>>();
    std::atomic<const std::vector<Render*>*> current_{published_.get()};
};

// What the data thread reads of one graph's clock node: the cycles it counts, and the port every
// mix of the graph is linked from.
struct ClockRender {
    explicit ClockRender(double rate) : cycle(rate) {}
    PipeWireMixes* owner = nullptr;  // for the filter's state reports, on the loop thread
    PipeWireCycle cycle;
    void* syncPort = nullptr;
    std::atomic<std::uint32_t> quantum{1024};  // the length of the zeroed buffer on its port
};

// Stops the slots of `r` (all of them without `only`) and returns once no cycle of any filter on
// `gates` is calling them: a procedure is run by its own mix and by every kept strip that follows
// it. The writers' lock held.
void stopSlots(const CycleGates& gates, Render& r, Render::Slot* only);
// Points a follower at its lead (none: `lead` null); returns once no cycle of the follower's mix
// reads the lead it had. The writers' lock held.
void setLead(MixRender& followerMix, Render& follower, Render* lead);
// Stops the program where the calling thread does not hold the writers' lock, naming `writer`.
void requireWritersLock(const char* writer);

// Where a cycle finds the buffer of one of its ports: its samples, or null when it has none this
// cycle; for an input `frames` becomes the frames it carries, for an output it is the frames asked
// and becomes those the buffer holds.
using PortBuffers = float* (*)(void* port, std::uint32_t& frames, bool output);

// A cycle of a mix (its filter's process callback, `data` its MixRender): the sink's frames are read
// once, every render of the mix renders from them, and what they wrote for a device is summed onto
// that device's output ports. The position the filter is handed is never read: on this PipeWire it
// can point at memory already given back once the graph is rearranged.
void mixCycle(void* data, spa_io_position* position);
// A cycle of a clock node (`data` its ClockRender): the graph's cycle is counted.
void clockCycle(void* data, spa_io_position* position);
// The cycles above on ports whose buffers come from `buffers` (the filters hand them their own).
void runMixCycle(MixRender& m, PortBuffers buffers);
void runClockCycle(ClockRender& c, PortBuffers buffers);

}  // namespace quellor
