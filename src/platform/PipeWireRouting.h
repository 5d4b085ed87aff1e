#pragma once
// Where the streams of tapped processes play, decided without a server: which streams a tap sink
// takes, which "default" metadata writes put them back when the tap goes, and which links join a
// tap sink, its mix, its graph's clock and its devices. The PipeWire taps feed these functions what their
// registry and metadata hold and carry out what they return.
//
// A stream's place is what the session manager reads from the metadata: "target.object" (an
// object.serial or a node.name) before "target.node" (a registry id, written by the session manager itself when
// it restores a stored target). A tap writes "target.object" only, and remembers both keys as they
// were, so that letting go puts the stream, and what the session manager stores for it, back.
//
// Threads: plain values and functions.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quellor::routing {

struct Target {
    std::string type, value;
    friend bool operator==(const Target&, const Target&) = default;
};

// A stream's two target keys in the metadata; nothing for a key not set.
struct Targets {
    std::optional<Target> object, node;
    friend bool operator==(const Targets&, const Targets&) = default;
};

inline constexpr const char* kTargetObject = "target.object";
inline constexpr const char* kTargetNode = "target.node";

// One metadata write: `key` of `stream` (a registry id) set to `value`, or cleared.
struct Write {
    std::uint32_t stream = 0;
    const char* key = kTargetObject;
    std::optional<Target> value;
    friend bool operator==(const Write& a, const Write& b) {
        return a.stream == b.stream && std::string(a.key) == b.key && a.value == b.value;
    }
};

// A playback stream the registry knows: its registry id and the process it belongs to.
struct Stream {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
};

// A stream a tap moved to its sink: its process and the targets it had before.
struct Moved {
    std::int32_t pid = 0;
    Targets before;
    // The metadata has shown our target for it: a target of another from then on is somebody's
    // move (a user's tool, another program), not our write still on its way.
    bool landed = false;
    friend bool operator==(const Moved&, const Moved&) = default;
};

// What one tap holds: its processes, what a move writes to name its sink (empty while the sink is
// not in the registry yet) and the streams it moved there, by registry id. The sink is named by
// its node.name, which the session manager links by as it does by object.serial, but which its
// store of stream targets (WirePlumber's restore-stream) cannot resolve: it stores no target for
// the application, so that it never sends the application's next stream into a sink of ours
// itself, before the program has decided anything, nor after the program is gone.
struct TapRoute {
    std::set<std::int32_t> pids;
    std::string sinkTarget;
    std::map<std::uint32_t, Moved> moved;
};


// The writes that let the tap's streams go: every stream still there plays where it played before
// the tap, unless someone aimed it elsewhere since (its "target.object" names neither a sink of ours,
// `ourSerials` besides the tap's own, nor nothing) or another tap still holds its process (`held`)
// and takes it over. "target.node" is written after "target.object" wherever either held one.
// WirePlumber 0.4 stores a stream's target on every change of either key, from that key alone (by
// object.serial for "target.object", by registry id for "target.node"), and the metadata tells no
// change when a key is written the value it holds: clearing our "target.object" would have it
// forget the target it restored with "target.node" (the device the user last sent the
// application to). So a stream that had only "target.node" gets a "target.object" naming the same
// node by its object.serial (`serialOfId`, registry id to object.serial): it plays there and that is
// what the session manager stores, as it had.
std::vector<Write> releaseWrites(const TapRoute& tap, const std::map<std::uint32_t, Targets>& current,
                                 const std::set<std::uint32_t>& present, const std::set<std::int32_t>& held,
                                 const std::set<std::string>& ourSerials,
                                 const std::map<std::string, std::string>& serialOfId = {});

// What a stream had before a move, as worth putting back: a target naming one of our own sinks (by
// object.serial in "target.object", by registry id in "target.node": the session manager restores
// one it stored while we ran) or "-1" (the session manager's "follow the default", which an absent
// key says as well) is no target, so letting go deletes the key rather than leave it behind.
Targets worthRestoring(const Targets& before, const std::set<std::string>& ourSerials,
                       const std::set<std::string>& ourIds);

