#include "platform/PipeWireMixes.h"

#include <pipewire/pipewire.h>

#include <algorithm>

#include "platform/PipeWireConnection.h"
#include "platform/PipeWireFormat.h"
#include "platform/PipeWireLoop.h"
#include "platform/PipeWireRouting.h"

namespace quellor {

namespace {

constexpr const char* kMixPrefix = "quellor.mix.";

std::string inputName(std::uint32_t number) { return "in_" + std::to_string(number); }

}  // namespace

bool PipeWireMixes::create(AudioObjectID object, Aggregate a, const std::vector<std::string>& subDevices,
                           const std::vector<std::uint32_t>& outChannels, double rate, std::uint32_t tapChannels,
                           const std::vector<std::string>& sinkPositions, std::string& why) {
    auto& stored = aggregates_[object] = std::move(a);
    if (adopt(object, stored, subDevices, outChannels, rate, tapChannels, sinkPositions.size())) return true;
    Mix* mix = mixFor(subDevices, outChannels, rate, std::uint32_t(sinkPositions.size()), why);
    if (!mix || !join(stored, *mix, tapChannels, sinkPositions, why)) {
        destroyAggregate(stored);
        aggregates_.erase(object);
        if (mix) dropIfUnused(*mix);
        return false;
    }
    return true;
}

// A link the server refused: the aggregate it was for (or, for a mix's output link, every aggregate
// that reads through that mix) dies, and its sink's streams are heard no more.
void PipeWireMixes::linkError(void* data, int, int, const char* message) {
    auto& w = *static_cast<LinkWatch*>(data);
    PipeWireMixes& self = *w.self;
    if (!w.aggregate) {
        self.log_.error("A link of %s was refused: %s", w.mix->nodeName.c_str(), message ? message : "");
        w.mix->dead = true;
        for (auto& [object, a] : self.aggregates_)
            if (a.mix == w.mix) a.refused = true;
    } else if (auto it = self.aggregates_.find(w.aggregate); it != self.aggregates_.end()) {
        self.log_.error("A link of %s's tap was refused: %s", it->second.sink.c_str(), message ? message : "");
        it->second.refused = true;
    }
    self.changed_();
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
        auto forget = [&](std::map<std::pair<std::uint32_t, std::uint32_t>, pw_proxy*>& links,
                          std::set<std::pair<std::uint32_t, std::uint32_t>>& active) {
            if (auto it = links.find(w.ends); it != links.end() && it->second == proxy) links.erase(it);
            active.erase(w.ends);
        };
        if (!w.aggregate) {
            forget(w.mix->links, w.mix->active);
            if (byAnother) log_.notice("A link of %s was removed by another program; it is made again", w.mix->nodeName.c_str());
        } else if (auto it = aggregates_.find(w.aggregate); it != aggregates_.end()) {
            forget(it->second.links, it->second.active);
            if (byAnother)
                log_.notice("A link of %s's tap was removed by another program; it is made again", it->second.sink.c_str());
        }
        dropLink(proxy);
    }
}

