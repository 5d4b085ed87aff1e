#include "platform/PipeWireMixes.h"

#include <pipewire/pipewire.h>

#include <algorithm>

#include "platform/PipeWireConnection.h"
#include "platform/PipeWireFormat.h"
#include "platform/PipeWireLoop.h"

namespace quellor {

namespace {

constexpr const char* kMixPrefix = "quellor.mix.";
constexpr const char* kClockPrefix = "quellor.clock.";

std::vector<std::string> inputNames(std::size_t channels) {
    std::vector<std::string> names;
    for (std::size_t c = 0; c < channels; ++c) names.push_back("in_" + std::to_string(c + 1));
    return names;
}

}  // namespace

bool PipeWireMixes::create(AudioObjectID object, Aggregate a, const std::vector<std::string>& subDevices,
                           const std::vector<std::uint32_t>& outChannels, double rate, std::uint32_t tapChannels,
                           const std::vector<std::string>& sinkPositions, std::string& why) {
    auto& stored = aggregates_[object] = std::move(a);
    stored.held = true;
    stored.state = routing::StripState::Live;
    if (adopt(object, stored, subDevices, outChannels, rate, tapChannels, sinkPositions.size())) return true;
    Mix* mix = mixFor(stored.sink, subDevices, outChannels, rate, sinkPositions, why);
    if (!mix) {
        aggregates_.erase(object);
        dropUnused();
        return false;
    }
    join(stored, *mix, tapChannels);
    return true;
}

// A link the server refused: its mix dies with every aggregate that reads through it, and (where the
// program reads through it) its sink's streams are let go.
void PipeWireMixes::linkError(void* data, int, int, const char* message) {
    auto& w = *static_cast<LinkWatch*>(data);
    w.self->log_.error("A link of %s was refused: %s", w.mix->nodeName.c_str(), message ? message : "");
    w.mix->dead = w.mix->refused = true;
    w.self->changed_();
}

// A link of ours that another program removed (a patchbay, pw-link -d): the next reconcile makes
// it again (dropRemovedLinks()), or the channel it carried stays silent for good.
void PipeWireMixes::linkRemoved(void* data) {
    auto& w = *static_cast<LinkWatch*>(data);
    w.removed = true;
    w.self->changed_();
}

void PipeWireMixes::dropRemovedLinks() {
    std::vector<pw_proxy*> gone;
    for (const auto& [proxy, w] : linkWatches_)
        if (w->removed) gone.push_back(proxy);
    for (pw_proxy* proxy : gone) {
        const LinkWatch& w = *linkWatches_.at(proxy);
        // A link whose port went with its node (a device unplugged) was not taken away by anyone.
        const bool byAnother = graph_.ports.count(w.ends.first) && graph_.ports.count(w.ends.second);
        if (auto it = w.mix->links.find(w.ends); it != w.mix->links.end() && it->second == proxy) w.mix->links.erase(it);
        w.mix->active.erase(w.ends);
        if (byAnother) log_.notice("A link of %s was removed by another program; it is made again", w.mix->nodeName.c_str());
        dropLink(proxy);
    }
}

// A link as it is ready to carry audio (or stops being): once all of a mix's links are, the sink is in
// its device's graph, its streams may move in and an aggregate let go of the same sink goes. A link
// whose buffers are there is ready whether the graph runs or not: our links are passive, so a graph
// that no stream plays in idles, its links paused, until a stream comes.
void PipeWireMixes::linkInfo(void* data, const pw_link_info* info) {
    auto& w = *static_cast<LinkWatch*>(data);
    if (!info || !(info->change_mask & PW_LINK_CHANGE_MASK_STATE)) return;
    if (info->state == PW_LINK_STATE_PAUSED || info->state == PW_LINK_STATE_ACTIVE)
        w.mix->active.insert(w.ends);
    else
        w.mix->active.erase(w.ends);
    w.self->changed_();
}

void PipeWireMixes::dropLink(pw_proxy* proxy) {
    if (auto it = linkWatches_.find(proxy); it != linkWatches_.end()) {
        spa_hook_remove(&it->second->listener);
        spa_hook_remove(&it->second->linkListener);
        linkWatches_.erase(it);
    }
    pw_proxy_destroy(proxy);
}

// Links two ports for a mix. Every link of ours is passive: it never keeps the graph running by
// itself, so a device that nothing plays into suspends as it would without the program.
void PipeWireMixes::link(Mix& mix, std::pair<std::uint32_t, std::uint32_t> ends) {
    if (mix.links.count(ends)) return;
    const std::string out = std::to_string(ends.first), in = std::to_string(ends.second);
    const std::string outNode = std::to_string(graph_.ports.at(ends.first).node),
                      inNode = std::to_string(graph_.ports.at(ends.second).node);
    pw_properties* props = pw_properties_new(PW_KEY_LINK_OUTPUT_NODE, outNode.c_str(), PW_KEY_LINK_OUTPUT_PORT,
                                             out.c_str(), PW_KEY_LINK_INPUT_NODE, inNode.c_str(),
                                             PW_KEY_LINK_INPUT_PORT, in.c_str(), PW_KEY_LINK_PASSIVE, "true",
                                             PW_KEY_OBJECT_LINGER, "false", nullptr);
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(session_.pw->core, "link-factory", PW_TYPE_INTERFACE_Link,
                                                               PW_VERSION_LINK, &props->dict, 0));
    pw_properties_free(props);
    if (!proxy) return;
    mix.links[ends] = proxy;
    static const pw_proxy_events events = [] {
        pw_proxy_events e{};
        e.version = PW_VERSION_PROXY_EVENTS;
        e.error = &PipeWireMixes::linkError;
        e.removed = &PipeWireMixes::linkRemoved;
        return e;
    }();
    static const pw_link_events linkEvents = [] {
        pw_link_events e{};
        e.version = PW_VERSION_LINK_EVENTS;
        e.info = &PipeWireMixes::linkInfo;
        return e;
    }();
    auto watch = std::make_unique<LinkWatch>(LinkWatch{this, &mix, ends, {}, {}});
    pw_proxy_add_listener(proxy, &watch->listener, &events, watch.get());
    pw_link_add_listener(reinterpret_cast<pw_link*>(proxy), &watch->linkListener, &linkEvents, watch.get());
    linkWatches_[proxy] = std::move(watch);
}

