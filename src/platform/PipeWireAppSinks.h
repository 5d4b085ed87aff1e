#pragma once
// The per-application sinks the taps read, and where the streams of tapped applications play.
//
// A tapped application plays into a private sink of ours: a null sink of media class
// "Audio/Sink/Internal", one per application and device, named "quellor.strip.<application>.<device>"
// (PipeWireTaps.h tells why). Where each stream goes is decided stream by stream in reconcile(),
// from what the graph holds at that moment (routing::place): into its application's strip once a
// mix reads it, held in the sink of ours that has it while the strip is not read yet or may still
// follow the stream to another device, or back where it played before us. A stream somebody else
// sends elsewhere (the user with the desktop's sound settings, pactl) keeps that choice as the place
// it goes back to, and is heard through the strip of the device it was sent to. A sink its
// application left for another device (its tap rebuilt there) is kept, read by the aggregate that
// read it last, while the application has a tap and the device is there: it plays the application's
// tap while its sink carries sound (streams on their way out), and a move back (a user's, a
// metadata write, a switch of the default device) sends the streams straight into it, read
// already. A sink no tap of its application reads any more is parked: its streams stay, heard at
// unity through the aggregate that read it last, until it has rested with nothing playing; then it
// is retired: the targets its streams had are put back, and the sink is removed once the session
// manager has linked each of them elsewhere.
//
// Nothing here reacts to an event: the glue records what the server reports in the graph
// (PipeWireGraph.h) and calls reconcile() once per turn of the loop, with what the mixes found.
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
#include "platform/PipeWireFormat.h"
#include "platform/PipeWireGraph.h"
#include "platform/PipeWireRouting.h"

namespace quellor {

class PipeWireAppSinks {
public:
    // What a tap brings to the sink it reads: its application's processes, their executables and
    // its name for the application.
    struct Claim {
        std::set<std::int32_t> pids;
        std::set<std::string> executables;
        std::string identity;
        bool waitsForCopies = false;  // new processes of its application join it
        bool keepsChosen = false;     // TapDescription::keepsChosenDevices
    };

    // What the mixes found this turn (PipeWireMixes::Findings), as the sinks need it.
    struct MixView {
        std::set<std::string> read;           // sinks a live aggregate reads, every link carrying audio
        std::set<std::string> lingering;      // sinks a lingering aggregate still reads (its links made again)
        std::set<std::string> keptRead;       // of those, the ones it reads with every link carrying audio
        std::set<std::string> refused;        // sinks a link of whose reader the server refused
        std::set<std::string> asking;         // sinks whose reader asks the graph for a quantum
        bool quantumMoving = false;           // a graph's quantum is changing: no stream is put back now
    };
    // What the sinks decided this turn, for the mixes and the glue.
    struct Outcome {
        std::set<std::string> parked;   // to be played at unity by the lingering aggregates that read them
        std::set<std::string> retired;  // no tap reads them any more
        std::set<std::string> removed;  // gone from the server
        std::set<std::string> takeBack; // their streams wait to be put back until their readers ask no quantum
        // Sinks made ahead of the tap for a device its application's streams were sent to, with no
        // reader yet: the mixes keep one for each, playing the application's live procedures.
        std::map<std::string, std::string> ahead;  // by sink, its device
        bool waiting = false;           // something waits for time to pass: reconcile again soon
        // How long no target write of ours has been sent or on its way (ns): streams started again
        // by a move of ours, on any sink.
        std::uint64_t quietFor = 0;
    };

    PipeWireAppSinks(const PipeWireSession& session, const PipeWireGraph& graph) : session_(session), graph_(graph) {}
    PipeWireAppSinks(const PipeWireAppSinks&) = delete;
    PipeWireAppSinks& operator=(const PipeWireAppSinks&) = delete;

    // The sink of an application (as the rest of the program names it) for a device.
    static std::string sinkName(const std::string& identity, const std::string& device);
    // The executable a process runs; empty when unknown.
    static std::string executableOf(std::int32_t pid);
    // The application a process belongs to, as the process list names it: that of the process that
    // answers for it (a desktop entry's, or the outermost of a chain of one executable), else its own.
    static std::string applicationOf(std::int32_t pid);