// A link as it starts carrying audio (or stops): once all of an aggregate's links and its mix's
// do, its sink's streams may move in and a lingering aggregate of the same sink goes.
void PipeWireMixes::linkInfo(void* data, const pw_link_info* info) {
    auto& w = *static_cast<LinkWatch*>(data);
    if (!info || !(info->change_mask & PW_LINK_CHANGE_MASK_STATE)) return;
    std::set<std::pair<std::uint32_t, std::uint32_t>>* active = nullptr;
    if (!w.aggregate) {
        active = &w.mix->active;
    } else {
        auto it = w.self->aggregates_.find(w.aggregate);
        if (it == w.self->aggregates_.end()) return;
        active = &it->second.active;
    }
    if (info->state == PW_LINK_STATE_ACTIVE)
        active->insert(w.ends);
    else
        active->erase(w.ends);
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

// Links two ports for an aggregate (`object`) or, with 0, for the mix's outputs, into `links`.
void PipeWireMixes::link(AudioObjectID object, Mix* mix,
                         std::map<std::pair<std::uint32_t, std::uint32_t>, pw_proxy*>& links,
                         std::pair<std::uint32_t, std::uint32_t> ends) {
    if (links.count(ends)) return;
    const std::string out = std::to_string(ends.first), in = std::to_string(ends.second);
    const std::string outNode = std::to_string(graph_.ports.at(ends.first).node),
                      inNode = std::to_string(graph_.ports.at(ends.second).node);
    pw_properties* props = pw_properties_new(PW_KEY_LINK_OUTPUT_NODE, outNode.c_str(), PW_KEY_LINK_OUTPUT_PORT,
                                             out.c_str(), PW_KEY_LINK_INPUT_NODE, inNode.c_str(),
                                             PW_KEY_LINK_INPUT_PORT, in.c_str(), PW_KEY_OBJECT_LINGER, "false",
                                             nullptr);
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(session_.pw->core, "link-factory", PW_TYPE_INTERFACE_Link,
                                                               PW_VERSION_LINK, &props->dict, 0));
    pw_properties_free(props);
    if (!proxy) return;
    links[ends] = proxy;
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
    auto watch = std::make_unique<LinkWatch>(LinkWatch{this, object, mix, ends, {}, {}});
    pw_proxy_add_listener(proxy, &watch->listener, &events, watch.get());
    pw_link_add_listener(reinterpret_cast<pw_link*>(proxy), &watch->linkListener, &linkEvents, watch.get());
    linkWatches_[proxy] = std::move(watch);
}

PipeWireMixes::Findings PipeWireMixes::reconcile(const SinkPlaces& sinks) {
    Findings found;
    dropRemovedLinks();
    // What went: a device takes every mix that plays on it and the aggregates that read through
    // them; a mix filter that went or failed, its aggregates; a sink that is no live one of ours
    // any more (gone from the server, or let go), the aggregates that read it: their taps are
    // rebuilt by the engine.
    for (auto& [number, m] : mixes_) {
        const bool present = graph_.nodeNamed(m->nodeName).has_value();
        m->seen = m->seen || present;
        if ((m->seen && !present) || !session_.connected() ||
            std::any_of(m->subDevices.begin(), m->subDevices.end(), [&](const std::string& d) { return !graph_.nodeNamed(d); }))
            m->dead = true;
    }
    for (auto& [object, a] : aggregates_) {
        if (a.live && a.refused && !a.dead) found.refused.insert(a.sink);
        // One let go keeps reading a sink on its way out until the sink goes (apply()).
        const bool sinkGone = a.live && !sinks(a.sink);
        if (a.refused || sinkGone || (a.mix && a.mix->dead) || !session_.connected()) a.dead = true;
        if (a.live && a.dead && !a.reported) {
            a.reported = true;
            found.died.push_back(object);
        }
    }
    for (auto& [number, m] : mixes_) {
        if (m->dead) continue;
        auto filter = graph_.nodeNamed(m->nodeName);
        if (!filter) continue;
        std::vector<std::optional<std::uint32_t>> devices;
        for (const std::string& name : m->subDevices) devices.push_back(graph_.nodeNamed(name));
        const routing::LinkPlan plan =
            routing::planLinks(graph_.ports, std::nullopt, filter, {}, devices, m->render->outChannels);
        for (const auto& ends : plan.links) link(0, m.get(), m->links, ends);
        m->complete = plan.complete;
    }
    // Every aggregate, live or lingering, by one rule: streams move into a sink only once it is in
    // its device's graph (every link carries audio): moved into a sink that still drives itself,
    // they would change driver twice.
    for (auto& [object, a] : aggregates_) {
        if (!a.render || !a.mix) continue;
        routing::Reader reader;
        reader.dead = a.dead || a.mix->dead;
        reader.filter = graph_.nodeNamed(a.mix->nodeName);
        if (const auto sink = sinks(a.sink)) reader.sink = *sink;
        for (std::uint32_t n : a.inputs) reader.inputs.push_back(inputName(n));
        reader.mixReads = a.mix->reading();
        for (const auto& [ends, proxy] : a.links) reader.made.insert(ends);
        reader.active = a.active;
        const routing::ReaderPlan plan = routing::planReader(graph_.ports, reader);
        for (const auto& ends : plan.make) link(object, nullptr, a.links, ends);
        if (reader.sink && !reader.dead) refold(a, *reader.sink);
        if (a.live && plan.reads) found.read.insert(a.sink);
        if (!a.live && !reader.dead && reader.sink) found.lingering.insert(a.sink);
    }
    for (const auto& [object, a] : aggregates_)
        if (a.live && a.latencyAsked && !a.latencyTakenBack) found.asking.insert(a.sink);
    found.quantumMoving = latencyTakenBack_ != 0 && monotonicNanoseconds() - latencyTakenBack_ < kQuantumSettles;
    return found;
}

