#include "platform/PipeWireTaps.h"

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/Logger.h"
#include "base/Scheduler.h"
#include "platform/IOBufferStorage.h"
#include "platform/PipeWireConnection.h"
#include "platform/PipeWireCycle.h"
#include "platform/PipeWireDict.h"
#include "platform/PipeWireFormat.h"
#include "platform/PipeWireLoop.h"
#include "platform/AudioObjectStore.h"
#include "platform/PipeWireRouting.h"
#include "platform/ProcRunningApplications.h"

namespace quellor {

using namespace hal;

namespace {

constexpr std::uint32_t kMaxFrames = PipeWireCycle::kMaxFrames;
constexpr std::size_t kMaxProcs = 4;
constexpr const char* kSinkPrefix = "quellor.strip.";
constexpr const char* kMixPrefix = "quellor.mix.";

// The IO procedures of one aggregate and the memory its cycle works in: the tap's frames from its
// input ports on the mix filter it reads through, and one zeroed buffer per sub-device. The data
// thread reads a slot's block only while the slot runs; the main thread changes a block only while
// it does not, once the data thread has taken in that it stopped (stopOnDataThread). A slot starts
// running with a release store once its block is in place, and the data thread reads it with an
// acquire load before it calls the block.
struct Render {
    struct Slot {
        IOProcID id = 0;
        IOBlock block;
        std::atomic<bool> running{false};
    };
    explicit Render(double rate) : clock(rate) {}
    std::array<Slot, kMaxProcs> procs;
    std::vector<void*> inPorts;   // one per tap channel, on the mix filter
    IOBufferStorage input, output;  // the tap's frames; one buffer per sub-device of its mix
    // While no procedure runs, the tap's frames go to the first sub-device as they came, at unity:
    // the sink of an application back at its defaults keeps playing through here.
    std::atomic<bool> passThrough{false};
    PipeWireCycle clock;  // data thread only
    // Data thread only: the frames of this cycle, and whether its procedures wrote them.
    std::uint32_t frames = 0;
    bool rendered = false;
};

// What the data thread reads of one mix filter: its output ports, sub-device by sub-device, and
// the renders of the aggregates that read through it. `renders` changes only on the data thread,
// between two cycles (swapOnDataThread), so that a cycle never sees a render that is going.
struct MixRender {
    PipeWireTaps::Impl* owner = nullptr;  // for the filter's state reports, on the loop thread
    std::vector<void*> outPorts;
    std::vector<std::uint32_t> outChannels;
    std::vector<Render*> renders;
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
void stopOnDataThread(pw_context* context, Render& r, Render::Slot* only) {
    onDataThread(context, [&r, only] {
        for (auto& s : r.procs)
            if (!only || &s == only) s.running.store(false, std::memory_order_relaxed);
    });
}

// Puts `renders` in the place of what the mix's cycles read: the old list comes back in it, to be
// freed by the caller off the data thread.
void swapOnDataThread(pw_context* context, MixRender& m, std::vector<Render*>& renders) {
    onDataThread(context, [&m, &renders] { m.renders.swap(renders); });
}

// One port's buffer for this cycle: its samples, and for an input the frames it carries.
float* portSamples(void* port, std::uint32_t& frames, bool output) {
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

std::uint64_t monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1'000'000'000ULL + std::uint64_t(ts.tv_nsec);
}

// One aggregate's part of a cycle: reads its tap's ports (every cycle, so that their buffers go
// back) and runs its started IO procedures into its own buffers. The cycle's timing comes from the
// tap's buffers alone (PipeWireCycle); the position the filter is handed is never read.
void renderTap(Render& r, const std::vector<std::uint32_t>& outChannels) {
    const std::uint32_t tapChannels = std::uint32_t(r.inPorts.size());
    constexpr std::size_t kReadChannels = 8;  // channels past the first eight play silence
    std::array<const float*, kReadChannels> in{};
    std::array<std::uint32_t, kReadChannels> delivered{};
    const std::size_t read = std::min<std::size_t>(tapChannels, kReadChannels);
    for (std::size_t c = 0; c < read; ++c) {
        in[c] = portSamples(r.inPorts[c], delivered[c], false);
        if (!in[c]) delivered[c] = 0;
        if (delivered[c] == 0) in[c] = nullptr;  // a peer that delivered nothing this cycle
    }
    r.rendered = false;
    r.frames = 0;
    const auto cycle = r.clock.next(delivered.data(), read, monotonicNow());
    if (!cycle) return;
    r.frames = cycle->frames;
    const bool procsRun = std::any_of(r.procs.begin(), r.procs.end(),
                                      [](const Render::Slot& s) { return s.running.load(std::memory_order_acquire); });
    if (!procsRun && !r.passThrough.load(std::memory_order_relaxed)) return;
    const std::uint32_t frames = cycle->frames;

    // The tap's frames, interleaved, as the last input buffer; a port with fewer frames than the
    // cycle cannot be: the cycle is the fewest any port delivered.
    IOBuffer& tap = r.input.buffer(0);
    float* tapSamples = r.input.samples(0);
    for (std::uint32_t c = 0; c < tapChannels; ++c) {
        const float* from = c < in.size() ? in[c] : nullptr;
        for (std::uint32_t f = 0; f < frames; ++f) tapSamples[f * tapChannels + c] = from ? from[f] : 0.0f;
    }
    tap.byteSize = frames * tapChannels * 4;
    for (std::size_t s = 0; s < r.output.size(); ++s) {
        IOBuffer& b = r.output.buffer(s);
        b.byteSize = frames * outChannels[s] * 4;
        std::memset(b.data, 0, b.byteSize);
    }

    if (procsRun) {
        const IOBufferList inputs = r.input.list(), outputs = r.output.list();
        for (auto& slot : r.procs)
            if (slot.running.load(std::memory_order_acquire)) slot.block(cycle->now, inputs, cycle->now, outputs, cycle->output);
    } else if (r.output.size() > 0) {
        const std::uint32_t channels = std::min(tapChannels, outChannels[0]);
        float* out = r.output.samples(0);
        for (std::uint32_t f = 0; f < frames; ++f)
            for (std::uint32_t c = 0; c < channels; ++c) out[f * outChannels[0] + c] = tapSamples[f * tapChannels + c];
    }
    r.rendered = true;
}

// A cycle of a mix filter: every aggregate reading through it renders, and what they wrote for a
// device is summed onto that device's output ports, as a device sums what several clients play.
void mixCycle(void* data, spa_io_position*) {
    auto& m = *static_cast<MixRender*>(data);
    std::uint32_t frames = 0;
    for (Render* r : m.renders) {
        renderTap(*r, m.outChannels);
        frames = std::max(frames, r->frames);
    }
    if (frames == 0) return;
    std::size_t port = 0;
    for (std::size_t s = 0; s < m.outChannels.size(); ++s) {
        const std::uint32_t channels = m.outChannels[s];
        for (std::uint32_t c = 0; c < channels && port < m.outPorts.size(); ++c, ++port) {
            std::uint32_t n = frames;
            float* dst = portSamples(m.outPorts[port], n, true);
            if (!dst) continue;
            std::fill(dst, dst + n, 0.0f);
            for (const Render* r : m.renders) {
                if (!r->rendered) continue;
                const float* written = r->output.samples(s);
                const std::uint32_t k = std::min(n, r->frames);
                for (std::uint32_t f = 0; f < k; ++f) dst[f] += written[f * channels + c];
            }
        }
    }
}

}  // namespace

struct PipeWireTaps::Impl : PipeWireConnection::Guest {
    struct Node {
        std::uint64_t serial = 0;
        std::string name;
        bool playback = false;  // a stream that plays
    };
    struct Tap {
        std::uint32_t channels = 2;
        QString uuid;
        std::string identity;  // the application's, which names its sink
        std::set<std::int32_t> pids;
        std::set<std::string> executables;
        bool waitsForCopies = false;  // new processes of its application join it (it names the application)
        bool keepsChosen = false;     // TapDescription::keepsChosenDevices
        std::string sink;  // the node.name of the sink its aggregate reads; empty before one is made
    };
    // An application's sink: one per application and device, named from both so that its name is
    // the same in every run, and kept while any tap of the application reads it, however the taps
    // are rebuilt around it. A stream is moved to it once in its life.
    struct AppSink {
        pw_proxy* proxy = nullptr;
        std::uint32_t channels = 0;  // the device's
        // Its processes and the executables they run: a stream of a new process running one of them
        // is another copy of the application and goes there as soon as the registry shows it, as is
        // a stream of a new process of the application (its identity, as the rest of the program
        // names it), so that a sink made while no copy runs takes the first one in.
        std::set<std::string> executables;
        std::set<std::string> identities;
        routing::TapRoute route;
        std::string device;  // the node.name of the device it feeds
        // A stream that chose another device than this one keeps it (routing::goesToSink): so for the
        // newest tap that reads it unless the mix routes the application, and while parked.
        bool keepsChosen = true;
        bool read = false;  // an aggregate has read it: streams go there from then on
        int users = 0;      // taps that read it
        // No tap reads it any more (its application is back at its defaults): its streams stay in
        // it, heard at unity through the aggregate that read it last, until it has rested with
        // nothing playing (`restingSince` is when a stream of it last ran).
        bool parked = false;
        std::uint64_t restingSince = 0;
    };
    // One filter node reads every tap sink that feeds the same devices at the same rate: each
    // aggregate has input ports of its own on it, linked from its sink's monitor, and the filter's
    // outputs, linked to the devices' playback ports, carry the sum of what the aggregates wrote.
    // One node per device clock instead of one per application: the graph wakes our process once a
    // cycle however many applications are tapped. It goes once no aggregate reads through it.
    struct Mix {
        std::string nodeName;
        std::vector<std::string> subDevices;  // node names
        double rate = 0;
        pw_filter* filter = nullptr;
        spa_hook filterListener{};
        std::unique_ptr<MixRender> render;
        std::vector<void*> inPorts;  // every input port made: "in_<n>" is inPorts[n - 1]
        std::vector<bool> inUsed;    // which of them an aggregate reads
        std::map<std::pair<std::uint32_t, std::uint32_t>, pw_proxy*> links;  // its outputs', by (output, input) port
        std::set<std::pair<std::uint32_t, std::uint32_t>> active;
        bool complete = false;  // every output link is made
        bool dead = false;      // a device went or the filter failed: no new aggregate joins it
        int users = 0;          // aggregates that read through it, lingering ones too
        bool reading() const { return !dead && complete && !links.empty() && active.size() == links.size(); }
    };
    struct Aggregate {
        AudioObjectID tap = 0;
        std::string sink;  // the sink it reads
        Mix* mix = nullptr;  // the filter it reads through, and so its devices
        std::vector<std::uint32_t> inputs;  // its input ports on the mix filter, by number
        std::uint32_t frames = 0;  // the quantum it asks the graph for
        std::unique_ptr<Render> render;
        std::map<std::pair<std::uint32_t, std::uint32_t>, pw_proxy*> links;  // its inputs', by (output, input) port
        std::set<std::pair<std::uint32_t, std::uint32_t>> active;  // the links that carry audio
        // Whether every link it needs is made and carries audio: the graph runs through it.
        bool reading() const {
            return !dead && mix && mix->reading() && !links.empty() && active.size() == links.size();
        }
        bool dead = false;
    };

