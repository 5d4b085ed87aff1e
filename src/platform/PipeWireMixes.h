#pragma once
// The mix filters the aggregates read through, their ports and links, and the aggregates
// themselves (live and lingering), on a PipeWire connection.
//
// One filter node (node.name "quellor.mix.<n>") reads every tap sink that feeds the same devices at
// the same rate, whatever the number of taps, so that the graph wakes the program once a cycle
// rather than once per application. Each aggregate has input ports of its own on it ("in_<n>",
// taken from those free), linked from its tap sink's monitor; the filter's output ports
// ("out_<s>_<c>") are linked to the playback ports of each sub-device. Its cycles are
// PipeWireMixRender's. A mix goes with the last aggregate, lingering or not, that reads through it.
//
// An aggregate destroyed while its sink stays lingers, silent, with its ports and links, until
// another reader of that sink carries audio (a tap rebuilt in the same shape takes the lingering
// one over whole) or the sink goes: on this server a player whose graph changes driver under it can
// stall for good or crash, and a strip kept read is one a move back into it only relinks. Live and
// lingering aggregates are one set, linked by one rule (routing::planReader).
//
// Link and filter events only record what they tell; reconcile() decides from it once a turn and
// returns what concerns the rest of the taps (an aggregate dead, a link refused, a sink read at
// last); the mixes never call the application sinks.
//
// Threads: the connection's loop thread, or the main thread holding the loop's lock.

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

namespace quellor {

struct PipeWireLoop;

class PipeWireMixes {
public:
    // What the mixes found this turn, for the sinks and the glue.
    struct Findings {
        std::set<std::string> read;           // sinks a live aggregate reads, its links and its mix's carrying audio
        // Sinks a lingering aggregate still reads: alive, its links made again whenever taken away.
        std::set<std::string> lingering;
        std::set<std::string> refused;        // sinks a link of whose live reader the server refused
        std::vector<AudioObjectID> died;      // aggregates not alive any more (kDeviceIsAlive 0)
        std::set<std::string> asking;         // sinks whose reader asks the graph for a quantum
        bool quantumMoving = false;           // a mix gave the graph back its quantum a moment ago
    };

    // One filter node reads every tap sink that feeds the same devices at the same rate: each
    // aggregate has input ports of its own on it, linked from its sink's monitor, and the filter's
    // outputs, linked to the devices' playback ports, carry the sum of what the aggregates wrote.
    // It goes once no aggregate reads through it.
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
        bool dead = false;      // a device went, the filter failed or a link was refused: no new aggregate joins it
        bool seen = false;      // the registry has shown its node
        int users = 0;          // aggregates that read through it, lingering ones too
        bool latencyAsked = false;  // its filter carries a node.latency
        std::string latencySent;    // the node.latency its filter carries ("" before the first)
        std::uint32_t ranBefore = 0;  // the quantum its graph ran at before it first asked one (0: unknown)
        bool reading() const { return !dead && complete && !links.empty() && active.size() == links.size(); }
    };
    struct Aggregate {
        AudioObjectID tap = 0;
        std::string sink;  // the sink it reads
        Mix* mix = nullptr;  // the filter it reads through, and so its devices
        std::vector<std::uint32_t> inputs;  // its input ports on the mix filter, by number
        std::vector<std::string> positions;  // of its sink's channels, one per input
        std::uint32_t frames = 0;  // the quantum it asks the graph for; 0 asks none
        bool latencyAsked = false;  // its `frames` are asked of the graph (apply())
        bool latencyTakenBack = false;  // its sink's streams are to be put back: asked no more
        std::uint32_t graphFrames = 1024;  // the quantum its device's graph runs at, as the hardware says
        std::unique_ptr<Render> render;
        std::map<std::pair<std::uint32_t, std::uint32_t>, pw_proxy*> links;  // its inputs', by (output, input) port
        std::set<std::pair<std::uint32_t, std::uint32_t>> active;  // the links that carry audio
        // Whether every link it needs is made and carries audio: the graph runs through it.
        bool reading() const {
            return !dead && mix && mix->reading() && !links.empty() && active.size() == links.size();
        }
        // The program's; false once it let the aggregate go while its sink stayed: it lingers, its
        // procedures stopped, playing silence or (a parked sink's) its sink at unity.
        bool live = true;
        bool dead = false;
        bool reported = false;  // its death went into the findings
        bool refused = false;   // the server refused one of its links
    };