PipeWireMixes::Findings PipeWireMixes::reconcile(const SinkPlaces& sinks) {
    Findings found;
    dropRemovedLinks();
    // What went: a device takes the clock of its graph and every mix that plays on it, and the
    // aggregates that read through them; a filter that went or failed, its aggregates; a sink that
    // is no live one of ours any more (gone from the server, or let go), the aggregates the program
    // reads it with: their taps are rebuilt by the engine.
    const auto present = [&](const std::string& name) { return graph_.nodeNamed(name).has_value(); };
    for (auto& [number, c] : clocks_) {
        c->seen = c->seen || present(c->nodeName);
        if ((c->seen && !present(c->nodeName)) || !session_.connected() || !present(c->device)) c->dead = true;
    }
    for (auto& [number, m] : mixes_) {
        m->seen = m->seen || present(m->nodeName);
        if ((m->seen && !present(m->nodeName)) || !session_.connected() || m->clock->dead ||
            std::any_of(m->subDevices.begin(), m->subDevices.end(), [&](const std::string& d) { return !present(d); }))
            m->dead = true;
        if (m->dead) m->render->dead.store(true, std::memory_order_relaxed);
    }
    for (auto& [object, a] : aggregates_) {
        if (a.held && a.mix && a.mix->refused && !a.dead) found.refused.insert(a.sink);
        // One let go keeps reading a sink on its way out until the sink goes (apply()).
        const bool sinkGone = a.held && !sinks(a.sink);
        if (sinkGone || (a.mix && a.mix->dead) || !session_.connected()) a.dead = true;
        if (a.held && a.dead && !a.reported) {
            a.reported = true;
            found.died.push_back(object);
        }
    }
    // Every mix by one rule, whatever its readers' state: streams move into a sink only once it is
    // in its device's graph (every link carries audio): moved into a sink that still drives itself,
    // they would change driver twice.
    for (auto& [number, m] : mixes_) {
        routing::Reader reader;
        reader.dead = m->dead;
        reader.filter = graph_.nodeNamed(m->nodeName);
        reader.clock = graph_.nodeNamed(m->clock->nodeName);
        const auto sink = sinks(m->sink);
        if (sink) reader.sink = *sink;
        reader.inputs = inputNames(m->positions.size());
        for (const std::string& name : m->subDevices) reader.devices.push_back(graph_.nodeNamed(name));
        reader.deviceChannels = m->render->outChannels;
        for (const auto& [ends, proxy] : m->links) reader.made.insert(ends);
        reader.active = m->active;
        const routing::ReaderPlan plan = routing::planReader(graph_.ports, reader);
        for (const auto& ends : plan.make) link(*m, ends);
        m->reads = plan.reads;
    }
    for (auto& [object, a] : aggregates_) {
        if (!a.render || !a.mix) continue;
        const auto sink = sinks(a.sink);
        if (sink && *sink && !a.dead) refold(a, **sink);
        if (a.held && a.reading()) found.read.insert(a.sink);
        if (!a.held && !a.dead && !a.mix->dead && sink && *sink) {
            found.lingering.insert(a.sink);
            if (a.reading()) found.keptRead.insert(a.sink);
        }
    }
    for (const auto& [object, a] : aggregates_)
        if (a.held && a.latencyAsked && !a.latencyTakenBack) found.asking.insert(a.sink);
    found.quantumMoving = latencyTakenBack_ != 0 && monotonicNanoseconds() - latencyTakenBack_ < kQuantumSettles;
    return found;
}