    AudioObjectStore& model;
    Scheduler& scheduler;
    Liveness alive;
    Logger log{QStringLiteral("PipeWireTaps")};

    // The connection we ride on (PipeWireConnection::Guest), and its loop; none while detached.
    PipeWireConnection* connection = nullptr;
    PipeWireLoop* pw = nullptr;
    bool lost = false;
    // Two syncs sent on connecting: once the first is answered the registry has listed what the
    // server had (the "default" metadata among it, bound on the way), once the second is the
    // metadata has told its targets, so that a stream's target read before it is moved is the one
    // it had. Nothing waits for them: streams are moved once both have come back.
    int knownSync = -1;
    int knownSyncs = 0;
    bool known() const { return knownSyncs == 2; }

    // Loop-thread state (the loop's lock guards it against the main thread's calls).
    std::map<std::uint32_t, Node> nodes;  // by registry id
    std::map<std::uint32_t, routing::Port> ports;  // by registry id
    std::map<std::uint32_t, routing::Targets> targets;  // stream id -> its targets in the metadata
    // Streams a released tap put back, by the core sync sent after the writes: none of them moves
    // to a tap again before the server has had the writes, since until then the targets read here
    // are still the released tap's.
    std::map<int, std::set<std::uint32_t>> settling;
    // Streams a released tap left to another tap that holds their process: what they had before.
    std::map<std::uint32_t, routing::Moved> inherited;
    std::map<AudioObjectID, Tap> taps;
    std::map<std::string, AppSink> sinks;  // by node.name
    std::set<std::string> ownTargets;      // node.names and object.serials of every sink of ours seen
    std::map<AudioObjectID, Aggregate> aggregates;
    std::map<std::uint64_t, std::unique_ptr<Mix>> mixes;  // by the number in their name
    // Aggregates destroyed while their sink still holds streams, by the ids they had: their IO
    // procedures stopped, they play silence and keep the sink in its device's graph until another
    // aggregate reads it (a rebuilt tap of the same shape takes one over whole) or the sink goes.
    // Each time a sink loses its last reader its streams change driver, and on this server a player
    // whose graph is rearranged under it can stall for good (linked and running, never asked for
    // data again) or crash, and a sink left to drive itself runs its streams flat out to catch its
    // clock up.
    std::map<AudioObjectID, Aggregate> lingering;
    // Target writes one move in flight per stream (routing::WriteGate), the sinks of released taps
    // until their streams have left them, the links of the graph those wait on, and a tick that
    // lets nothing wait past its time.
    struct RetiredSink {
        std::string name;
        std::uint32_t channels = 0;
        pw_proxy* proxy = nullptr;
        std::uint32_t node = 0;
        std::uint64_t until = 0;
        std::set<std::uint32_t> putBack;  // the streams whose targets it gave back
    };
    routing::WriteGate gate;
    std::vector<RetiredSink> retired;
    std::map<std::uint32_t, routing::Link> links;
    spa_source* tick = nullptr;
    // Model objects of ours, also those of an earlier connection. Writes to any object may come from
    // other threads than the main one (a volume writer), so the set has a lock of its own.
    std::set<AudioObjectID> owned;
    mutable std::mutex ownedMutex;

    bool isOwned(AudioObjectID object) const {
        std::lock_guard lock(ownedMutex);
        return owned.count(object) != 0;
    }
    void own(AudioObjectID object) {
        std::lock_guard lock(ownedMutex);
        owned.insert(object);
    }
    std::uint64_t nextName = 1;
    IOProcID nextProc = 1;
    // Why the last call from the main thread failed, in words.
    std::string failure;
    OSStatus fail(OSStatus status, std::string why) {
        failure = std::move(why);
        return status;
    }

    Impl(AudioObjectStore& m) : model(m), scheduler(Scheduler::current()) {}
    ~Impl() { detach(); }

    // --- The connection ---

    bool connected() const { return pw && !lost; }

    void attached(PipeWireConnection& c) override {
        connection = &c;
        pw = &c.loop();
        lost = false;
        knownSyncs = 0;
        knownSync = pw_core_sync(pw->core, PW_ID_CORE, 0);
    }

    // Lets go of the connection before it closes; the server removes whatever our client still
    // owned. While it is still up (the program quits: a lost one is never up), first puts back
    // every stream target we changed and waits for the server to have it.
    void detach() {
        if (!pw) return;
        Lock lock(*this);
        const bool restore = connected();
        while (!aggregates.empty()) letGo(aggregates.begin());
        taps.clear();
        while (!sinks.empty()) retireSink(sinks.begin(), restore);
        if (restore) {
            // Nothing moves anywhere from now on: the writes still held go out now.
            for (const routing::Write& w : gate.due(links, presentNodes(), monotonicNow(), true)) write(w);
            awaitRetiredSinks();
        }
        settle(true);
        dropLingering(std::nullopt);
        for (auto& [number, m] : mixes) destroyMix(*m);  // none is left once every aggregate has gone
        mixes.clear();
        if (restore) settleBeforeClosing();
        // Nothing the server still sends, nor the tick, may reach the state cleared below: the
        // wait above lets the loop run.
        if (tick) pw_loop_destroy_source(pw_thread_loop_get_loop(pw->loop), tick);
        tick = nullptr;
        connection->dropGuest();
        connection = nullptr;
        pw = nullptr;
        nodes.clear();
        ports.clear();
        targets.clear();
        inherited.clear();
        links.clear();
        gate.clear();
        settling.clear();
        ownTargets.clear();
        lost = false;
        knownSyncs = 0;
    }

    // As the program quits, the session manager takes every stream put back to its device before the
    // sink it played into goes (a stream that loses its sink while it is being moved can end up
    // linked but silent); a second at the most. Loop lock held; the loop runs meanwhile and settle()
    // signals once the last retired sink has gone.
    bool awaitingRetired = false;
    void awaitRetiredSinks() {
        timespec deadline{};
        pw_thread_loop_get_time(pw->loop, &deadline, routing::WriteGate::kLongestFlight);
        awaitingRetired = true;
        settle(false);
        while (!retired.empty() && !lost)
            if (pw_thread_loop_timed_wait_full(pw->loop, &deadline) != 0) break;
        awaitingRetired = false;
    }

    // The one other wait for the server on the main thread, and only as the program quits: the targets
    // put back (by this detach and by every tap destroyed before it) must reach the server before
    // the connection closes, or the desktop keeps streams aimed at sinks that are gone. A second at
    // the most: a server that hangs must not hold the quit. Loop lock held.
    int closingSync = -1;
    bool closingSynced = false;
    void settleBeforeClosing() {
        closingSynced = false;
        closingSync = pw_core_sync(pw->core, PW_ID_CORE, 0);
        timespec deadline{};
        pw_thread_loop_get_time(pw->loop, &deadline, SPA_NSEC_PER_SEC);
        while (!closingSynced && !lost)
            if (pw_thread_loop_timed_wait_full(pw->loop, &deadline) != 0) break;
    }

    void done(int seq) override {
        if (seq == knownSync && !known()) {
            if (++knownSyncs == 1)
                knownSync = pw_core_sync(pw->core, PW_ID_CORE, 0);
            else
                moveAll();
        }
        if (settling.erase(seq)) moveAll();
        if (seq == closingSync) {
            closingSynced = true;
            pw_thread_loop_signal(pw->loop, false);
        }
    }

    void connectionLost() override {
        if (lost) return;
        lost = true;
        for (auto& [object, a] : aggregates) markDead(object, a);
        for (auto& [number, m] : mixes) m->dead = true;
        pw_thread_loop_signal(pw->loop, false);
    }