// What a held stream goes back to once our "target.object" shows in the metadata (`before` is what
// it went back to until then, `current` what the metadata holds now). We never write "target.node",
// so the one the metadata holds then is the stream's own: the session manager restores a stored
// target with it as the stream shows, which may come after our move was decided, and it is what
// goes back at the quit (or the session manager would forget where the user sent the application).
// Once somebody else has chosen where the stream goes (`chosen`: a user's move of it, or of another
// stream of its application that it went along with), that choice stands: a "target.node" still in
// the metadata is older than it (the user moved only the other stream, and its own key names the
// device it played on before).
Targets beforeAtLanding(const Targets& before, bool chosen, const Targets& current,
                        const std::set<std::string>& ourSerials, const std::set<std::string>& ourIds);

// Whether somebody else sent a held stream elsewhere since our "target.object" landed, and what it
// chose then (the targets to go back to, worth restoring): nothing while the stream is where we
// aimed it. `current` is what the metadata holds now, `ourTarget` what we wrote, `nodeAtLanding`
// the "target.node" the metadata held as our target landed. A move is
// - a "target.object" that names something not ours, or none (pactl, the desktop's sound
//   settings, a tool clearing our target);
// - or, with our "target.object" still there, a new "target.node" naming a node not ours (a tool
//   or an older script that writes only that key): the session manager reads "target.object"
//   first and would never follow it, so it is followed here, and the older "target.object" the
//   stream had is not put back over it; that key taken away makes the stream follow the default.
// `ours` holds the node.names and object.serials of our sinks, `ourIds` their registry ids.
std::optional<Targets> userChoice(const Targets& current, const std::string& ourTarget,
                                  const std::optional<Target>& nodeAtLanding, const std::set<std::string>& ours,
                                  const std::set<std::string>& ourIds);

// What names a stream's place, strongest first, as the session manager reads it: the "default"
// metadata's "target.object" and "target.node" (written by the user's tools, by the session manager
// restoring what it stored, or by us), then the stream's own "target.object" and "node.target"
// properties (what the application asked for, e.g. `pw-cat --target`, `paplay -d`).
struct StreamAims {
    std::optional<std::string> metadataObject, metadataNode, ownObject, ownNode;
};

// A node a target may name: by object.serial ("target.object"), by registry id ("target.node") or
// by node.name (either); only a device's sink is a place a stream chooses.
struct NamedNode {
    std::uint32_t id = 0;
    std::uint64_t serial = 0;
    std::string name;
    bool deviceSink = false;
};

// The device sink the stream chose (its node.name): the first aim that names one. An aim of "-1"
// (the session manager's "follow the default") before that means none (empty); an aim naming a
// node that is no device sink (a sink of ours, or one that is gone) is passed over.
std::string chosenDevice(const StreamAims& aims, const std::vector<NamedNode>& nodes);

// Whether a stream of a tapped application goes into the application's sink for `sinkDevice`: a
// tap that keeps the devices streams chose takes only those that chose that device, or chose none
// while it is the default; one routed in the mixer (`keepsChosen` false) takes every stream.
bool goesToSink(bool keepsChosen, const std::string& chosen, const std::string& sinkDevice,
                const std::string& defaultSink);

// Where one stream of a tapped application goes this turn, decided from what the graph holds now:
// - Aim: into the application's strip (its sink read by a mix at the fader's level);
// - AimHome: into the application's strip kept on the device the stream was sent to (read, and
//   playing the application's procedures): a move there is one relink, straight from where the
//   session manager put the stream;
// - Hold: kept in the sink of ours that holds it now: the strip is not read yet, or the stream's own
//   device is another one than the strip's and the strip may still follow it there (a user moving
//   an application's streams one by one, the strip rebuilt on the new device);
// - Release: back where it played before us (or where the user sent it since);
// - Leave: nothing to do (not ours, not yet known, it plays where it belongs, or where somebody
//   else sent it until its strip there reads it).
// A stream somebody else sent elsewhere is never moved back into the strip it left: it goes from
// where it was sent straight into its strip there, once one reads it. It is never left in a sink of
// ours that no mix reads for longer than the hold.
enum class Placement { Leave, Aim, AimHome, Hold, Release };