bool PipeWireMixes::apply(const SinkFates& fates, const std::function<std::uint64_t(const std::string&)>& quietFor) {
    for (auto& [object, a] : aggregates_)
        if (a.held && fates.takeBack.count(a.sink) && a.mix && a.latencyAsked && !a.latencyTakenBack) {
            a.latencyTakenBack = true;
            askLatency(*a.mix);
        }
    // A quantum asked of the graph shrinks it under the streams that play there. A stream linked a
    // moment ago (moved by us, by the user or the session manager, or a copy placed as it starts)
    // holds a partly filled buffer of its former quantum for its first cycles, and if the quantum
    // drops below it then, PipeWire 0.3.65 asks its player for a negative number of frames: pw-cat
    // writes zeros over its graph's driver, and the server falls. So the chosen size is asked only
    // once the strip plays and no stream of its graph has been linked for a while; a stream that
    // starts afterwards starts at the small quantum.
    bool waiting = false;
    for (auto& [object, a] : aggregates_) {
        if (!a.held || a.dead || !a.mix || !a.frames || a.latencyAsked || a.latencyTakenBack) continue;
        if (!fates.readByLive.count(a.sink) || quietFor(a.sink) < kQuietBeforeShrink) {
            waiting = true;
            continue;
        }
        a.latencyAsked = true;
        askLatency(*a.mix);
    }
    // Every reader's state, and what follows from it.
    std::vector<AudioObjectID> going;
    for (auto& [object, a] : aggregates_) {
        routing::StripFacts f;
        f.held = a.held;
        f.dead = a.dead || !a.mix || a.mix->dead;
        f.sinkLive = fates.live(a.sink);
        f.sinkRetired = fates.retired.count(a.sink) != 0;
        f.sinkParked = fates.parked.count(a.sink) != 0;
        f.readByLive = !a.held && fates.readByLive.count(a.sink) != 0;
        f.quitting = letGoAtUnity_;
        a.state = routing::stripState(f);
        const routing::StripConduct conduct = routing::conductOf(a.state, f);
        if (conduct.goes || fates.removed.count(a.sink)) {
            if (!a.held) going.push_back(object);
            continue;
        }
        if (a.render && !a.held)
            a.render->passThrough.store(conduct.passThrough && a.reading(), std::memory_order_relaxed);
    }
    for (AudioObjectID object : going) {
        auto it = aggregates_.find(object);
        Aggregate gone = std::move(it->second);
        aggregates_.erase(it);
        destroyAggregate(gone);
    }
    dropUnused();
    return waiting;
}

void PipeWireMixes::mixState(void* data, pw_filter_state, pw_filter_state state, const char*) {
    auto& r = *static_cast<MixRender*>(data);
    if (state != PW_FILTER_STATE_ERROR) return;
    PipeWireMixes& self = *r.owner;
    for (auto& [number, m] : self.mixes_)
        if (m->render.get() == &r) m->dead = true;
    self.changed_();
}