    // --- Registry ---

    void global(std::uint32_t id, const char* type, const spa_dict* props) override {
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
            nodes[id] = Node{std::uint64_t(dictNumber(props, PW_KEY_OBJECT_SERIAL)), dictText(props, PW_KEY_NODE_NAME),
                             dictText(props, PW_KEY_MEDIA_CLASS) == "Stream/Output/Audio"};
            // A new stream goes to its tap here, before the session manager links it anywhere.
            if (nodes[id].playback) joinTap(id);
            moveAll();
            linkAll();
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
            links[id] = {std::uint32_t(dictNumber(props, PW_KEY_LINK_OUTPUT_NODE)),
                         std::uint32_t(dictNumber(props, PW_KEY_LINK_INPUT_NODE))};
            settle(false);
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
            routing::Port p;
            p.id = id;
            p.node = std::uint32_t(dictNumber(props, PW_KEY_NODE_ID));
            p.output = dictText(props, PW_KEY_PORT_DIRECTION) == "out";
            p.monitor = dictText(props, PW_KEY_PORT_MONITOR) == "true";
            p.index = dictText(props, PW_KEY_PORT_ID).empty() ? id : std::uint32_t(dictNumber(props, PW_KEY_PORT_ID));
            p.name = dictText(props, PW_KEY_PORT_NAME);
            ports[id] = p;
            linkAll();
        }
    }

    void globalRemove(std::uint32_t id) override {
        ports.erase(id);
        if (links.erase(id)) settle(false);
        auto it = nodes.find(id);
        if (it == nodes.end()) return;
        const std::string name = it->second.name;
        nodes.erase(it);
        targets.erase(id);
        inherited.erase(id);
        settle(false);
        // A stream that went takes its registry id with it; the id may come back for another object.
        for (auto& [sinkName, sink] : sinks) sink.route.moved.erase(id);
        // A device that goes takes every mix that plays on it, and the aggregates that read through them.
        for (auto& [number, m] : mixes)
            if (std::find(m->subDevices.begin(), m->subDevices.end(), name) != m->subDevices.end()) m->dead = true;
        for (auto& [object, a] : aggregates) {
            // By its id: a sink of the same name may be on its way out as this one comes.
            auto sink = sinks.find(a.sink);
            const bool sinkGone = sink != sinks.end() && sink->second.proxy && pw_proxy_get_bound_id(sink->second.proxy) == id;
            if (sinkGone || (a.mix && a.mix->dead)) markDead(object, a);
        }
    }

    void defaultMetadata(std::uint32_t subject, const char* key, const char* type, const char* value) override {
        if (!key) {
            targets.clear();
            return;
        }
        std::optional<routing::Target>* slot = nullptr;
        if (std::strcmp(key, routing::kTargetObject) == 0) slot = &targets[subject].object;
        if (std::strcmp(key, routing::kTargetNode) == 0) slot = &targets[subject].node;
        if (!slot) return;
        if (value)
            *slot = routing::Target{type ? type : "", value};
        else
            slot->reset();
        if (!targets[subject].object && !targets[subject].node) targets.erase(subject);
        // A stream somebody else sent elsewhere is the sink's no longer before the connection tells
        // where it chose to play now (targetsBefore()).
        for (auto& [name, s] : sinks) letMovedAwayGo(name, s);
    }

    std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> targetsBefore(
        std::uint32_t stream) const override {
        const routing::Moved* held = nullptr;
        if (auto it = inherited.find(stream); it != inherited.end()) held = &it->second;
        for (const auto& [name, s] : sinks)
            if (auto it = s.route.moved.find(stream); it != s.route.moved.end()) held = &it->second;
        if (!held) return std::nullopt;
        auto value = [](const std::optional<routing::Target>& t) {
            return t ? std::optional<std::string>(t->value) : std::nullopt;
        };
        return std::pair{value(held->before.object), value(held->before.node)};
    }

    // A stream whose process is known now may belong to a tap, or be another copy of a tapped
    // application; one of the PulseAudio server's may have been answered.
    void streamChanged(std::uint32_t id) override {
        auto node = nodes.find(id);
        if (node == nodes.end() || !node->second.playback) return;
        joinTap(id);
        moveAll();
    }

    // --- Taps: where streams play ---

    // The registry id of a node we made, once the registry shows it.
    std::optional<std::uint32_t> nodeOf(pw_proxy* proxy) const {
        const std::uint32_t id = proxy ? pw_proxy_get_bound_id(proxy) : SPA_ID_INVALID;
        if (id == SPA_ID_INVALID || !nodes.count(id)) return std::nullopt;
        return id;
    }

    std::optional<std::uint32_t> nodeNamed(const std::string& name) const {
        for (const auto& [id, n] : nodes)
            if (n.name == name) return id;
        return std::nullopt;
    }

    void write(const routing::Write& w) {
        if (!connection) return;
        connection->setDefaultMetadata(w.stream, w.key, w.value ? w.value->type.c_str() : nullptr,
                                       w.value ? w.value->value.c_str() : nullptr);
    }

    // The process of a stream, as the connection knows it so far; 0 when unknown.
    std::int32_t pidOf(std::uint32_t stream) const { return connection ? connection->processOfStream(stream) : 0; }

    static std::string executableOf(std::int32_t pid) {
        if (pid <= 0) return {};
        char path[4096];
        const std::string link = "/proc/" + std::to_string(pid) + "/exe";
        const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
        return n > 0 ? std::string(path, std::size_t(n)) : std::string();
    }

    // A stream of a process no sink holds yet, whose executable a sink's processes run, belongs to
    // that sink: another copy of the application, which goes through its strip from its first sample.
    void joinTap(std::uint32_t stream) {
        const std::int32_t pid = pidOf(stream);
        if (pid <= 0) return;
        for (const auto& [name, s] : sinks)
            if (s.route.pids.count(pid)) return;
        const std::string exe = executableOf(pid);
        if (exe.empty()) return;
        for (auto& [name, s] : sinks)
            if (s.executables.count(exe)) {
                s.route.pids.insert(pid);
                return;
            }
        if (std::none_of(sinks.begin(), sinks.end(), [](const auto& s) { return !s.second.identities.empty(); })) return;
        const std::string identity = applicationOf(pid);
        for (auto& [name, s] : sinks)
            if (!identity.empty() && s.identities.count(identity)) {
                // The application's next copies are known by their executable, without a look up
                // the process tree.
                s.route.pids.insert(pid);
                s.executables.insert(exe);
                return;
            }
    }

    // The application a process belongs to, as the process list names it: that of the process that
    // answers for it (a desktop entry's, or the outermost of a chain of one executable), else its own.
    static std::string applicationOf(std::int32_t pid) {
        const ProcRunningApplications running;
        std::optional<RunningApplication> app;
        if (auto owner = running.responsibleProcess(pid); owner && *owner > 0) app = running.application(*owner);
        if (!app) app = running.application(pid);
        return app && app->bundleIdentifier ? app->bundleIdentifier->toStdString() : std::string();
    }

    // The application a tap's processes belong to, as the rest of the program names it (its desktop
    // entry, or else its executable); empty when none of them runs any more.
    static std::string identityOf(const std::set<std::int32_t>& pids) {
        for (std::int32_t pid : pids)
            if (std::string identity = applicationOf(pid); !identity.empty()) return identity;
        return {};
    }

    // A node.name made only of characters every tool quotes the same way.
    static std::string nameSafe(const std::string& text) {
        std::string safe;
        for (char c : text.substr(0, 96))
            safe += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ? c : '_';
        return safe;
    }

    // The registry ids, node.names and object.serials of our own sinks, as a stream's target may name them.
    void ourSinks(std::set<std::string>& targets, std::set<std::string>& ids) const {
        for (const auto& [id, n] : nodes)
            if (n.name.rfind(kSinkPrefix, 0) == 0) {
                targets.insert(n.name);
                targets.insert(std::to_string(n.serial));
                ids.insert(std::to_string(id));
            }
    }

    std::set<std::uint32_t> presentNodes() const {
        std::set<std::uint32_t> present;
        for (const auto& [id, n] : nodes) present.insert(id);
        return present;
    }

    // Those put back by a released tap only once the server has the writes (`settling`). A stream
    // of the PulseAudio server's only once that server has answered its application: it answers
    // when it sees the stream linked to a sink it knows, which a sink of ours is not (its media
    // class is not a device's), so a stream whose first link is to one of ours leaves its
    // application waiting for good. Such a stream plays on its device until the answer comes, a
    // few milliseconds, and is moved then (streamChanged()).
    std::vector<routing::Stream> playingStreams() const {
        std::vector<routing::Stream> found;
        for (const auto& [id, n] : nodes)
            if (n.playback && !isSettling(id) && !(connection && connection->awaitsPulseAnswer(id)))
                found.push_back({id, pidOf(id)});
        return found;
    }

    // Whether a stream is linked to anything.
    bool isLinked(std::uint32_t stream) const {
        return std::any_of(links.begin(), links.end(), [&](const auto& l) { return l.second.output == stream; });
    }

    bool isSettling(std::uint32_t stream) const {
        return std::any_of(settling.begin(), settling.end(), [stream](const auto& s) { return s.second.count(stream); });
    }

    void moveAll() {
        for (auto& [name, s] : sinks) moveStreams(name, s);
    }

