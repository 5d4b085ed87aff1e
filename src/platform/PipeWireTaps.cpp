#include "platform/PipeWireTaps.h"

#include <pipewire/pipewire.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "base/Scheduler.h"
#include "platform/AudioObjectStore.h"
#include "platform/PipeWireAppSinks.h"
#include "platform/PipeWireConnection.h"
#include "platform/PipeWireDict.h"
#include "platform/PipeWireFormat.h"
#include "platform/PipeWireGraph.h"
#include "platform/PipeWireLoop.h"
#include "platform/PipeWireMixes.h"

namespace quellor {

using namespace hal;

// The glue: owns the connection's state and the model objects, records the connection's events in
// the graph, and once a turn of the loop reconciles what the taps want with what the graph is
// (reconcile()): the mixes first, then the application sinks with what the mixes found, then the
// mixes again with what the sinks decided.
struct PipeWireTaps::Impl : PipeWireConnection::Guest {
    struct Tap {
        std::uint32_t channels = 2;
        QString uuid;
        PipeWireAppSinks::Claim claim;  // its application, which names its sink
        std::string sink;  // the node.name of the sink its aggregate reads; empty before one is made
    };

    AudioObjectStore& model;
    Scheduler& scheduler;
    Liveness alive;

    PipeWireSession session;
    PipeWireGraph graph;
    PipeWireAppSinks sinks{session, graph};
    PipeWireMixes mixes{session, graph, [this] { changed(); }};
    // Two syncs sent on connecting: once the first is answered the registry has listed what the
    // server had (the "default" metadata among it, bound on the way), once the second is the
    // metadata has told its targets, so that a stream's target read before it is moved is the one
    // it had. Nothing waits for them: streams are placed once both have come back.
    int knownSync = -1;
    int knownSyncs = 0;
    // The loop's event that runs reconcile() once the events of this turn are recorded, and the
    // tick that runs it again while something waits for time to pass.
    spa_source* reconcileEvent = nullptr;
    spa_source* tick = nullptr;
    bool closing = false;        // the program quits: every write goes at once
    bool awaitingRetired = false;

    std::map<AudioObjectID, Tap> taps;
    // Model objects of ours, also those of an earlier connection. Writes to any object may come from
    // other threads than the main one (a volume writer), so the set has a lock of its own.
    std::set<AudioObjectID> owned;
    mutable std::mutex ownedMutex;

    bool isOwned(AudioObjectID object) const {
        std::lock_guard lock(ownedMutex);
        return owned.count(object) != 0;
    }
    void own(AudioObjectID object) {
        std::lock_guard lock(ownedMutex);
        owned.insert(object);
    }
    IOProcID nextProc = 1;
    // Why the last call from the main thread failed, in words.
    std::string failure;
    OSStatus fail(OSStatus status, std::string why) {
        failure = std::move(why);
        return status;
    }

    Impl(AudioObjectStore& m) : model(m), scheduler(Scheduler::current()) {}
    ~Impl() { detach(); }

    // --- The connection ---

    bool connected() const { return session.connected(); }
    pw_loop* loop() const { return pw_thread_loop_get_loop(session.pw->loop); }

    // Something the next reconcile must read was recorded (loop thread, or lock held).
    void changed() {
        if (session.pw && reconcileEvent) pw_loop_signal_event(loop(), reconcileEvent);
    }

    void attached(PipeWireConnection& c) override {
        // No Lock holds the loop's lock now (none is attached): taking the mutex cannot wait on it.
        std::lock_guard guard(sessionMutex);
        session.connection = &c;
        session.pw = &c.loop();
        session.lost = false;
        session.known = false;
        knownSyncs = 0;
        knownSync = pw_core_sync(session.pw->core, PW_ID_CORE, 0);
        reconcileEvent = pw_loop_add_event(
            loop(), [](void* data, std::uint64_t) { static_cast<Impl*>(data)->reconcile(); }, this);
        tick = pw_loop_add_timer(
            loop(), [](void* data, std::uint64_t) { static_cast<Impl*>(data)->reconcile(); }, this);
    }