void PipeWireMixes::clockState(void* data, pw_filter_state, pw_filter_state state, const char*) {
    auto& r = *static_cast<ClockRender*>(data);
    if (state != PW_FILTER_STATE_ERROR) return;
    PipeWireMixes& self = *r.owner;
    for (auto& [number, c] : self.clocks_)
        if (c->render.get() == &r) c->dead = true;
    self.changed_();
}

const pw_filter_events& PipeWireMixes::mixEvents() {
    static const pw_filter_events events = [] {
        pw_filter_events e{};
        e.version = PW_VERSION_FILTER_EVENTS;
        e.state_changed = &PipeWireMixes::mixState;
        e.process = &mixCycle;
        return e;
    }();
    return events;
}

const pw_filter_events& PipeWireMixes::clockEvents() {
    static const pw_filter_events events = [] {
        pw_filter_events e{};
        e.version = PW_VERSION_FILTER_EVENTS;
        e.state_changed = &PipeWireMixes::clockState;
        e.process = &clockCycle;
        return e;
    }();
    return events;
}

// The filter asks the graph for the smallest quantum any live aggregate reading through it asks
// for. Once none asks one (the taps that did were let go), it gives the graph back the quantum it
// ran at before the first ask: a filter cannot take a property off its node on the server, so it
// asks that one instead. The streams those taps held are put back to their devices only once that
// quantum is the graph's (`Findings::quantumMoving`), since a stream started again into a graph
// whose quantum shrank is what PipeWire 0.3.65 can ask for a negative number of frames.
void PipeWireMixes::askLatency(Mix& m) {
    std::uint32_t frames = 0;
    for (const auto& [object, a] : aggregates_)
        if (a.held && a.mix == &m && a.frames && a.latencyAsked && !a.latencyTakenBack) frames = frames ? std::min(frames, a.frames) : a.frames;
    if (frames) m.render->quantum.store(frames, std::memory_order_relaxed);
    if (!m.filter) return;
    const bool takingBack = !frames;
    if (takingBack) {
        if (!m.latencyAsked || !m.ranBefore) return;
        frames = m.ranBefore;
        m.render->quantum.store(frames, std::memory_order_relaxed);
    } else if (!m.latencyAsked) {
        m.ranBefore = m.render->ran.load(std::memory_order_relaxed);
    }
    const auto latency = pwformat::latencyText(frames, m.rate);
    if (!latency) return;
    // The same quantum again changes nothing: sent, each one has the server work out its graphs anew.
    if (*latency == m.latencySent) {
        m.latencyAsked = !takingBack;
        return;
    }
    m.latencySent = *latency;
    log_.info(takingBack ? "%s gives the graph back its quantum of %s" : "%s asks the graph for a quantum of %s",
              m.nodeName.c_str(), latency->c_str());
    spa_dict_item item = SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, latency->c_str());
    spa_dict dict = SPA_DICT_INIT(&item, 1);
    pw_filter_update_properties(m.filter, nullptr, &dict);
    m.latencyAsked = !takingBack;
    if (takingBack) latencyTakenBack_ = monotonicNanoseconds();
}

bool PipeWireMixes::setFrames(AudioObjectID object, std::uint32_t frames) {
    Aggregate* a = aggregate(object);
    if (!a || !a->mix) return false;
    a->frames = frames;
    a->latencyAsked = false;  // asked by apply() once it is safe
    return true;
}

// What the mix's cycles read from now on: the renders of every aggregate that reads through it.
void PipeWireMixes::publish(Mix& m) {
    std::vector<Render*> renders;
    for (auto& [object, a] : aggregates_)
        if (a.mix == &m && a.render) renders.push_back(a.render.get());
    m.render->publish(std::move(renders));
}