// What the placement reads of one stream.
struct StreamState {
    // A stream of the PulseAudio server's that its server has not answered yet: it is linked to a
    // device first, or its application waits for good (PipeWireConnection::awaitsPulseAnswer).
    bool awaitsAnswer = false;
    // The device it chose (a device sink's node.name), empty when it follows the default; nothing
    // while its properties have not come.
    std::optional<std::string> home;
    bool linked = false;        // linked to any node
    bool held = false;          // aimed at a sink of ours
    bool heldByLive = false;    // that sink is still there and ours
    bool holdIsOver = false;    // it has been held away from its strip for the longest hold
    // Somebody else sent it elsewhere and it plays there now (its target names no sink of ours).
    bool elsewhere = false;
    // A strip of its application on the device it chose is kept and read: it goes straight there.
    bool keptOnHome = false;
};

// The application's strip the stream's process belongs to: the sink its tap reads.
struct Strip {
    std::string device;          // node.name of the device it feeds
    bool keepsChosen = true;     // a stream that chose another device keeps it (not routed in the mix)
    bool read = false;           // a mix reads it, every link carrying audio
    bool parked = false;         // no tap reads it: it plays at unity until it has rested
};

Placement place(const StreamState& stream, const std::optional<Strip>& strip, const std::string& defaultSink);

// The streams whose "target.object" names a sink of ours (its node.name starts with `prefix`) though
// this run holds none of them (`held`): targets a run that was killed left behind, which would pull
// their streams into a new sink of that name before it joins its device's graph. A target naming
// such a sink that another program made and still has (`othersSinks`, present on the server and
// not this run's) is that program's to keep: taking it away would have the two fight over the stream.
// One naming a sink this run made (`ownSinks`, also one it let go since: a strip whose device went)
// is no killed run's either: its stream is placed by this run, and taking its target away would
// send it to the default device at full level before its strip takes it.
std::vector<std::uint32_t> staleTargets(const std::map<std::uint32_t, Targets>& targets, const std::string& prefix,
                                        const std::set<std::uint32_t>& held, const std::set<std::string>& othersSinks,
                                        const std::set<std::string>& ownSinks = {});

// A port of the graph, as the registry reports it.
struct Port {
    std::uint32_t id = 0, node = 0;
    bool output = false, monitor = false;
    std::uint32_t index = 0;
    std::string name;
};

// The links of a strip's mix, as (output port, input port), for every pair whose two ports exist:
// every monitor port of its tap sink, channel by channel, to the mix's input ports named in
// `inputs` (one per sink channel: the mix folds them to the tap's pair); the mix's outputs
// "out_<s>_<c>" to the playback ports of each sub-device; and, with a `clock`, its graph's clock
// node's "sync" output to the mix's "sync" input, so that the mix runs after the clock counted the
// cycle. `complete` tells whether that is all of them.
struct LinkPlan {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
    bool complete = false;
};
LinkPlan planLinks(const std::map<std::uint32_t, Port>& ports, std::optional<std::uint32_t> sink,
                   std::optional<std::uint32_t> filter, const std::vector<std::string>& inputs,
                   const std::vector<std::optional<std::uint32_t>>& devices, const std::vector<std::uint32_t>& deviceChannels,
                   std::optional<std::uint32_t> clock = std::nullopt);

// A strip's mix, as its links see the graph this turn. Every mix is linked by the same rule, whatever
// its readers' state (live, kept, parked, or leaving while its sink empties): whatever takes a link
// away (a patchbay, a port that went and came back), the next turn makes it again while the mix and
// its sink stay.
struct Reader {
    bool dead = false;                    // the mix died: it is linked no more
    std::optional<std::uint32_t> sink;    // its sink's node, while the sink is one of ours that stays
    std::optional<std::uint32_t> filter;  // the mix's node
    std::optional<std::uint32_t> clock;   // its graph's clock node
    std::vector<std::string> inputs;      // its input ports, one per channel of the sink
    std::vector<std::optional<std::uint32_t>> devices;  // its sub-devices' nodes
    std::vector<std::uint32_t> deviceChannels;
    std::set<std::pair<std::uint32_t, std::uint32_t>> made, active;  // its links made, those carrying audio
};
// What a mix needs this turn: the links to make, and whether it reads its sink (every link from the
// sink and the clock to its devices made and carrying audio).
struct ReaderPlan {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> make;
    bool reads = false;
    friend bool operator==(const ReaderPlan&, const ReaderPlan&) = default;
};
ReaderPlan planReader(const std::map<std::uint32_t, Port>& ports, const Reader& reader);