    // Points every stream of the sink's processes at it once an aggregate has read it. From then on a
    // new stream (of a new copy too) goes there as soon as its node appears, before the session
    // manager links it anywhere; a stream another sink of ours took first comes over with the
    // targets it had before that one.
    void moveStreams(const std::string& name, AppSink& s) {
        auto sink = nodeOf(s.proxy);
        // A sink no tap uses any more goes past this turn unless a tap takes it again: a stream moved
        // there now would be moved back at once, and a stream moved twice as it starts or drains can
        // be left waiting for good. The tap that takes it again moves what came meanwhile.
        if (!sink || !s.read || (s.users <= 0 && !s.parked) || !known()) return;
        s.route.sinkTarget = name;
        ownTargets.insert(name);
        ownTargets.insert(std::to_string(nodes[*sink].serial));
        letMovedAwayGo(name, s);
        letMisplacedGo(name, s);
        std::map<std::uint32_t, routing::Targets> current = targets;
        gate.project(current);  // what the stream will have once its waiting writes are sent
        for (const auto& [id, m] : inherited) current[id] = m.before;
        for (const auto& [other, o] : sinks)
            if (other != name)
                for (const auto& [id, m] : o.route.moved) current[id] = m.before;
        // Only the streams that belong on the sink's device. Where the application keeps the devices
        // its streams choose, one whose properties (where it asked to play) have not come yet waits
        // for them: they come a round trip after the registry shows the stream, before the session
        // manager links it (it waits for them too), and placing it sooner would move a stream that
        // chose another device twice in its first moments, which can stall its player for good and
        // is heard on the wrong device meanwhile. Where the user chose the outputs, every stream
        // goes at once, as the registry shows it.
        std::vector<routing::Stream> candidates;
        const std::string defaultSink = connection ? connection->defaultSinkName() : std::string();
        for (const routing::Stream& stream : playingStreams()) {
            const auto chosen = connection ? connection->chosenSinkOfStream(stream.id) : std::nullopt;
            if (chosen ? !routing::goesToSink(s.keepsChosen, *chosen, s.device, defaultSink) : s.keepsChosen) continue;
            // A parked sink plays at unity what its device would: it takes a new stream before it is
            // linked, and never moves one that plays already (a PulseAudio client's, answered once
            // it played on its device), since a move is what can stall a player that just started.
            if (s.parked && isLinked(stream.id)) continue;
            candidates.push_back(stream);
        }
        const auto moves = routing::streamsToMove(s.route, candidates, current);
        if (moves.empty()) return;
        std::set<std::string> ourSerials, ourIds;
        ourSinks(ourSerials, ourIds);
        for (auto [id, moved] : moves) {
            moved.before = routing::worthRestoring(moved.before, ourSerials, ourIds);
            s.route.moved[id] = moved;
            inherited.erase(id);
            for (auto& [other, o] : sinks)
                if (other != name) o.route.moved.erase(id);
            send(routing::moveWrite(s.route, id), *sink);
        }
    }

    // A stream of the sink that somebody else has sent elsewhere since our target landed (the user
    // with the desktop's sound settings, another program) is the sink's no longer: where the
    // application's streams all chose another device, its tap follows them there (the process
    // reports the device); where the mix routes the application, it is taken back (moveStreams()),
    // and what it was sent to is where it goes when the tap lets it go.
    void letMovedAwayGo(const std::string& name, AppSink& s) {
        for (auto it = s.route.moved.begin(); it != s.route.moved.end();) {
            auto t = targets.find(it->first);
            const std::optional<routing::Target> object = t == targets.end() ? std::nullopt : t->second.object;
            if (object && object->value == name) it->second.landed = true;
            const bool elsewhere = !object || !ownTargets.count(object->value);
            if (!it->second.landed || !elsewhere || gate.busy(it->first)) {
                ++it;
                continue;
            }
            log.info("Stream %u of %s was sent to %s by another program; %s", it->first, name.c_str(),
                     object ? object->value.c_str() : "its own target",
                     s.keepsChosen ? "following it" : "taking it back");
            it = s.route.moved.erase(it);
        }
    }

    // Puts back the streams the sink took before their properties told that they chose another
    // device than its own: our target is still theirs (a stream somebody else moved since is
    // letMovedAwayGo()'s).
    void letMisplacedGo(const std::string& name, AppSink& s) {
        if (!connection) return;
        const std::string defaultSink = connection->defaultSinkName();
        routing::TapRoute misplaced{s.route.pids, name, {}};
        for (auto it = s.route.moved.begin(); it != s.route.moved.end();) {
            const auto chosen = connection->chosenSinkOfStream(it->first);
            if (!chosen || routing::goesToSink(s.keepsChosen, *chosen, s.device, defaultSink)) {
                ++it;
                continue;
            }
            misplaced.moved.insert(*it);
            it = s.route.moved.erase(it);
        }
        if (misplaced.moved.empty()) return;
        std::map<std::uint32_t, routing::Targets> current = targets;
        gate.project(current);
        for (const routing::Write& w : routing::releaseWrites(misplaced, current, presentNodes(), {}, ownTargets))
            send(w, std::nullopt);
    }

    // A tap goes: its sink stays while another tap reads it, and otherwise is parked past this turn
    // of the main loop, since a tap replaced is destroyed and made again in one turn.
    void tapGone(Tap& t) {
        auto it = sinks.find(t.sink);
        if (it == sinks.end() || --it->second.users > 0) return;
        scheduler.post(alive.guard([this, name = t.sink] {
            Lock lock(*this);
            auto found = sinks.find(name);
            if (pw && found != sinks.end() && found->second.users <= 0) park(found);
        }));
    }

    // How long a parked sink waits with nothing playing in it before it goes.
    static constexpr std::uint64_t kRestNanoseconds = 5 * SPA_NSEC_PER_SEC;

    // No tap reads the sink any more. Letting it go would move its streams, and a stream moved as it
    // starts or drains can hang or crash its player: while the aggregate that read it last still
    // does, its streams stay and are heard through it at unity, as they would be on their device,
    // new streams of its application join them, and the sink goes only once nothing of it has
    // played for a while (settle()), or its device is no longer where they would play. A tap of
    // the application made meanwhile takes it back as it stands.
    void park(std::map<std::string, AppSink>::iterator it) {
        // A sink whose processes a newer sink of the application holds (a tap rebuilt on another
        // device) hands its streams over rather than play them where they no longer belong.
        const AppSink& s = it->second;
        const bool holds = !s.route.pids.empty() || !s.identities.empty();
        if (!connected() || !holds || !passThrough(it->first, true)) {
            retireSink(it, connected());
            return;
        }
        it->second.parked = true;
        it->second.keepsChosen = true;
        it->second.restingSince = monotonicNow();
        settle(false);
    }

    // Turns the pass-through of the lingering aggregates that read `sink` on or off; whether one
    // reads it.
    bool passThrough(const std::string& sink, bool on) {
        bool reads = false;
        for (auto& [object, a] : lingering)
            if (a.sink == sink && a.render && a.reading()) {
                a.render->passThrough.store(on, std::memory_order_relaxed);
                reads = true;
            }
        return reads;
    }

    // Whether a stream linked to the sink runs.
    bool playsInto(std::uint32_t sink) const {
        return std::any_of(links.begin(), links.end(), [&](const auto& l) {
            return l.second.input == sink && nodes.count(l.second.output) && nodes.at(l.second.output).playback &&
                   connection && connection->isRunning(l.second.output);
        });
    }

    // The parked sinks that go now: rested long enough, no longer read, or holding a stream whose
    // place is another device by now (the default output changed, or the stream was sent elsewhere).
    void retireRested(std::uint64_t now) {
        std::vector<std::string> rested;
        const std::string defaultSink = connection ? connection->defaultSinkName() : std::string();
        for (auto& [name, s] : sinks) {
            if (!s.parked) continue;
            const auto node = nodeOf(s.proxy);
            if (node && playsInto(*node)) s.restingSince = now;
            const bool read = std::any_of(lingering.begin(), lingering.end(),
                                          [&](const auto& l) { return l.second.sink == name && l.second.reading(); });
            const bool misplaced = std::any_of(s.route.moved.begin(), s.route.moved.end(), [&](const auto& m) {
                const auto chosen = connection ? connection->chosenSinkOfStream(m.first) : std::nullopt;
                return chosen && !routing::goesToSink(true, *chosen, s.device, defaultSink);
            });
            if (!read || misplaced || now - s.restingSince >= kRestNanoseconds) rested.push_back(name);
        }
        for (const std::string& name : rested)
            if (auto it = sinks.find(name); it != sinks.end()) retireSink(it, connected());
    }

    // Lets an application's sink go: puts the streams it took back where they played
    // (routing::releaseWrites), hands those of processes another sink holds over to it, and removes
    // the sink once the session manager has taken each stream to its device (settle()). Nothing
    // waits for the server: a core sync tells when it has the writes (`settling`).
    void retireSink(std::map<std::string, AppSink>::iterator it, bool restore) {
        const std::string name = it->first;
        AppSink s = std::move(it->second);
        sinks.erase(it);
        for (auto& [object, t] : taps)
            if (t.sink == name) t.sink.clear();
        std::set<std::int32_t> held;
        for (const auto& [other, o] : sinks) held.insert(o.route.pids.begin(), o.route.pids.end());
        // Streams an earlier sink handed over and this one has not moved yet are its own.
        for (auto i = inherited.begin(); i != inherited.end();)
            if (s.route.pids.count(i->second.pid)) {
                s.route.moved.emplace(i->first, i->second);
                i = inherited.erase(i);
            } else {
                ++i;
            }
        std::set<std::uint32_t> putBack;
        if (restore) {
            std::map<std::uint32_t, routing::Targets> current = targets;
            gate.project(current);
            for (const routing::Write& w : routing::releaseWrites(s.route, current, presentNodes(), held, ownTargets)) {
                send(w, std::nullopt);
                putBack.insert(w.stream);
            }
            if (!putBack.empty() && connected())
                if (const int seq = pw_core_sync(pw->core, PW_ID_CORE, 0); seq >= 0) settling[seq] = putBack;
        }
        for (const auto& [id, m] : s.route.moved)
            if (held.count(m.pid)) inherited[id] = m;
        if (s.proxy)
            retired.push_back({name, s.channels, s.proxy, nodeOf(s.proxy).value_or(0),
                               restore ? monotonicNow() + kRetiredPatience : 0, std::move(putBack)});
        settle(false);
        moveAll();
    }