bool PipeWireMixes::apply(const std::set<std::string>& parked, const std::set<std::string>& removed,
                          const std::set<std::string>& takeBack, const std::set<std::string>& readByLive,
                          std::uint64_t quietFor) {
    for (auto& [object, a] : aggregates_)
        if (a.live && takeBack.count(a.sink) && a.mix && a.latencyAsked && !a.latencyTakenBack) {
            a.latencyTakenBack = true;
            askLatency(*a.mix);
        }
    // A quantum asked of the graph shrinks it under the streams that play there. A stream started
    // again a moment ago (a move of ours, or a copy placed as it starts) holds a partly filled
    // buffer of its former quantum for its first cycles, and if the quantum drops below it then,
    // PipeWire 0.3.65 asks its player for a negative number of frames: pw-cat writes zeros over its
    // graph's driver, and the server falls. So the chosen size is asked only once the strip plays
    // and no move of ours has been on its way for a while; a stream that starts afterwards starts at
    // the small quantum.
    bool waiting = false;
    for (auto& [object, a] : aggregates_) {
        if (!a.live || a.dead || !a.mix || !a.frames || a.latencyAsked || a.latencyTakenBack) continue;
        if (!readByLive.count(a.sink) || quietFor < kQuietBeforeShrink) {
            waiting = true;
            continue;
        }
        a.latencyAsked = true;
        askLatency(*a.mix);
    }
    for (auto& [object, a] : aggregates_)
        if (!a.live && a.render)
            a.render->passThrough.store((letGoAtUnity_ || parked.count(a.sink) != 0) && a.reading(),
                                        std::memory_order_relaxed);
    for (const std::string& sink : removed) dropLingering(sink);
    for (const std::string& sink : readByLive) dropLingering(sink);
    std::vector<Mix*> unused;
    for (auto& [number, m] : mixes_)
        if (m->users <= 0) unused.push_back(m.get());
    for (Mix* m : unused) dropIfUnused(*m);
    return waiting;
}

void PipeWireMixes::filterState(void* data, pw_filter_state, pw_filter_state state, const char*) {
    auto& r = *static_cast<MixRender*>(data);
    if (state != PW_FILTER_STATE_ERROR) return;
    PipeWireMixes& self = *r.owner;
    for (auto& [number, m] : self.mixes_)
        if (m->render.get() == &r) m->dead = true;
    self.changed_();
}

const pw_filter_events& PipeWireMixes::filterEvents() {
    static const pw_filter_events events = [] {
        pw_filter_events e{};
        e.version = PW_VERSION_FILTER_EVENTS;
        e.state_changed = &PipeWireMixes::filterState;
        e.process = &mixCycle;
        return e;
    }();
    return events;
}

// Calls `f` for every aggregate that reads through `m`, lingering ones too.
template <class F>
void PipeWireMixes::forEachReader(const Mix& m, F f) {
    for (auto& [object, a] : aggregates_)
        if (a.mix == &m) f(a);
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
        if (a.live && a.mix == &m && a.frames && a.latencyAsked && !a.latencyTakenBack) frames = frames ? std::min(frames, a.frames) : a.frames;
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
    forEachReader(m, [&](Aggregate& a) {
        if (a.render) renders.push_back(a.render.get());
    });
    m.render->publish(std::move(renders));
}

