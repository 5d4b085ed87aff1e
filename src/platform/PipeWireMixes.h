#pragma once
// The mixes that read the strips (one filter node per application's sink and shape of devices), the
// clock node of each device's graph, their links, and the aggregates that read through them (live
// and let go), on a PipeWire connection.
//
// A mix (node.name "quellor.mix.<n>") reads one tap sink, every channel of it on an input port of
// its own ("in_<c>"), and plays on the playback ports of each of its sub-devices ("out_<s>_<c>");
// every aggregate that reads that sink in that shape reads through it, each with a render of its
// own (PipeWireMixRender). Nothing of one application's sound waits for another application's
// client: a mix runs once its own sink has its streams' frames, and the device plays what the mixes
// of its graph made when its cycle ends, as it plays what any client made. The cost is one filter
// node for each strip (each wakes the program once a cycle), and one clock node for each device:
// the clock (node.name "quellor.clock.<n>", one output port "sync") is linked to the "sync" input
// of every mix whose first device is its device, at its rate, so that it runs first in every cycle
// and counts it: the mixes of one graph share its times, and a take holds one frame for each frame
// the device played, whichever strips ran in a cycle. The latency is that of a client playing into
// the device: none is added.
//
// Every link is passive: a strip, a mix or a clock never keeps a device awake. A stream playing into
// a sink of ours does, as it would playing into the device itself; once none does, the device
// idles and the session manager suspends it as it would without the program, and a stream coming
// back wakes the graph as it stands: nothing is rebuilt.
//
// Each reader's life is one state (routing::stripState: live, kept, parked, leaving), decided once a
// turn in apply() from what the sinks decided; its links, its procedures, its pass-through and its
// going follow from that state alone (routing::conductOf). A mix goes with the last aggregate that
// reads through it, a clock with the last mix of its graph.
//
// Link and filter events only record what they tell; reconcile() decides from it once a turn and
// returns what concerns the rest of the taps (an aggregate dead, a link refused, a sink read at
// last); the mixes never call the application sinks.
//
// Threads: the connection's loop thread, or the main thread holding the loop's lock (the writers'
// lock: every writer of what a cycle reads asks for it).

#include <pipewire/filter.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Logger.h"
#include "platform/AudioHardware.h"
#include "platform/PipeWireGraph.h"
#include "platform/PipeWireMixRender.h"
#include "platform/PipeWireRouting.h"

namespace quellor {

struct PipeWireLoop;

class PipeWireMixes {
public:
    // What the mixes found this turn, for the sinks and the glue.
    struct Findings {
        std::set<std::string> read;           // sinks a live aggregate reads, every link of its mix carrying audio
        // Sinks an aggregate the program let go still reads: alive, its links made again whenever taken away.
        std::set<std::string> lingering;
        std::set<std::string> keptRead;       // of those, the ones it reads with every link carrying audio
        std::set<std::string> refused;        // sinks a link of whose mix the server refused, while the program reads them
        std::vector<AudioObjectID> died;      // aggregates not alive any more (kDeviceIsAlive 0)
        std::set<std::string> asking;         // sinks whose reader asks the graph for a quantum
        bool quantumMoving = false;           // a mix gave the graph back its quantum a moment ago
    };

    // One device's graph, at one rate: its clock node, linked to every mix whose first device is
    // that device.
    struct Clock {
        std::string nodeName, device;
        double rate = 0;
        pw_filter* filter = nullptr;
        spa_hook filterListener{};
        std::unique_ptr<ClockRender> render;
        bool dead = false;  // its device went, or the filter failed
        bool seen = false;  // the registry has shown its node
        int users = 0;      // mixes linked from it
    };
    // One strip's mix: a filter node reading one sink into the sub-devices of one shape.
    struct Mix {
        std::string nodeName, sink;
        std::vector<std::string> subDevices;  // node names
        std::vector<std::string> positions;   // of its sink's channels, one input port each
        double rate = 0;
        Clock* clock = nullptr;
        pw_filter* filter = nullptr;
        spa_hook filterListener{};
        std::unique_ptr<MixRender> render;
        std::map<std::pair<std::uint32_t, std::uint32_t>, pw_proxy*> links;  // by (output, input) port
        std::set<std::pair<std::uint32_t, std::uint32_t>> active;            // the links that carry audio
        bool reads = false;     // every link it needs is made and carries audio: the graph runs through it
        bool dead = false;      // a device, its clock or its sink went, the filter failed or a link was refused
        bool refused = false;   // the server refused one of its links
        bool seen = false;      // the registry has shown its node
        int users = 0;          // aggregates that read through it
        bool latencyAsked = false;  // its filter carries a node.latency
        std::string latencySent;    // the node.latency its filter carries ("" before the first)
        std::uint32_t ranBefore = 0;  // the quantum its graph ran at before it first asked one (0: unknown)
        bool reading() const { return !dead && reads; }
    };
    struct Aggregate {
        AudioObjectID tap = 0;
        std::string sink;  // the sink it reads
        Mix* mix = nullptr;  // the filter it reads through, and so its devices
        std::uint32_t frames = 0;  // the quantum it asks the graph for; 0 asks none
        bool latencyAsked = false;  // its `frames` are asked of the graph (apply())
        bool latencyTakenBack = false;  // its sink's streams are to be put back: asked no more
        std::uint32_t graphFrames = 1024;  // the quantum its device's graph runs at, as the hardware says
        std::unique_ptr<Render> render;
        // The program's (its tap's aggregate); false once the program let it go while its sink
        // stayed. Its state follows (routing::stripState), set by apply().
        bool held = true;
        routing::StripState state = routing::StripState::Live;
        bool dead = false;
        bool reported = false;  // its death went into the findings
        bool reading() const { return !dead && mix && mix->reading(); }
    };