    // How long a retired sink waits at the most for its streams to be linked elsewhere while the
    // program runs (as it quits, detach() waits a second at the most): a sink removed under a stream
    // that is still linked to it, or still aimed at it, sends that stream to the default device, and
    // a player whose stream loses its sink as it moves can be left waiting for good.
    static constexpr std::uint64_t kRetiredPatience = 10 * SPA_NSEC_PER_SEC;

    static std::uint64_t monotonicNow() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return std::uint64_t(now.tv_sec) * SPA_NSEC_PER_SEC + std::uint64_t(now.tv_nsec);
    }

    // Sends a target write through the gate; `toSink` when it moves the stream to that sink.
    void send(const routing::Write& w, std::optional<std::uint32_t> toSink) {
        for (const routing::Write& out : gate.submit(w, toSink, monotonicNow())) write(out);
        settle(false);
    }

    // Sends the writes that may go now and removes the released sinks that can go; with `all`,
    // everything at once. The tick runs while anything waits.
    void settle(bool all) {
        const std::uint64_t now = monotonicNow();
        if (!all) retireRested(now);
        if (!gate.idle())
            for (const routing::Write& w : gate.due(links, presentNodes(), now, all)) write(w);
        const std::set<std::uint32_t> present = presentNodes();
        for (auto it = retired.begin(); it != retired.end();) {
            // The streams whose target still names the sink: the session manager would send them to
            // the default device if it went.
            const auto node = nodes.find(it->node);
            const std::string serial = node == nodes.end() ? std::string() : std::to_string(node->second.serial);
            std::set<std::uint32_t> aimed;
            for (const auto& [stream, t] : targets)
                if (t.object && (t.object->value == it->name || (!serial.empty() && t.object->value == serial)))
                    aimed.insert(stream);
            if (routing::sinkCanGo(it->node, it->putBack, it->until, gate, links, present, now, all, aimed)) {
                dropLingering(it->name);
                pw_proxy_destroy(it->proxy);
                it = retired.erase(it);
            } else {
                ++it;
            }
        }
        if (awaitingRetired && retired.empty()) pw_thread_loop_signal(pw->loop, false);
        const bool waiting = !gate.idle() || !retired.empty() ||
                             std::any_of(sinks.begin(), sinks.end(), [](const auto& s) { return s.second.parked; });
        if (waiting && !tick && pw)
            tick = pw_loop_add_timer(pw_thread_loop_get_loop(pw->loop),
                                     [](void* data, std::uint64_t) { static_cast<Impl*>(data)->settle(false); }, this);
        if (tick) {
            timespec period{0, 100 * 1000 * 1000};
            pw_loop_update_timer(pw_thread_loop_get_loop(pw->loop), tick, waiting ? &period : nullptr,
                                 waiting ? &period : nullptr, false);
        }
    }

    // --- Aggregates: the filter and its links ---

    void markDead(AudioObjectID object, Aggregate& a) {
        if (a.dead) return;
        a.dead = true;
        AudioObjectStore* m = &model;
        scheduler.post(alive.guard([m, object] { m->setProperty(object, {kDeviceIsAlive}, std::uint32_t(0)); }));
    }

    // A link counts once it carries audio (linkInfo); one the server refuses kills the aggregate and
    // lets its streams go back where they played; an output link of a mix refused kills every
    // aggregate that reads through it.
    struct LinkWatch {
        Impl* self;
        AudioObjectID aggregate;  // 0 for a mix's output link
        Mix* mix;
        std::pair<std::uint32_t, std::uint32_t> ends;
        spa_hook listener{}, linkListener{};
    };
    std::map<pw_proxy*, std::unique_ptr<LinkWatch>> linkWatches;

    // Marks the aggregate dead and lets its sink go, since its streams are heard no more.
    void refused(AudioObjectID object, Aggregate& a) {
        markDead(object, a);
        auto sink = sinks.find(a.sink);
        if (sink != sinks.end()) retireSink(sink, true);
    }

    static void linkError(void* data, int, int, const char* message) {
        auto& w = *static_cast<LinkWatch*>(data);
        Impl& self = *w.self;
        if (!w.aggregate) {
            self.log.error("A link of %s was refused: %s", w.mix->nodeName.c_str(), message ? message : "");
            w.mix->dead = true;
            std::vector<AudioObjectID> readers;
            for (auto& [object, a] : self.aggregates)
                if (a.mix == w.mix) readers.push_back(object);
            for (AudioObjectID object : readers)
                if (auto it = self.aggregates.find(object); it != self.aggregates.end()) self.refused(object, it->second);
            return;
        }
        auto it = self.aggregates.find(w.aggregate);
        if (it == self.aggregates.end()) return;
        self.log.error("A link of %s's tap was refused: %s", it->second.sink.c_str(), message ? message : "");
        self.refused(w.aggregate, it->second);
    }

    // A link as it starts carrying audio (or stops): once all of an aggregate's links and its mix's
    // do, its sink's streams may move in and a lingering aggregate of the same sink goes.
    static void linkInfo(void* data, const pw_link_info* info) {
        auto& w = *static_cast<LinkWatch*>(data);
        if (!info || !(info->change_mask & PW_LINK_CHANGE_MASK_STATE)) return;
        std::set<std::pair<std::uint32_t, std::uint32_t>>* active = nullptr;
        if (!w.aggregate) {
            active = &w.mix->active;
        } else {
            auto it = w.self->aggregates.find(w.aggregate);
            if (it == w.self->aggregates.end()) return;
            active = &it->second.active;
        }
        if (info->state == PW_LINK_STATE_ACTIVE)
            active->insert(w.ends);
        else
            active->erase(w.ends);
        w.self->linkAll();
    }

    void dropLink(pw_proxy* proxy) {
        if (auto it = linkWatches.find(proxy); it != linkWatches.end()) {
            spa_hook_remove(&it->second->listener);
            spa_hook_remove(&it->second->linkListener);
            linkWatches.erase(it);
        }
        pw_proxy_destroy(proxy);
    }

