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

// --- What the glue records ---

void PipeWireAppSinks::nodeGone(std::uint32_t id) {
    held_.erase(id);
    unexamined_.erase(id);
}

bool PipeWireAppSinks::synced(int seq) { return settling_.erase(seq) != 0; }

std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> PipeWireAppSinks::targetsBefore(
    std::uint32_t stream) const {
    auto it = held_.find(stream);
    if (it == held_.end()) return std::nullopt;
    auto value = [](const std::optional<routing::Target>& t) {
        return t ? std::optional<std::string>(t->value) : std::nullopt;
    };
    return std::pair{value(it->second.before.object), value(it->second.before.node)};
}

// --- What the taps want ---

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
        it->second.bound = true;
        retired_.erase(old);
    }
    if (it == sinks_.end()) {
        const auto format = pwformat::sinkFormat(rate, channels, session_.connection->audioPosition(device));
        if (!format) {
            why = "the device " + device + " reports " + std::to_string(rate) + " Hz and " + std::to_string(channels) +
                  " channels";
            return false;
        }
        // Its node is made by the next reconcile (makeNodes()), after the targets a killed run left
        // naming it are gone.
        it = sinks_.emplace(name, AppSink{}).first;
        it->second.format = *format;
        it->second.positions = pwformat::positionNames(format->position);
    }
    AppSink& s = it->second;
    ownTargets_.insert(name);
    ++s.users;
    s.aheadSince = 0;
    s.parked = false;
    s.releaseReady = false;
    s.keepsChosen = claim.keepsChosen;
    s.identity = claim.identity;
    s.device = device;
    // The newest sink of an application holds its processes, those its older sinks held too (a copy
    // the tap did not name as it was rebuilt is still the application's); an older one (of another
    // device) keeps only the streams it has until they are placed elsewhere.
    for (auto& [other, o] : sinks_) {
        if (other == name) continue;
        if (o.identity == claim.identity) {
            s.pids.merge(o.pids);
            s.executables.merge(o.executables);
            if (claim.waitsForCopies) o.identities.clear();
        }
        for (std::int32_t pid : claim.pids) o.pids.erase(pid);
        for (const std::string& exe : claim.executables) o.executables.erase(exe);
        o.identities.erase(claim.identity);
    }
    s.pids.insert(claim.pids.begin(), claim.pids.end());
    s.executables.insert(claim.executables.begin(), claim.executables.end());
    if (claim.waitsForCopies) s.identities.insert(claim.identity);
    claimsChanged_ = true;
    return true;
}

void PipeWireAppSinks::dropUser(const std::string& name) {
    if (auto it = sinks_.find(name); it != sinks_.end()) {
        --it->second.users;
        it->second.releaseReady = false;
    }
}

void PipeWireAppSinks::releaseReady(const std::string& name) {
    if (auto it = sinks_.find(name); it != sinks_.end() && it->second.users <= 0) it->second.releaseReady = true;
}

std::optional<PipeWireAppSinks::Place> PipeWireAppSinks::place(const std::string& name) const {
    auto it = sinks_.find(name);
    if (it == sinks_.end()) return std::nullopt;
    return Place{nodeOf(it->second), it->second.positions};
}

bool PipeWireAppSinks::stays(const std::string& name) const {
    return sinks_.count(name) != 0 ||
           std::any_of(retired_.begin(), retired_.end(), [&](const RetiredSink& r) { return r.name == name; });
}

std::string PipeWireAppSinks::identityOf(const std::string& name) const {
    auto it = sinks_.find(name);
    return it == sinks_.end() ? std::string() : it->second.identity;
}

// --- Deciding ---

