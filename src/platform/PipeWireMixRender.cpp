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

// What the cycles read is changed by the holder of the loop's lock alone: two writers at once
// would each free what the other's hand-over still lets a cycle read. A writer without it is a
// fault of the program, stopped here before it frees anything.
void requireWritersLock(const char* writer) {
    if (PipeWireLoop::lockHeldHere()) return;
    Logger(QStringLiteral("PipeWireTaps")).error("%s without the loop's lock: what the mixes' cycles read would be changed under them", writer);
    std::abort();
}

void CycleGates::add(const CycleGate& gate) {
    requireWritersLock("A filter's cycles counted");
    gates_.push_back(&gate);
}

void CycleGates::remove(const CycleGate& gate) {
    requireWritersLock("A filter's cycles let go");
    gates_.erase(std::remove(gates_.begin(), gates_.end(), &gate), gates_.end());
}

void CycleGates::drainAll() const {
    requireWritersLock("The cycles drained");
    for (const CycleGate* g : gates_) g->drain();
}

void MixRender::publish(std::vector<Render*> renders) {
    requireWritersLock("A list of renders published");
    std::unique_ptr<const std::vector<Render*>> before =
        std::exchange(published_, std::make_unique<const std::vector<Render*>>(std::move(renders)));
    current_.store(published_.get(), std::memory_order_release);
    cycles.drain();
}

void stopSlots(const CycleGates& gates, Render& r, Render::Slot* only) {
    requireWritersLock("IO procedures stopped");
    for (auto& s : r.procs)
        if (!only || &s == only) s.running.store(false, std::memory_order_relaxed);
    gates.drainAll();
}

void setLead(MixRender& followerMix, Render& follower, Render* lead) {
    requireWritersLock("A lead set");
    Render* before = follower.lead.exchange(lead, std::memory_order_acq_rel);
    if (before && before != lead) followerMix.cycles.drain();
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

// Whether any of the frames the mix's ports delivered this cycle is not silence.
bool carriesSound(const MixRender& m, std::size_t channels) {
    for (std::size_t c = 0; c < channels; ++c)
        if (m.in[c])
            for (std::uint32_t f = 0; f < m.delivered[c]; ++f)
                if (m.in[c][f] != 0.0f) return true;
    return false;
}

// Whether a render's own procedures run, or those of its lead while its sink carries sound.
void readProcedures(Render& r, bool sound) {
    auto runs = [](const Render::Slot& s) { return s.running.load(std::memory_order_acquire); };
    r.live = std::any_of(r.procs.begin(), r.procs.end(), runs);
    r.follows = nullptr;
    Render* lead = r.live ? nullptr : r.lead.load(std::memory_order_acquire);
    if (lead && lead != &r && sound && std::any_of(lead->procs.begin(), lead->procs.end(), runs)) r.follows = lead;
}

// Whether a render plays its sink in cycle `cycle` (SinkTurn): the newest one whose own procedures
// run takes the sink over in the first cycle it has the sink's frames of a link that carried before
// (`takesOver`), unless another render of the sink played that cycle already: then from the next.
bool takesTurn(Render& r, std::uint64_t cycle, bool takesOver) {
    SinkTurn& t = *r.turn;
    if (t.newest != 0 && t.seen + 1 < cycle) t.newest = 0;  // its mix runs it no more
    if (t.newest == r.generation) {
        t.seen = cycle;
        if (cycle < t.from) return false;
        t.playedAt = cycle;
        return true;
    }
    if (r.live && takesOver && r.generation > t.newest) {
        t.newest = r.generation;
        t.seen = cycle;
        t.from = t.playedAt == cycle ? cycle + 1 : cycle;
        if (t.from != cycle) return false;
        t.playedAt = cycle;
        return true;
    }
    if (t.newest != 0 && cycle >= t.from) return false;
    t.playedAt = cycle;
    return true;
}

// One aggregate's part of a cycle: runs its started IO procedures (or its lead's, or its
// pass-through) into its own buffers, if it plays its sink this cycle. Its times are its graph's.
void renderTap(Render& r, const MixRender& m, std::size_t read, const PipeWireCycle::Timing& heard,
               std::uint64_t cycle, bool takesOver) {
    r.rendered = false;
    r.frames = heard.frames;
    const bool procsRun = r.live || r.follows;
    if (!procsRun && !r.passThrough.load(std::memory_order_relaxed)) return;
    if (!takesTurn(r, cycle, takesOver)) return;
    const std::uint32_t frames = heard.frames;
    const auto& outChannels = m.outChannels;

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
            if (m.in[c])
                for (std::uint32_t f = 0; f < std::min(frames, m.delivered[c]); ++f) out[f * outChannels[0] + c] = m.in[c][f];
        r.rendered = true;
        return;
    }

    // The tap's frames, interleaved, as the last input buffer: every channel of the sink folded in
    // with the gains of its fold as this cycle reads them.
    const std::uint32_t tapChannels = r.tapChannels;
    IOBuffer& tap = r.input.buffer(0);
    float* tapSamples = r.input.samples(0);
    std::fill(tapSamples, tapSamples + std::size_t(frames) * tapChannels, 0.0f);
    for (std::size_t c = 0; c < read; ++c) {
        if (!m.in[c]) continue;
        const std::uint32_t n = std::min(frames, m.delivered[c]);
        for (std::uint32_t t = 0; t < tapChannels; ++t) {
            const float gain = r.fold[c * tapChannels + t].load(std::memory_order_relaxed);
            if (gain == 0.0f) continue;
            for (std::uint32_t f = 0; f < n; ++f) tapSamples[f * tapChannels + t] += gain * m.in[c][f];
        }
    }
    tap.byteSize = frames * tapChannels * 4;
    const IOBufferList inputs = r.input.list(), outputs = r.output.list();
    for (auto& slot : r.follows ? r.follows->procs : r.procs)
        if (slot.running.load(std::memory_order_acquire)) slot.block(heard.now, inputs, heard.now, outputs, heard.output);
    r.rendered = true;
}

}  // namespace

