#include "platform/PipeWireAppSinks.h"

#include <pipewire/pipewire.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "platform/PipeWireConnection.h"
#include "platform/PipeWireFormat.h"
#include "platform/PipeWireLoop.h"
#include "platform/ProcRunningApplications.h"

namespace quellor {

namespace {

constexpr const char* kSinkPrefix = "quellor.strip.";

// How long a parked sink waits with nothing playing in it before it goes.
constexpr std::uint64_t kRestNanoseconds = 5 * SPA_NSEC_PER_SEC;

// How long a retired sink waits at the most for its streams to be linked elsewhere while the
// program runs (as it quits, the release waits a second at the most): a sink removed under a stream
// that is still linked to it, or still aimed at it, sends that stream to the default device, and
// a player whose stream loses its sink as it moves can be left waiting for good.
constexpr std::uint64_t kRetiredPatience = 10 * SPA_NSEC_PER_SEC;

// A node.name made only of characters every tool quotes the same way.
std::string nameSafe(const std::string& text) {
    std::string safe;
    for (char c : text.substr(0, 96))
        safe += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ? c : '_';
    return safe;
}

}  // namespace

std::string PipeWireAppSinks::sinkName(const std::string& identity, const std::string& device) {
    return kSinkPrefix + nameSafe(identity) + "." + nameSafe(device);
}

std::string PipeWireAppSinks::executableOf(std::int32_t pid) {
    if (pid <= 0) return {};
    char path[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

std::string PipeWireAppSinks::applicationOf(std::int32_t pid) {
    const ProcRunningApplications running;
    std::optional<RunningApplication> app;
    if (auto owner = running.responsibleProcess(pid); owner && *owner > 0) app = running.application(*owner);
    if (!app) app = running.application(pid);
    return app && app->bundleIdentifier ? app->bundleIdentifier->toStdString() : std::string();
}

// --- The connection's events ---

void PipeWireAppSinks::streamGone(std::uint32_t id) {
    targets_.erase(id);
    inherited_.erase(id);
    settle(false);
    // A stream that went takes its registry id with it; the id may come back for another object.
    for (auto& [sinkName, sink] : sinks_) sink.route.moved.erase(id);
}

void PipeWireAppSinks::defaultMetadata(std::uint32_t subject, const char* key, const char* type, const char* value) {
    if (!key) {
        targets_.clear();
        return;
    }
    std::optional<routing::Target>* slot = nullptr;
    if (std::strcmp(key, routing::kTargetObject) == 0) slot = &targets_[subject].object;
    if (std::strcmp(key, routing::kTargetNode) == 0) slot = &targets_[subject].node;
    if (!slot) return;
    if (value)
        *slot = routing::Target{type ? type : "", value};
    else
        slot->reset();
    if (!targets_[subject].object && !targets_[subject].node) targets_.erase(subject);
    // A stream somebody else sent elsewhere is the sink's no longer before the connection tells
    // where it chose to play now (targetsBefore()).
    for (auto& [name, s] : sinks_) letMovedAwayGo(name, s);
}

std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> PipeWireAppSinks::targetsBefore(
    std::uint32_t stream) const {
    const routing::Moved* held = nullptr;
    if (auto it = inherited_.find(stream); it != inherited_.end()) held = &it->second;
    for (const auto& [name, s] : sinks_)
        if (auto it = s.route.moved.find(stream); it != s.route.moved.end()) held = &it->second;
    if (!held) return std::nullopt;
    auto value = [](const std::optional<routing::Target>& t) {
        return t ? std::optional<std::string>(t->value) : std::nullopt;
    };
    return std::pair{value(held->before.object), value(held->before.node)};
}

void PipeWireAppSinks::sinkNodeGone(std::uint32_t id) {
    const auto live = sinkWithNode(id);
    if (live) retireSink(sinks_.find(*live), session_.connected());
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (it->node != id && (!live || it->name != *live)) {
            ++it;
            continue;
        }
        // Nothing to wait for: no stream plays in a node that is gone.
        const std::string name = it->name;
        pw_proxy* proxy = it->proxy;
        it = retired_.erase(it);
        neighbours_.sinkRemoved(name);
        pw_proxy_destroy(proxy);
    }
}

bool PipeWireAppSinks::synced(int seq) {
    if (!settling_.erase(seq)) return false;
    moveAll();
    return true;
}

// --- Where streams play ---

void PipeWireAppSinks::write(const routing::Write& w) {
    if (!session_.connection) return;
    session_.connection->setDefaultMetadata(w.stream, w.key, w.value ? w.value->type.c_str() : nullptr,
                                            w.value ? w.value->value.c_str() : nullptr);
}

// The process of a stream, as the connection knows it so far; 0 when unknown.
std::int32_t PipeWireAppSinks::pidOf(std::uint32_t stream) const {
    return session_.connection ? session_.connection->processOfStream(stream) : 0;
}

// A stream of a process no sink holds yet, whose executable a sink's processes run, belongs to
// that sink: another copy of the application, which goes through its strip from its first sample.
void PipeWireAppSinks::joinTap(std::uint32_t stream) {
    const std::int32_t pid = pidOf(stream);
    if (pid <= 0) return;
    for (const auto& [name, s] : sinks_)
        if (s.route.pids.count(pid)) return;
    const std::string exe = executableOf(pid);
    if (exe.empty()) return;
    for (auto& [name, s] : sinks_)
        if (s.executables.count(exe)) {
            s.route.pids.insert(pid);
            return;
        }
    if (std::none_of(sinks_.begin(), sinks_.end(), [](const auto& s) { return !s.second.identities.empty(); })) return;
    const std::string identity = applicationOf(pid);
    for (auto& [name, s] : sinks_)
        if (!identity.empty() && s.identities.count(identity)) {
            // The application's next copies are known by their executable, without a look up
            // the process tree.
            s.route.pids.insert(pid);
            s.executables.insert(exe);
            return;
        }
}

// The registry ids, node.names and object.serials of our own sinks, as a stream's target may name them.
void PipeWireAppSinks::ourSinks(std::set<std::string>& targets, std::set<std::string>& ids) const {
    for (const auto& [id, n] : graph_.nodes)
        if (n.name.rfind(kSinkPrefix, 0) == 0) {
            targets.insert(n.name);
            targets.insert(std::to_string(n.serial));
            ids.insert(std::to_string(id));
        }
}

// Those put back by a released tap only once the server has the writes (`settling_`). A stream
// of the PulseAudio server's only once that server has answered its application: it answers
// when it sees the stream linked to a sink it knows, which a sink of ours is not (its media
// class is not a device's), so a stream whose first link is to one of ours leaves its
// application waiting for good. Such a stream plays on its device until the answer comes, a
// few milliseconds, and is moved then (streamChanged()).
std::vector<routing::Stream> PipeWireAppSinks::playingStreams() const {
    std::vector<routing::Stream> found;
    for (const auto& [id, n] : graph_.nodes)
        if (n.playback && !isSettling(id) && !(session_.connection && session_.connection->awaitsPulseAnswer(id)))
            found.push_back({id, pidOf(id)});
    return found;
}

bool PipeWireAppSinks::isSettling(std::uint32_t stream) const {
    return std::any_of(settling_.begin(), settling_.end(), [stream](const auto& s) { return s.second.count(stream); });
}

void PipeWireAppSinks::moveAll() {
    for (auto& [name, s] : sinks_) moveStreams(name, s);
}

// Points every stream of the sink's processes at it once an aggregate has read it. From then on a
// new stream (of a new copy too) goes there as soon as its node appears, before the session
// manager links it anywhere; a stream another sink of ours took first comes over with the
// targets it had before that one.
void PipeWireAppSinks::moveStreams(const std::string& name, AppSink& s) {
    auto sink = graph_.nodeOf(s.proxy);
    // A sink no tap uses any more goes past this turn unless a tap takes it again: a stream moved
    // there now would be moved back at once, and a stream moved twice as it starts or drains can
    // be left waiting for good. The tap that takes it again moves what came meanwhile.
    if (!sink || !s.read || (s.users <= 0 && !s.parked) || !session_.known) return;
    s.route.sinkTarget = name;
    ownTargets_.insert(name);
    ownTargets_.insert(std::to_string(graph_.nodes.at(*sink).serial));
    letMovedAwayGo(name, s);
    letMisplacedGo(name, s);
    std::map<std::uint32_t, routing::Targets> current = targets_;
    gate_.project(current);  // what the stream will have once its waiting writes are sent
    for (const auto& [id, m] : inherited_) current[id] = m.before;
    for (const auto& [other, o] : sinks_)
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
    PipeWireConnection* connection = session_.connection;
    const std::string defaultSink = connection ? connection->defaultSinkName() : std::string();
    for (const routing::Stream& stream : playingStreams()) {
        const auto chosen = connection ? connection->chosenSinkOfStream(stream.id) : std::nullopt;
        if (chosen ? !routing::goesToSink(s.keepsChosen, *chosen, s.device, defaultSink) : s.keepsChosen) continue;
        // A parked sink plays at unity what its device would: it takes a new stream before it is
        // linked, and never moves one that plays already (a PulseAudio client's, answered once
        // it played on its device), since a move is what can stall a player that just started.
        if (s.parked && graph_.isLinked(stream.id)) continue;
        candidates.push_back(stream);
    }
    const auto moves = routing::streamsToMove(s.route, candidates, current);
    if (moves.empty()) return;
    std::set<std::string> ourSerials, ourIds;
    ourSinks(ourSerials, ourIds);
    for (auto [id, moved] : moves) {
        moved.before = routing::worthRestoring(moved.before, ourSerials, ourIds);
        s.route.moved[id] = moved;
        inherited_.erase(id);
        for (auto& [other, o] : sinks_)
            if (other != name) o.route.moved.erase(id);
        send(routing::moveWrite(s.route, id), *sink);
    }
}

// A stream of the sink that somebody else has sent elsewhere since our target landed (the user
// with the desktop's sound settings, another program) is the sink's no longer: where the
// application's streams all chose another device, its tap follows them there (the process
// reports the device); where the mix routes the application, it is taken back (moveStreams()),
// and what it was sent to is where it goes when the tap lets it go.
void PipeWireAppSinks::letMovedAwayGo(const std::string& name, AppSink& s) {
    for (auto it = s.route.moved.begin(); it != s.route.moved.end();) {
        auto t = targets_.find(it->first);
        const std::optional<routing::Target> object = t == targets_.end() ? std::nullopt : t->second.object;
        if (object && object->value == name) it->second.landed = true;
        const bool elsewhere = !object || !ownTargets_.count(object->value);
        if (!it->second.landed || !elsewhere || gate_.busy(it->first)) {
            ++it;
            continue;
        }
        log_.info("Stream %u of %s was sent to %s by another program; %s", it->first, name.c_str(),
                  object ? object->value.c_str() : "its own target", s.keepsChosen ? "following it" : "taking it back");
        it = s.route.moved.erase(it);
    }
}

// Puts back the streams the sink took before their properties told that they chose another
// device than its own: our target is still theirs (a stream somebody else moved since is
// letMovedAwayGo()'s).
void PipeWireAppSinks::letMisplacedGo(const std::string& name, AppSink& s) {
    PipeWireConnection* connection = session_.connection;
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
    std::map<std::uint32_t, routing::Targets> current = targets_;
    gate_.project(current);
    for (const routing::Write& w : routing::releaseWrites(misplaced, current, graph_.presentNodes(), {}, ownTargets_))
        send(w, std::nullopt);
}

// --- The sinks' lives ---

bool PipeWireAppSinks::dropUser(const std::string& name) {
    auto it = sinks_.find(name);
    return it != sinks_.end() && --it->second.users <= 0;
}

void PipeWireAppSinks::parkIfUnused(const std::string& name) {
    auto found = sinks_.find(name);
    if (found != sinks_.end() && found->second.users <= 0) park(found);
}

// No tap reads the sink any more. Letting it go would move its streams, and a stream moved as it
// starts or drains can hang or crash its player: while the aggregate that read it last still
// does, its streams stay and are heard through it at unity, as they would be on their device,
// new streams of its application join them, and the sink goes only once nothing of it has
// played for a while (settle()), or its device is no longer where they would play. A tap of
// the application made meanwhile takes it back as it stands.
void PipeWireAppSinks::park(Sinks::iterator it) {
    // A sink whose processes a newer sink of the application holds (a tap rebuilt on another
    // device) hands its streams over rather than play them where they no longer belong.
    const AppSink& s = it->second;
    const bool holds = !s.route.pids.empty() || !s.identities.empty();
    if (!session_.connected() || !holds || !neighbours_.playAtUnity(it->first, true)) {
        retireSink(it, session_.connected());
        return;
    }
    it->second.parked = true;
    it->second.keepsChosen = true;
    it->second.restingSince = monotonicNanoseconds();
    settle(false);
}

void PipeWireAppSinks::markRead(const std::string& name) {
    auto it = sinks_.find(name);
    if (it == sinks_.end() || it->second.read) return;
    it->second.read = true;
    moveStreams(it->first, it->second);
}

void PipeWireAppSinks::retire(const std::string& name) {
    if (auto it = sinks_.find(name); it != sinks_.end()) retireSink(it, true);
}

std::optional<PipeWireAppSinks::Place> PipeWireAppSinks::place(const std::string& name) const {
    auto it = sinks_.find(name);
    if (it == sinks_.end()) return std::nullopt;
    return Place{graph_.nodeOf(it->second.proxy), it->second.positions};
}

bool PipeWireAppSinks::stays(const std::string& name) const {
    return sinks_.count(name) != 0 ||
           std::any_of(retired_.begin(), retired_.end(), [&](const RetiredSink& r) { return r.name == name; });
}

std::optional<std::string> PipeWireAppSinks::sinkWithNode(std::uint32_t id) const {
    // By its id: a sink of the same name may be on its way out as this one comes.
    for (const auto& [name, s] : sinks_)
        if (s.proxy && pw_proxy_get_bound_id(s.proxy) == id) return name;
    return std::nullopt;
}

// Whether a stream linked to the sink runs.
bool PipeWireAppSinks::playsInto(std::uint32_t sink) const {
    return std::any_of(graph_.links.begin(), graph_.links.end(), [&](const auto& l) {
        const auto output = graph_.nodes.find(l.second.output);
        return l.second.input == sink && output != graph_.nodes.end() && output->second.playback &&
               session_.connection && session_.connection->isRunning(l.second.output);
    });
}

// The parked sinks that go now: rested long enough, no longer read, or holding a stream whose
// place is another device by now (the default output changed, or the stream was sent elsewhere).
void PipeWireAppSinks::retireRested(std::uint64_t now) {
    std::vector<std::string> rested;
    PipeWireConnection* connection = session_.connection;
    const std::string defaultSink = connection ? connection->defaultSinkName() : std::string();
    for (auto& [name, s] : sinks_) {
        if (!s.parked) continue;
        const auto node = graph_.nodeOf(s.proxy);
        if (node && playsInto(*node)) s.restingSince = now;
        const bool read = neighbours_.lingeringReads(name);
        const bool misplaced = std::any_of(s.route.moved.begin(), s.route.moved.end(), [&](const auto& m) {
            const auto chosen = connection ? connection->chosenSinkOfStream(m.first) : std::nullopt;
            return chosen && !routing::goesToSink(true, *chosen, s.device, defaultSink);
        });
        if (!read || misplaced || now - s.restingSince >= kRestNanoseconds) rested.push_back(name);
    }
    for (const std::string& name : rested)
        if (auto it = sinks_.find(name); it != sinks_.end()) retireSink(it, session_.connected());
}

// Lets an application's sink go: puts the streams it took back where they played
// (routing::releaseWrites), hands those of processes another sink holds over to it, and removes
// the sink once the session manager has taken each stream to its device (settle()). Nothing
// waits for the server: a core sync tells when it has the writes (`settling_`).
void PipeWireAppSinks::retireSink(Sinks::iterator it, bool restore) {
    const std::string name = it->first;
    AppSink s = std::move(it->second);
    sinks_.erase(it);
    neighbours_.sinkRetired(name);
    std::set<std::int32_t> held;
    for (const auto& [other, o] : sinks_) held.insert(o.route.pids.begin(), o.route.pids.end());
    // Streams an earlier sink handed over and this one has not moved yet are its own.
    for (auto i = inherited_.begin(); i != inherited_.end();)
        if (s.route.pids.count(i->second.pid)) {
            s.route.moved.emplace(i->first, i->second);
            i = inherited_.erase(i);
        } else {
            ++i;
        }
    std::set<std::uint32_t> putBack;
    if (restore) {
        std::map<std::uint32_t, routing::Targets> current = targets_;
        gate_.project(current);
        for (const routing::Write& w :
             routing::releaseWrites(s.route, current, graph_.presentNodes(), held, ownTargets_)) {
            send(w, std::nullopt);
            putBack.insert(w.stream);
        }
        if (!putBack.empty() && session_.connected())
            if (const int seq = pw_core_sync(session_.pw->core, PW_ID_CORE, 0); seq >= 0) settling_[seq] = putBack;
    }
    for (const auto& [id, m] : s.route.moved)
        if (held.count(m.pid)) inherited_[id] = m;
    if (s.proxy)
        retired_.push_back({name, s.positions, s.proxy, graph_.nodeOf(s.proxy).value_or(0),
                            restore ? monotonicNanoseconds() + kRetiredPatience : 0, std::move(putBack)});
    settle(false);
    moveAll();
}

// Sends a target write through the gate; `toSink` when it moves the stream to that sink.
void PipeWireAppSinks::send(const routing::Write& w, std::optional<std::uint32_t> toSink) {
    for (const routing::Write& out : gate_.submit(w, toSink, monotonicNanoseconds())) write(out);
    settle(false);
}

void PipeWireAppSinks::settle(bool all) {
    const std::uint64_t now = monotonicNanoseconds();
    if (!all) retireRested(now);
    if (!gate_.idle())
        for (const routing::Write& w : gate_.due(graph_.links, graph_.presentNodes(), now, all)) write(w);
    const std::set<std::uint32_t> present = graph_.presentNodes();
    for (auto it = retired_.begin(); it != retired_.end();) {
        // The streams whose target still names the sink: the session manager would send them to
        // the default device if it went.
        const auto node = graph_.nodes.find(it->node);
        const std::string serial = node == graph_.nodes.end() ? std::string() : std::to_string(node->second.serial);
        std::set<std::uint32_t> aimed;
        for (const auto& [stream, t] : targets_)
            if (t.object && (t.object->value == it->name || (!serial.empty() && t.object->value == serial)))
                aimed.insert(stream);
        if (routing::sinkCanGo(it->node, it->putBack, it->until, gate_, graph_.links, present, now, all, aimed)) {
            const std::string name = it->name;
            pw_proxy* proxy = it->proxy;
            it = retired_.erase(it);
            neighbours_.sinkRemoved(name);
            pw_proxy_destroy(proxy);
        } else {
            ++it;
        }
    }
    PipeWireLoop* pw = session_.pw;
    if (awaitingRetired_ && retired_.empty()) pw_thread_loop_signal(pw->loop, false);
    const bool waiting = !gate_.idle() || !retired_.empty() ||
                         std::any_of(sinks_.begin(), sinks_.end(), [](const auto& s) { return s.second.parked; });
    if (waiting && !tick_ && pw)
        tick_ = pw_loop_add_timer(pw_thread_loop_get_loop(pw->loop),
                                  [](void* data, std::uint64_t) { static_cast<PipeWireAppSinks*>(data)->settle(false); },
                                  this);
    if (tick_) {
        timespec period{0, 100 * 1000 * 1000};
        pw_loop_update_timer(pw_thread_loop_get_loop(pw->loop), tick_, waiting ? &period : nullptr,
                             waiting ? &period : nullptr, false);
    }
}

bool PipeWireAppSinks::use(const std::string& name, const Claim& claim, double rate, std::uint32_t channels,
                           const std::string& device, std::string& why) {
    auto it = sinks_.find(name);
    // A sink on its way out comes back for a tap of its application made meanwhile: two nodes
    // of one name would be one too many, and its streams are where they belong again.
    auto old = std::find_if(retired_.begin(), retired_.end(), [&](const RetiredSink& r) { return r.name == name; });
    if (it == sinks_.end() && old != retired_.end()) {
        it = sinks_.emplace(name, AppSink{}).first;
        it->second.proxy = old->proxy;
        it->second.positions = old->positions;
        it->second.device = device;
        retired_.erase(old);
    }
    if (it == sinks_.end()) {
        const auto format = pwformat::sinkFormat(rate, channels, session_.connection->audioPosition(device));
        if (!format) {
            why = "the device " + device + " reports " + std::to_string(rate) + " Hz and " + std::to_string(channels) +
                  " channels";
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
            ("Quellor " + claim.identity).c_str(), PW_KEY_MEDIA_CLASS, "Audio/Sink/Internal", PW_KEY_AUDIO_RATE,
            rateText.c_str(), PW_KEY_AUDIO_CHANNELS, channelText.c_str(), "audio.position", format->position.c_str(),
            "monitor.channel-volumes", "false", "state.restore-props", "false", PW_KEY_OBJECT_LINGER, "false",
            PW_KEY_NODE_VIRTUAL, "true", PW_KEY_PRIORITY_SESSION, "0", nullptr);
        auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(session_.pw->core, "adapter", PW_TYPE_INTERFACE_Node,
                                                                   PW_VERSION_NODE, &props->dict, 0));
        pw_properties_free(props);
        if (!proxy) {
            why = "the server refused it";
            return false;
        }
        it = sinks_.emplace(name, AppSink{}).first;
        it->second.proxy = proxy;
        it->second.positions = pwformat::positionNames(format->position);
        it->second.device = device;
    }
    AppSink& s = it->second;
    ++s.users;
    s.parked = false;
    s.keepsChosen = claim.keepsChosen;
    // The newest sink of an application holds its processes; an older one (of another device)
    // hands its streams over as it goes.
    for (auto& [other, o] : sinks_)
        if (other != name) {
            for (std::int32_t pid : claim.pids) o.route.pids.erase(pid);
            for (const std::string& exe : claim.executables) o.executables.erase(exe);
            o.identities.erase(claim.identity);
        }
    s.route.pids.insert(claim.pids.begin(), claim.pids.end());
    s.executables.insert(claim.executables.begin(), claim.executables.end());
    if (claim.waitsForCopies) s.identities.insert(claim.identity);
    return true;
}

// --- The release as the program quits ---

void PipeWireAppSinks::retireAll(bool restore) {
    while (!sinks_.empty()) retireSink(sinks_.begin(), restore);
}

void PipeWireAppSinks::flushWrites() {
    // Nothing moves anywhere from now on: the writes still held go out now.
    for (const routing::Write& w : gate_.due(graph_.links, graph_.presentNodes(), monotonicNanoseconds(), true)) write(w);
}

// As the program quits, the session manager takes every stream put back to its device before the
// sink it played into goes (a stream that loses its sink while it is being moved can end up
// linked but silent); a second at the most. The loop runs meanwhile and settle() signals once the
// last retired sink has gone.
void PipeWireAppSinks::awaitRetired() {
    timespec deadline{};
    pw_thread_loop_get_time(session_.pw->loop, &deadline, routing::WriteGate::kLongestFlight);
    awaitingRetired_ = true;
    settle(false);
    while (!retired_.empty() && !session_.lost)
        if (pw_thread_loop_timed_wait_full(session_.pw->loop, &deadline) != 0) break;
    awaitingRetired_ = false;
}

void PipeWireAppSinks::clear() {
    if (tick_ && session_.pw) pw_loop_destroy_source(pw_thread_loop_get_loop(session_.pw->loop), tick_);
    tick_ = nullptr;
    targets_.clear();
    inherited_.clear();
    gate_.clear();
    settling_.clear();
    ownTargets_.clear();
}

}  // namespace quellor