// The mix filter for `subDevices` at `rate` with `inputs` input ports free: one there is, or a new
// one. A running filter never gets a port: a port added while it runs is put in the list its
// cycles walk while they may walk it. So a mix whose ports are taken is passed over, and a new one
// reads the next taps of those devices beside it (the devices sum what both play). Nothing when the
// server refuses it (`why` says why).
PipeWireMixes::Mix* PipeWireMixes::mixFor(const std::vector<std::string>& subDevices,
                                          const std::vector<std::uint32_t>& outChannels, double rate,
                                          std::uint32_t inputs, std::string& why) {
    for (auto& [number, m] : mixes_)
        if (!m->dead && m->subDevices == subDevices && m->render->outChannels == outChannels && m->rate == rate &&
            std::uint32_t(std::count(m->inUsed.begin(), m->inUsed.end(), false)) >= inputs)
            return m.get();
    const std::uint64_t number = nextName_++;
    auto m = std::make_unique<Mix>();
    m->nodeName = kMixPrefix + std::to_string(number);
    m->subDevices = subDevices;
    m->rate = rate;
    pw_properties* props = pw_properties_new(
        PW_KEY_NODE_NAME, m->nodeName.c_str(), PW_KEY_NODE_DESCRIPTION, "Quellor mix", PW_KEY_MEDIA_TYPE, "Audio",
        PW_KEY_MEDIA_CATEGORY, "Filter", PW_KEY_MEDIA_ROLE, "DSP", PW_KEY_NODE_AUTOCONNECT, "false",
        PW_KEY_OBJECT_LINGER, "false", nullptr);
    m->filter = pw_filter_new(session_.pw->core, m->nodeName.c_str(), props);
    why = "the server refused the mix filter";
    if (!m->filter) return nullptr;
    m->render = std::make_unique<MixRender>(rate);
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
    for (std::uint32_t n = 0; n < std::max(kInputsMadeAhead, inputs) && made; ++n) made = newInput(*m);
    if (!made || pw_filter_connect(m->filter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) != 0) {
        destroyMix(*m);
        return nullptr;
    }
    why.clear();
    return mixes_.emplace(number, std::move(m)).first->second.get();
}

void* PipeWireMixes::addPort(Mix& m, pw_direction direction, const std::string& name) {
    pw_properties* p = pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME, name.c_str(), nullptr);
    return pw_filter_add_port(m.filter, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0, p, nullptr, 0);
}

bool PipeWireMixes::newInput(Mix& m) {
    void* port = addPort(m, PW_DIRECTION_INPUT, inputName(std::uint32_t(m.inPorts.size() + 1)));
    if (!port) return false;
    m.inPorts.push_back(port);
    m.inUsed.push_back(false);
    return true;
}

