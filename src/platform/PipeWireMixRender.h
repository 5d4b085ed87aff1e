#pragma once
// What a mix filter's cycles run on PipeWire's data thread: each aggregate's render (its IO
// procedures, the tap's frames and its buffers) and the mix's sum of them onto its output ports.
// Everything here is allocated up front by the main thread (PipeWireMixes.h); the data thread
// never locks, allocates or waits.
//
// Threads: the render functions on the data thread; the rest from the loop thread, or another
// thread holding the loop's lock. Nothing is queued on the data thread and nothing waits for it to
// run a task: a change is published where the next cycle picks it up by itself (the list of renders,
// a slot's running flag), and what a cycle may have read before it is let go only once no cycle that
// began before the change runs (CycleGate).

#include <pipewire/pipewire.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioHardware.h"
#include "platform/IOBufferStorage.h"
#include "platform/PipeWireFormat.h"
#include "platform/PipeWireCycle.h"

namespace quellor {

class PipeWireMixes;

// Where the data thread is in the cycles of one mix filter, so that the other threads know when a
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

// The IO procedures of one aggregate and the memory its cycle works in: the tap's frames from its
// input ports on the mix filter it reads through, and one zeroed buffer per sub-device. The data
// thread reads a slot's block only while the slot runs; the other threads change a block only while
// it does not, once no cycle can still be calling it (stopSlots()). A slot starts running with a
// release store once its block is in place, and the data thread reads it with an acquire load before
// it calls the block.
struct Render {
    static constexpr std::size_t kMaxProcs = 4;
    struct Slot {
        IOProcID id = 0;
        IOBlock block;
        std::atomic<bool> running{false};
    };
    explicit Render(double rate) : clock(rate) {}
    std::array<Slot, kMaxProcs> procs;
    // One per channel of the tap's sink, on the mix filter, and what each adds to each channel of
    // the tap (`fold[sinkChannel * tapChannels + tapChannel]`): the sink has the device's shape,
    // and its channels fold to the tap's pair here. The fold follows the layouts of the streams that
    // play in the sink (routing::stereoFold): the loop thread writes the gains whenever those change,
    // each on its own, and the data thread reads them once a cycle; a cycle that reads some old and
    // some new ones plays a moment between two folds.
    std::vector<void*> inPorts;
    std::array<std::atomic<float>, 2 * pwformat::kMaxChannels> fold{};
    std::uint32_t tapChannels = 2;
    IOBufferStorage input, output;  // the tap's frames; one buffer per sub-device of its mix
    // While no procedure runs, the sink's channels go to the first sub-device as they came, at
    // unity, channel by channel: the sink of an application back at its defaults keeps playing
    // through here.
    std::atomic<bool> passThrough{false};
    // The sink it reads, and when it was made: while a tap is replaced by one of the same sink, the
    // newer render reads the older one's frames until its own links carry, takes over in the first
    // cycle it runs, and the older one is silent from that cycle on: the sound through the strip
    // neither stops nor doubles at the handover.
    std::string sink;
    std::uint64_t generation = 0;
    // A kept strip's render (one whose application left it for a strip on another device, or whose
    // tap was rebuilt on another device) runs the procedures of the render that reads the
    // application's strip now (its lead, of the same rate and tap) in every cycle its own sink carries
    // sound: streams on their way between the two strips are heard at the fader's level wherever they
    // are, also while the tap is rebuilt around them. Set with the loop's lock held; a lead is freed
    // only once no cycle of a render that it leads can still read it (PipeWireMixes), and its
    // procedures are stopped only once none of those cycles runs them (PipeWireMixes::drainCycles()).
    std::atomic<Render*> lead{nullptr};
    PipeWireCycle clock;  // data thread only
    // Data thread only: this cycle's input samples and the frames each port delivered, whether its
    // procedures run, the frames of this cycle, and whether its procedures wrote them.
    std::array<const float*, pwformat::kMaxChannels> in{};
    std::array<std::uint32_t, pwformat::kMaxChannels> delivered{};
    // Whether each port delivered in the cycle before, and whether what it delivered this cycle is
    // the first buffer of its link (after a cycle of nothing): that one comes whole, the most frames
    // a buffer holds, and silent, so its length is not the graph's quantum.
    std::array<bool, pwformat::kMaxChannels> carried{}, fresh{};
    bool fed = false, live = false;
    Render* follows = nullptr;  // the lead whose procedures it runs this cycle
    std::uint32_t frames = 0;
    bool rendered = false;
};

// What the data thread reads of one mix filter: its output ports, sub-device by sub-device, and
// the renders of the aggregates that read through it. A cycle reads the list of renders published
// last as it begins (renders()); a list replaced, and a render taken off it, are freed only once no
// cycle can still read them (publish()).
struct MixRender {
    explicit MixRender(double rate = 48000.0) : clock(rate) {}
    PipeWireMixes* owner = nullptr;  // for the filter's state reports, on the loop thread
    std::vector<void*> outPorts;
    std::vector<std::uint32_t> outChannels;
    // The graph's quantum as the main thread knows it (the device's buffer size, or the one the
    // mix asks for): the length of the zeroed buffers of a cycle where no render delivered frames.
    std::atomic<std::uint32_t> quantum{1024};
    // The frames of the last cycle in which a tap delivered: the quantum the graph runs at.
    std::atomic<std::uint32_t> ran{0};
    // When each cycle's frames are heard, for every render of the mix alike (data thread only): they
    // are heard in the same frames of the devices, so one sample clock counts them for all, and a
    // render that joins later places its frames where the others place theirs.
    PipeWireCycle clock;
    CycleGate cycles;

    // The cycles read `renders` from the next one on; returns once none reads the list before it,
    // so that a render no longer in `renders` may be freed. The loop's lock held (a caller without
    // it stops the program: PipeWireLoop::lockHeldHere()).
    void publish(std::vector<Render*> renders);
    // The list a cycle reads; data thread.
    const std::vector<Render*>& renders() const { return *current_.load(std::memory_order_acquire); }

private:
    std::unique_ptr<const std::vector<Render*>> published_ = std::make_unique<const std::vector<Render*>>();
    std::atomic<const std::vector<Render*>*> current_{published_.get()};
};

// Stops the slots of `r`, a render of `m` (all of them without `only`), and returns once no cycle
// is calling them. The loop's lock held, as for publish().
void stopSlots(MixRender& m, Render& r, Render::Slot* only);

// A cycle of a mix filter (its process callback, `data` its MixRender): every aggregate reading
// through it renders, and what they wrote for a device is summed onto that device's output ports.
// The position the filter is handed is never read: on this PipeWire it can point at memory already
// given back once the graph is rearranged.
void mixCycle(void* data, spa_io_position* position);

// Where a cycle finds the buffer of one of its ports (the `inPorts` and `outPorts` above): its
// samples, or null when it has none this cycle; for an input `frames` becomes the frames it
// carries, for an output it is the frames asked and becomes those the buffer holds.
using PortBuffers = float* (*)(void* port, std::uint32_t& frames, bool output);
// The cycle of mixCycle() on ports whose buffers come from `buffers` (mixCycle() hands it the
// filter's own).
void runMixCycle(MixRender& m, PortBuffers buffers);

}  // namespace quellor