    // --- What the taps want (main thread, lock held) ---
    // A tap reads `name`, the application's sink for the device `device`, made now in that device's
    // shape (`rate`, `channels` and its positions) unless it is there already. False, with `why`,
    // when the device's shape is not one to send to the server or the server refuses it.
    bool use(const std::string& name, const Claim& claim, double rate, std::uint32_t channels,
             const std::string& device, std::string& why);
    // A tap stops reading `name`. It is decided about once the main loop's turn is over
    // (releaseReady()), since a tap replaced is destroyed and made again in one turn.
    void dropUser(const std::string& name);
    void releaseReady(const std::string& name);

    // Where `name` is, for the links of its reader; none when it is not a live sink.
    struct Place {
        std::optional<std::uint32_t> node;
        std::vector<std::string> positions;  // one per channel, the device's
    };
    std::optional<Place> place(const std::string& name) const;
    // Whether `name` is a sink of ours, live or on its way out.
    bool stays(const std::string& name) const;
    // The application of a sink of ours that stays (not on its way out), as the rest of the program
    // names it; empty for any other.
    std::string identityOf(const std::string& name) const;

    // --- What the glue records from the connection ---
    // A stream the registry shows, or whose properties or process changed: it may be another copy
    // of a tapped application.
    void streamSeen(std::uint32_t stream) { unexamined_.insert(stream); }
    // A node went (its registry id may come back for another object).
    void nodeGone(std::uint32_t id);
    // The core sync `seq` came back; true when it was one the sinks waited for.
    bool synced(int seq);
    // The targets a held stream had before it was aimed at a sink of ours (or that the user gave it
    // since); nothing for a stream not held.
    std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> targetsBefore(
        std::uint32_t stream) const;

    // Decides, in order: sinks gone or refused, sinks read at last, new copies of tapped
    // applications, parked and retired sinks, then every stream's place (routing::place), the
    // writes that may go now, and the retired sinks that can go. `reported` is called for each
    // stream whose targets before changed (somebody else sent it elsewhere), so that where it
    // chose to play is reported again. While the program quits (`closing`) every held write goes
    // now; with `final` every retired sink goes too.
    template <class Reported>
    Outcome reconcile(const MixView& mixes, std::uint64_t now, bool final, bool closing, Reported reported) {
        std::vector<std::uint32_t> changed;
        Outcome out = reconcileInto(mixes, now, final, closing, changed);
        for (std::uint32_t stream : changed) reported(stream);
        return out;
    }

    // --- The release as the program quits (PipeWireTaps::detach()) ---
    // Retires every sink: their streams are put back as the next reconcile() decides.
    void retireAll();
    bool retiredGone() const { return retired_.empty(); }
    // Forgets everything the connection told.
    void clear();

