#include "platform/PipeWireRouting.h"

#include <algorithm>

namespace quellor::routing {

std::vector<Write> releaseWrites(const TapRoute& tap, const std::map<std::uint32_t, Targets>& current,
                                 const std::set<std::uint32_t>& present, const std::set<std::int32_t>& held,
                                 const std::set<std::string>& ourSerials,
                                 const std::map<std::string, std::string>& serialOfId) {
    std::vector<Write> writes;
    for (const auto& [id, moved] : tap.moved) {
        if (!present.count(id) || held.count(moved.pid)) continue;
        const Targets& before = moved.before;
        auto it = current.find(id);
        const Targets now = it == current.end() ? Targets{} : it->second;
        // Our own write may not have come back yet: a stream with no target is still ours, and so is
        // one another sink of ours took over and handed back.
        if (now.object && now.object->value != tap.sinkTarget && !ourSerials.count(now.object->value)) continue;
        std::optional<Target> object = before.object;
        if (!object && before.node)
            if (auto serial = serialOfId.find(before.node->value); serial != serialOfId.end())
                object = Target{"Spa:Id", serial->second};
        writes.push_back({id, kTargetObject, object});
        // The session manager stores a stream's target on each write of either key, the last one
        // winning: a target it restored by id is written again after the object is cleared.
        if (before.node || now.node) writes.push_back({id, kTargetNode, before.node});
    }
    return writes;
}

LinkPlan planLinks(const std::map<std::uint32_t, Port>& ports, std::optional<std::uint32_t> sink,
                   std::optional<std::uint32_t> filter, const std::vector<std::string>& inputs,
                   const std::vector<std::optional<std::uint32_t>>& devices, const std::vector<std::uint32_t>& deviceChannels,
                   std::optional<std::uint32_t> clock) {
    LinkPlan plan;
    std::size_t wanted = inputs.size() + (clock ? 1 : 0);
    // The port of index `n` of `node` in one direction, monitor ports or not.
    auto portAt = [&](std::optional<std::uint32_t> node, bool output, bool monitor, std::size_t n) -> std::optional<std::uint32_t> {
        if (!node) return std::nullopt;
        for (const auto& [id, p] : ports)
            if (p.node == *node && p.output == output && p.monitor == monitor && p.index == n) return id;
        return std::nullopt;
    };
    auto portNamed = [&](std::optional<std::uint32_t> node, const std::string& name) -> std::optional<std::uint32_t> {
        if (!node) return std::nullopt;
        for (const auto& [id, p] : ports)
            if (p.node == *node && p.name == name) return id;
        return std::nullopt;
    };
    auto add = [&](std::optional<std::uint32_t> from, std::optional<std::uint32_t> to) {
        if (from && to) plan.links.emplace_back(*from, *to);
    };
    if (clock) add(portNamed(clock, "sync"), portNamed(filter, "sync"));
    // The sink has the device's channels: every one of them reaches an input of its own.
    for (std::size_t c = 0; c < inputs.size(); ++c) add(portAt(sink, true, true, c), portNamed(filter, inputs[c]));
    for (std::size_t s = 0; s < devices.size() && s < deviceChannels.size(); ++s) {
        wanted += deviceChannels[s];
        for (std::uint32_t c = 0; c < deviceChannels[s]; ++c)
            add(portNamed(filter, "out_" + std::to_string(s + 1) + "_" + std::to_string(c + 1)),
                portAt(devices[s], false, false, c));
    }
    plan.complete = plan.links.size() == wanted;
    return plan;
}

ReaderPlan planReader(const std::map<std::uint32_t, Port>& ports, const Reader& r) {
    ReaderPlan plan;
    if (r.dead || !r.sink || !r.filter || !r.clock) return plan;
    const LinkPlan wanted = planLinks(ports, r.sink, r.filter, r.inputs, r.devices, r.deviceChannels, r.clock);
    for (const auto& ends : wanted.links)
        if (!r.made.count(ends)) plan.make.push_back(ends);
    plan.reads = wanted.complete && !wanted.links.empty() &&
                 std::all_of(wanted.links.begin(), wanted.links.end(), [&](const auto& ends) { return r.active.count(ends) != 0; });
    return plan;
}

std::uint64_t lastStreamLink(const std::map<std::uint32_t, Link>& links, const std::set<std::uint32_t>& streams,
                             const std::set<std::uint32_t>& graph) {
    std::uint64_t last = 0;
    for (const auto& [id, l] : links)
        if (streams.count(l.output) && graph.count(l.input)) last = std::max(last, l.since);
    return last;
}

StripState stripState(const StripFacts& f) {
    if (f.held && !f.dead) return StripState::Live;
    if (f.dead || (!f.sinkLive && !f.sinkRetired) || f.readByLive) return StripState::Leaving;
    if (f.quitting) return StripState::Parked;
    if (f.sinkRetired) return StripState::Leaving;
    return f.sinkParked ? StripState::Parked : StripState::Kept;
}

StripConduct conductOf(StripState state, const StripFacts& f) {
    StripConduct c;
    switch (state) {
    case StripState::Live:
        c.linked = c.ownProcedures = true;
        break;
    case StripState::Kept:
        c.linked = c.followsLead = true;
        break;
    case StripState::Parked:
        c.linked = c.passThrough = true;
        break;
    case StripState::Leaving:
        // Its sink's streams leave a graph that does not change under them: its links stay until
        // the sink goes. One the program still holds goes when the program lets it go.
        c.linked = f.sinkRetired && !f.dead && !f.readByLive;
        c.goes = !f.held && !c.linked;
        break;
    }
    return c;
}

namespace {

constexpr float kHalfPower = 0.70710678f;    // -3 dB
constexpr float kLowFrequency = 0.35355339f; // -9 dB: the LFE as PipeWire mixes it into a pair

bool lists(const std::vector<std::string>& positions, const std::string& p) {
    return std::find(positions.begin(), positions.end(), p) != positions.end();
}

// What a channel read adds to each side, as PipeWire folds it into a stereo device.
Fold channelFold(const std::string& p, std::size_t index, std::size_t channels) {
    static const std::set<std::string> kLeft{"SL", "RL", "FLC", "RLC", "TFL", "TRL", "TSL", "FLW", "TFLC", "BLC"};
    static const std::set<std::string> kRight{"SR", "RR", "FRC", "RRC", "TFR", "TRR", "TSR", "FRW", "TFRC", "BRC"};
    static const std::set<std::string> kCentre{"FC", "RC", "TC", "TFC", "TRC", "BC"};
    if (p == "MONO" || channels == 1) return {1, 1};
    if (p == "FL") return {1, 0};
    if (p == "FR") return {0, 1};
    if (p == "LFE" || p == "LFE2") return {kLowFrequency, kLowFrequency};
    if (kCentre.count(p)) return {kHalfPower, kHalfPower};
    if (kLeft.count(p)) return {kHalfPower, 0};
    if (kRight.count(p)) return {0, kHalfPower};
    if (index < 2) return index == 0 ? Fold{1, 0} : Fold{0, 1};
    return index % 2 == 0 ? Fold{kHalfPower, 0} : Fold{0, kHalfPower};
}

// Whether a channel is where PipeWire puts whatever a stream plays: the front pair, the first two
// channels of no known place, a sink's only channel.
bool isPair(const std::string& p, std::size_t index, std::size_t channels) {
    static const std::set<std::string> kKnown{"FL", "FR", "FC", "LFE", "LFE2", "SL", "SR", "RL", "RR", "RC", "FLC", "FRC",
                                              "RLC", "RRC", "TC", "TFL", "TFC", "TFR", "TRL", "TRC", "TRR", "TSL", "TSR",
                                              "FLW", "FRW", "TFLC", "TFRC", "BC", "BLC", "BRC"};
    return channels == 1 || p == "MONO" || p == "FL" || p == "FR" || (index < 2 && !kKnown.count(p));
}

// Whether a stream plays a channel of its own into the sink's channel `p`: it has that position, or
// it has a side (rear) the sink lacks, which PipeWire puts into the rear (side) of that side.
bool playsOwn(const std::vector<std::string>& stream, const std::string& p, const std::vector<std::string>& sink) {
    static const std::map<std::string, std::string> kStandsFor{{"SL", "RL"}, {"RL", "SL"}, {"SR", "RR"}, {"RR", "SR"}};
    if (lists(stream, p)) return true;
    auto other = kStandsFor.find(p);
    return other != kStandsFor.end() && lists(stream, other->second) && !lists(sink, other->second);
}

}  // namespace

std::vector<Fold> stereoFold(const std::vector<std::string>& positions, const std::vector<SinkStream>& streams) {
    std::vector<const std::vector<std::string>*> counted;
    for (bool runningOnly : {true, false}) {
        for (const SinkStream& s : streams)
            if (!s.positions.empty() && (s.running || !runningOnly)) counted.push_back(&s.positions);
        if (!counted.empty()) break;
    }
    std::vector<Fold> fold;
    for (std::size_t c = 0; c < positions.size(); ++c) {
        const std::string& p = positions[c];
        const bool read = isPair(p, c, positions.size()) ||
                          (!counted.empty() && std::all_of(counted.begin(), counted.end(), [&](const auto* stream) {
                               return playsOwn(*stream, p, positions);
                           }));
        fold.push_back(read ? channelFold(p, c, positions.size()) : Fold{});
    }
    return fold;
}

std::vector<float> monoFold(const std::vector<std::string>& positions, const std::vector<SinkStream>& streams) {
    std::vector<float> mono;
    for (const Fold& f : stereoFold(positions, streams)) mono.push_back((f.left + f.right) / 2);
    return mono;
}

std::vector<Write> WriteGate::submit(const Write& w, std::optional<std::uint32_t> toSink, std::uint64_t now) {
    auto it = flights_.find(w.stream);
    if (it != flights_.end()) {
        // Only the newest write of a key matters once they go.
        auto& held = it->second.held;
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [&](const Held& h) { return std::string(h.write.key) == w.key; }),
                   held.end());
        held.push_back({w, toSink});
        return {};
    }
    if (toSink) flights_[w.stream] = {*toSink, now + kLongestFlight, {}};
    return {w};
}