    // Compares what the taps want with what the graph is, and writes the difference, in this order:
    // the mixes' deaths and links, the sinks read at last; the sinks' lives and every stream's
    // place, with the target writes that may go; the lingering aggregates and the mixes no one
    // reads through. With `final`, every write and every retired sink goes now (the program quits).
    void reconcile(bool final = false) {
        if (!session.pw) return;
        const PipeWireMixes::Findings found = mixes.reconcile([this](const std::string& sink) {
            const auto place = sinks.place(sink);
            return place ? std::optional<std::optional<std::uint32_t>>(place->node) : std::nullopt;
        });
        for (AudioObjectID object : found.died) reportDead(object);
        const PipeWireAppSinks::Outcome out = sinks.reconcile(
            {found.read, found.lingering, found.keptRead, found.refused, found.asking, found.quantumMoving},
            monotonicNanoseconds(), final, closing,
            [this](std::uint32_t stream) {
                if (session.connection) session.connection->reportStream(stream);
            });
        // A tap whose sink was let go (a link of its reader refused, its node gone) no longer
        // counts as its user: a tap made next of that name makes it anew.
        for (auto& [object, t] : taps)
            if (out.retired.count(t.sink) || out.removed.count(t.sink)) t.sink.clear();
        // The strips made ahead for a move get their reader now, playing the application's live
        // procedures: the stream goes straight into it once it is read.
        for (const auto& [name, device] : out.ahead)
            if (const auto place = sinks.place(name))
                mixes.keepAhead(name, device, place->positions, [this](const std::string& sink) { return sinks.identityOf(sink); });
        PipeWireMixes::SinkFates fates{out.parked, out.retired, out.removed, out.takeBack, found.read,
                                       [this](const std::string& sink) { return sinks.place(sink).has_value(); }};
        const std::uint64_t now = monotonicNanoseconds();
        const bool latencyWaits = mixes.apply(fates, [&](const std::string& sink) {
            return std::min(out.quietFor, now - std::min(now, lastStreamLink(sink)));
        });
        mixes.follow([this](const std::string& sink) { return sinks.identityOf(sink); });
        if (awaitingRetired && sinks.retiredGone()) pw_thread_loop_signal(session.pw->loop, false);
        if (tick) {
            timespec period{0, 100 * 1000 * 1000};
            const bool waiting = out.waiting || latencyWaits;
            pw_loop_update_timer(loop(), tick, waiting ? &period : nullptr, waiting ? &period : nullptr, false);
        }
    }

    // When a stream was last linked to any node of the graph `sink` plays in (monotonic ns; 0 for
    // never).
    std::uint64_t lastStreamLink(const std::string& sink) const {
        const std::set<std::string> names = mixes.graphOf(sink);
        std::set<std::uint32_t> streams, nodes;
        for (const auto& [id, n] : graph.nodes) {
            if (n.playback) streams.insert(id);
            if (names.count(n.name)) nodes.insert(id);
        }
        return routing::lastStreamLink(graph.links, streams, nodes);
    }

    void reportDead(AudioObjectID object) {
        AudioObjectStore* m = &model;
        scheduler.post(alive.guard([m, object] { m->setProperty(object, {kDeviceIsAlive}, std::uint32_t(0)); }));
    }

    // Lets go of the connection before it closes; the server removes whatever our client still
    // owned. While it is still up (the program quits: a lost one is never up), first puts back
    // every stream target we changed and waits for the server to have it.
    void detach() {
        if (!session.pw) return;
        Lock lock(*this);
        const bool restore = connected();
        closing = true;
        mixes.letGoAll([this](const std::string& sink) { return sinks.stays(sink); });
        taps.clear();
        sinks.retireAll();
        reconcile();
        if (restore) awaitRetired();
        reconcile(true);
        mixes.dropLingering(std::nullopt);
        mixes.destroyAll();  // none is left once every aggregate has gone
        if (restore) settleBeforeClosing();
        // Nothing the server still sends, nor the tick, may reach the state cleared below: the
        // waits above let the loop run.
        pw_loop_destroy_source(loop(), reconcileEvent);
        pw_loop_destroy_source(loop(), tick);
        reconcileEvent = tick = nullptr;
        sinks.clear();
        session.connection->dropGuest();
        session = PipeWireSession{};
        graph.clear();
        knownSyncs = 0;
        closing = false;
    }