PipeWireAppSinks::Outcome PipeWireAppSinks::reconcileInto(const MixView& mixes, std::uint64_t now, bool final,
                                                          bool closing, std::vector<std::uint32_t>& changed) {
    Outcome out;
    if (session_.known && session_.connected() && !closing) {
        dropStaleTargets();
        makeNodes();
    }
    noteOwnTargets();
    forgetGoneSinks(out);
    for (const std::string& name : mixes.refused)
        if (auto it = sinks_.find(name); it != sinks_.end()) retireSink(it, now + kRetiredPatience);
    // A sink the server refused to make is let go: its reader finds it gone and dies, and the engine
    // builds the tap again.
    for (auto it = sinks_.begin(); it != sinks_.end();) it = it->second.failed ? sinks_.erase(it) : std::next(it);
    for (const std::string& name : mixes.read)
        if (auto it = sinks_.find(name); it != sinks_.end()) it->second.read = true;
    examineNewStreams();
    decideUnused(mixes, now);
    followMoves(changed, now);
    // A sink made ahead for a move is on the server by the time its reader is linked.
    if (session_.known && session_.connected() && !closing) makeNodes();
    // After a lost connection nothing is written: the server removed our objects, and the session
    // manager sends their streams to their devices.
    if (session_.known && session_.connected()) placeStreams(now, mixes, final, out);
    if (!session_.connected())
        gate_.clear();
    else if (!gate_.idle())
        for (const routing::Write& w : gate_.due(graph_.links, graph_.presentNodes(), now, closing || final)) write(w);
    removeRetired(now, final, out);
    for (const auto& [name, s] : sinks_) {
        if (s.parked) out.parked.insert(name);
        if (s.aheadSince) out.ahead[name] = s.device;
        if (s.users <= 0 && !s.releaseReady) out.waiting = true;
    }
    for (const RetiredSink& r : retired_) out.retired.insert(r.name);
    if (!gate_.idle()) lastWrite_ = now;
    out.quietFor = now > lastWrite_ ? now - lastWrite_ : 0;
    out.waiting = out.waiting || !gate_.idle() || !retired_.empty() || !out.parked.empty() ||
                  std::any_of(held_.begin(), held_.end(), [](const auto& h) { return h.second.strandedSince != 0; });
    return out;
}

void PipeWireAppSinks::write(const routing::Write& w) {
    if (!session_.connection) return;
    lastWrite_ = monotonicNanoseconds();
    session_.connection->setDefaultMetadata(w.stream, w.key, w.value ? w.value->type.c_str() : nullptr,
                                            w.value ? w.value->value.c_str() : nullptr);
}

// The process of a stream, as the connection knows it so far; 0 when unknown.
std::int32_t PipeWireAppSinks::pidOf(std::uint32_t stream) const {
    return session_.connection ? session_.connection->processOfStream(stream) : 0;
}

std::optional<std::uint32_t> PipeWireAppSinks::nodeOf(const AppSink& s) const { return graph_.nodeOf(s.proxy); }

// The node.names and object.serials of our sinks, as a stream's target may name them.
void PipeWireAppSinks::noteOwnTargets() {
    for (auto& [name, s] : sinks_)
        if (const auto node = nodeOf(s)) {
            s.bound = true;
            ownTargets_.insert(std::to_string(graph_.nodes.at(*node).serial));
        }
}

// The targets that name a sink of ours for a stream this run does not hold: left by a run that was
// killed. The session manager would pull such a stream into a new strip of that name as soon as the
// node shows, before the strip joins its device's graph: the stream, started again in a graph that
// its own sink drives, then has its quantum shrink under it as the strip joins the device's, and
// PipeWire 0.3.65 asks its player for a negative number of frames (pw-cat writes zeros over the
// graph's driver, and the graph stops or the server falls). They go before any strip is made.
void PipeWireAppSinks::dropStaleTargets() {
    // Ours are those held, those with a write on its way, and those put back whose writes the
    // server has not shown yet (their targets still name our sink until then).
    std::set<std::uint32_t> ours;
    for (const auto& [stream, t] : graph_.targets)
        if (held_.count(stream) || gate_.busy(stream) || isSettling(stream)) ours.insert(stream);
    // A sink of that name on the server that is not ours was made by a program still running (a
    // killed run's are gone with it).
    std::set<std::string> others;
    for (const auto& [id, n] : graph_.nodes)
        if (n.name.rfind(kSinkPrefix, 0) == 0 && !stays(n.name)) others.insert(n.name);
    for (std::uint32_t stream : routing::staleTargets(graph_.targets, kSinkPrefix, ours, others, ownTargets_)) {
        log_.info("Stream %u still aims at %s, a sink of an earlier run: its target goes", stream,
                  graph_.targets.at(stream).object->value.c_str());
        write(routing::Write{stream, routing::kTargetObject, std::nullopt});
    }
}