    // How long a stream is held in a sink of ours away from its strip (routing::place): the time
    // the program takes to follow a stream the user sent to another device with its strip.
    static constexpr std::uint64_t kLongestHold = 3'000'000'000ULL;  // ns

private:
    // An application's sink: one per application and device, named from both so that its name is
    // the same in every run, and kept while any tap of the application reads it, however the taps
    // are rebuilt around it.
    struct AppSink {
        pw_proxy* proxy = nullptr;  // none until the reconcile has made its node (makeNodes())
        pwformat::SinkFormat format;  // its device's shape, as its node is made
        bool failed = false;          // the server refused it
        std::vector<std::string> positions;  // of its channels, the device's
        // Its processes and the executables they run: a stream of a new process running one of them
        // is another copy of the application and goes there as soon as the registry shows it, as is
        // a stream of a new process of the application (its identity, as the rest of the program
        // names it), so that a sink made while no copy runs takes the first one in. The newest sink
        // of an application holds them; an older one (of another device) keeps only the streams it
        // has until they are placed elsewhere.
        std::set<std::int32_t> pids;
        std::set<std::string> executables;
        std::set<std::string> identities;
        std::string identity;     // its application, as the rest of the program names it
        std::string device;       // the node.name of the device it feeds
        bool keepsChosen = true;  // a stream that chose another device keeps it (routing::goesToSink)
        bool read = false;        // a mix has read it: streams go there from then on
        int users = 0;            // taps that read it
        bool releaseReady = false;  // no tap has read it for a whole turn of the main loop
        // No tap reads it any more (its application is back at its defaults): its streams stay in
        // it, heard at unity through the aggregate that read it last, until it has rested with
        // nothing playing (`restingSince` is when a stream of it last ran).
        bool parked = false;
        std::uint64_t restingSince = 0;
        bool bound = false;  // the registry has shown its node
        // Made ahead of its tap, when (monotonic ns; 0 once a tap uses it, or never made so): a stream
        // of its application was sent to its device, and goes straight into it once it is read.
        std::uint64_t aheadSince = 0;
    };
    // A stream aimed at a sink of ours: its process, the targets it had before (the user's choice
    // once they send it elsewhere), where we aimed it, and since when it is held away from its strip.
    struct Held {
        std::int32_t pid = 0;
        routing::Targets before;
        std::string sink;
        bool landed = false;  // the metadata has shown our target
        // The "target.node" the metadata held as our target landed: a new one since is a move.
        std::optional<routing::Target> nodeAtLanding;
        std::uint64_t strandedSince = 0;
        // `before` is somebody else's choice (routing::beforeAtLanding), no longer the metadata's.
        bool chosen = false;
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

    Outcome reconcileInto(const MixView& mixes, std::uint64_t now, bool final, bool closing,
                          std::vector<std::uint32_t>& changed);
    void write(const routing::Write& w);
    std::int32_t pidOf(std::uint32_t stream) const;
    std::optional<std::uint32_t> nodeOf(const AppSink& s) const;
    void noteOwnTargets();
    void dropStaleTargets();
    void makeNodes();
    void forgetGoneSinks(Outcome& out);
    void examineNewStreams();
    void decideUnused(const MixView& mixes, std::uint64_t now);
    void followMoves(std::vector<std::uint32_t>& changed, std::uint64_t now);
    void makeAhead(const AppSink& strip, const std::string& device, std::uint64_t now);
    void placeStreams(std::uint64_t now, const MixView& mixes, bool final, Outcome& out);
    void aim(std::uint32_t stream, const std::string& sink, std::uint64_t now);
    void release(std::uint32_t stream);
    routing::Targets worthRestoring(const routing::Targets& targets) const;
    void ourSinkKeys(std::set<std::string>& names, std::set<std::string>& ids) const;
    // The object.serial of every node, by its registry id (as "target.node" names it).
    std::map<std::string, std::string> serialsById() const;
    const AppSink* stripOf(std::int32_t pid) const;
    bool isSettling(std::uint32_t stream) const;
    bool playsInto(std::uint32_t sink) const;
    bool holds(const std::string& name) const;
    void retireSink(Sinks::iterator it, std::uint64_t until);
    void removeRetired(std::uint64_t now, bool all, Outcome& out);
    std::map<std::uint32_t, routing::Targets> projected() const;

    const PipeWireSession& session_;
    const PipeWireGraph& graph_;
    Logger log_{QStringLiteral("PipeWireTaps")};

    Sinks sinks_;                                 // by node.name
    std::map<std::uint32_t, Held> held_;          // by stream id
    std::set<std::uint32_t> unexamined_;          // streams that may be new copies of a tapped application
    bool claimsChanged_ = false;                  // a tap came with processes or an application to claim
    std::set<std::string> ownTargets_;            // node.names and object.serials of every sink of ours seen
    // Streams put back, by the core sync sent after the writes: none of them is aimed at a sink
    // again before the server has had the writes, since until then the targets read here are still ours.
    std::map<int, std::set<std::uint32_t>> settling_;
    // Target writes, one move in flight per stream (routing::WriteGate), and the sinks let go until
    // their streams have left them.
    routing::WriteGate gate_;
    std::vector<RetiredSink> retired_;
    std::uint64_t lastWrite_ = 0;  // when the last target write of ours went, or was last on its way
};

}  // namespace quellor