    // As the program quits, the session manager takes every stream put back to its device before the
    // sink it played into goes (a stream that loses its sink while it is being moved can end up
    // linked but silent); a second at the most. The loop runs meanwhile, and its reconcile signals
    // once the last retired sink has gone.
    void awaitRetired() {
        timespec deadline{};
        pw_thread_loop_get_time(session.pw->loop, &deadline, routing::WriteGate::kLongestFlight);
        awaitingRetired = true;
        while (!sinks.retiredGone() && !session.lost)
            if (pw_thread_loop_timed_wait_full(session.pw->loop, &deadline) != 0) break;
        awaitingRetired = false;
    }

    // The one other wait for the server on the main thread, and only as the program quits: the targets
    // put back (by this detach and by every tap destroyed before it) must reach the server before
    // the connection closes, or the desktop keeps streams aimed at sinks that are gone. A second at
    // the most: a server that hangs must not hold the quit. Loop lock held.
    int closingSync = -1;
    bool closingSynced = false;
    void settleBeforeClosing() {
        closingSynced = false;
        closingSync = pw_core_sync(session.pw->core, PW_ID_CORE, 0);
        timespec deadline{};
        pw_thread_loop_get_time(session.pw->loop, &deadline, SPA_NSEC_PER_SEC);
        while (!closingSynced && !session.lost)
            if (pw_thread_loop_timed_wait_full(session.pw->loop, &deadline) != 0) break;
    }

    // --- What the connection reports: recorded, then reconciled ---

    void done(int seq) override {
        if (seq == knownSync && !session.known) {
            if (++knownSyncs == 1)
                knownSync = pw_core_sync(session.pw->core, PW_ID_CORE, 0);
            else
                session.known = true;
        }
        sinks.synced(seq);
        if (seq == closingSync) {
            closingSynced = true;
            pw_thread_loop_signal(session.pw->loop, false);
        }
        changed();
    }

    void connectionLost() override {
        if (session.lost) return;
        session.lost = true;
        for (AudioObjectID object : mixes.connectionLost()) reportDead(object);
        pw_thread_loop_signal(session.pw->loop, false);
    }

    void global(std::uint32_t id, const char* type, const spa_dict* props) override {
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
            graph.nodes[id] = PipeWireGraph::Node{std::uint64_t(dictNumber(props, PW_KEY_OBJECT_SERIAL)),
                                                  dictText(props, PW_KEY_NODE_NAME),
                                                  dictText(props, PW_KEY_MEDIA_CLASS) == "Stream/Output/Audio"};
            if (graph.nodes[id].playback) sinks.streamSeen(id);
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
            graph.links[id] = {std::uint32_t(dictNumber(props, PW_KEY_LINK_OUTPUT_NODE)),
                               std::uint32_t(dictNumber(props, PW_KEY_LINK_INPUT_NODE)), monotonicNanoseconds()};
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
            routing::Port p;
            p.id = id;
            p.node = std::uint32_t(dictNumber(props, PW_KEY_NODE_ID));
            p.output = dictText(props, PW_KEY_PORT_DIRECTION) == "out";
            p.monitor = dictText(props, PW_KEY_PORT_MONITOR) == "true";
            p.index = dictText(props, PW_KEY_PORT_ID).empty() ? id : std::uint32_t(dictNumber(props, PW_KEY_PORT_ID));
            p.name = dictText(props, PW_KEY_PORT_NAME);
            graph.ports[id] = p;
        } else {
            return;
        }
        changed();
    }

    void globalRemove(std::uint32_t id) override {
        const bool known = graph.ports.erase(id) + graph.links.erase(id) + graph.nodes.erase(id) != 0;
        // A registry id comes back for another object: nothing of the one that went is kept.
        graph.targets.erase(id);
        sinks.nodeGone(id);
        if (known) changed();
    }

    void defaultMetadata(std::uint32_t subject, const char* key, const char* type, const char* value) override {
        if (!key) {
            graph.targets.clear();
            changed();
            return;
        }
        const bool object = std::strcmp(key, routing::kTargetObject) == 0;
        if (!object && std::strcmp(key, routing::kTargetNode) != 0) return;
        routing::Targets& t = graph.targets[subject];
        std::optional<routing::Target>& slot = object ? t.object : t.node;
        if (value)
            slot = routing::Target{type ? type : "", value};
        else
            slot.reset();
        if (!t.object && !t.node) graph.targets.erase(subject);
        changed();
    }