// The nodes of the sinks the taps use that are not on the server yet: made only once the stream
// targets the session held as we connected are known, and after the stale ones are gone (sent first
// on the same connection, so the session manager has the deletion before it sees the node).
void PipeWireAppSinks::makeNodes() {
    for (auto& [name, s] : sinks_) {
        if (s.proxy || s.failed) continue;
        const std::string rateText = std::to_string(s.format.rate), channelText = std::to_string(s.format.channels);
        // The session manager keeps nothing of it: no default, since the media class is not a
        // device's, and no stored volume: WirePlumber 0.4 stores the volume of every "Audio/*" node
        // without "device.routes" (a sound card's node with routes keeps it on the card) and never
        // forgets one, so a sink of ours says it has one; its "state.restore-props" is read only as
        // a boolean its own rules set. It is a driver, as null sinks are: while no device drives
        // its graph (its reader not linked yet, or gone) its own clock runs the streams in it, at
        // the rate given here, instead of stalling them; once the mix links it to its device, the
        // device drives. The server gives a graph the driver of highest priority, the first made
        // of equal ones; a sink of ours asks for none (a number the server reads as unsigned would
        // put it first) and comes after the devices it feeds.
        pw_properties* props = pw_properties_new(
            "factory.name", "support.null-audio-sink", PW_KEY_NODE_NAME, name.c_str(), PW_KEY_NODE_DESCRIPTION,
            ("Quellor " + s.identity).c_str(), PW_KEY_MEDIA_CLASS, "Audio/Sink/Internal", PW_KEY_AUDIO_RATE,
            rateText.c_str(), PW_KEY_AUDIO_CHANNELS, channelText.c_str(), "audio.position", s.format.position.c_str(),
            "monitor.channel-volumes", "false", "state.restore-props", "false", "device.routes", "1",
            PW_KEY_OBJECT_LINGER, "false",
            PW_KEY_NODE_VIRTUAL, "true", PW_KEY_PRIORITY_SESSION, "0", nullptr);
        s.proxy = static_cast<pw_proxy*>(pw_core_create_object(session_.pw->core, "adapter", PW_TYPE_INTERFACE_Node,
                                                                PW_VERSION_NODE, &props->dict, 0));
        pw_properties_free(props);
        if (!s.proxy) {
            log_.error("The server refused the sink %s", name.c_str());
            s.failed = true;
        }
    }
}

// A sink whose node went (somebody destroyed it, or the server failed it) is forgotten at once:
// nothing plays in a node that is gone, and its streams are placed anew; a tap made next makes it
// again.
void PipeWireAppSinks::forgetGoneSinks(Outcome& out) {
    std::vector<std::string> gone;
    for (const auto& [name, s] : sinks_)
        if (s.bound && !nodeOf(s)) gone.push_back(name);
    for (const std::string& name : gone) {
        log_.notice("The sink %s went away", name.c_str());
        retireSink(sinks_.find(name), 0);
    }
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (it->node == 0 || graph_.nodes.count(it->node)) {
            ++it;
            continue;
        }
        out.removed.insert(it->name);
        pw_proxy_destroy(it->proxy);
        it = retired_.erase(it);
    }
}