    // `changed` is called (loop thread, lock held) whenever a link or a filter reports something
    // the next reconcile must read.
    PipeWireMixes(const PipeWireSession& session, const PipeWireGraph& graph, std::function<void()> changed)
        : session_(session), graph_(graph), changed_(std::move(changed)) {}
    PipeWireMixes(const PipeWireMixes&) = delete;
    PipeWireMixes& operator=(const PipeWireMixes&) = delete;

    // Makes the aggregate `object` reading `sink` into `subDevices` at `rate`, the sink's channels
    // (`sinkPositions`) folded to `tapChannels`: it takes over an aggregate of that sink and shape
    // the program let go, or reads through the mix of that sink and shape (made now when there is
    // none). False, with `why`, when the server refuses it.
    bool create(AudioObjectID object, Aggregate a, const std::vector<std::string>& subDevices,
                const std::vector<std::uint32_t>& outChannels, double rate, std::uint32_t tapChannels,
                const std::vector<std::string>& sinkPositions, std::string& why);
    // An aggregate the program destroys: it stays, its procedures stopped, while its sink stays
    // (`sinkStays`) and it was reading it (its state decided by the next apply()); otherwise it goes
    // at once.
    void letGo(AudioObjectID object, bool sinkStays);
    void letGoAll(const std::function<bool(const std::string&)>& sinkStays);
    // Removes the aggregates let go that read `sink` (all of them without one).
    void dropLingering(const std::optional<std::string>& sink);
    // Takes every mix and clock off the server; none is left in use once every aggregate has gone.
    void destroyAll();

    // A reader of `sink`, a strip made ahead of its tap on `device` (its channels at `positions`),
    // that the program does not hold: kept, playing the procedures of its application's live
    // aggregate (`applicationOf` names a sink's application) while a stream is in it, in that one's
    // shape with `device` for its first; a tap of that sink and shape made later takes it over.
    // Nothing where an aggregate reads `sink` already, or none of its application is live.
    void keepAhead(const std::string& sink, const std::string& device, const std::vector<std::string>& positions,
                   const std::function<std::string(const std::string& sink)>& applicationOf);
    // Which live aggregate each kept one of the same application (`applicationOf` a sink, empty for
    // none), rate and tap follows: a kept strip's render runs the procedures of the live one while
    // its sink carries sound (Render::lead).
    void follow(const std::function<std::string(const std::string& sink)>& applicationOf);
    // Stops the IO procedures of `a` (`only` one of them) and returns once no cycle of any mix calls
    // them: the kept strips that follow it run them too.
    void stopProcedures(Aggregate& a, Render::Slot* only);

    // From now on (the program quits) every aggregate let go plays its sink at unity, parked or not.
    void playLetGoAtUnity() { letGoAtUnity_ = true; }

    // Where each sink is (PipeWireAppSinks::place), by name: none for a sink that is not a live one.
    using SinkPlaces = std::function<std::optional<std::optional<std::uint32_t>>(const std::string& sink)>;
    // Decides, in order: the clocks, mixes and aggregates that died (a device, a filter or a sink
    // gone, a filter failed, a link refused), then every link whose two ports exist by now
    // (routing::planReader): each mix's sink to its inputs, its clock to it, its outputs to its
    // devices, and the fold of each sink's channels for the streams that play in it; and what reads
    // which sink.
    Findings reconcile(const SinkPlaces& sinks);
    // What the sinks decided, for each sink of ours by name.
    struct SinkFates {
        std::set<std::string> parked, retired, removed, takeBack, readByLive;
        std::function<bool(const std::string&)> live;  // a sink of ours that stays
    };
    // Carries out what the sinks decided: every aggregate's state (routing::stripState) and what
    // follows from it: the pass-through of parked ones, kept ones left to follow, those leaving
    // taken off the server; then every mix no aggregate reads through, and every clock no mix is
    // linked from. A buffer size written on an aggregate is asked of the graph once its sink is
    // read and no stream of its graph has been linked for a while (`quietFor`, ns, for a sink by
    // name): true while one still waits for that. The readers of `takeBack` (sinks whose streams are
    // to be put back) ask for no quantum any more.
    bool apply(const SinkFates& fates, const std::function<std::uint64_t(const std::string& sink)>& quietFor);
    // How long no stream of a graph may have been linked before a smaller quantum is asked (apply()).
    static constexpr std::uint64_t kQuietBeforeShrink = 300'000'000;  // ns
    // How long a quantum a mix gave back takes to be the graph's: the server has the change after a
    // round trip, and the driver takes it at its next cycle (8192 frames at 44.1 kHz, the longest
    // a player asks, are 186 ms).
    static constexpr std::uint64_t kQuantumSettles = 250'000'000;  // ns
    // The connection is gone: every aggregate is dead; those that were alive until now.
    std::vector<AudioObjectID> connectionLost();