    std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> targetsBefore(
        std::uint32_t stream) const override {
        return sinks.targetsBefore(stream);
    }

    // A stream whose process is known now may belong to a tap, or be another copy of a tapped
    // application; one of the PulseAudio server's may have been answered.
    void streamChanged(std::uint32_t id) override {
        auto node = graph.nodes.find(id);
        if (node == graph.nodes.end() || !node->second.playback) return;
        sinks.streamSeen(id);
        changed();
    }

    // --- Taps ---

    // A tap goes: its sink stays while another tap reads it, and otherwise is decided about past
    // this turn of the main loop, since a tap replaced is destroyed and made again in one turn.
    void tapGone(Tap& t) {
        if (t.sink.empty()) return;
        sinks.dropUser(t.sink);
        scheduler.post(alive.guard([this, name = t.sink] {
            Lock lock(*this);
            if (!session.pw) return;
            sinks.releaseReady(name);
            changed();
        }));
    }

    // The tap reads `name`, its application's sink for `device`; false with `failure` when it
    // cannot be made.
    bool useSink(const std::string& name, Tap& t, double rate, std::uint32_t channels, const std::string& device) {
        if (t.sink == name) return true;
        if (!sinks.use(name, t.claim, rate, channels, device, failure)) return false;
        tapGone(t);
        t.sink = name;
        return true;
    }

    // The application a tap's processes belong to, as the rest of the program names it (its desktop
    // entry, or else its executable); empty when none of them runs any more.
    static std::string identityOf(const std::set<std::int32_t>& pids) {
        for (std::int32_t pid : pids)
            if (std::string identity = PipeWireAppSinks::applicationOf(pid); !identity.empty()) return identity;
        return {};
    }

    // A model object of ours that goes away.
    void forget(AudioObjectID object) {
        {
            std::lock_guard lock(ownedMutex);
            owned.erase(object);
        }
        model.removePlainObject(object);
    }

    // Lets go of one of our objects: `release` undoes on the server what it made there (loop lock
    // held). Returns without waiting for the server.
    template <class Release>
    OSStatus destroyOwned(AudioObjectID object, Release release) {
        if (!isOwned(object)) return kStatusBadObject;
        {
            Lock lock(*this);
            release();
        }
        forget(object);
        return kStatusOK;
    }

    // Calls `f(aggregate, slot)` for the IO procedure `proc` of `device`, under the loop's lock,
    // and returns what it returns; an error when there is no such procedure.
    template <class F>
    OSStatus withSlot(AudioObjectID device, IOProcID proc, F f) {
        Lock lock(*this);
        PipeWireMixes::Aggregate* a = mixes.aggregate(device);
        if (!a || !a->render || !a->mix) return kStatusBadObject;
        for (auto& slot : a->render->procs)
            if (slot.id == proc && proc != 0) return f(*a, slot);
        return kStatusIllegalOperation;
    }

    // Stops the IO procedure `proc` of `device`: returns once no cycle calls it.
    OSStatus stopSlot(AudioObjectID device, IOProcID proc) {
        return withSlot(device, proc, [this](PipeWireMixes::Aggregate& a, Render::Slot& s) {
            mixes.stopProcedures(a, &s);
            return kStatusOK;
        });
    }

    // Taken by each call from another thread than the loop's: the loop's lock, or nothing while
    // detached. Which loop there is is read under `sessionMutex`, held as long as the Lock, since
    // setPropertyData() may come from any thread while the main thread detaches and the loop
    // thread attaches.
    mutable std::mutex sessionMutex;
    struct Lock {
        std::unique_lock<std::mutex> session;
        pw_thread_loop* loop;
        explicit Lock(const Impl& d)
            : session(d.sessionMutex), loop(d.session.pw ? d.session.pw->loop : nullptr) {
            if (loop) PipeWireLoop::lock(loop);
        }
        ~Lock() {
            if (loop) PipeWireLoop::unlock(loop);
        }
    };
};