// A stream of a process no sink holds yet, whose executable a sink's processes run, belongs to
// that sink: another copy of the application, which goes through its strip from its first sample.
void PipeWireAppSinks::examineNewStreams() {
    // A sink that names its application (a tap that waits for its next copy) may claim streams that
    // showed before it: every stream no sink holds is looked at again once the claims changed.
    if (claimsChanged_) {
        claimsChanged_ = false;
        for (const auto& [id, n] : graph_.nodes)
            if (n.playback) unexamined_.insert(id);
    }
    for (auto it = unexamined_.begin(); it != unexamined_.end();) {
        const std::uint32_t stream = *it;
        const auto node = graph_.nodes.find(stream);
        const std::int32_t pid = node == graph_.nodes.end() || !node->second.playback ? -1 : pidOf(stream);
        if (pid == 0) {  // its process is not known yet: again once it is
            ++it;
            continue;
        }
        it = unexamined_.erase(it);
        if (pid < 0 || stripOf(pid)) continue;
        const std::string exe = executableOf(pid);
        if (exe.empty()) continue;
        bool joined = false;
        for (auto& [name, s] : sinks_)
            if (s.executables.count(exe)) {
                s.pids.insert(pid);
                joined = true;
                break;
            }
        if (joined || std::none_of(sinks_.begin(), sinks_.end(), [](const auto& s) { return !s.second.identities.empty(); }))
            continue;
        const std::string identity = applicationOf(pid);
        for (auto& [name, s] : sinks_)
            if (!identity.empty() && s.identities.count(identity)) {
                // The application's next copies are known by their executable, without a look up
                // the process tree.
                s.pids.insert(pid);
                s.executables.insert(exe);
                break;
            }
    }
}

// The sinks no tap has read for a whole turn of the main loop. One whose application has a newer
// sink in use (its tap rebuilt on another device: a move) is kept, read by the aggregate that read
// it last, for as long as that one reads it (its device is there) and the application has a tap:
// its streams are placed in the newer sink, and a move back finds it in its device's graph, so that
// the move only relinks the streams and builds nothing. Otherwise letting it go would move its
// streams, and a stream moved as it starts or drains can hang or crash its player: while the
// aggregate that read it last still does, it is parked: its streams stay and are heard through it
// at unity, as they would be on their device, new streams of its application join them, and it goes
// only once nothing of it has played for a while, or nothing reads it. A tap of the application made
// meanwhile takes either back as it stands.
void PipeWireAppSinks::decideUnused(const MixView& mixes, std::uint64_t now) {
    std::vector<std::string> retiring;
    for (auto& [name, s] : sinks_) {
        if (s.users > 0 || !s.releaseReady) continue;
        // One made ahead of its tap waits for its reader, no longer than a stream is held.
        if (s.aheadSince && !mixes.lingering.count(name) && now - s.aheadSince < kLongestHold) continue;
        // Its application has a tap on another of its sinks, or had one in this turn of the main
        // loop: a tap rebuilt on another device is destroyed and made again in one turn.
        const bool superseded = std::any_of(sinks_.begin(), sinks_.end(), [&](const auto& o) {
            return o.first != name && o.second.identity == s.identity && (o.second.users > 0 || !o.second.releaseReady);
        });
        const bool claims = !s.pids.empty() || !s.identities.empty();
        const bool lingers = mixes.lingering.count(name) != 0;
        if (superseded) {
            s.parked = false;
            // Streams go into it again once a tap of its application reads it (a move back).
            s.read = false;
            if (!holds(name) && (!lingers || !session_.connected())) retiring.push_back(name);
            continue;
        }
        if (!s.parked) {
            if (!session_.connected() || !claims || !lingers) {
                retiring.push_back(name);
                continue;
            }
            s.parked = true;
            s.keepsChosen = true;
            s.restingSince = now;
        }
        if (const auto node = nodeOf(s); node && playsInto(*node)) s.restingSince = now;
        if (!lingers || !claims || now - s.restingSince >= kRestNanoseconds) retiring.push_back(name);
    }
    for (const std::string& name : retiring) retireSink(sinks_.find(name), now + kRetiredPatience);
}

