#pragma once
// The per-application sinks the taps read, and where the streams of tapped applications play.
//
// A tapped application plays into a private sink of ours: a null sink of media class
// "Audio/Sink/Internal", one per application and device, named "quellor.strip.<application>.<device>"
// (PipeWireTaps.h tells why). Its streams are moved there through the "default" metadata's
// "target.object" once an aggregate reads the sink, and a new stream of the application as soon as
// the registry shows it. A sink no tap reads any more is parked: its streams stay, heard at unity
// through the aggregate that read it last, until it has rested with nothing playing; then it is
// retired: the targets the streams had are put back, and the sink is removed once the session
// manager has linked each of them elsewhere.
//
// What the sinks need of the mixes that read them (a lingering reader playing at unity) and what
// they tell the rest of the taps (a sink retired, a sink removed) goes through `Neighbours`.
//
// Threads: the connection's loop thread, or the main thread holding the loop's lock.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Logger.h"
#include "platform/PipeWireGraph.h"
#include "platform/PipeWireRouting.h"

struct spa_source;

namespace quellor {

class PipeWireAppSinks {
public:
    class Neighbours {
    public:
        // Turns on or off the playing at unity of `sink` by the lingering aggregates that read it;
        // whether one reads it.
        virtual bool playAtUnity(const std::string& sink, bool on) = 0;
        // Whether a lingering aggregate still reads `sink`.
        virtual bool lingeringReads(const std::string& sink) const = 0;
        // `sink` is retired: no tap reads it any more.
        virtual void sinkRetired(const std::string& sink) = 0;
        // `sink` is removed from the server.
        virtual void sinkRemoved(const std::string& sink) = 0;

    protected:
        ~Neighbours() = default;
    };

    // What a tap brings to the sink it reads: its application's processes, their executables and
    // its name for the application.
    struct Claim {
        std::set<std::int32_t> pids;
        std::set<std::string> executables;
        std::string identity;
        bool waitsForCopies = false;  // new processes of its application join it
        bool keepsChosen = false;     // TapDescription::keepsChosenDevices
    };

    PipeWireAppSinks(const PipeWireSession& session, const PipeWireGraph& graph, Neighbours& neighbours)
        : session_(session), graph_(graph), neighbours_(neighbours) {}
    PipeWireAppSinks(const PipeWireAppSinks&) = delete;
    PipeWireAppSinks& operator=(const PipeWireAppSinks&) = delete;

    // The sink of an application (as the rest of the program names it) for a device.
    static std::string sinkName(const std::string& identity, const std::string& device);
    // The executable a process runs; empty when unknown.
    static std::string executableOf(std::int32_t pid);
    // The application a process belongs to, as the process list names it: that of the process that
    // answers for it (a desktop entry's, or the outermost of a chain of one executable), else its own.
    static std::string applicationOf(std::int32_t pid);

    // A tap reads `name`, the application's sink for the device `device`, made now in that device's
    // shape (`rate`, `channels` and its positions) unless it is there already. False, with `why`,
    // when the device's shape is not one to send to the server or the server refuses it.
    bool use(const std::string& name, const Claim& claim, double rate, std::uint32_t channels,
             const std::string& device, std::string& why);
    // A tap stops reading `name`; true when none reads it any more (it is to be parked past this
    // turn of the main loop, since a tap replaced is destroyed and made again in one turn).
    bool dropUser(const std::string& name);
    // Parks `name` if still no tap reads it.
    void parkIfUnused(const std::string& name);
    // Every link of an aggregate reading `name` carries audio: its streams go there from now on.
    void markRead(const std::string& name);
    // Lets `name` go at once (a link of its reader refused).
    void retire(const std::string& name);

    // Where `name` is, for the links of its reader; none when it is not a live sink.
    struct Place {
        std::optional<std::uint32_t> node;
        std::vector<std::string> positions;  // one per channel, the device's
    };
    std::optional<Place> place(const std::string& name) const;
    // Whether `name` is a sink of ours, live or on its way out.
    bool stays(const std::string& name) const;
    // The live sink whose node has the registry id `id`.
    std::optional<std::string> sinkWithNode(std::uint32_t id) const;