PipeWireTaps::PipeWireTaps(AudioObjectStore& model) : impl_(std::make_unique<Impl>(model)) {}

PipeWireTaps::~PipeWireTaps() = default;

PipeWireConnection::Guest& PipeWireTaps::guest() { return *impl_; }

void PipeWireTaps::detach() { impl_->detach(); }

void PipeWireTaps::prepareToRelease() {
    Impl::Lock lock(*impl_);
    impl_->mixes.playLetGoAtUnity();
    impl_->changed();
}

bool PipeWireTaps::owns(AudioObjectID object) const { return impl_->isOwned(object); }

OSStatus PipeWireTaps::setPropertyData(AudioObjectID object, const PropertyAddress& address, std::uint32_t size,
                                       const void* data) {
    if (address.selector != kBufferFrameSize || size != 4) return impl_->model.setPropertyData(object, address, size, data);
    std::uint32_t frames = 0;
    std::memcpy(&frames, data, 4);
    const ValueRange range = valueOf<ValueRange>(impl_->model, object, kBufferFrameSizeRange).value_or(ValueRange{});
    if (frames == 0 || frames < range.minimum || frames > range.maximum) return kStatusIllegalOperation;
    const double rate = valueOf<double>(impl_->model, object, kNominalSampleRate).value_or(48000.0);
    {
        Impl::Lock lock(*impl_);
        const PipeWireMixes::Aggregate* a = impl_->mixes.aggregate(object);
        if (!a || !a->mix) return kStatusBadObject;
        // The graph runs at the smallest quantum its nodes ask for.
        if (!pwformat::latencyText(frames, rate)) return kStatusIllegalOperation;
        impl_->mixes.setFrames(object, frames);
        impl_->changed();
    }
    impl_->model.setProperty(object, address, frames);
    return kStatusOK;
}

OSStatus PipeWireTaps::claimApplication(const TapDescription& description, AudioObjectID& tap) {
    Impl& d = *impl_;
    // A description that cannot name a tap, or names only processes that are not there, never
    // reaches the server. A short player of the application may have ended since the description
    // was made: the copies still there are tapped.
    if (description.uuid.isEmpty()) return d.fail(kStatusIllegalOperation, "the tap has no identifier");
    std::set<std::int32_t> pids;
    for (AudioObjectID process : description.processes)
        if (auto pid = valueOf<std::int32_t>(d.model, process, kProcessPID)) pids.insert(*pid);
    // One that names its application waits for the application's next copy when none runs.
    const bool waits = !description.bundleIDs.empty() && !description.bundleIDs.front().isEmpty();
    if (pids.empty() && !waits) return d.fail(kStatusBadObject, "its process has ended");
    {
        // The loop thread marks the connection lost; the hardware connects again.
        Impl::Lock lock(d);
        if (!d.connected()) return d.fail(kStatusUnspecified, "no PipeWire server is connected");
    }
    Impl::Tap t;
    t.claim.pids = pids;
    for (std::int32_t pid : pids)
        if (std::string exe = PipeWireAppSinks::executableOf(pid); !exe.empty()) t.claim.executables.insert(exe);
    // The application's own name for itself, when the description gives it, names the sink: the
    // tap that waits for a copy and the copy's own tap then share it.
    t.claim.identity = waits ? description.bundleIDs.front().toStdString() : Impl::identityOf(pids);
    t.claim.waitsForCopies = waits;
    t.claim.keepsChosen = description.keepsChosenDevices;
    if (t.claim.identity.empty()) return d.fail(kStatusBadObject, "its processes have ended");
    t.channels = description.mono ? 1 : 2;
    t.uuid = description.uuid;

    const AudioObjectID id = d.model.addPlainObject();
    d.model.setProperty(id, {kName}, description.name);
    d.own(id);
    Impl::Lock lock(d);
    for (const auto& [other, o] : d.taps)
        if (o.uuid == description.uuid) {
            d.forget(id);
            return d.fail(kStatusIllegalOperation, "a tap with its identifier exists");
        }
    // Nothing reaches the server yet: the application's sink is made (or found) with the aggregate
    // that reads it, in the shape of the device it feeds.
    d.taps[id] = std::move(t);
    d.failure.clear();
    tap = id;
    return kStatusOK;
}