// A filter of ours on the server: its node never links itself, never keeps the graph it is in
// running, and never lingers after the program.
pw_filter* PipeWireMixes::newFilter(const std::string& name) {
    pw_properties* props = pw_properties_new(
        PW_KEY_NODE_NAME, name.c_str(), PW_KEY_NODE_DESCRIPTION, "Quellor mix", PW_KEY_MEDIA_TYPE, "Audio",
        PW_KEY_MEDIA_CATEGORY, "Filter", PW_KEY_MEDIA_ROLE, "DSP", PW_KEY_NODE_AUTOCONNECT, "false",
        PW_KEY_NODE_ALWAYS_PROCESS, "false", PW_KEY_OBJECT_LINGER, "false", nullptr);
    return pw_filter_new(session_.pw->core, name.c_str(), props);
}

void* PipeWireMixes::addPort(pw_filter* filter, pw_direction direction, const std::string& name) {
    pw_properties* p = pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME, name.c_str(), nullptr);
    return pw_filter_add_port(filter, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0, p, nullptr, 0);
}

// The clock of `device`'s graph at `rate`: the one there is, or a new one. Nothing when the server
// refuses it (`why` says why).
PipeWireMixes::Clock* PipeWireMixes::clockFor(const std::string& device, double rate, std::string& why) {
    for (auto& [number, c] : clocks_)
        if (!c->dead && c->device == device && c->rate == rate) return c.get();
    const std::uint64_t number = nextClock_++;
    auto c = std::make_unique<Clock>();
    c->nodeName = kClockPrefix + std::to_string(number);
    c->device = device;
    c->rate = rate;
    c->render = std::make_unique<ClockRender>(rate);
    why = "the server refused the clock of " + device;
    c->render->owner = this;
    c->filter = newFilter(c->nodeName);
    if (!c->filter) return nullptr;
    pw_filter_add_listener(c->filter, &c->filterListener, &clockEvents(), c->render.get());
    c->render->syncPort = addPort(c->filter, PW_DIRECTION_OUTPUT, "sync");
    if (!c->render->syncPort || pw_filter_connect(c->filter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) != 0) {
        destroyClock(*c);
        return nullptr;
    }
    why.clear();
    return clocks_.emplace(number, std::move(c)).first->second.get();
}

// The mix of `sink` into `subDevices` at `rate`: the one there is, or a new one, with an input port
// for each of the sink's channels, the port its graph's clock is linked to, and the outputs. A
// running filter never gets a port: one added while it runs is put in the list its cycles walk while
// they may walk it. Nothing when the server refuses it (`why` says why).
PipeWireMixes::Mix* PipeWireMixes::mixFor(const std::string& sink, const std::vector<std::string>& subDevices,
                                          const std::vector<std::uint32_t>& outChannels, double rate,
                                          const std::vector<std::string>& positions, std::string& why) {
    for (auto& [number, m] : mixes_)
        if (!m->dead && m->sink == sink && m->subDevices == subDevices && m->render->outChannels == outChannels &&
            m->rate == rate && m->positions == positions)
            return m.get();
    Clock* clock = clockFor(subDevices.front(), rate, why);
    if (!clock) return nullptr;
    const std::uint64_t number = nextName_++;
    auto m = std::make_unique<Mix>();
    m->nodeName = kMixPrefix + std::to_string(number);
    m->sink = sink;
    m->subDevices = subDevices;
    m->positions = positions;
    m->rate = rate;
    m->clock = clock;
    m->render = std::make_unique<MixRender>();
    m->render->owner = this;
    m->render->clock = &clock->render->cycle;
    m->render->outChannels = outChannels;
    why = "the server refused the mix of " + sink;
    m->filter = newFilter(m->nodeName);
    if (!m->filter) {
        dropUnused();
        return nullptr;
    }
    pw_filter_add_listener(m->filter, &m->filterListener, &mixEvents(), m->render.get());
    bool made = true;
    for (const std::string& input : inputNames(positions.size())) {
        void* port = addPort(m->filter, PW_DIRECTION_INPUT, input);
        made = made && port;
        m->render->inPorts.push_back(port);
    }
    m->render->syncPort = addPort(m->filter, PW_DIRECTION_INPUT, "sync");
    made = made && m->render->syncPort;
    for (std::size_t s = 0; s < subDevices.size(); ++s)
        for (std::uint32_t c = 0; c < outChannels[s]; ++c) {
            void* port = addPort(m->filter, PW_DIRECTION_OUTPUT, "out_" + std::to_string(s + 1) + "_" + std::to_string(c + 1));
            made = made && port;
            m->render->outPorts.push_back(port);
        }
    if (!made || pw_filter_connect(m->filter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) != 0) {
        destroyMix(*m);
        dropUnused();
        return nullptr;
    }
    gates_.add(m->render->cycles);
    ++clock->users;
    why.clear();
    return mixes_.emplace(number, std::move(m)).first->second.get();
}