    // `changed` is called (loop thread, lock held) whenever a link or a filter reports something
    // the next reconcile must read.
    PipeWireMixes(const PipeWireSession& session, const PipeWireGraph& graph, std::function<void()> changed)
        : session_(session), graph_(graph), changed_(std::move(changed)) {}
    PipeWireMixes(const PipeWireMixes&) = delete;
    PipeWireMixes& operator=(const PipeWireMixes&) = delete;

    // Makes the aggregate `object` reading `sink` through the mix of `subDevices` at `rate`, with an
    // input port for each of the sink's channels (`sinkPositions`), folded to `tapChannels`: it
    // takes over a lingering aggregate of that sink and shape, or joins (or makes) the mix. False,
    // with `why`, when the server refuses it.
    bool create(AudioObjectID object, Aggregate a, const std::vector<std::string>& subDevices,
                const std::vector<std::uint32_t>& outChannels, double rate, std::uint32_t tapChannels,
                const std::vector<std::string>& sinkPositions, std::string& why);
    // An aggregate the program destroys: it lingers, silent, while its sink stays (`sinkStays`) and
    // it was reading it; otherwise it goes at once.
    void letGo(AudioObjectID object, bool sinkStays);
    void letGoAll(const std::function<bool(const std::string&)>& sinkStays);
    // Removes the lingering aggregates that read `sink` (all of them without one).
    void dropLingering(const std::optional<std::string>& sink);
    // Takes every mix off the server; none is left in use once every aggregate has gone.
    void destroyAll();

    // Which live aggregate each lingering one of the same application (`applicationOf` a sink, empty
    // for none), rate and tap follows: a kept strip's render runs the procedures of the live one
    // while its sink carries sound (Render::lead).
    void follow(const std::function<std::string(const std::string& sink)>& applicationOf);
    // Returns once no cycle of any mix runs what was stopped before the call: a stopped procedure
    // may have been run by the cycles of a render that follows its aggregate's.
    void drainCycles() const;

    // Turns the pass-through of the lingering aggregates that read `sink` on or off; whether one
    // reads it.
    bool passThrough(const std::string& sink, bool on);
    // From now on (the program quits) every lingering aggregate that reads its sink plays it at
    // unity, parked or not.
    void playLetGoAtUnity() { letGoAtUnity_ = true; }

    // Where each sink is (PipeWireAppSinks::place), by name: none for a sink that is not a live one.
    using SinkPlaces = std::function<std::optional<std::optional<std::uint32_t>>(const std::string& sink)>;
    // Decides, in order: the mixes and aggregates that died (a device, a mix filter or a sink gone,
    // a filter failed, a link refused), then every link whose two ports exist by now
    // (routing::planLinks): each mix's outputs to its devices, each aggregate's sink to its inputs
    // on its mix, and the fold of each sink's channels for the streams that play in it; and what
    // reads which sink.
    Findings reconcile(const SinkPlaces& sinks);
    // Carries out what the sinks decided: the lingering aggregates of parked sinks play at unity,
    // those of removed sinks and of sinks a live aggregate reads go, and so does every mix no
    // aggregate reads through. A buffer size written on an aggregate is asked of the graph once its
    // sink is read and no target write of the sinks has been on its way for a while (`quietFor`,
    // ns): true while one still waits for that.
    // The readers of `takeBack` (sinks whose streams are to be put back) ask for no quantum any more.
    bool apply(const std::set<std::string>& parked, const std::set<std::string>& removed, const std::set<std::string>& takeBack,
               const std::set<std::string>& readByLive, std::uint64_t quietFor);
    // How long no move may have been on its way before a smaller quantum is asked (apply()).
    static constexpr std::uint64_t kQuietBeforeShrink = 300'000'000;  // ns
    // How long a quantum a mix gave back takes to be the graph's: the server has the change after a
    // round trip, and the driver takes it at its next cycle (8192 frames at 44.1 kHz, the longest
    // a player asks, are 186 ms).
    static constexpr std::uint64_t kQuantumSettles = 250'000'000;  // ns
    // The connection is gone: every aggregate is dead; those that were alive until now.
    std::vector<AudioObjectID> connectionLost();