// A held stream that somebody else has sent elsewhere since our target landed (the user with the
// desktop's sound settings or pactl, another program) keeps that choice as where it goes back to
// and where it chose to play: the strip follows it there, or takes it back where the mix routes
// its application (routing::place).
void PipeWireAppSinks::followMoves(std::vector<std::uint32_t>& changed, std::uint64_t now) {
    PipeWireConnection* connection = session_.connection;
    // The streams somebody else sent elsewhere this turn, with the device each played on before.
    std::vector<std::pair<std::uint32_t, std::string>> moved;
    std::set<std::string> ours = ownTargets_, ourIds;
    ourSinkKeys(ours, ourIds);
    for (auto& [stream, h] : held_) {
        const auto t = graph_.targets.find(stream);
        const routing::Targets current = t == graph_.targets.end() ? routing::Targets{} : t->second;
        // Until our target has shown, what the metadata says is what the stream had before it,
        // unless somebody else has chosen that since.
        if (!h.landed) {
            if (!current.object || current.object->value != h.sink) continue;
            h.landed = true;
            h.nodeAtLanding = current.node;
            h.before = routing::beforeAtLanding(h.before, h.chosen, current, ours, ourIds);
            continue;
        }
        const std::optional<routing::Targets> choice = routing::userChoice(current, h.sink, h.nodeAtLanding, ours, ourIds);
        if (!choice) continue;
        // A write of ours still held for it was decided before their choice: it must not undo it.
        gate_.forget(stream);
        const std::optional<routing::Target>& named = choice->object || !choice->node ? current.object : choice->node;
        log_.info("Stream %u in %s was sent to %s by another program; its strip follows it", stream, h.sink.c_str(),
                  named ? named->value.c_str() : "its own target");
        const auto home = connection ? connection->chosenSinkOfStream(stream) : std::nullopt;
        h.before = *choice;
        h.chosen = true;
        h.landed = false;
        h.strandedSince = 0;
        changed.push_back(stream);
        if (home) moved.emplace_back(stream, *home);
    }
    // Its strip is its application's: the application's other streams that played on the same
    // device go with it, as if sent along (a tool that moves them one by one, or loses one of its
    // moves, never leaves the application split across two devices, one of them out of its strip).
    // Where the mix routes the application, its strip stays where it is and nothing goes along.
    for (const auto& [stream, home] : moved) {
        const Held& leader = held_.at(stream);
        const AppSink* strip = stripOf(leader.pid);
        if (!strip || !strip->keepsChosen) continue;
        // Sent to a device where its application has no strip yet: one is made there now, ahead of
        // the tap that follows it, so that the stream goes from where it was sent straight into it,
        // at the fader's level from its first moment there.
        if (const auto sentTo = connection ? connection->chosenSinkOfStream(stream) : std::nullopt) {
            const std::string device = sentTo->empty() ? connection->defaultSinkName() : *sentTo;
            if (!device.empty() && device != strip->device) makeAhead(*strip, device, now);
        }
        for (auto& [other, h] : held_) {
            if (other == stream || stripOf(h.pid) != strip || h.before == leader.before ||
                std::any_of(moved.begin(), moved.end(), [other = other](const auto& m) { return m.first == other; }))
                continue;
            if (connection && connection->chosenSinkOfStream(other) != home) continue;
            log_.info("Stream %u of the same application goes along", other);
            h.before = leader.before;
            h.chosen = true;
            h.strandedSince = 0;
            changed.push_back(other);
        }
    }
}

// A strip of the application of `strip` on `device`, in the device's shape, with no tap yet: its
// reader is kept by the mixes, playing the application's live procedures, and the engine's tap that
// follows the stream there takes it over as it stands. Nothing where the application has one there
// already, or one on its way out.
void PipeWireAppSinks::makeAhead(const AppSink& strip, const std::string& device, std::uint64_t now) {
    const std::string name = sinkName(strip.identity, device);
    if (sinks_.count(name) || strip.format.rate == 0 ||
        std::any_of(retired_.begin(), retired_.end(), [&](const RetiredSink& r) { return r.name == name; }))
        return;
    const auto node = graph_.nodeNamed(device);
    if (!node || !session_.connection) return;
    std::uint32_t channels = 0;
    for (const auto& [id, p] : graph_.ports) channels += p.node == *node && !p.output && !p.monitor;
    const auto format = pwformat::sinkFormat(strip.format.rate, channels, session_.connection->audioPosition(device));
    if (!format) return;
    AppSink s;
    s.format = *format;
    s.positions = pwformat::positionNames(format->position);
    s.identity = strip.identity;
    s.device = device;
    s.keepsChosen = true;
    s.releaseReady = true;
    s.aheadSince = now;
    sinks_.emplace(name, std::move(s));
    ownTargets_.insert(name);
    log_.info("The strip %s is made ahead of its tap for a stream sent there", name.c_str());
}

