#pragma once
// What a mix filter's cycles run on PipeWire's data thread: each aggregate's render (its IO
// procedures, the tap's frames and its buffers) and the mix's sum of them onto its output ports.
// Everything here is allocated up front by the main thread (PipeWireMixes.h); the data thread
// never locks, allocates or waits.
//
// Threads: the render functions on the data thread; the rest from the main thread, which hands
// changes over between two cycles (onDataThread()).

#include <pipewire/pipewire.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/AudioHardware.h"
#include "platform/IOBufferStorage.h"
#include "platform/PipeWireFormat.h"
#include "platform/PipeWireCycle.h"

namespace quellor {

class PipeWireMixes;

// The IO procedures of one aggregate and the memory its cycle works in: the tap's frames from its
// input ports on the mix filter it reads through, and one zeroed buffer per sub-device. The data
// thread reads a slot's block only while the slot runs; the main thread changes a block only while
// it does not, once the data thread has taken in that it stopped (stopOnDataThread). A slot starts
// running with a release store once its block is in place, and the data thread reads it with an
// acquire load before it calls the block.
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
    PipeWireCycle clock;  // data thread only
    // Data thread only: this cycle's input samples and the frames each port delivered, whether its
    // procedures run, the frames of this cycle, and whether its procedures wrote them.
    std::array<const float*, pwformat::kMaxChannels> in{};
    std::array<std::uint32_t, pwformat::kMaxChannels> delivered{};
    bool fed = false, live = false;
    std::uint32_t frames = 0;
    bool rendered = false;
};

// What the data thread reads of one mix filter: its output ports, sub-device by sub-device, and
// the renders of the aggregates that read through it. `renders` changes only on the data thread,
// between two cycles (swapOnDataThread), so that a cycle never sees a render that is going.
struct MixRender {
    explicit MixRender(double rate = 48000.0) : clock(rate) {}
    PipeWireMixes* owner = nullptr;  // for the filter's state reports, on the loop thread
    std::vector<void*> outPorts;
    std::vector<std::uint32_t> outChannels;
    std::vector<Render*> renders;
    // The graph's quantum as the main thread knows it (the device's buffer size, or the one the
    // mix asks for): the length of the zeroed buffers of a cycle where no render delivered frames.
    std::atomic<std::uint32_t> quantum{1024};
    // The frames of the last cycle in which a tap delivered: the quantum the graph runs at.
    std::atomic<std::uint32_t> ran{0};
    // When each cycle's frames are heard, for every render of the mix alike (data thread only): they
    // are heard in the same frames of the devices, and a render that joins later, or was anchored
    // when the data thread woke late, places its frames where the others place theirs.
    PipeWireCycle clock;
};

// Runs `f` on the data thread between two cycles and returns once it has run, without spinning.
// Where the data thread does not run, it runs at once.
template <class F>
void onDataThread(pw_context* context, F f) {
    auto call = [](spa_loop*, bool, std::uint32_t, const void*, std::size_t, void* data) {
        (*static_cast<F*>(data))();
        return 0;
    };
    if (context)
        pw_data_loop_invoke(pw_context_get_data_loop(context), call, 0, nullptr, 0, true, &f);
    else
        f();
}

// Stops the slots (all of them without `only`) and returns once no cycle is calling them.
void stopOnDataThread(pw_context* context, Render& r, Render::Slot* only);

// Puts `renders` in the place of what the mix's cycles read: the old list comes back in it, to be
// freed by the caller off the data thread.
void swapOnDataThread(pw_context* context, MixRender& m, std::vector<Render*>& renders);

// A cycle of a mix filter (its process callback, `data` its MixRender): every aggregate reading
// through it renders, and what they wrote for a device is summed onto that device's output ports.
// The position the filter is handed is never read: on this PipeWire it can point at memory already
// given back once the graph is rearranged.
void mixCycle(void* data, spa_io_position* position);

}  // namespace quellor