// The aggregate reads through `m` with a render of its own, which the mix's cycles run from now on
// and which folds the sink's channels to the tap's with gains fixed here. Its turn is the one of the
// other renders of its sink in its graph: a tap replaced, or rebuilt in another shape, hands the
// sink over at one cycle.
void PipeWireMixes::join(Aggregate& a, Mix& m, std::uint32_t tapChannels) {
    auto render = std::make_unique<Render>();
    render->generation = nextRender_++;
    for (const auto& [object, other] : aggregates_)
        if (&other != &a && other.render && other.mix && other.sink == a.sink && other.mix->clock == m.clock)
            render->turn = other.render->turn;
    std::vector<IOBufferStorage::Stream> outStreams;
    for (std::uint32_t channels : m.render->outChannels) outStreams.push_back({channels, PipeWireCycle::kMaxFrames});
    render->input.reshape({{tapChannels, PipeWireCycle::kMaxFrames}});
    render->tapChannels = tapChannels;
    render->output.reshape(outStreams);
    a.render = std::move(render);
    a.mix = &m;
    refold(a, 0);  // the front pair until the reconcile knows the streams in the sink
    if (!a.frames) {
        m.render->quantum.store(a.graphFrames, std::memory_order_relaxed);
        m.clock->render->quantum.store(a.graphFrames, std::memory_order_relaxed);
    }
    ++m.users;
    publish(m);
    askLatency(m);
}

// The fold of the aggregate's sink (registry id `sink`, 0 for none yet) down to its tap, for the
// layouts of the streams linked into it (routing::stereoFold), written into its render's gains.
void PipeWireMixes::refold(Aggregate& a, std::uint32_t sink) {
    std::vector<routing::SinkStream> streams;
    std::set<std::uint32_t> seen;
    for (const auto& [id, l] : graph_.links) {
        auto node = graph_.nodes.find(l.output);
        if (!sink || l.input != sink || node == graph_.nodes.end() || !node->second.playback || !seen.insert(l.output).second)
            continue;
        const PipeWireConnection* c = session_.connection;
        streams.push_back({c ? c->streamPositions(l.output) : std::vector<std::string>{}, c && c->isRunning(l.output)});
    }
    std::vector<float> gains;
    if (a.render->tapChannels == 1) {
        gains = routing::monoFold(a.mix->positions, streams);
    } else {
        for (const routing::Fold& f : routing::stereoFold(a.mix->positions, streams)) {
            gains.push_back(f.left);
            gains.push_back(f.right);
        }
    }
    for (std::size_t g = 0; g < gains.size() && g < a.render->fold.size(); ++g)
        a.render->fold[g].store(gains[g], std::memory_order_relaxed);
}

// Takes the mix's filter off the data thread and the server.
void PipeWireMixes::destroyMix(Mix& m) {
    for (auto& [ports, proxy] : m.links) dropLink(proxy);
    m.links.clear();
    m.active.clear();
    if (m.render) gates_.remove(m.render->cycles);
    if (m.filter) {
        // The filter removes its listeners itself, once its node is off the data thread. Removed
        // before, while the filter runs, the listener that carries the cycles takes their callback
        // away under the data thread, which can then call mixCycle with no data at all.
        pw_filter_destroy(m.filter);
        m.filter = nullptr;
        m.filterListener = {};
    }
    if (m.clock) --m.clock->users;
}

void PipeWireMixes::destroyClock(Clock& c) {
    if (c.filter) {
        pw_filter_destroy(c.filter);
        c.filter = nullptr;
        c.filterListener = {};
    }
}

void PipeWireMixes::destroyAll() {
    for (auto& [number, m] : mixes_) destroyMix(*m);
    mixes_.clear();
    for (auto& [number, c] : clocks_) destroyClock(*c);
    clocks_.clear();
}