// The life of one reader of a strip (an aggregate: a tap's, or one the program let go while its sink
// stayed), decided here alone; what each state does follows from it (StripConduct).
// - Live: the program reads the strip through it; its own IO procedures run.
// - Kept: its application left it for a strip on another device (its tap rebuilt there); it stays in
//   its device's graph, so that a move back only relinks the streams, and plays the application's
//   live procedures while a stream on its way is still in its sink.
// - Parked: its application is back at its defaults (or the program quits); it plays its sink at
//   unity, as the device would, until the sink has rested.
// - Leaving: it, its mix or a device died, its sink is on its way out (its streams put back), or a
//   live reader of its sink took over: silent, and gone once nothing can play through it.
enum class StripState { Live, Kept, Parked, Leaving };

struct StripFacts {
    bool held = false;        // the program's: not let go
    bool dead = false;        // it, its mix, a device of its mix or its sink's node went
    bool sinkLive = false;    // its sink is one of ours that stays (not retired)
    bool sinkRetired = false; // its sink was let go: its streams are put back, then it goes
    bool sinkParked = false;  // no tap reads its sink any more: it rests before it goes
    bool readByLive = false;  // another reader of its sink, the program's, reads it with every link carrying
    bool quitting = false;    // the program quits: whatever it let go plays its sink at unity
};
StripState stripState(const StripFacts& facts);

// What a reader does in each state. Every reader's links are passive, whatever its state: they never
// keep a device awake; only a stream playing into its sink does, as it would play into the device
// itself, so a strip with nothing in it lets its device suspend and wakes with the stream, unbuilt.
struct StripConduct {
    bool linked = false;         // its links are made again when taken away
    bool ownProcedures = false;  // its own IO procedures run
    bool followsLead = false;    // it runs its application's live procedures while its sink carries sound
    bool passThrough = false;    // it plays its sink at unity
    bool goes = false;           // it is taken off the server now
    friend bool operator==(const StripConduct&, const StripConduct&) = default;
};
StripConduct conductOf(StripState state, const StripFacts& facts);

// What one channel of a tap sink adds to each side of the tap's stereo mixdown.
struct Fold {
    float left = 0, right = 0;
    friend bool operator==(const Fold&, const Fold&) = default;
};
// A stream that plays into a tap sink: the positions of its own channels ("MONO", "FL", ...: its
// format's; empty while unknown) and whether it runs.
struct SinkStream {
    std::vector<std::string> positions;
    bool running = false;
};
// The fold of a sink whose channels have the positions `positions` down to the tap's pair, for the
// streams that play in it: the pair they would play as on a stereo device. PipeWire (0.3.65) fits
// each stream to the sink's layout before the sink sums them: a channel the sink has goes there as it
// is, one it lacks is folded into the channels it has (a centre and the LFE into the front pair, a
// side into the rear of its side and the other way round), and the sink's channels the stream lacks
// are made up from the ones it has (a mono stream fills every channel but the LFE, a stereo one its
// centre and rears with its sum). Reading a channel made up so counts the stream twice: a mono voice
// on a 4-channel device would play 4.6 dB over its fader. So the front pair (a pair of channels of no
// known place: the first two; a sink's only channel) is always read, and every other channel only
// where each stream that counts plays a channel of its own there. The streams that count are those
// that run (while none runs, all of them; one whose layout is unknown does not count): when they
// differ (a mono voice beside a 5.1 film) only what they all play is read, the film's centre and
// surrounds left out meanwhile, and nothing plays louder than its fader. A channel read folds as
// PipeWire folds it into a stereo device: a front as it is, a centre into both sides and a surround
// (side, rear, top, wide) into its own at -3 dB, the LFE into both at -9 dB, a mono channel (or a
// sink's only one) on both; one of no known place (AUX<n>) by its index: the first two as a pair, the
// others at -3 dB, even ones left and odd ones right.
std::vector<Fold> stereoFold(const std::vector<std::string>& positions, const std::vector<SinkStream>& streams = {});
// The fold of a sink to a mono tap: half of each side of the stereo fold.
std::vector<float> monoFold(const std::vector<std::string>& positions, const std::vector<SinkStream>& streams = {});