void mixCycle(void* data, spa_io_position*) { runMixCycle(*static_cast<MixRender*>(data), &filterPortBuffers); }

void clockCycle(void* data, spa_io_position*) { runClockCycle(*static_cast<ClockRender*>(data), &filterPortBuffers); }

void runClockCycle(ClockRender& c, PortBuffers buffers) {
    c.cycle.begin(monotonicNanoseconds());
    if (!c.syncPort) return;
    std::uint32_t n = std::min(std::max(c.quantum.load(std::memory_order_relaxed), 1u), PipeWireCycle::kMaxFrames);
    if (float* dst = buffers(c.syncPort, n, true)) std::fill(dst, dst + n, 0.0f);
}

// What the renders wrote for a device is summed, as a device sums what several clients play.
// Every output port gets a buffer every cycle: on one where nothing was rendered, a zeroed one of
// the cycle's length, or the device would play the last buffer again.
void runMixCycle(MixRender& m, PortBuffers buffers) {
    m.cycles.enter();
    const std::vector<Render*>& renders = m.renders();
    // The sink's frames, once for every render. The cycle's length: the fewest frames any port
    // delivered, a link's first buffer aside (it comes whole, the most frames a buffer holds, and
    // silent).
    const std::size_t read = std::min<std::size_t>(m.inPorts.size(), kMaxSinkChannels);
    std::uint32_t trusted = 0, fresh = 0;
    for (std::size_t c = 0; c < read; ++c) {
        m.in[c] = buffers(m.inPorts[c], m.delivered[c], false);
        if (!m.in[c]) m.delivered[c] = 0;
        if (m.delivered[c] == 0) m.in[c] = nullptr;  // a peer that delivered nothing this cycle
        m.fresh[c] = m.delivered[c] != 0 && !m.carried[c];
        m.carried[c] = m.delivered[c] != 0;
        std::uint32_t& least = m.fresh[c] ? fresh : trusted;
        if (m.delivered[c] != 0 && (least == 0 || m.delivered[c] < least)) least = m.delivered[c];
    }
    if (m.syncPort) {
        std::uint32_t ignored = 0;
        buffers(m.syncPort, ignored, false);  // its buffer goes back; what it holds is nothing
    }
    // A mix that runs again before its graph's clock counted a cycle is not linked to the clock
    // yet: its cycle is not one the other mixes of the graph know. It plays nothing.
    const std::uint64_t cycle = m.clock ? m.clock->ordinal() : 0;
    const bool counted = cycle != 0 && cycle != m.lastCycle;
    m.lastCycle = cycle;
    const std::uint32_t quantum = m.quantum.load(std::memory_order_relaxed);
    const std::optional<PipeWireCycle::Timing> heard = counted ? m.clock->timing(trusted, fresh, quantum) : std::nullopt;
    // No render has more frames than the graph's cycle: the rest of a first buffer is silence that
    // the device never plays, and a take fed it would run that far past the device's sound.
    if (heard)
        for (std::size_t c = 0; c < read; ++c) m.delivered[c] = std::min(m.delivered[c], heard->frames);
    // A mix whose sink delivered nothing (its links not carrying yet, or taken away) renders
    // nothing: its renders take no turn at the sink.
    const bool fed = (trusted != 0 || fresh != 0) && !m.dead.load(std::memory_order_relaxed);
    const bool sound = carriesSound(m, read);
    for (Render* r : renders) readProcedures(*r, sound);
    for (Render* r : renders) {
        r->rendered = false;
        if (heard && fed) renderTap(*r, m, read, *heard, cycle, trusted != 0);
    }
    std::uint32_t frames = heard ? heard->frames : trusted ? trusted : std::min(std::max(quantum, 1u), PipeWireCycle::kMaxFrames);
    if (heard && trusted != 0) m.ran.store(frames, std::memory_order_relaxed);
    std::size_t port = 0;
    for (std::size_t s = 0; s < m.outChannels.size(); ++s) {
        const std::uint32_t channels = m.outChannels[s];
        for (std::uint32_t c = 0; c < channels && port < m.outPorts.size(); ++c, ++port) {
            std::uint32_t n = frames;
            float* dst = buffers(m.outPorts[port], n, true);
            if (!dst) continue;
            std::fill(dst, dst + n, 0.0f);
            for (const Render* r : renders) {
                if (!r->rendered || s >= r->output.size()) continue;
                const float* written = r->output.samples(s);
                const std::uint32_t k = std::min(n, r->frames);
                for (std::uint32_t f = 0; f < k; ++f) dst[f] += written[f * channels + c];
            }
        }
    }
    m.cycles.leave();
}

}  // namespace quellor