    // --- What the glue hands on from the connection ---
    // A stream the registry shows or whose process is known now.
    void joinTap(std::uint32_t stream);
    void moveAll();
    void streamGone(std::uint32_t id);
    // A node went: when it was a sink of ours (somebody destroyed it, or the server failed it), the
    // sink is forgotten at once, its streams' targets put back, and a tap made next makes it anew.
    void sinkNodeGone(std::uint32_t id);
    void defaultMetadata(std::uint32_t subject, const char* key, const char* type, const char* value);
    std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> targetsBefore(
        std::uint32_t stream) const;
    // The core sync `seq` came back; true when it was one the sinks waited for.
    bool synced(int seq);
    // Sends the writes that may go now and removes the released sinks that can go; with `all`,
    // everything at once. The tick runs while anything waits.
    void settle(bool all);

    // --- The release as the program quits (PipeWireTaps::detach()) ---
    // Retires every sink, putting targets back when `restore`.
    void retireAll(bool restore);
    // Sends every held write now.
    void flushWrites();
    // Waits (loop lock held, the loop running) for the retired sinks to go; a second at the most.
    void awaitRetired();
    // Forgets everything the connection told; the tick goes.
    void clear();

private:
    // An application's sink: one per application and device, named from both so that its name is
    // the same in every run, and kept while any tap of the application reads it, however the taps
    // are rebuilt around it. A stream is moved to it once in its life.
    struct AppSink {
        pw_proxy* proxy = nullptr;
        std::vector<std::string> positions;  // of its channels, the device's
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
    // A sink let go, until its streams have left it.
    struct RetiredSink {
        std::string name;
        std::vector<std::string> positions;
        pw_proxy* proxy = nullptr;
        std::uint32_t node = 0;
        std::uint64_t until = 0;
        std::set<std::uint32_t> putBack;  // the streams whose targets it gave back
    };
    using Sinks = std::map<std::string, AppSink>;

    void write(const routing::Write& w);
    std::int32_t pidOf(std::uint32_t stream) const;
    void ourSinks(std::set<std::string>& targets, std::set<std::string>& ids) const;
    std::vector<routing::Stream> playingStreams() const;
    bool isSettling(std::uint32_t stream) const;
    void moveStreams(const std::string& name, AppSink& s);
    void letMovedAwayGo(const std::string& name, AppSink& s);
    void letMisplacedGo(const std::string& name, AppSink& s);
    void park(Sinks::iterator it);
    bool playsInto(std::uint32_t sink) const;
    void retireRested(std::uint64_t now);
    void retireSink(Sinks::iterator it, bool restore);
    void send(const routing::Write& w, std::optional<std::uint32_t> toSink);

    const PipeWireSession& session_;
    const PipeWireGraph& graph_;
    Neighbours& neighbours_;
    Logger log_{QStringLiteral("PipeWireTaps")};

    std::map<std::uint32_t, routing::Targets> targets_;  // stream id -> its targets in the metadata
    // Streams a released tap put back, by the core sync sent after the writes: none of them moves
    // to a tap again before the server has had the writes, since until then the targets read here
    // are still the released tap's.
    std::map<int, std::set<std::uint32_t>> settling_;
    // Streams a released tap left to another tap that holds their process: what they had before.
    std::map<std::uint32_t, routing::Moved> inherited_;
    Sinks sinks_;                        // by node.name
    std::set<std::string> ownTargets_;   // node.names and object.serials of every sink of ours seen
    // Target writes one move in flight per stream (routing::WriteGate), the sinks of released taps
    // until their streams have left them, and a tick that lets nothing wait past its time.
    routing::WriteGate gate_;
    std::vector<RetiredSink> retired_;
    spa_source* tick_ = nullptr;
    bool awaitingRetired_ = false;
};

}  // namespace quellor