// A tap rebuilt around its sink takes over the render of the aggregate it replaces, when that one
// was let go and reads the same sink in the same shape: the graph the streams play in does not
// change at all. False when there is none to take over.
bool PipeWireMixes::adopt(AudioObjectID object, Aggregate& a, const std::vector<std::string>& subDevices,
                          const std::vector<std::uint32_t>& outChannels, double rate, std::uint32_t tapChannels,
                          std::size_t sinkChannels) {
    for (auto it = aggregates_.begin(); it != aggregates_.end(); ++it) {
        Aggregate& old = it->second;
        if (old.held || old.dead || !old.render || !old.mix || old.mix->dead || old.mix->subDevices != subDevices ||
            old.mix->render->outChannels != outChannels || old.mix->rate != rate || old.sink != a.sink ||
            old.mix->positions.size() != sinkChannels || old.render->tapChannels != tapChannels)
            continue;
        Mix& m = *old.mix;
        a.mix = old.mix;
        a.render = std::move(old.render);
        aggregates_.erase(it);  // its use of the mix passes to `a`
        // Its procedures were stopped as it was let go; the new tap's start afresh.
        for (auto& slot : a.render->procs) {
            slot.block = nullptr;
            slot.id = 0;
        }
        // It plays its own procedures from now on.
        setLead(*m.render, *a.render, nullptr);
        a.render->passThrough.store(false, std::memory_order_relaxed);
        askLatency(m);
        return true;
    }
    (void)object;
    return false;
}

// Takes the aggregate's render off its mix's cycles, and off every kept strip that followed it; the
// mix goes with the last aggregate that read through it (dropUnused()).
void PipeWireMixes::destroyAggregate(Aggregate& a) {
    Mix* m = std::exchange(a.mix, nullptr);
    if (!m) return;
    std::unique_ptr<Render> render = std::move(a.render);
    publish(*m);  // from here on no cycle of its mix runs the render freed below
    unlead(render.get());
    --m->users;
    askLatency(*m);
}

// No render follows `lead` any more: returns once no cycle reads it.
void PipeWireMixes::unlead(const Render* lead) {
    requireWritersLock("A lead let go");
    if (!lead) return;
    for (auto& [object, a] : aggregates_)
        if (a.render && a.mix && a.render->lead.load(std::memory_order_relaxed) == lead) setLead(*a.mix->render, *a.render, nullptr);
}

void PipeWireMixes::keepAhead(const std::string& sink, const std::string& device, const std::vector<std::string>& positions,
                              const std::function<std::string(const std::string& sink)>& applicationOf) {
    if (positions.empty() || std::any_of(aggregates_.begin(), aggregates_.end(), [&](const auto& a) { return a.second.sink == sink; }))
        return;
    const std::string application = applicationOf(sink);
    const Aggregate* lead = nullptr;
    for (const auto& [object, l] : aggregates_)
        if (!application.empty() && l.held && !l.dead && l.render && l.mix && applicationOf(l.sink) == application) lead = &l;
    if (!lead) return;
    std::vector<std::string> subDevices{device};
    std::vector<std::uint32_t> outChannels{std::uint32_t(positions.size())};
    for (std::size_t s = 1; s < lead->mix->subDevices.size(); ++s)
        if (lead->mix->subDevices[s] != device) {
            subDevices.push_back(lead->mix->subDevices[s]);
            outChannels.push_back(lead->mix->render->outChannels[s]);
        }
    const double rate = lead->mix->rate;
    const std::uint32_t tapChannels = lead->render->tapChannels;
    Aggregate a;
    a.sink = sink;
    a.graphFrames = lead->graphFrames;
    const AudioObjectID id = nextAhead_++;
    Aggregate& stored = aggregates_[id] = std::move(a);
    stored.held = false;
    stored.state = routing::StripState::Kept;
    std::string why;
    Mix* mix = mixFor(sink, subDevices, outChannels, rate, positions, why);
    if (!mix) {
        log_.error("The strip %s made ahead has no mix: %s", sink.c_str(), why.c_str());
        aggregates_.erase(id);
        dropUnused();
        return;
    }
    join(stored, *mix, tapChannels);
}