    // Links two ports for an aggregate (`object`) or, with 0, for the mix's outputs, into `links`.
    void link(AudioObjectID object, Mix* mix, std::map<std::pair<std::uint32_t, std::uint32_t>, pw_proxy*>& links,
              std::pair<std::uint32_t, std::uint32_t> ends) {
        if (links.count(ends)) return;
        const std::string out = std::to_string(ends.first), in = std::to_string(ends.second);
        const std::string outNode = std::to_string(ports[ends.first].node), inNode = std::to_string(ports[ends.second].node);
        pw_properties* props = pw_properties_new(PW_KEY_LINK_OUTPUT_NODE, outNode.c_str(), PW_KEY_LINK_OUTPUT_PORT,
                                                 out.c_str(), PW_KEY_LINK_INPUT_NODE, inNode.c_str(),
                                                 PW_KEY_LINK_INPUT_PORT, in.c_str(), PW_KEY_OBJECT_LINGER, "false",
                                                 nullptr);
        auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(pw->core, "link-factory", PW_TYPE_INTERFACE_Link,
                                                                   PW_VERSION_LINK, &props->dict, 0));
        pw_properties_free(props);
        if (!proxy) return;
        links[ends] = proxy;
        static const pw_proxy_events events = [] {
            pw_proxy_events e{};
            e.version = PW_VERSION_PROXY_EVENTS;
            e.error = &Impl::linkError;
            return e;
        }();
        static const pw_link_events linkEvents = [] {
            pw_link_events e{};
            e.version = PW_VERSION_LINK_EVENTS;
            e.info = &Impl::linkInfo;
            return e;
        }();
        auto watch = std::make_unique<LinkWatch>(LinkWatch{this, object, mix, ends, {}, {}});
        pw_proxy_add_listener(proxy, &watch->listener, &events, watch.get());
        pw_link_add_listener(reinterpret_cast<pw_link*>(proxy), &watch->linkListener, &linkEvents, watch.get());
        linkWatches[proxy] = std::move(watch);
    }

    static std::string inputName(std::uint32_t number) { return "in_" + std::to_string(number); }

    // Makes every link whose two ports exist by now (routing::planLinks): each mix's outputs to its
    // devices, each aggregate's sink to its inputs on its mix.
    void linkAll() {
        for (auto& [number, m] : mixes) {
            if (m->dead) continue;
            auto filter = nodeNamed(m->nodeName);
            if (!filter) continue;
            std::vector<std::optional<std::uint32_t>> devices;
            for (const std::string& name : m->subDevices) devices.push_back(nodeNamed(name));
            const routing::LinkPlan plan = routing::planLinks(ports, std::nullopt, 0, filter, {}, devices, m->render->outChannels);
            for (const auto& ends : plan.links) link(0, m.get(), m->links, ends);
            m->complete = plan.complete;
        }
        for (auto& [object, a] : aggregates) {
            if (a.dead || !a.render || !a.mix || a.mix->dead) continue;
            auto filter = nodeNamed(a.mix->nodeName);
            auto sinkIt = sinks.find(a.sink);
            if (!filter || sinkIt == sinks.end()) continue;
            std::vector<std::string> inputs;
            for (std::uint32_t n : a.inputs) inputs.push_back(inputName(n));
            const routing::LinkPlan plan =
                routing::planLinks(ports, nodeOf(sinkIt->second.proxy), sinkIt->second.channels, filter, inputs, {}, {});
            for (const auto& ends : plan.links) link(object, nullptr, a.links, ends);
            // Streams move in only once the sink is in its device's graph (every link carries
            // audio): moved into a sink that still drives itself, they would change driver twice.
            if (!plan.complete || !a.reading()) continue;
            dropLingering(a.sink);
            if (!sinkIt->second.read) {
                sinkIt->second.read = true;
                moveStreams(sinkIt->first, sinkIt->second);
            }
        }
    }

    // The tap reads `name`, the application's sink for the device `device`, made now in that device's
    // shape (`rate`, `channels` and its positions) unless it is there already. False, with
    // `failure`, when the device's shape is not one to send to the server or the server refuses it.
    bool useSink(const std::string& name, Tap& t, double rate, std::uint32_t channels, const std::string& device) {
        if (t.sink == name) return true;
        auto it = sinks.find(name);
        // A sink on its way out comes back for a tap of its application made meanwhile: two nodes
        // of one name would be one too many, and its streams are where they belong again.
        auto old = std::find_if(retired.begin(), retired.end(), [&](const RetiredSink& r) { return r.name == name; });
        if (it == sinks.end() && old != retired.end()) {
            it = sinks.emplace(name, AppSink{}).first;
            it->second.proxy = old->proxy;
            it->second.channels = old->channels;
            it->second.device = device;
            retired.erase(old);
        }
        if (it == sinks.end()) {
            const auto format = pwformat::sinkFormat(rate, channels, connection->audioPosition(device));
            if (!format) {
                failure = "the device " + device + " reports " + std::to_string(rate) + " Hz and " +
                          std::to_string(channels) + " channels";
                return false;
            }
            const std::string rateText = std::to_string(format->rate), channelText = std::to_string(format->channels);
            // The session manager keeps nothing of it: no stored volume, and no default, since the
            // media class is not a device's. It is a driver, as null sinks are: while no device drives
            // its graph (its reader not linked yet, or gone) its own clock runs the streams in it, at
            // the rate given here, instead of stalling them; once the mix links it to its device, the
            // device drives. The server gives a graph the driver of highest priority, the first made
            // of equal ones; a sink of ours asks for none (a number the server reads as unsigned would
            // put it first) and comes after the devices it feeds.
            pw_properties* props = pw_properties_new(
                "factory.name", "support.null-audio-sink", PW_KEY_NODE_NAME, name.c_str(), PW_KEY_NODE_DESCRIPTION,
                ("Quellor " + t.identity).c_str(), PW_KEY_MEDIA_CLASS, "Audio/Sink/Internal", PW_KEY_AUDIO_RATE,
                rateText.c_str(), PW_KEY_AUDIO_CHANNELS, channelText.c_str(), "audio.position", format->position.c_str(),
                "monitor.channel-volumes", "false", "state.restore-props", "false", PW_KEY_OBJECT_LINGER, "false",
                PW_KEY_NODE_VIRTUAL, "true", PW_KEY_PRIORITY_SESSION, "0", nullptr);
            auto* proxy = static_cast<pw_proxy*>(
                pw_core_create_object(pw->core, "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, &props->dict, 0));
            pw_properties_free(props);
            if (!proxy) {
                failure = "the server refused it";
                return false;
            }
            it = sinks.emplace(name, AppSink{}).first;
            it->second.proxy = proxy;
            it->second.channels = format->channels;
            it->second.device = device;
        }
        if (!t.sink.empty()) tapGone(t);
        t.sink = name;
        AppSink& s = it->second;
        ++s.users;
        s.parked = false;
        s.keepsChosen = t.keepsChosen;
        // The newest sink of an application holds its processes; an older one (of another device)
        // hands its streams over as it goes.
        for (auto& [other, o] : sinks)
            if (other != name) {
                for (std::int32_t pid : t.pids) o.route.pids.erase(pid);
                for (const std::string& exe : t.executables) o.executables.erase(exe);
                o.identities.erase(t.identity);
            }
        s.route.pids.insert(t.pids.begin(), t.pids.end());
        s.executables.insert(t.executables.begin(), t.executables.end());
        if (t.waitsForCopies) s.identities.insert(t.identity);
        return true;
    }

    static void filterState(void* data, pw_filter_state, pw_filter_state state, const char*) {
        auto& r = *static_cast<MixRender*>(data);
        if (state != PW_FILTER_STATE_ERROR) return;
        for (auto& [number, m] : r.owner->mixes)
            if (m->render.get() == &r) m->dead = true;
        for (auto& [object, a] : r.owner->aggregates)
            if (a.mix && a.mix->render.get() == &r) r.owner->markDead(object, a);
    }

    static const pw_filter_events& filterEvents() {
        static const pw_filter_events events = [] {
            pw_filter_events e{};
            e.version = PW_VERSION_FILTER_EVENTS;
            e.state_changed = &Impl::filterState;
            e.process = &mixCycle;
            return e;
        }();
        return events;
    }

    // Calls `f` for every aggregate that reads through `m`, lingering ones too.
    template <class F>
    void forEachReader(const Mix& m, F f) {
        for (auto* all : {&aggregates, &lingering})
            for (auto& [object, a] : *all)
                if (a.mix == &m) f(a);
    }

    // The filter asks the graph for the smallest quantum any aggregate reading through it asks for.
    void askLatency(Mix& m) {
        std::uint32_t frames = 0;
        forEachReader(m, [&](const Aggregate& a) {
            if (a.frames) frames = frames ? std::min(frames, a.frames) : a.frames;
        });
        const auto latency = pwformat::latencyText(frames, m.rate);
        if (!latency || !m.filter) return;
        spa_dict_item item = SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, latency->c_str());
        spa_dict dict = SPA_DICT_INIT(&item, 1);
        pw_filter_update_properties(m.filter, nullptr, &dict);
    }

    // What the mix's cycles read from now on: the renders of every aggregate that reads through it.
    void publish(Mix& m) {
        std::vector<Render*> renders;
        forEachReader(m, [&](Aggregate& a) {
            if (a.render) renders.push_back(a.render.get());
        });
        swapOnDataThread(pw ? pw->context : nullptr, *m.render, renders);
    }

    // Input ports made with the filter, before it runs: sixteen stereo taps, a full console, join a
    // running mix on ports that are there already. A port added to a running filter is put in the
    // list its cycles walk while they may walk it; so it is done only past that many taps.
    static constexpr std::uint32_t kInputsMadeAhead = 32;

    // The mix filter for `subDevices` at `rate`: the one there is, or a new one. Nothing when the
    // server refuses it (`failure` says why).
    Mix* mixFor(const std::vector<std::string>& subDevices, const std::vector<std::uint32_t>& outChannels, double rate) {
        for (auto& [number, m] : mixes)
            if (!m->dead && m->subDevices == subDevices && m->render->outChannels == outChannels && m->rate == rate)
                return m.get();
        const std::uint64_t number = nextName++;
        auto m = std::make_unique<Mix>();
        m->nodeName = kMixPrefix + std::to_string(number);
        m->subDevices = subDevices;
        m->rate = rate;
        pw_properties* props = pw_properties_new(
            PW_KEY_NODE_NAME, m->nodeName.c_str(), PW_KEY_NODE_DESCRIPTION, "Quellor mix", PW_KEY_MEDIA_TYPE, "Audio",
            PW_KEY_MEDIA_CATEGORY, "Filter", PW_KEY_MEDIA_ROLE, "DSP", PW_KEY_NODE_AUTOCONNECT, "false",
            PW_KEY_OBJECT_LINGER, "false", nullptr);
        m->filter = pw_filter_new(pw->core, m->nodeName.c_str(), props);
        failure = "the server refused the mix filter";
        if (!m->filter) return nullptr;
        m->render = std::make_unique<MixRender>();
        m->render->owner = this;
        m->render->outChannels = outChannels;
        pw_filter_add_listener(m->filter, &m->filterListener, &filterEvents(), m->render.get());
        bool made = true;
        for (std::size_t s = 0; s < subDevices.size(); ++s)
            for (std::uint32_t c = 0; c < outChannels[s]; ++c) {
                void* port = addPort(*m, PW_DIRECTION_OUTPUT, "out_" + std::to_string(s + 1) + "_" + std::to_string(c + 1));
                made = made && port;
                m->render->outPorts.push_back(port);
            }
        for (std::uint32_t n = 0; n < kInputsMadeAhead && made; ++n) made = newInput(*m);
        if (!made || pw_filter_connect(m->filter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) != 0) {
            destroyMix(*m);
            return nullptr;
        }
        failure.clear();
        return mixes.emplace(number, std::move(m)).first->second.get();
    }

    static void* addPort(Mix& m, pw_direction direction, const std::string& name) {
        pw_properties* p = pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME, name.c_str(), nullptr);
        return pw_filter_add_port(m.filter, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0, p, nullptr, 0);
    }

    static bool newInput(Mix& m) {
        void* port = addPort(m, PW_DIRECTION_INPUT, inputName(std::uint32_t(m.inPorts.size() + 1)));
        if (!port) return false;
        m.inPorts.push_back(port);
        m.inUsed.push_back(false);
        return true;
    }

    // The aggregate reads through `m`, on input ports of its own (free ones, or new ones), with a
    // render of its own that the mix's cycles run from now on.
    bool join(Aggregate& a, Mix& m, std::uint32_t tapChannels) {
        std::vector<std::uint32_t> inputs;
        for (std::uint32_t n = 0; inputs.size() < tapChannels; ++n) {
            if (n == m.inPorts.size() && !newInput(m)) {
                failure = "the server refused the mix filter's ports";
                return false;
            }
            if (!m.inUsed[n]) inputs.push_back(n + 1);
        }
        auto render = std::make_unique<Render>(m.rate);
        std::vector<IOBufferStorage::Stream> outStreams;
        for (std::uint32_t channels : m.render->outChannels) outStreams.push_back({channels, kMaxFrames});
        render->input.reshape({{tapChannels, kMaxFrames}});
        render->output.reshape(outStreams);
        for (std::uint32_t n : inputs) {
            m.inUsed[n - 1] = true;
            render->inPorts.push_back(m.inPorts[n - 1]);
        }
        a.inputs = std::move(inputs);
        a.render = std::move(render);
        a.mix = &m;
        ++m.users;
        publish(m);
        askLatency(m);
        return true;
    }

    // Loop lock held. Takes the mix's filter off the data thread and the server.
    void destroyMix(Mix& m) {
        for (auto& [ports, proxy] : m.links) dropLink(proxy);
        m.links.clear();
        m.active.clear();
        if (m.filter) {
            spa_hook_remove(&m.filterListener);
            pw_filter_destroy(m.filter);
            m.filter = nullptr;
        }
    }

    // A tap rebuilt around its sink takes over the ports, links and render of the aggregate it
    // replaces, when that one lingers on the same mix with its shape: the graph the streams play in
    // does not change at all. False when there is none to take over.
    bool adopt(AudioObjectID object, Aggregate& a, Mix& m, std::uint32_t tapChannels) {
        for (auto it = lingering.begin(); it != lingering.end(); ++it) {
            Aggregate& old = it->second;
            if (old.dead || !old.render || old.mix != &m || old.sink != a.sink || old.inputs.size() != tapChannels) continue;
            a.mix = old.mix;
            a.inputs = std::move(old.inputs);
            a.render = std::move(old.render);
            a.links = std::move(old.links);
            a.active = std::move(old.active);
            lingering.erase(it);  // its use of the mix passes to `a`
            // Its procedures were stopped as it was let go; the new tap's start afresh.
            for (auto& slot : a.render->procs) {
                slot.block = nullptr;
                slot.id = 0;
            }
            for (const auto& [ends, proxy] : a.links)
                if (auto w = linkWatches.find(proxy); w != linkWatches.end()) w->second->aggregate = object;
            askLatency(m);
            return true;
        }
        return false;
    }

    // Loop lock held. Takes the aggregate's render off its mix's cycles and its links off the
    // graph; the mix goes with the last aggregate that read through it.
    void destroyAggregate(Aggregate& a) {
        for (auto& [ports, proxy] : a.links) dropLink(proxy);
        a.links.clear();
        a.active.clear();
        Mix* m = std::exchange(a.mix, nullptr);
        if (!m) return;
        std::unique_ptr<Render> render = std::move(a.render);
        publish(*m);  // from here on no cycle runs the render freed below
        for (std::uint32_t n : a.inputs) m->inUsed[n - 1] = false;
        a.inputs.clear();
        if (--m->users > 0) {
            askLatency(*m);
            return;
        }
        dropIfUnused(*m);
    }

    // Removes a mix no aggregate reads through.
    void dropIfUnused(Mix& m) {
        if (m.users > 0) return;
        destroyMix(m);
        for (auto it = mixes.begin(); it != mixes.end(); ++it)
            if (it->second.get() == &m) {
                mixes.erase(it);
                return;
            }
    }

    // An aggregate the program destroys: it lingers, silent, while its sink still holds streams and
    // it was reading it (`lingering`); otherwise it goes at once.
    void letGo(std::map<AudioObjectID, Aggregate>::iterator it) {
        Aggregate& a = it->second;
        const bool sinkStays = sinks.count(a.sink) != 0 ||
                               std::any_of(retired.begin(), retired.end(), [&](const RetiredSink& r) { return r.name == a.sink; });
        const bool otherReads = std::any_of(aggregates.begin(), aggregates.end(), [&](const auto& o) {
            return o.first != it->first && o.second.sink == a.sink && o.second.reading();
        });
        if (!connected() || !sinkStays || otherReads || !a.reading() || !a.render) {
            destroyAggregate(a);  // takes its render off the mix's cycles first
            aggregates.erase(it);
            return;
        }
        stopOnDataThread(pw->context, *a.render, nullptr);
        lingering.insert(aggregates.extract(it));
    }

    // Removes the lingering aggregates that read `sink` (all of them without one).
    void dropLingering(const std::optional<std::string>& sink) {
        for (auto it = lingering.begin(); it != lingering.end();)
            if (!sink || it->second.sink == *sink) {
                Aggregate gone = std::move(it->second);
                it = lingering.erase(it);
                destroyAggregate(gone);
            } else {
                ++it;
            }
    }

    // A model object of ours that goes away.
    void forget(AudioObjectID object) {
        {
            std::lock_guard lock(ownedMutex);
            owned.erase(object);
        }
        model.removePlainObject(object);
    }

    // Lets go of one of our objects: `release` undoes on the server what it made there and takes it
    // out of `objects` (loop lock held). Returns without waiting for the server.
    template <class Objects, class Release>
    OSStatus destroyOwned(AudioObjectID object, Objects& objects, Release release) {
        if (!isOwned(object)) return kStatusBadObject;
        {
            Lock lock(*this);
            auto it = objects.find(object);
            if (it != objects.end()) release(it);
        }
        forget(object);
        return kStatusOK;
    }

    // Calls `f(aggregate, slot)` for the IO procedure `proc` of `device`, under the loop's lock,
    // and returns what it returns; an error when there is no such procedure.
    template <class F>
    OSStatus withSlot(AudioObjectID device, IOProcID proc, F f) {
        Lock lock(*this);
        auto it = aggregates.find(device);
        if (it == aggregates.end() || !it->second.render) return kStatusBadObject;
        for (auto& slot : it->second.render->procs)
            if (slot.id == proc && proc != 0) return f(it->second, slot);
        return kStatusIllegalOperation;
    }

    // Stops the IO procedure `proc` of `device`; the loop's lock is not held while the data thread
    // takes the stop in (only the main thread changes aggregates, so the render stays).
    OSStatus stopSlot(AudioObjectID device, IOProcID proc) {
        Render* render = nullptr;
        Render::Slot* slot = nullptr;
        const OSStatus status = withSlot(device, proc, [&](Aggregate& a, Render::Slot& s) {
            render = a.render.get();
            slot = &s;
            return kStatusOK;
        });
        if (status == kStatusOK) stopOnDataThread(pw ? pw->context : nullptr, *render, slot);
        return status;
    }

    // Taken by each call from the main thread: the loop's lock, or nothing while detached.
    struct Lock {
        pw_thread_loop* loop;
        explicit Lock(const Impl& d) : loop(d.pw ? d.pw->loop : nullptr) {
            if (loop) pw_thread_loop_lock(loop);
        }
        ~Lock() {
            if (loop) pw_thread_loop_unlock(loop);
        }
    };
};