    // The quantum `object` asks the graph for; false when there is no such aggregate.
    bool setFrames(AudioObjectID object, std::uint32_t frames);

    // The aggregate `object` the program holds; none for one let go.
    Aggregate* aggregate(AudioObjectID object) {
        auto it = aggregates_.find(object);
        return it == aggregates_.end() || !it->second.held ? nullptr : &it->second;
    }
    // Whether any aggregate the program holds other than `except` reads `sink` with every link
    // carrying audio.
    bool othersRead(const std::string& sink, AudioObjectID except) const;
    // The node.names of the nodes whose streams play in the graph of `sink`: the sink, the devices
    // its mixes play on, and the sinks of the other mixes that play on them.
    std::set<std::string> graphOf(const std::string& sink) const;

private:
    struct LinkWatch {
        PipeWireMixes* self;
        Mix* mix;
        std::pair<std::uint32_t, std::uint32_t> ends;
        spa_hook listener{}, linkListener{};
        bool removed = false;  // somebody else (a patchbay) took it off the server
    };

    static void linkError(void* data, int, int, const char* message);
    static void linkRemoved(void* data);
    void dropRemovedLinks();
    static void linkInfo(void* data, const pw_link_info* info);
    static void mixState(void* data, pw_filter_state, pw_filter_state state, const char*);
    static void clockState(void* data, pw_filter_state, pw_filter_state state, const char*);
    static const pw_filter_events& mixEvents();
    static const pw_filter_events& clockEvents();
    void dropLink(pw_proxy* proxy);
    void link(Mix& mix, std::pair<std::uint32_t, std::uint32_t> ends);
    void askLatency(Mix& m);
    std::uint64_t latencyTakenBack_ = 0;  // when a mix last gave the graph back its quantum (monotonic ns)
    bool letGoAtUnity_ = false;  // the program quits: a sink let go plays on at unity
    void publish(Mix& m);
    Clock* clockFor(const std::string& device, double rate, std::string& why);
    Mix* mixFor(const std::string& sink, const std::vector<std::string>& subDevices,
                const std::vector<std::uint32_t>& outChannels, double rate, const std::vector<std::string>& positions,
                std::string& why);
    pw_filter* newFilter(const std::string& name);
    static void* addPort(pw_filter* filter, pw_direction direction, const std::string& name);
    void join(Aggregate& a, Mix& m, std::uint32_t tapChannels);
    void destroyMix(Mix& m);
    void destroyClock(Clock& c);
    void refold(Aggregate& a, std::uint32_t sink);
    bool adopt(AudioObjectID object, Aggregate& a, const std::vector<std::string>& subDevices,
               const std::vector<std::uint32_t>& outChannels, double rate, std::uint32_t tapChannels,
               std::size_t sinkChannels);
    void destroyAggregate(Aggregate& a);
    void unlead(const Render* lead);
    void dropUnused();

    const PipeWireSession& session_;
    const PipeWireGraph& graph_;
    std::function<void()> changed_;
    Logger log_{QStringLiteral("PipeWireTaps")};
    std::uint64_t nextName_ = 1, nextClock_ = 1;
    // The ids of the readers made ahead of a tap: no object of the hardware's, and far from them.
    static constexpr AudioObjectID kFirstAhead = 0xF0000000u;
    AudioObjectID nextAhead_ = kFirstAhead;
    std::uint64_t nextRender_ = 1;  // the generation of the next render made
    // Every aggregate, by its id (never handed out twice): those the program holds, and those it let
    // go while their sink stays, each in the state apply() decided.
    std::map<AudioObjectID, Aggregate> aggregates_;
    std::map<std::uint64_t, std::unique_ptr<Mix>> mixes_;      // by the number in their name
    std::map<std::uint64_t, std::unique_ptr<Clock>> clocks_;   // by the number in their name
    // The gates of every mix: a procedure stopped waits for all of them.
    CycleGates gates_;
    // A link counts once it carries audio (linkInfo); one the server refuses kills its mix and the
    // aggregates that read through it, and lets their streams go back where they played.
    std::map<pw_proxy*, std::unique_ptr<LinkWatch>> linkWatches_;
};

}  // namespace quellor