// What a stream's targets say worth putting back (routing::worthRestoring): nothing that names a
// sink of ours, by node.name, object.serial or registry id.
routing::Targets PipeWireAppSinks::worthRestoring(const routing::Targets& targets) const {
    std::set<std::string> ourSerials, ourIds;
    ourSinkKeys(ourSerials, ourIds);
    return routing::worthRestoring(targets, ourSerials, ourIds);
}

std::map<std::string, std::string> PipeWireAppSinks::serialsById() const {
    std::map<std::string, std::string> serials;
    for (const auto& [id, n] : graph_.nodes) serials[std::to_string(id)] = std::to_string(n.serial);
    return serials;
}

// What names a sink of ours on the server now: its node.name and object.serial (`names`), its
// registry id (`ids`).
void PipeWireAppSinks::ourSinkKeys(std::set<std::string>& names, std::set<std::string>& ids) const {
    for (const auto& [id, n] : graph_.nodes)
        if (n.name.rfind(kSinkPrefix, 0) == 0) {
            names.insert(n.name);
            names.insert(std::to_string(n.serial));
            ids.insert(std::to_string(id));
        }
}

// The strip a process belongs to: the sink that holds it.
const PipeWireAppSinks::AppSink* PipeWireAppSinks::stripOf(std::int32_t pid) const {
    if (pid <= 0) return nullptr;
    for (const auto& [name, s] : sinks_)
        if (s.pids.count(pid)) return &s;
    return nullptr;
}

// Every playback stream where routing::place() says, from what the graph holds now. A stream of the
// PulseAudio server's only once that server has answered its application; one put back only once
// the server has the writes (`settling_`).
void PipeWireAppSinks::placeStreams(std::uint64_t now, const MixView& mixes, bool final, Outcome& out) {
    PipeWireConnection* connection = session_.connection;
    if (!connection) return;
    const std::string defaultSink = connection->defaultSinkName();
    std::set<std::string> ours = ownTargets_, ourIds;
    ourSinkKeys(ours, ourIds);
    const std::map<std::uint32_t, routing::Targets> current = projected();
    std::vector<std::pair<std::uint32_t, std::int32_t>> streams;
    for (const auto& [id, n] : graph_.nodes)
        if (n.playback && !isSettling(id)) streams.emplace_back(id, pidOf(id));
    for (const auto& [id, pid] : streams) {
        auto h = held_.find(id);
        routing::StreamState state;
        state.awaitsAnswer = connection->awaitsPulseAnswer(id);
        state.home = connection->chosenSinkOfStream(id);
        state.linked = graph_.isLinked(id);
        state.held = h != held_.end();
        state.heldByLive = state.held && sinks_.count(h->second.sink) != 0;
        state.holdIsOver = state.held && h->second.strandedSince != 0 && now - h->second.strandedSince >= kLongestHold;
        const AppSink* strip = stripOf(pid != 0 || !state.held ? pid : h->second.pid);
        std::optional<routing::Strip> facts;
        std::string stripName, keptName;
        if (strip) {
            facts = routing::Strip{strip->device, strip->keepsChosen, strip->read, strip->parked};
            for (const auto& [name, s] : sinks_)
                if (&s == strip) stripName = name;
        }
        if (state.held) {
            // Somebody else sent it elsewhere and it plays there: its target names no sink of ours.
            const auto t = current.find(id);
            const bool aimedAtOurs = t != current.end() && t->second.object && ours.count(t->second.object->value);
            state.elsewhere = h->second.chosen && !aimedAtOurs;
        }
        if (strip && state.home) {
            // Its application's strip kept on the device it chose, read by the reader that read it last.
            const std::string device = state.home->empty() ? defaultSink : *state.home;
            for (const auto& [name, s] : sinks_)
                if (name != stripName && s.identity == strip->identity && s.device == device && !s.parked &&
                    mixes.keptRead.count(name))
                    keptName = name;
            state.keptOnHome = !keptName.empty();
        }
        switch (routing::place(state, facts, defaultSink)) {
        case routing::Placement::Aim:
            aim(id, stripName, now);
            if (auto again = held_.find(id); again != held_.end()) again->second.strandedSince = 0;
            break;
        case routing::Placement::AimHome:
            aim(id, keptName, now);
            if (h->second.strandedSince == 0) h->second.strandedSince = now;
            break;
        case routing::Placement::Hold:
            aim(id, h->second.sink, now);
            if (h->second.strandedSince == 0) h->second.strandedSince = now;
            break;
        case routing::Placement::Release:
            // A stream moved is out of every graph for a moment, driven by itself at the server's
            // default quantum; started again in a graph whose quantum a strip's reader shrank below
            // that, PipeWire 0.3.65 asks its player for a negative number of frames (pw-cat then
            // writes over the memory beside its buffer). So the reader gives the graph back its quantum
            // first, and the stream goes once the graph runs at what its players ask.
            if (!final && (mixes.quantumMoving || mixes.asking.count(h->second.sink))) {
                out.takeBack.insert(h->second.sink);
                out.waiting = true;
                break;
            }
            release(id);
            break;
        case routing::Placement::Leave:
            // One sent elsewhere waits there for its strip to follow, no longer than the hold.
            if (h != held_.end()) h->second.strandedSince = state.elsewhere ? (h->second.strandedSince ? h->second.strandedSince : now) : 0;
            break;
        }
    }
}