std::vector<Write> WriteGate::due(const std::map<std::uint32_t, Link>& links, const std::set<std::uint32_t>& present,
                                  std::uint64_t now, bool all) {
    std::vector<Write> out;
    for (auto it = flights_.begin(); it != flights_.end();) {
        const std::uint32_t stream = it->first;
        Flight& f = it->second;
        const bool landed = std::any_of(links.begin(), links.end(), [&](const auto& l) {
            return l.second.output == stream && l.second.input == f.sink;
        });
        if (!(all || landed || !present.count(stream) || now >= f.until)) {
            ++it;
            continue;
        }
        // The held writes go in order up to the next move, which starts a flight of its own; those
        // of a stream that went go nowhere (its registry id may come back for another stream).
        std::vector<Held> held = std::move(f.held);
        it = flights_.erase(it);
        if (!present.count(stream)) continue;
        for (std::size_t i = 0; i < held.size(); ++i) {
            out.push_back(held[i].write);
            if (held[i].toSink && !all) {
                Flight next{*held[i].toSink, now + kLongestFlight, {held.begin() + std::ptrdiff_t(i) + 1, held.end()}};
                it = std::next(flights_.emplace(stream, std::move(next)).first);
                break;
            }
        }
    }
    return out;
}

void WriteGate::project(std::map<std::uint32_t, Targets>& current) const {
    for (const auto& [stream, f] : flights_)
        for (const Held& h : f.held) {
            Targets& t = current[stream];
            (std::string(h.write.key) == kTargetNode ? t.node : t.object) = h.write.value;
        }
}