    // The quantum `object` asks the graph for; false when there is no such aggregate.
    bool setFrames(AudioObjectID object, std::uint32_t frames);

    // The live aggregate `object`; none for one let go.
    Aggregate* aggregate(AudioObjectID object) {
        auto it = aggregates_.find(object);
        return it == aggregates_.end() || !it->second.live ? nullptr : &it->second;
    }
    // Whether any aggregate other than `except` reads `sink` with every link carrying audio.
    bool othersRead(const std::string& sink, AudioObjectID except) const;

    // Input ports made with each filter, before it runs (more for a sink of more channels): sixteen
    // stereo taps, a full console, join a running mix on ports that are there already; the next
    // ones read through another filter of the same devices.
    static constexpr std::uint32_t kInputsMadeAhead = 32;

private:
    struct LinkWatch {
        PipeWireMixes* self;
        AudioObjectID aggregate;  // 0 for a mix's output link
        Mix* mix;
        std::pair<std::uint32_t, std::uint32_t> ends;
        spa_hook listener{}, linkListener{};
        bool removed = false;  // somebody else (a patchbay) took it off the server
    };

    static void linkError(void* data, int, int, const char* message);
    static void linkRemoved(void* data);
    void dropRemovedLinks();
    static void linkInfo(void* data, const pw_link_info* info);
    static void filterState(void* data, pw_filter_state, pw_filter_state state, const char*);
    static const pw_filter_events& filterEvents();
    void dropLink(pw_proxy* proxy);
    void link(AudioObjectID object, Mix* mix, std::map<std::pair<std::uint32_t, std::uint32_t>, pw_proxy*>& links,
              std::pair<std::uint32_t, std::uint32_t> ends);
    template <class F>
    void forEachReader(const Mix& m, F f);
    void askLatency(Mix& m);
    std::uint64_t latencyTakenBack_ = 0;  // when a mix last gave the graph back its quantum (monotonic ns)
    bool letGoAtUnity_ = false;  // the program quits: a sink let go plays on at unity
    void publish(Mix& m);
    Mix* mixFor(const std::vector<std::string>& subDevices, const std::vector<std::uint32_t>& outChannels, double rate,
                std::uint32_t inputs, std::string& why);
    static void* addPort(Mix& m, pw_direction direction, const std::string& name);
    static bool newInput(Mix& m);
    bool join(Aggregate& a, Mix& m, std::uint32_t tapChannels, const std::vector<std::string>& sinkPositions,
              std::string& why);
    void destroyMix(Mix& m);
    void refold(Aggregate& a, std::uint32_t sink);
    bool adopt(AudioObjectID object, Aggregate& a, const std::vector<std::string>& subDevices,
               const std::vector<std::uint32_t>& outChannels, double rate, std::uint32_t tapChannels,
               std::size_t sinkChannels);
    void destroyAggregate(Aggregate& a);
    void unlead(const Render* lead);
    void setLead(Aggregate& follower, Render* lead);
    void dropIfUnused(Mix& m);

    const PipeWireSession& session_;
    const PipeWireGraph& graph_;
    std::function<void()> changed_;
    Logger log_{QStringLiteral("PipeWireTaps")};
    std::uint64_t nextName_ = 1;
    std::uint64_t nextRender_ = 1;  // the generation of the next render made
    // Every aggregate, by its id (never handed out twice): the live ones, and those destroyed
    // while their sink stays (`live` false): their IO procedures stopped, they play silence (or a
    // parked sink at unity) and keep the sink in its device's graph until another aggregate reads
    // it (a rebuilt tap of the same shape takes one over whole) or the sink goes. Each time a sink
    // loses its last reader its streams change driver, and on this server a player whose graph is
    // rearranged under it can stall for good (linked and running, never asked for data again) or
    // crash, and a sink left to drive itself runs its streams flat out to catch its clock up.
    std::map<AudioObjectID, Aggregate> aggregates_;
    std::map<std::uint64_t, std::unique_ptr<Mix>> mixes_;  // by the number in their name
    // A link counts once it carries audio (linkInfo); one the server refuses kills the aggregate and
    // lets its streams go back where they played; an output link of a mix refused kills every
    // aggregate that reads through it.
    std::map<pw_proxy*, std::unique_ptr<LinkWatch>> linkWatches_;
};

}  // namespace quellor