std::string PipeWireTaps::lastFailure() const { return impl_->failure; }

OSStatus PipeWireTaps::dropClaim(AudioObjectID tap) {
    Impl& d = *impl_;
    return d.destroyOwned(tap, [&d, tap] {
        auto it = d.taps.find(tap);
        if (it == d.taps.end()) return;
        d.tapGone(it->second);
        d.taps.erase(it);
    });
}

OSStatus PipeWireTaps::createAggregateDevice(const QVariantMap& description, AudioObjectID& device) {
    Impl& d = *impl_;
    PipeWireMixes::Aggregate a;
    std::vector<std::string> subDevices;  // node names
    StreamConfiguration out;
    QStringList subDeviceUIDs;
    for (const QVariant& v : description.value("subdevices").toList()) {
        const QString uid = v.toMap().value("uid").toString();
        const AudioObjectID sub = d.model.deviceWithUID(uid);
        const auto streams = valueOf<StreamConfiguration>(d.model, sub, kStreamConfiguration, kScopeOutput);
        if (!sub || !streams || !streams->totalChannels())
            return d.fail(kStatusBadObject, "its device " + uid.toStdString() + " is gone");
        subDevices.push_back(uid.toStdString());
        subDeviceUIDs << uid;
        out.channelsPerBuffer.push_back(streams->totalChannels());
    }
    const QVariantList taps = description.value("taps").toList();
    const QString clockUID = description.value("clock").toString();
    const AudioObjectID clock = d.model.deviceWithUID(clockUID);
    if (subDevices.empty() || taps.size() != 1 || !subDeviceUIDs.contains(clockUID))
        return d.fail(kStatusIllegalOperation, "the mix names no device, no clock or not one tap");
    const std::uint32_t clockChannels = out.channelsPerBuffer[std::size_t(subDeviceUIDs.indexOf(clockUID))];

    const double rate = valueOf<double>(d.model, clock, kNominalSampleRate).value_or(48000.0);
    const std::uint32_t frames = valueOf<std::uint32_t>(d.model, clock, kBufferFrameSize).value_or(1024);
    ValueRange range = valueOf<ValueRange>(d.model, clock, kBufferFrameSizeRange).value_or(ValueRange{32, 2048});
    // What the engine asks below it is raised to it (it clamps into the range); a write below is refused.
    range.minimum = std::min(std::max(range.minimum, double(pwformat::kSmallestSafeQuantum)), range.maximum);
    std::uint32_t tapChannels = 2;
    {
        Impl::Lock lock(d);
        if (!d.connected()) return d.fail(kStatusUnspecified, "no PipeWire server is connected");
        const QString uuid = taps.front().toMap().value("uid").toString();
        for (const auto& [id, t] : d.taps)
            if (t.uuid == uuid) {
                a.tap = id;
                tapChannels = t.channels;
            }
        if (!a.tap) return d.fail(kStatusBadObject, "its tap is gone");
    }
    StreamConfiguration in{{tapChannels}};  // the tap's mixdown, last and only input

    const AudioObjectID id = d.model.addPlainObject();
    d.own(id);
    auto put = [&](std::uint32_t selector, std::uint32_t scope, AudioObjectStore::Value v, bool settable = false) {
        d.model.setProperty(id, {selector, scope, kElementMain}, std::move(v), settable);
    };
    put(kDeviceUID, kScopeGlobal, description.value("uid").toString());
    put(kName, kScopeGlobal, description.value("name").toString());
    put(kTransportType, kScopeGlobal, kTransportAggregate);
    put(kNominalSampleRate, kScopeGlobal, rate);
    put(kBufferFrameSize, kScopeGlobal, frames, true);
    put(kBufferFrameSizeRange, kScopeGlobal, range);
    put(kDeviceIsAlive, kScopeGlobal, std::uint32_t(1));
    put(kFullSubDeviceList, kScopeGlobal, subDeviceUIDs);
    put(kStreamConfiguration, kScopeOutput, out);
    put(kStreamConfiguration, kScopeInput, in);
    put(kStreamFormat, kScopeOutput, StreamFormat::float32(rate, out.totalChannels()));
    put(kStreamFormat, kScopeInput, StreamFormat::float32(rate, in.totalChannels()));

    Impl::Lock lock(d);
    // A quantum the graph cannot run is refused before anything reaches the server.
    if (!pwformat::latencyText(frames, rate)) {
        d.forget(id);
        return d.fail(kStatusUnspecified, "the device asks for " + std::to_string(frames) + " frames at " +
                                              std::to_string(rate) + " Hz");
    }
    Impl::Tap& t = d.taps[a.tap];
    const std::string sinkName = PipeWireAppSinks::sinkName(t.claim.identity, clockUID.toStdString());
    if (!d.useSink(sinkName, t, rate, clockChannels, clockUID.toStdString())) {
        d.forget(id);
        return kStatusUnspecified;
    }
    a.sink = sinkName;
    a.graphFrames = frames;
    // The mix asks the graph for no quantum of its own until a buffer size is written on the
    // aggregate: it runs at the one its device's graph runs. Joining a graph whose players asked
    // for a longer one would shrink it under them as they play, and a PipeWire 0.3.65 stream whose
    // quantum shrinks can ask its application for a negative number of frames (pw-cat then writes
    // zeros far past its buffer, over the activation of the graph's driver, which stops the server).
    // Every channel of the sink reaches the mix, which folds them to the tap's.
    const std::vector<std::string> positions = d.sinks.place(sinkName)->positions;
    if (!d.mixes.create(id, std::move(a), subDevices, out.channelsPerBuffer, rate, tapChannels, positions, d.failure)) {
        d.forget(id);
        return kStatusUnspecified;
    }
    // The aggregate it took over (if any) plays its sink at unity until its procedure starts; any
    // other that still reads the sink plays it until this one has its frames, and falls silent in
    // that cycle (SinkTurn). The strips its application left on other devices play its procedures
    // while their sinks still carry sound: a stream still on its way from one of them is heard at
    // the fader's level there until it is in this one.
    d.mixes.follow([&d](const std::string& sink) { return d.sinks.identityOf(sink); });
    d.changed();  // its links, and the streams that started while no tap used the sink
    device = id;
    return kStatusOK;
}