bool WriteGate::inFlightTo(std::uint32_t sink) const {
    return std::any_of(flights_.begin(), flights_.end(), [&](const auto& f) { return f.second.sink == sink; });
}

bool sinkCanGo(std::uint32_t sink, const std::set<std::uint32_t>& putBack, std::uint64_t until, const WriteGate& gate,
               const std::map<std::uint32_t, Link>& links, const std::set<std::uint32_t>& present, std::uint64_t now,
               bool all, const std::set<std::uint32_t>& aimed) {
    if (all || now >= until || sink == 0) return true;
    if (gate.inFlightTo(sink)) return false;
    if (std::any_of(aimed.begin(), aimed.end(), [&](std::uint32_t stream) { return present.count(stream) != 0; }))
        return false;
    if (std::any_of(links.begin(), links.end(), [&](const auto& l) { return l.second.input == sink; })) return false;
    return std::all_of(putBack.begin(), putBack.end(), [&](std::uint32_t stream) {
        return !present.count(stream) || std::any_of(links.begin(), links.end(), [&](const auto& l) {
                   return l.second.output == stream && l.second.input != sink;
               });
    });
}

std::string chosenDevice(const StreamAims& aims, const std::vector<NamedNode>& nodes) {
    auto isNumber = [](const std::string& v) {
        return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // `byId`: a number names a registry id, else an object.serial.
    auto named = [&](const std::string& value, bool byId) -> const NamedNode* {
        const bool number = isNumber(value);
        for (const NamedNode& n : nodes)
            if (number ? (byId ? std::to_string(n.id) == value : std::to_string(n.serial) == value) : n.name == value)
                return &n;
        return nullptr;
    };
    const std::pair<const std::optional<std::string>*, bool> order[] = {
        {&aims.metadataObject, false}, {&aims.metadataNode, true}, {&aims.ownObject, false}, {&aims.ownNode, true}};
    for (const auto& [aim, byId] : order) {
        if (!*aim || (*aim)->empty()) continue;
        if (**aim == "-1") return {};
        if (const NamedNode* n = named(**aim, byId); n && n->deviceSink) return n->name;
    }
    return {};
}

bool goesToSink(bool keepsChosen, const std::string& chosen, const std::string& sinkDevice,
                const std::string& defaultSink) {
    if (!keepsChosen) return true;
    return chosen.empty() ? sinkDevice == defaultSink : chosen == sinkDevice;
}

Placement place(const StreamState& s, const std::optional<Strip>& strip, const std::string& defaultSink) {
    if (s.awaitsAnswer) return Placement::Leave;
    if (!strip) return s.held ? Placement::Release : Placement::Leave;
    const bool known = s.home.has_value();
    // Routed in the mix, every stream of the application goes through its strip, as the registry
    // shows it; otherwise one whose properties have not told where it chose to play waits for them.
    const bool belongs = !strip->keepsChosen || (known && goesToSink(true, *s.home, strip->device, defaultSink));
    if (strip->parked) {
        // A parked strip plays at unity what its device would: it keeps what it holds while that
        // still belongs there, and takes a new stream only before it is first linked (a move is
        // what can stall a player that just started).
        if (s.held && s.heldByLive) return !known || belongs ? Placement::Leave : Placement::Release;
        if (s.held) return Placement::Release;
        return belongs && !s.linked ? Placement::Aim : Placement::Leave;
    }
    if (belongs && strip->read) return Placement::Aim;
    if (s.held && s.heldByLive) {
        if (belongs || !known) return Placement::Hold;
        if (s.holdIsOver) return Placement::Release;
        if (s.keptOnHome) return Placement::AimHome;
        // Sent to another device by somebody else: it plays there until its strip there reads it.
        return s.elsewhere ? Placement::Leave : Placement::Hold;
    }
    // Held by a sink that went: where the session manager sent it, until the strip reads.
    if (s.held) return belongs ? Placement::Leave : Placement::Release;
    return Placement::Leave;
}

std::vector<std::uint32_t> staleTargets(const std::map<std::uint32_t, Targets>& targets, const std::string& prefix,
                                        const std::set<std::uint32_t>& held, const std::set<std::string>& othersSinks,
                                        const std::set<std::string>& ownSinks) {
    std::vector<std::uint32_t> stale;
    for (const auto& [stream, t] : targets)
        if (t.object && t.object->value.rfind(prefix, 0) == 0 && !held.count(stream) &&
            !othersSinks.count(t.object->value) && !ownSinks.count(t.object->value))
            stale.push_back(stream);
    return stale;
}

std::optional<Targets> userChoice(const Targets& current, const std::string& ourTarget,
                                  const std::optional<Target>& nodeAtLanding, const std::set<std::string>& ours,
                                  const std::set<std::string>& ourIds) {
    const bool objectOurs = current.object && (current.object->value == ourTarget || ours.count(current.object->value));
    if (!objectOurs) return worthRestoring(current, ours, ourIds);
    if (current.node == nodeAtLanding) return std::nullopt;
    // Only a user's tool takes the key away (the session manager never does): the stream follows
    // the default from then on.
    if (!current.node) return Targets{};
    if (current.node->value == "-1" || ourIds.count(current.node->value) || ours.count(current.node->value))
        return std::nullopt;
    return Targets{std::nullopt, current.node};
}

Targets beforeAtLanding(const Targets& before, bool chosen, const Targets& current,
                        const std::set<std::string>& ourSerials, const std::set<std::string>& ourIds) {
    if (chosen) return before;
    Targets landed = before;
    landed.node = worthRestoring(current, ourSerials, ourIds).node;
    return landed;
}

Targets worthRestoring(const Targets& before, const std::set<std::string>& ourSerials,
                       const std::set<std::string>& ourIds) {
    Targets kept = before;
    if (kept.object && (kept.object->value == "-1" || ourSerials.count(kept.object->value))) kept.object.reset();
    if (kept.node && (kept.node->value == "-1" || ourIds.count(kept.node->value))) kept.node.reset();
    return kept;
}

}  // namespace quellor::routing