// A link of the graph, by the nodes it joins.
struct Link {
    std::uint32_t output = 0, input = 0;
    std::uint64_t since = 0;  // when the registry showed it (monotonic ns; 0: unknown)
};

// When a stream was last linked into the graph whose nodes are `graph` (registry ids: a device, the
// sinks of ours that play on it): the latest `since` of the links from a node of `streams` into one
// of them; 0 for none. A stream linked a moment ago, by anyone (the user's move, the session manager
// placing a new stream, our own aim), is still settling in its graph's quantum.
std::uint64_t lastStreamLink(const std::map<std::uint32_t, Link>& links, const std::set<std::uint32_t>& streams,
                             const std::set<std::uint32_t>& graph);

// Target writes, one move in flight per stream. A stream sent elsewhere while the session manager is
// still linking it where the last write said can be lost on the way (WirePlumber 0.4 gives up after
// a few refused links in a row): unlinked for good, its player waiting forever for a drain. So once
// a stream is sent to a tap sink, further writes for it wait until a link joins it to that sink,
// until it goes, or for a second at most; then they go in order (the last of each key only).
class WriteGate {
public:
    // The writes to send now for `w`: `w` itself, or nothing while its stream's move is in flight.
    // `toSink` is the registry id of the sink `w` sends the stream to, when it is such a move.
    std::vector<Write> submit(const Write& w, std::optional<std::uint32_t> toSink, std::uint64_t now);
    // The held writes whose stream's move has landed (per `links`) or whose second is up; with
    // `all`, every held write. Those of a stream that went (not in `present`) are dropped.
    std::vector<Write> due(const std::map<std::uint32_t, Link>& links, const std::set<std::uint32_t>& present,
                           std::uint64_t now, bool all);
    // `current` as it will be once the held writes have gone.
    void project(std::map<std::uint32_t, Targets>& current) const;
    bool idle() const { return flights_.empty(); }
    // Whether a stream is on its way to `sink`.
    bool inFlightTo(std::uint32_t sink) const;
    // Whether a write for the stream is on its way or held.
    bool busy(std::uint32_t stream) const { return flights_.count(stream) != 0; }
    // Drops the stream's flight and its held writes: somebody else has sent it elsewhere since, and
    // nothing decided before that may overwrite their choice.
    void forget(std::uint32_t stream) { flights_.erase(stream); }
    void clear() { flights_.clear(); }

    static constexpr std::uint64_t kLongestFlight = 1000000000;  // ns

private:
    struct Held {
        Write write;
        std::optional<std::uint32_t> toSink;
    };
    struct Flight {
        std::uint32_t sink = 0;
        std::uint64_t until = 0;
        std::vector<Held> held;
    };
    std::map<std::uint32_t, Flight> flights_;  // by stream
};

// Whether a released sink can be removed: once no stream is on its way to it (`gate`) or still has a
// target naming it (`aimed`), no link feeds it, and every stream put back (`putBack`) that is still
// there (`present`) is linked to another node (the session manager has taken it to its device); once
// `until` has passed, or with `all`.
bool sinkCanGo(std::uint32_t sink, const std::set<std::uint32_t>& putBack, std::uint64_t until, const WriteGate& gate,
               const std::map<std::uint32_t, Link>& links, const std::set<std::uint32_t>& present, std::uint64_t now,
               bool all, const std::set<std::uint32_t>& aimed = {});

}  // namespace quellor::routing
