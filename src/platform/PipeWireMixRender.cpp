#include "platform/PipeWireMixRender.h"

#include <pipewire/filter.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "base/Logger.h"
#include "platform/PipeWireFormat.h"
#include "platform/PipeWireGraph.h"
#include "platform/PipeWireLoop.h"

namespace quellor {

// The fences pair a cycle's entry with drain(): either the cycle sees what was stored before the
// drain, or the drain sees the cycle running and waits for its end. Entering is a read-modify-write,
// so that a drain that reads the count of a later entry still synchronizes with the last leave.
void CycleGate::enter() {
    count_.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void CycleGate::leave() { count_.fetch_add(1, std::memory_order_release); }

void CycleGate::drain() const {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const std::uint64_t running = count_.load(std::memory_order_acquire);
    if (running % 2 == 0) return;
    using namespace std::chrono_literals;
    for (int tries = 0; count_.load(std::memory_order_acquire) == running; ++tries)
        std::this_thread::sleep_for(tries < 20 ? 50us : 1ms);
}

namespace {

// What the cycles read is changed by the holder of the loop's lock alone: two writers at once
// would each free what the other's hand-over still lets a cycle read. A writer without it is a
// fault of the program, stopped here before it frees anything.
void requireWritersLock(const char* writer) {
    if (PipeWireLoop::lockHeldHere()) return;
    Logger(QStringLiteral("PipeWireTaps")).error("%s without the loop's lock: what the mix's cycles read would be changed under them", writer);
    std::abort();
}

}  // namespace

void MixRender::publish(std::vector<Render*> renders) {
    requireWritersLock("A list of renders published");
    std::unique_ptr<const std::vector<Render*>> before =
        std::exchange(published_, std::make_unique<const std::vector<Render*>>(std::move(renders)));
    current_.store(published_.get(), std::memory_order_release);
    cycles.drain();
}

void stopSlots(MixRender& m, Render& r, Render::Slot* only) {
    requireWritersLock("IO procedures stopped");
    for (auto& s : r.procs)
        if (!only || &s == only) s.running.store(false, std::memory_order_relaxed);
    m.cycles.drain();
}

namespace {

constexpr std::size_t kMaxSinkChannels = pwformat::kMaxChannels;
static_assert(std::atomic<float>::is_always_lock_free);

// A filter port's buffer for this cycle (PortBuffers).
float* filterPortBuffers(void* port, std::uint32_t& frames, bool output) {
    pw_buffer* b = pw_filter_dequeue_buffer(port);
    if (!b) return nullptr;
    spa_data& d = b->buffer->datas[0];
    float* samples = nullptr;
    if (d.data && d.chunk) {
        if (output) {
            frames = std::min(frames, d.maxsize / 4);
            d.chunk->offset = 0;
            d.chunk->size = frames * 4;
            d.chunk->stride = 4;
            samples = static_cast<float*>(d.data);
        } else {
            const std::uint32_t offset = std::min(d.chunk->offset, d.maxsize);
            frames = std::min(d.chunk->size, d.maxsize - offset) / 4;
            samples = reinterpret_cast<float*>(static_cast<std::uint8_t*>(d.data) + offset);
        }
    }
    pw_filter_queue_buffer(port, b);
    return samples;
}

// Whether any of the frames a render's ports delivered this cycle is not silence.
bool carriesSound(const Render& r, std::size_t channels) {
    for (std::size_t c = 0; c < channels; ++c)
        if (r.in[c])
            for (std::uint32_t f = 0; f < r.delivered[c]; ++f)
                if (r.in[c][f] != 0.0f) return true;
    return false;
}

// Reads an aggregate's tap ports, every cycle, so that their buffers go back; whether its own
// procedures run, or those of its lead while its sink carries sound.
void readTap(Render& r, PortBuffers buffers) {
    const std::size_t read = std::min<std::size_t>(r.inPorts.size(), kMaxSinkChannels);
    r.fed = false;
    for (std::size_t c = 0; c < read; ++c) {
        r.in[c] = buffers(r.inPorts[c], r.delivered[c], false);
        if (!r.in[c]) r.delivered[c] = 0;
        if (r.delivered[c] == 0) r.in[c] = nullptr;  // a peer that delivered nothing this cycle
        r.fresh[c] = r.delivered[c] != 0 && !r.carried[c];
        r.carried[c] = r.delivered[c] != 0;
        r.fed = r.fed || r.in[c];
    }
    auto runs = [](const Render::Slot& s) { return s.running.load(std::memory_order_acquire); };
    r.live = std::any_of(r.procs.begin(), r.procs.end(), runs);
    r.follows = nullptr;
    Render* lead = r.live ? nullptr : r.lead.load(std::memory_order_acquire);
    if (lead && lead != &r && std::any_of(lead->procs.begin(), lead->procs.end(), runs) && carriesSound(r, read))
        r.follows = lead;
}

// One aggregate's part of a cycle: runs its started IO procedures (or its pass-through) into its
// own buffers, unless a newer render of its sink took over. Its length comes from the tap's buffers
// alone (PipeWireCycle), its times from the mix's clock (`heard`) once that has one; the position
// the filter is handed is never read.
void renderTap(Render& r, const std::vector<std::uint32_t>& outChannels, bool superseded,
               const std::optional<PipeWireCycle::Timing>& heard) {
    const std::uint32_t tapChannels = r.tapChannels;
    const std::size_t read = std::min<std::size_t>(r.inPorts.size(), kMaxSinkChannels);
    const auto& in = r.in;
    r.rendered = false;
    r.frames = 0;
    auto cycle = r.clock.next(r.delivered.data(), read, monotonicNanoseconds());
    if (!cycle) return;
    if (heard) {
        cycle->now = heard->now;
        cycle->output = heard->output;
    }
    r.frames = cycle->frames;
    const bool procsRun = (r.live || r.follows) && !superseded;
    if (superseded || (!procsRun && !r.passThrough.load(std::memory_order_relaxed))) return;
    const std::uint32_t frames = cycle->frames;

    for (std::size_t s = 0; s < r.output.size(); ++s) {
        IOBuffer& b = r.output.buffer(s);
        b.byteSize = frames * outChannels[s] * 4;
        std::memset(b.data, 0, b.byteSize);
    }
    if (!procsRun) {
        // At unity, channel by channel, as the sink's device would play it.
        if (r.output.size() == 0) return;
        const std::uint32_t channels = std::min<std::uint32_t>(std::uint32_t(read), outChannels[0]);
        float* out = r.output.samples(0);
        for (std::uint32_t c = 0; c < channels; ++c)
            if (in[c])
                for (std::uint32_t f = 0; f < frames; ++f) out[f * outChannels[0] + c] = in[c][f];
        r.rendered = true;
        return;
    }

    // The tap's frames, interleaved, as the last input buffer: every channel of the sink folded in
    // with the gains of its fold as this cycle reads them; a port with fewer frames than the cycle
    // cannot be: the cycle is the fewest any port delivered.
    IOBuffer& tap = r.input.buffer(0);
    float* tapSamples = r.input.samples(0);
    std::fill(tapSamples, tapSamples + std::size_t(frames) * tapChannels, 0.0f);
    for (std::size_t c = 0; c < read; ++c) {
        if (!in[c]) continue;
        for (std::uint32_t t = 0; t < tapChannels; ++t) {
            const float gain = r.fold[c * tapChannels + t].load(std::memory_order_relaxed);
            if (gain == 0.0f) continue;
            for (std::uint32_t f = 0; f < frames; ++f) tapSamples[f * tapChannels + t] += gain * in[c][f];
        }
    }
    tap.byteSize = frames * tapChannels * 4;
    const IOBufferList inputs = r.input.list(), outputs = r.output.list();
    for (auto& slot : r.follows ? r.follows->procs : r.procs)
        if (slot.running.load(std::memory_order_acquire)) slot.block(cycle->now, inputs, cycle->now, outputs, cycle->output);
    r.rendered = true;
}

}  // namespace

// What several aggregates wrote for a device is summed, as a device sums what several clients play.
// Every output port gets a buffer every cycle: on one where no render delivered frames, a zeroed one
// of the graph's quantum, or the device would play the last buffer again.
void mixCycle(void* data, spa_io_position*) { runMixCycle(*static_cast<MixRender*>(data), &filterPortBuffers); }

void runMixCycle(MixRender& m, PortBuffers buffers) {
    m.cycles.enter();
    const std::vector<Render*>& renders = m.renders();
    std::uint32_t frames = 0;
    for (Render* r : renders) readTap(*r, buffers);
    // A render whose own links do not carry yet (a tap just made to replace one of its sink) reads
    // what an older render of its sink was handed: the same monitor's frames. A link's first buffer
    // is not to be trusted either: it comes whole (the most frames a buffer holds) and silent.
    for (Render* r : renders) {
        for (const Render* q : renders)
            if (q->generation < r->generation && q->fed && q->sink == r->sink && q->inPorts.size() == r->inPorts.size() &&
                (!r->fed || r->delivered != q->delivered)) {
                r->in = q->in;
                r->delivered = q->delivered;
                r->fresh = q->fresh;
                r->fed = true;
                break;
            }
    }
    // The cycle's length for the mix's clock: the fewest frames any port delivered, a link's first
    // buffer aside. Where only first buffers came, the clock keeps the length it counted last, and
    // the mix's very first cycle counts no more than its quantum: counted whole, a first buffer would
    // move the mix's frames up to 8192 ahead of the device's.
    std::uint32_t fewest = 0, fewestFresh = 0;
    for (const Render* r : renders)
        for (std::size_t c = 0; c < std::min<std::size_t>(r->inPorts.size(), kMaxSinkChannels); ++c) {
            std::uint32_t& least = r->fresh[c] ? fewestFresh : fewest;
            if (r->delivered[c] != 0 && (least == 0 || r->delivered[c] < least)) least = r->delivered[c];
        }
    if (fewest == 0 && fewestFresh != 0 && m.clock.lastFrames() == 0)
        fewest = std::min(fewestFresh, std::max(m.quantum.load(std::memory_order_relaxed), 1u));
    const auto heard = m.clock.next(&fewest, 1, monotonicNanoseconds());
    // No render has more frames than the mix's cycle: the rest of a first buffer is silence that the
    // device never plays, and a take fed it would run that far past the device's sound.
    if (heard)
        for (Render* r : renders)
            for (std::uint32_t& d : r->delivered) d = std::min(d, heard->frames);
    for (Render* r : renders) {
        const bool superseded = std::any_of(renders.begin(), renders.end(), [r](const Render* newer) {
            return newer->generation > r->generation && newer->live && newer->fed && newer->sink == r->sink;
        });
        renderTap(*r, m.outChannels, superseded, heard);
        frames = std::max(frames, r->frames);
    }
    if (frames == 0)
        frames = std::min(m.quantum.load(std::memory_order_relaxed), PipeWireCycle::kMaxFrames);
    else
        m.ran.store(frames, std::memory_order_relaxed);
    std::size_t port = 0;
    for (std::size_t s = 0; s < m.outChannels.size(); ++s) {
        const std::uint32_t channels = m.outChannels[s];
        for (std::uint32_t c = 0; c < channels && port < m.outPorts.size(); ++c, ++port) {
            std::uint32_t n = frames;
            float* dst = buffers(m.outPorts[port], n, true);
            if (!dst) continue;
            std::fill(dst, dst + n, 0.0f);
            for (const Render* r : renders) {
                if (!r->rendered) continue;
                const float* written = r->output.samples(s);
                const std::uint32_t k = std::min(n, r->frames);
                for (std::uint32_t f = 0; f < k; ++f) dst[f] += written[f * channels + c];
            }
        }
    }
    m.cycles.leave();
}

}  // namespace quellor