// A procedure renders the tap's frames at one rate into whatever buffers it is handed (a device of
// another shape than its own gets them as an aggregate of several sub-devices would): the follower
// hands it its own, of the same rate and the same tap.
void PipeWireMixes::follow(const std::function<std::string(const std::string& sink)>& applicationOf) {
    auto shape = [](const Aggregate& a) { return std::pair(a.mix->rate, a.render->tapChannels); };
    for (auto& [object, k] : aggregates_) {
        if (k.held || !k.render || !k.mix) continue;
        Render* lead = nullptr;
        const std::string application =
            k.state != routing::StripState::Leaving && !k.dead ? applicationOf(k.sink) : std::string();
        for (auto& [other, l] : aggregates_)
            if (!application.empty() && l.held && !l.dead && l.render && l.mix && l.sink != k.sink &&
                applicationOf(l.sink) == application && shape(l) == shape(k))
                lead = l.render.get();
        setLead(*k.mix->render, *k.render, lead);
    }
}

void PipeWireMixes::stopProcedures(Aggregate& a, Render::Slot* only) {
    if (a.render) stopSlots(gates_, *a.render, only);
}

// Removes every mix no aggregate reads through, and every clock no mix is linked from.
void PipeWireMixes::dropUnused() {
    for (auto it = mixes_.begin(); it != mixes_.end();) {
        if (it->second->users > 0) {
            ++it;
            continue;
        }
        destroyMix(*it->second);
        it = mixes_.erase(it);
    }
    for (auto it = clocks_.begin(); it != clocks_.end();) {
        if (it->second->users > 0) {
            ++it;
            continue;
        }
        destroyClock(*it->second);
        it = clocks_.erase(it);
    }
}

bool PipeWireMixes::othersRead(const std::string& sink, AudioObjectID except) const {
    return std::any_of(aggregates_.begin(), aggregates_.end(), [&](const auto& o) {
        return o.first != except && o.second.held && o.second.sink == sink && o.second.reading();
    });
}

std::set<std::string> PipeWireMixes::graphOf(const std::string& sink) const {
    std::set<std::string> nodes{sink};
    for (const auto& [number, m] : mixes_)
        if (m->sink == sink) nodes.insert(m->subDevices.begin(), m->subDevices.end());
    for (const auto& [number, m] : mixes_)
        if (std::any_of(m->subDevices.begin(), m->subDevices.end(), [&](const std::string& d) { return nodes.count(d); }))
            nodes.insert(m->sink);
    return nodes;
}

void PipeWireMixes::letGo(AudioObjectID object, bool sinkStays) {
    auto it = aggregates_.find(object);
    if (it == aggregates_.end() || !it->second.held) return;
    Aggregate& a = it->second;
    if (!session_.connected() || !sinkStays || othersRead(a.sink, object) || !a.reading() || !a.render) {
        destroyAggregate(a);  // takes its render off the mix's cycles first
        aggregates_.erase(it);
        dropUnused();
        return;
    }
    // As the program quits, its sink plays on at unity from the cycle its procedures stop.
    if (letGoAtUnity_) a.render->passThrough.store(true, std::memory_order_relaxed);
    stopProcedures(a, nullptr);
    a.held = false;
    askLatency(*a.mix);
}

void PipeWireMixes::letGoAll(const std::function<bool(const std::string&)>& sinkStays) {
    std::vector<std::pair<AudioObjectID, std::string>> held;
    for (const auto& [object, a] : aggregates_)
        if (a.held) held.emplace_back(object, a.sink);
    for (const auto& [object, sink] : held) letGo(object, sinkStays(sink));
}

void PipeWireMixes::dropLingering(const std::optional<std::string>& sink) {
    for (auto it = aggregates_.begin(); it != aggregates_.end();)
        if (!it->second.held && (!sink || it->second.sink == *sink)) {
            Aggregate gone = std::move(it->second);
            it = aggregates_.erase(it);
            destroyAggregate(gone);
        } else {
            ++it;
        }
    dropUnused();
}

std::vector<AudioObjectID> PipeWireMixes::connectionLost() {
    std::vector<AudioObjectID> died;
    for (auto& [object, a] : aggregates_) {
        if (a.held && !a.dead) died.push_back(object);
        a.dead = a.reported = true;
    }
    for (auto& [number, m] : mixes_) m->dead = true;
    for (auto& [number, c] : clocks_) c->dead = true;
    return died;
}

}  // namespace quellor