OSStatus PipeWireTaps::destroyAggregateDevice(AudioObjectID device) {
    Impl& d = *impl_;
    return d.destroyOwned(device, [&d, device] {
        if (const PipeWireMixes::Aggregate* a = d.mixes.aggregate(device)) d.mixes.letGo(device, d.sinks.stays(a->sink));
        d.changed();
    });
}

OSStatus PipeWireTaps::createIOProc(AudioObjectID device, IOBlock block, IOProcID& proc) {
    Impl& d = *impl_;
    if (!block) return kStatusIllegalOperation;
    Impl::Lock lock(d);
    PipeWireMixes::Aggregate* a = d.mixes.aggregate(device);
    if (!a || !a->render) return kStatusBadObject;
    for (auto& slot : a->render->procs) {
        if (slot.id != 0) continue;
        slot.block = std::move(block);
        slot.id = d.nextProc++;
        proc = slot.id;
        return kStatusOK;
    }
    return kStatusUnspecified;
}

OSStatus PipeWireTaps::destroyIOProc(AudioObjectID device, IOProcID proc) {
    if (const OSStatus status = impl_->stopSlot(device, proc); status != kStatusOK) return status;
    return impl_->withSlot(device, proc, [](PipeWireMixes::Aggregate&, Render::Slot& slot) {
        slot.block = nullptr;
        slot.id = 0;
        return kStatusOK;
    });
}

OSStatus PipeWireTaps::runProcedure(AudioObjectID device, IOProcID proc) {
    Impl& d = *impl_;
    return d.withSlot(device, proc, [&d](PipeWireMixes::Aggregate& a, Render::Slot& slot) {
        if (a.dead || !d.connected()) return kStatusUnspecified;
        slot.running.store(true, std::memory_order_release);
        a.render->passThrough.store(false, std::memory_order_relaxed);
        return kStatusOK;
    });
}

OSStatus PipeWireTaps::stopProcedure(AudioObjectID device, IOProcID proc) { return impl_->stopSlot(device, proc); }

}  // namespace quellor