// What each stream's targets will be once the held writes have gone.
std::map<std::uint32_t, routing::Targets> PipeWireAppSinks::projected() const {
    std::map<std::uint32_t, routing::Targets> current = graph_.targets;
    gate_.project(current);
    return current;
}

// Aims a stream at one of our sinks (nothing when it is aimed there already, or the sink is not in
// the registry yet); a stream aimed for the first time keeps what it had before.
void PipeWireAppSinks::aim(std::uint32_t stream, const std::string& sink, std::uint64_t now) {
    auto s = sinks_.find(sink);
    if (s == sinks_.end() || !graph_.nodes.count(stream)) return;
    const auto node = nodeOf(s->second);
    if (!node) return;
    std::map<std::uint32_t, routing::Targets> current = projected();
    const routing::Targets& now_ = current[stream];
    auto h = held_.find(stream);
    // Aimed there already: our target shows, or our write is on its way.
    if (h != held_.end() && h->second.sink == sink &&
        ((now_.object && now_.object->value == sink) || (!h->second.landed && gate_.busy(stream))))
        return;
    if (h == held_.end()) h = held_.emplace(stream, Held{pidOf(stream), worthRestoring(now_), sink, false, std::nullopt, 0}).first;
    h->second.sink = sink;
    h->second.landed = false;
    const routing::Write w{stream, routing::kTargetObject, routing::Target{"Spa:String", sink}};
    for (const routing::Write& out : gate_.submit(w, *node, now)) write(out);
}

// Puts a held stream back where it played before us (or where the user sent it since), unless
// somebody else aimed it elsewhere meanwhile; it is aimed at a sink again only once the server
// has the writes.
void PipeWireAppSinks::release(std::uint32_t stream) {
    auto h = held_.find(stream);
    if (h == held_.end()) return;
    routing::TapRoute route{{}, h->second.sink, {{stream, routing::Moved{h->second.pid, h->second.before, h->second.landed}}}};
    const std::vector<routing::Write> writes =
        routing::releaseWrites(route, projected(), graph_.presentNodes(), {}, ownTargets_, serialsById());
    const std::uint64_t now = monotonicNanoseconds();
    for (const routing::Write& w : writes)
        for (const routing::Write& out : gate_.submit(w, std::nullopt, now)) write(out);
    for (RetiredSink& r : retired_)
        if (r.name == h->second.sink && !writes.empty()) r.putBack.insert(stream);
    held_.erase(h);
    if (!writes.empty() && session_.connected())
        if (const int seq = pw_core_sync(session_.pw->core, PW_ID_CORE, 0); seq >= 0) settling_[seq].insert(stream);
}