// The aggregate reads through `m`, on input ports of its own (free ones, or new ones), one per
// channel of its sink, with a render of its own that the mix's cycles run from now on and that
// folds the sink's channels to the tap's with gains fixed here.
bool PipeWireMixes::join(Aggregate& a, Mix& m, std::uint32_t tapChannels, const std::vector<std::string>& sinkPositions,
                         std::string& why) {
    std::vector<std::uint32_t> inputs;
    for (std::uint32_t n = 0; n < m.inPorts.size() && inputs.size() < sinkPositions.size(); ++n)
        if (!m.inUsed[n]) inputs.push_back(n + 1);
    if (inputs.size() < sinkPositions.size()) {  // mixFor() gives a mix with room
        why = "the mix filter has no free ports";
        return false;
    }
    auto render = std::make_unique<Render>(m.rate);
    render->sink = a.sink;
    render->generation = nextRender_++;
    std::vector<IOBufferStorage::Stream> outStreams;
    for (std::uint32_t channels : m.render->outChannels) outStreams.push_back({channels, PipeWireCycle::kMaxFrames});
    render->input.reshape({{tapChannels, PipeWireCycle::kMaxFrames}});
    render->tapChannels = tapChannels;
    render->output.reshape(outStreams);
    for (std::uint32_t n : inputs) {
        m.inUsed[n - 1] = true;
        render->inPorts.push_back(m.inPorts[n - 1]);
    }
    a.inputs = std::move(inputs);
    a.positions = sinkPositions;
    a.render = std::move(render);
    a.mix = &m;
    refold(a, 0);  // the front pair until the reconcile knows the streams in the sink
    if (!a.frames) m.render->quantum.store(a.graphFrames, std::memory_order_relaxed);
    ++m.users;
    publish(m);
    askLatency(m);
    return true;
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
        gains = routing::monoFold(a.positions, streams);
    } else {
        for (const routing::Fold& f : routing::stereoFold(a.positions, streams)) {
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
    if (m.filter) {
        // The filter removes its listeners itself, once its node is off the data thread. Removed
        // before, while the filter runs, the listener that carries the cycles takes their callback
        // away under the data thread, which can then call mixCycle with no data at all.
        pw_filter_destroy(m.filter);
        m.filter = nullptr;
        m.filterListener = {};
    }
}

void PipeWireMixes::destroyAll() {
    for (auto& [number, m] : mixes_) destroyMix(*m);
    mixes_.clear();
}

// A tap rebuilt around its sink takes over the ports, links and render of the aggregate it
// replaces, when that one lingers on the same mix with its shape: the graph the streams play in
// does not change at all. False when there is none to take over.
bool PipeWireMixes::adopt(AudioObjectID object, Aggregate& a, const std::vector<std::string>& subDevices,
                          const std::vector<std::uint32_t>& outChannels, double rate, std::uint32_t tapChannels,
                          std::size_t sinkChannels) {
    for (auto it = aggregates_.begin(); it != aggregates_.end(); ++it) {
        Aggregate& old = it->second;
        if (old.live || old.dead || !old.render || !old.mix || old.mix->dead || old.mix->subDevices != subDevices ||
            old.mix->render->outChannels != outChannels || old.mix->rate != rate || old.sink != a.sink ||
            old.inputs.size() != sinkChannels || old.render->tapChannels != tapChannels)
            continue;
        Mix& m = *old.mix;
        a.mix = old.mix;
        a.inputs = std::move(old.inputs);
        a.positions = std::move(old.positions);
        a.render = std::move(old.render);
        a.links = std::move(old.links);
        a.active = std::move(old.active);
        aggregates_.erase(it);  // its use of the mix passes to `a`
        // Its procedures were stopped as it was let go; the new tap's start afresh.
        for (auto& slot : a.render->procs) {
            slot.block = nullptr;
            slot.id = 0;
        }
        for (const auto& [ends, proxy] : a.links)
            if (auto w = linkWatches_.find(proxy); w != linkWatches_.end()) w->second->aggregate = object;
        // It plays its own procedures from now on.
        setLead(a, nullptr);
        askLatency(m);
        return true;
    }
    return false;
}

// Takes the aggregate's render off its mix's cycles and its links off the graph; the mix goes with
// the last aggregate that read through it.
void PipeWireMixes::destroyAggregate(Aggregate& a) {
    for (auto& [ports, proxy] : a.links) dropLink(proxy);
    a.links.clear();
    a.active.clear();
    Mix* m = std::exchange(a.mix, nullptr);
    if (!m) return;
    std::unique_ptr<Render> render = std::move(a.render);
    publish(*m);  // from here on no cycle runs the render freed below
    unlead(render.get());
    for (std::uint32_t n : a.inputs) m->inUsed[n - 1] = false;
    a.inputs.clear();
    if (--m->users > 0) {
        askLatency(*m);
        return;
    }
    dropIfUnused(*m);
}

// No render follows `lead` any more: returns once no cycle reads it.
void PipeWireMixes::unlead(const Render* lead) {
    if (!lead) return;
    for (auto& [object, a] : aggregates_)
        if (a.render && a.render->lead.load(std::memory_order_relaxed) == lead) setLead(a, nullptr);
}

// Once it returns, no cycle of the follower's mix reads the lead it had before: that one may be freed
// with no follower left pointing at it.
void PipeWireMixes::setLead(Aggregate& follower, Render* lead) {
    Render* before = follower.render->lead.exchange(lead, std::memory_order_acq_rel);
    if (before && before != lead && follower.mix) follower.mix->render->cycles.drain();
}

// A procedure renders the tap's frames at one rate into whatever buffers it is handed (a device of
// another shape than its own gets them as an aggregate of several sub-devices would): the follower
// hands it its own, of the same rate and the same tap.
void PipeWireMixes::follow(const std::function<std::string(const std::string& sink)>& applicationOf) {
    auto shape = [](const Aggregate& a) { return std::pair(a.mix->rate, a.render->tapChannels); };
    for (auto& [object, k] : aggregates_) {
        if (k.live || !k.render || !k.mix) continue;
        Render* lead = nullptr;
        const std::string application = k.dead ? std::string() : applicationOf(k.sink);
        for (auto& [other, l] : aggregates_)
            if (!application.empty() && l.live && !l.dead && l.render && l.mix && l.sink != k.sink &&
                applicationOf(l.sink) == application && shape(l) == shape(k))
                lead = l.render.get();
        setLead(k, lead);
    }
}

void PipeWireMixes::drainCycles() const {
    for (const auto& [number, m] : mixes_) m->render->cycles.drain();
}

// Removes a mix no aggregate reads through.
void PipeWireMixes::dropIfUnused(Mix& m) {
    if (m.users > 0) return;
    destroyMix(m);
    for (auto it = mixes_.begin(); it != mixes_.end(); ++it)
        if (it->second.get() == &m) {
            mixes_.erase(it);
            return;
        }
}

bool PipeWireMixes::othersRead(const std::string& sink, AudioObjectID except) const {
    return std::any_of(aggregates_.begin(), aggregates_.end(), [&](const auto& o) {
        return o.first != except && o.second.live && o.second.sink == sink && o.second.reading();
    });
}

void PipeWireMixes::letGo(AudioObjectID object, bool sinkStays) {
    auto it = aggregates_.find(object);
    if (it == aggregates_.end() || !it->second.live) return;
    Aggregate& a = it->second;
    if (!session_.connected() || !sinkStays || othersRead(a.sink, object) || !a.reading() || !a.render) {
        destroyAggregate(a);  // takes its render off the mix's cycles first
        aggregates_.erase(it);
        return;
    }
    // As the program quits, its sink plays on at unity from the cycle its procedures stop.
    if (letGoAtUnity_) a.render->passThrough.store(true, std::memory_order_relaxed);
    stopSlots(*a.mix->render, *a.render, nullptr);
    drainCycles();  // a kept strip that followed it may have been running its procedures
    a.live = false;
    askLatency(*a.mix);
}

void PipeWireMixes::letGoAll(const std::function<bool(const std::string&)>& sinkStays) {
    std::vector<std::pair<AudioObjectID, std::string>> live;
    for (const auto& [object, a] : aggregates_)
        if (a.live) live.emplace_back(object, a.sink);
    for (const auto& [object, sink] : live) letGo(object, sinkStays(sink));
}

void PipeWireMixes::dropLingering(const std::optional<std::string>& sink) {
    for (auto it = aggregates_.begin(); it != aggregates_.end();)
        if (!it->second.live && (!sink || it->second.sink == *sink)) {
            Aggregate gone = std::move(it->second);
            it = aggregates_.erase(it);
            destroyAggregate(gone);
        } else {
            ++it;
        }
}

std::vector<AudioObjectID> PipeWireMixes::connectionLost() {
    std::vector<AudioObjectID> died;
    for (auto& [object, a] : aggregates_) {
        if (a.live && !a.dead) died.push_back(object);
        a.dead = a.reported = true;
    }
    for (auto& [number, m] : mixes_) m->dead = true;
    return died;
}

bool PipeWireMixes::passThrough(const std::string& sink, bool on) {
    bool reads = false;
    for (auto& [object, a] : aggregates_)
        if (!a.live && a.sink == sink && a.render && a.reading()) {
            a.render->passThrough.store(on, std::memory_order_relaxed);
            reads = true;
        }
    return reads;
}

}  // namespace quellor