PipeWireTaps::PipeWireTaps(AudioObjectStore& model) : impl_(std::make_unique<Impl>(model)) {}

PipeWireTaps::~PipeWireTaps() = default;

PipeWireConnection::Guest& PipeWireTaps::guest() { return *impl_; }

void PipeWireTaps::detach() { impl_->detach(); }

bool PipeWireTaps::owns(AudioObjectID object) const { return impl_->isOwned(object); }

OSStatus PipeWireTaps::setPropertyData(AudioObjectID object, const PropertyAddress& address, std::uint32_t size,
                                       const void* data) {
    if (address.selector != kBufferFrameSize || size != 4) return impl_->model.setPropertyData(object, address, size, data);
    std::uint32_t frames = 0;
    std::memcpy(&frames, data, 4);
    const ValueRange range = valueOf<ValueRange>(impl_->model, object, kBufferFrameSizeRange).value_or(ValueRange{});
    if (frames == 0 || frames < range.minimum || frames > range.maximum) return kStatusIllegalOperation;
    const double rate = valueOf<double>(impl_->model, object, kNominalSampleRate).value_or(48000.0);
    {
        Impl::Lock lock(*impl_);
        auto it = impl_->aggregates.find(object);
        if (it == impl_->aggregates.end() || !it->second.mix) return kStatusBadObject;
        // The graph runs at the smallest quantum its nodes ask for.
        if (!pwformat::latencyText(frames, rate)) return kStatusIllegalOperation;
        it->second.frames = frames;
        impl_->askLatency(*it->second.mix);
    }
    impl_->model.setProperty(object, address, frames);
    return kStatusOK;
}