bool PipeWireAppSinks::isSettling(std::uint32_t stream) const {
    return std::any_of(settling_.begin(), settling_.end(), [stream](const auto& s) { return s.second.count(stream); });
}

// Whether a stream linked to the sink runs.
bool PipeWireAppSinks::playsInto(std::uint32_t sink) const {
    return std::any_of(graph_.links.begin(), graph_.links.end(), [&](const auto& l) {
        const auto output = graph_.nodes.find(l.second.output);
        return l.second.input == sink && output != graph_.nodes.end() && output->second.playback &&
               session_.connection && session_.connection->isRunning(l.second.output);
    });
}

bool PipeWireAppSinks::holds(const std::string& name) const {
    return std::any_of(held_.begin(), held_.end(), [&](const auto& h) { return h.second.sink == name; });
}

// Lets an application's sink go: its streams are placed anew (routing::place puts them back where
// they played, or in the application's newer strip), and the sink is removed once the session
// manager has taken each of them elsewhere (removeRetired()), or at `until`.
void PipeWireAppSinks::retireSink(Sinks::iterator it, std::uint64_t until) {
    const std::string name = it->first;
    AppSink s = std::move(it->second);
    sinks_.erase(it);
    if (s.proxy) retired_.push_back({name, s.positions, s.proxy, nodeOf(s).value_or(0), until, {}});
}

void PipeWireAppSinks::removeRetired(std::uint64_t now, bool all, Outcome& out) {
    const std::set<std::uint32_t> present = graph_.presentNodes();
    for (auto it = retired_.begin(); it != retired_.end();) {
        // The streams whose target still names the sink: the session manager would send them to
        // the default device if it went.
        const auto node = graph_.nodes.find(it->node);
        const std::string serial = node == graph_.nodes.end() ? std::string() : std::to_string(node->second.serial);
        std::set<std::uint32_t> aimed;
        for (const auto& [stream, t] : graph_.targets)
            if (t.object && (t.object->value == it->name || (!serial.empty() && t.object->value == serial)))
                aimed.insert(stream);
        for (const auto& [stream, h] : held_)
            if (h.sink == it->name) aimed.insert(stream);
        // Nor while its streams wait for their graph's quantum to be taken back: its patience would
        // send them home by its own going, at the shrunk quantum.
        if ((!all && out.takeBack.count(it->name)) ||
            !routing::sinkCanGo(it->node, it->putBack, it->until, gate_, graph_.links, present, now, all, aimed)) {
            ++it;
            continue;
        }
        out.removed.insert(it->name);
        for (auto h = held_.begin(); h != held_.end();)
            h = h->second.sink == it->name ? held_.erase(h) : std::next(h);
        pw_proxy_destroy(it->proxy);
        it = retired_.erase(it);
    }
}

// --- The release as the program quits ---

void PipeWireAppSinks::retireAll() {
    const std::uint64_t until = monotonicNanoseconds() + routing::WriteGate::kLongestFlight;
    while (!sinks_.empty()) retireSink(sinks_.begin(), until);
}

void PipeWireAppSinks::clear() {
    for (RetiredSink& r : retired_) pw_proxy_destroy(r.proxy);
    retired_.clear();
    for (auto& [name, s] : sinks_)
        if (s.proxy) pw_proxy_destroy(s.proxy);
    sinks_.clear();
    held_.clear();
    unexamined_.clear();
    gate_.clear();
    settling_.clear();
    ownTargets_.clear();
}

}  // namespace quellor