OSStatus PipeWireTaps::createProcessTap(const TapDescription& description, AudioObjectID& tap) {
    Impl& d = *impl_;
    // A description that cannot name a tap, or names only processes that are not there, never
    // reaches the server. A short player of the application may have ended since the description
    // was made: the copies still there are tapped.
    if (description.uuid.isEmpty()) return d.fail(kStatusIllegalOperation, "the tap has no identifier");
    std::set<std::int32_t> pids;
    for (AudioObjectID process : description.processes)
        if (auto pid = valueOf<std::int32_t>(d.model, process, kProcessPID)) pids.insert(*pid);
    // One that names its application waits for the application's next copy when none runs.
    const bool waits = !description.bundleIDs.empty() && !description.bundleIDs.front().isEmpty();
    if (pids.empty() && !waits) return d.fail(kStatusBadObject, "its process has ended");
    {
        // The loop thread marks the connection lost; the hardware connects again.
        Impl::Lock lock(d);
        if (!d.connected()) return d.fail(kStatusUnspecified, "no PipeWire server is connected");
    }
    Impl::Tap t;
    t.pids = pids;
    for (std::int32_t pid : pids)
        if (std::string exe = Impl::executableOf(pid); !exe.empty()) t.executables.insert(exe);
    // The application's own name for itself, when the description gives it, names the sink: the
    // tap that waits for a copy and the copy's own tap then share it.
    t.identity = waits ? description.bundleIDs.front().toStdString() : Impl::identityOf(pids);
    t.waitsForCopies = waits;
    t.keepsChosen = description.keepsChosenDevices;
    if (t.identity.empty()) return d.fail(kStatusBadObject, "its processes have ended");
    t.channels = description.mono ? 1 : 2;
    t.uuid = description.uuid;

    const AudioObjectID id = d.model.addPlainObject();
    d.model.setProperty(id, {kName}, description.name);
    d.own(id);
    Impl::Lock lock(d);
    for (const auto& [other, o] : d.taps)
        if (o.uuid == description.uuid) {
            d.forget(id);
            return d.fail(kStatusIllegalOperation, "a tap with its identifier exists");
        }
    // Nothing reaches the server yet: the application's sink is made (or found) with the aggregate
    // that reads it, in the shape of the device it feeds.
    d.taps[id] = std::move(t);
    d.failure.clear();
    tap = id;
    return kStatusOK;
}

std::string PipeWireTaps::lastFailure() const { return impl_->failure; }

OSStatus PipeWireTaps::destroyProcessTap(AudioObjectID tap) {
    Impl& d = *impl_;
    return d.destroyOwned(tap, d.taps, [&d](auto it) {
        d.tapGone(it->second);
        d.taps.erase(it);
    });
}

OSStatus PipeWireTaps::createAggregateDevice(const QVariantMap& description, AudioObjectID& device) {
    Impl& d = *impl_;
    Impl::Aggregate a;
    std::vector<std::string> subDevices;  // node names
    StreamConfiguration out;
    QStringList subDeviceUIDs;
    for (const QVariant& v : description.value("subdevices").toList()) {
        const QString uid = v.toMap().value("uid").toString();
        const AudioObjectID sub = d.model.deviceWithUID(uid);
        const auto streams = valueOf<StreamConfiguration>(d.model, sub, kStreamConfiguration, kScopeOutput);
        if (!sub || !streams || !streams->totalChannels())
            return d.fail(kStatusBadObject, "its device " + uid.toStdString() + " is gone");
        subDevices.push_back(uid.toStdString());
        subDeviceUIDs << uid;
        out.channelsPerBuffer.push_back(streams->totalChannels());
    }
    const QVariantList taps = description.value("taps").toList();
    const QString clockUID = description.value("clock").toString();
    const AudioObjectID clock = d.model.deviceWithUID(clockUID);
    if (subDevices.empty() || taps.size() != 1 || !subDeviceUIDs.contains(clockUID))
        return d.fail(kStatusIllegalOperation, "the mix names no device, no clock or not one tap");
    const std::uint32_t clockChannels = out.channelsPerBuffer[std::size_t(subDeviceUIDs.indexOf(clockUID))];

    const double rate = valueOf<double>(d.model, clock, kNominalSampleRate).value_or(48000.0);
    const std::uint32_t frames = valueOf<std::uint32_t>(d.model, clock, kBufferFrameSize).value_or(1024);
    const ValueRange range = valueOf<ValueRange>(d.model, clock, kBufferFrameSizeRange).value_or(ValueRange{32, 2048});
    std::uint32_t tapChannels = 2;
    {
        Impl::Lock lock(d);
        if (!d.connected()) return d.fail(kStatusUnspecified, "no PipeWire server is connected");
        const QString uuid = taps.front().toMap().value("uid").toString();
        for (const auto& [id, t] : d.taps)
            if (t.uuid == uuid) {
                a.tap = id;
                tapChannels = t.channels;
            }
        if (!a.tap) return d.fail(kStatusBadObject, "its tap is gone");
    }
    StreamConfiguration in{{tapChannels}};  // the tap's mixdown, last and only input

    const AudioObjectID id = d.model.addPlainObject();
    d.own(id);
    auto put = [&](std::uint32_t selector, std::uint32_t scope, AudioObjectStore::Value v, bool settable = false) {
        d.model.setProperty(id, {selector, scope, kElementMain}, std::move(v), settable);
    };
    put(kDeviceUID, kScopeGlobal, description.value("uid").toString());
    put(kName, kScopeGlobal, description.value("name").toString());
    put(kTransportType, kScopeGlobal, kTransportAggregate);
    put(kNominalSampleRate, kScopeGlobal, rate);
    put(kBufferFrameSize, kScopeGlobal, frames, true);
    put(kBufferFrameSizeRange, kScopeGlobal, range);
    put(kDeviceIsAlive, kScopeGlobal, std::uint32_t(1));
    put(kFullSubDeviceList, kScopeGlobal, subDeviceUIDs);
    put(kStreamConfiguration, kScopeOutput, out);
    put(kStreamConfiguration, kScopeInput, in);
    put(kStreamFormat, kScopeOutput, StreamFormat::float32(rate, out.totalChannels()));
    put(kStreamFormat, kScopeInput, StreamFormat::float32(rate, in.totalChannels()));

    Impl::Lock lock(d);
    // A quantum the graph cannot run is refused before anything reaches the server.
    if (!pwformat::latencyText(frames, rate)) {
        d.forget(id);
        return d.fail(kStatusUnspecified, "the device asks for " + std::to_string(frames) + " frames at " +
                                              std::to_string(rate) + " Hz");
    }
    Impl::Tap& t = d.taps[a.tap];
    const std::string sinkName = kSinkPrefix + Impl::nameSafe(t.identity) + "." + Impl::nameSafe(clockUID.toStdString());
    if (!d.useSink(sinkName, t, rate, clockChannels, clockUID.toStdString())) {
        d.forget(id);
        return kStatusUnspecified;
    }
    a.sink = sinkName;
    a.frames = frames;
    auto& stored = d.aggregates[id] = std::move(a);
    Impl::Mix* mix = d.mixFor(subDevices, out.channelsPerBuffer, rate);
    if (!mix || (!d.adopt(id, stored, *mix, tapChannels) && !d.join(stored, *mix, tapChannels))) {
        d.destroyAggregate(stored);
        d.aggregates.erase(id);
        if (mix) d.dropIfUnused(*mix);
        d.forget(id);
        return kStatusUnspecified;
    }
    // The aggregate it took over (if any) plays its sink at unity until its procedure starts; any
    // other that still reads the sink falls silent, since this one plays it from now on.
    d.passThrough(sinkName, false);
    d.linkAll();
    d.moveAll();  // streams that started while no tap used the sink
    device = id;
    return kStatusOK;
}

OSStatus PipeWireTaps::destroyAggregateDevice(AudioObjectID device) {
    Impl& d = *impl_;
    return d.destroyOwned(device, d.aggregates, [&d](auto it) { d.letGo(it); });
}

OSStatus PipeWireTaps::createIOProc(AudioObjectID device, IOBlock block, IOProcID& proc) {
    Impl& d = *impl_;
    if (!block) return kStatusIllegalOperation;
    Impl::Lock lock(d);
    auto it = d.aggregates.find(device);
    if (it == d.aggregates.end() || !it->second.render) return kStatusBadObject;
    for (auto& slot : it->second.render->procs) {
        if (slot.id != 0) continue;
        slot.block = std::move(block);
        slot.id = d.nextProc++;
        proc = slot.id;
        return kStatusOK;
    }
    return kStatusUnspecified;
}

OSStatus PipeWireTaps::destroyIOProc(AudioObjectID device, IOProcID proc) {
    if (const OSStatus status = impl_->stopSlot(device, proc); status != kStatusOK) return status;
    return impl_->withSlot(device, proc, [](Impl::Aggregate&, Render::Slot& slot) {
        slot.block = nullptr;
        slot.id = 0;
        return kStatusOK;
    });
}

OSStatus PipeWireTaps::startDevice(AudioObjectID device, IOProcID proc) {
    Impl& d = *impl_;
    return d.withSlot(device, proc, [&d](Impl::Aggregate& a, Render::Slot& slot) {
        if (a.dead || !d.connected()) return kStatusUnspecified;
        slot.running.store(true, std::memory_order_release);
        a.render->passThrough.store(false, std::memory_order_relaxed);
        return kStatusOK;
    });
}

OSStatus PipeWireTaps::stopDevice(AudioObjectID device, IOProcID proc) { return impl_->stopSlot(device, proc); }

}  // namespace quellor
