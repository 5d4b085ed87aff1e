/*
 * Mirrors the PipeWire server as objects in an AudioObjectStore and serves the AudioHardware calls
 * from that store. PipeWireConnection reports nodes, removals, defaults, the clock and loss from
 * PipeWire's thread; each report is posted to the main thread and applied there only if the
 * hardware is alive and the report's generation matches the current connection. Devices are keyed
 * by node serial in devices_ and deviceObjects_, which share mutex_ with connection_ because
 * writes arrive from other threads. Streams are grouped by pid into process objects. Writes to
 * defaults, volume and mute go to the server rather than the store, while taps, aggregates and IO
 * procedures are handed to PipeWireTaps.
 */
#include "platform/PipeWireHardware.h"

#include <cstring>

namespace quellor {

using namespace hal;

PipeWireHardware::PipeWireHardware() = default;

PipeWireHardware::~PipeWireHardware() {
    // The taps put back what they changed while the connection is still up; then PipeWire's
    // thread stops: nothing is posted from here on, and what was posted finds the liveness token
    // gone.
    taps_.detach();
    // The connection is dropped under mutex_, so a write on another thread that takes the lock
    // finds either a working connection or null.
    std::lock_guard lock(mutex_);
    connection_.reset();
}

// A failed start schedules no retry; only connectionLost() starts the reconnect cycle.
bool PipeWireHardware::start() { return connect(); }

void PipeWireHardware::prepareToReleaseTaps() { taps_.prepareToRelease(); }

void PipeWireHardware::releaseTaps() { taps_.detach(); }

bool PipeWireHardware::connected() const {
    std::lock_guard lock(mutex_);
    return connection_ != nullptr;
}

bool PipeWireHardware::connect() {
    // The number is stored only once the connection exists. For example, the first connect tags
    // reports 1 and stores 1; a loss bumps generation_ to 2, so reports still queued with 1 are
    // dropped; the reconnect then uses 3.
    const std::uint64_t generation = generation_ + 1;
    // Each report hops to the main thread; one from an earlier connection is dropped there.
    auto onMain = [this, weak = alive_.weak(), generation](auto fn) {
        Scheduler::current().post([this, weak, generation, fn = std::move(fn)] {
            // weak.lock() fails once alive_ is gone, so a report queued before the hardware was
            // destroyed does nothing.
            if (!weak.lock() || generation != generation_) return;
            fn();
        });
    };
    PipeWireConnection::Events events{
        [onMain, this](const PipeWireNode& node) { onMain([this, node] { applyNode(node); }); },
        [onMain, this](std::uint64_t serial) { onMain([this, serial] { removeNode(serial); }); },
        [onMain, this](const std::string& sink, const std::string& source) {
            onMain([this, sink, source] {
                defaultSink_ = sink;
                defaultSource_ = source;
                applyDefaults();
            });
        },
        [onMain, this](const PipeWireClock& clock) {
            onMain([this, clock] {
                clock_ = clock;
                applyClock();
            });
        },
        [onMain, this] { onMain([this] { connectionLost(); }); },
    };
    // The taps' guest is handed to the same connection, so taps and devices share one server
    // session.
    auto connection = PipeWireConnection::connect(std::move(events), &taps_.guest());
    if (!connection) return false;
    // connection_ and generation_ are published under the lock that the writers in setPropertyData
    // take.
    std::lock_guard lock(mutex_);
    generation_ = generation;
    connection_ = std::move(connection);
    return true;
}

// --- Reports from the server ---

void PipeWireHardware::applyNode(const PipeWireNode& node) {
    if (node.isDevice())
        applyDevice(node);
    else
        applyStream(node);
}

void PipeWireHardware::applyDevice(const PipeWireNode& node) {
    // A sink becomes an output device and anything else an input. The other scope is emptied
    // further down, so each device shows only one direction.
    const std::uint32_t scope = node.kind == PipeWireNode::Kind::Sink ? kScopeOutput : kScopeInput;
    const std::uint32_t other = scope == kScopeOutput ? kScopeInput : kScopeOutput;
    StreamConfiguration streams;
    // With a channel count of 0 the configuration stays empty, and applyDefaults will not pick the
    // device as a default.
    if (node.channels) streams.channelsPerBuffer = {node.channels};
    AudioObjectID id = 0;
    {
        // devices_ is updated before the object exists, so setPropertyData and applyClock always
        // find a node for every serial in deviceObjects_.
        std::lock_guard lock(mutex_);
        devices_[node.serial] = node;
        auto it = deviceObjects_.find(node.serial);
        if (it != deviceObjects_.end()) id = it->second;
    }
    // An id of 0 means the device's first report, which builds a new object. Later reports only
    // update the properties of the existing one.
    if (!id) {
        SimulatedDevice d;
        d.uid = QString::fromStdString(node.name);
        d.name = QString::fromStdString(node.description);
        d.transport = transportFor(node);
        SimulatedDevice::Scope& own = scope == kScopeOutput ? d.output : d.input;
        own.streams = streams;
        if (std::uint32_t source = dataSourceFor(node)) own.dataSource = source;
        d.sampleRate = clock_.rate;
        d.bufferFrameSize = clock_.quantum;
        d.bufferFrameSizeRange = {double(clock_.minQuantum), double(clock_.maxQuantum)};
        d.runningSomewhere = node.running;
        id = model_.addDevice(d);
        // The clock belongs to the whole desktop: nobody sets it through one device.
        model_.setSettable(id, {kNominalSampleRate}, false);
        model_.setSettable(id, {kBufferFrameSize}, false);
        {
            std::lock_guard lock(mutex_);
            deviceObjects_[node.serial] = id;
        }
        const bool output = scope == kScopeOutput;
        log_.notice("Device %u: %s (%s), %u out / %u in", id, qPrintable(d.name), qPrintable(d.uid),
                    output ? node.channels : 0u, output ? 0u : node.channels);
    } else {
        model_.setProperty(id, {kName}, QString::fromStdString(node.description));
        model_.setProperty(id, {kTransportType}, transportFor(node));
        // A data source of 0 means none, so the property is removed rather than left stale.
        if (std::uint32_t source = dataSourceFor(node))
            model_.setProperty(id, {kDataSource, scope}, source);
        else
            model_.removeProperty(id, {kDataSource, scope});
        model_.setProperty(id, {kStreamConfiguration, scope}, streams);
        // The stream format needs a channel count; its rate is the clock's last reported rate.
        if (node.channels)
            model_.setProperty(id, {kStreamFormat, scope}, StreamFormat::float32(clock_.rate, node.channels));
        model_.setProperty(id, {kDeviceIsRunningSomewhere}, std::uint32_t(node.running));
    }
    model_.setProperty(id, {kStreamConfiguration, other}, StreamConfiguration{});
    model_.setProperty(id, {kLatency, scope}, latencyFrames(node.latency, clock_.quantum, clock_.rate));
    // The controls are settable only when the node is writable. They are removed when the node has
    // none, so a device that loses its controls shows none.
    if (!node.channelVolumes.empty())
        model_.setProperty(id, {kVirtualMainVolume, scope}, cubicVolume(node.channelVolumes), node.writable);
    else
        model_.removeProperty(id, {kVirtualMainVolume, scope});
    if (node.mute)
        model_.setProperty(id, {kMute, scope}, std::uint32_t(*node.mute), node.writable);
    else
        model_.removeProperty(id, {kMute, scope});
    // Defaults are re-evaluated because the default may name this device before it existed, or
    // before it had channels.
    applyDefaults();
}

void PipeWireHardware::applyStream(const PipeWireNode& node) {
    const bool playback = node.kind == PipeWireNode::Kind::PlaybackStream;
    std::int32_t previous = 0;
    if (auto it = streams_.find(node.serial); it != streams_.end()) previous = it->second.pid;
    // Only a running playback stream counts as playing, and only a running non-playback stream
    // counts as recording.
    streams_[node.serial] = Stream{node.pid, playback && node.running, !playback && node.running, node.chosenSink};
    // When a serial moves to another pid, the old process is refreshed too, so it loses the stream
    // and its object goes if that was its last one.
    if (previous && previous != node.pid) refreshProcess(previous);
    refreshProcess(node.pid);
}

void PipeWireHardware::removeNode(std::uint64_t serial) {
    // Serials are looked up among the streams first; anything else is treated as a device.
    if (auto it = streams_.find(serial); it != streams_.end()) {
        const std::int32_t pid = it->second.pid;
        streams_.erase(it);
        refreshProcess(pid);
        return;
    }
    AudioObjectID id = 0;
    {
        std::lock_guard lock(mutex_);
        devices_.erase(serial);
        if (auto it = deviceObjects_.find(serial); it != deviceObjects_.end()) {
            id = it->second;
            deviceObjects_.erase(it);
        }
    }
    if (!id) return;
    log_.notice("Device %u is gone", id);
    model_.removeDevice(id);
    // The object store picks a fallback default of its own; the session manager's word counts.
    applyDefaults();
}

// One process object per process that owns streams; it plays (records) while one of them does.
void PipeWireHardware::refreshProcess(std::int32_t pid) {
    // A pid of 0 or less has no process object.
    if (pid <= 0) return;
    bool any = false, playing = false, recording = false;
    QStringList chosen;
    for (const auto& [serial, s] : streams_) {
        if (s.pid != pid) continue;
        any = true;
        playing = playing || s.playing;
        recording = recording || s.recording;
        if (!s.chosenSink.empty()) chosen << QString::fromStdString(s.chosenSink);
    }
    // Sorting and removing duplicates makes the list independent of serial order. For example,
    // streams choosing "B", "A" and "B" give ["A", "B"].
    chosen.sort();
    chosen.removeDuplicates();
    auto it = processObjects_.find(pid);
    if (!any) {
        if (it != processObjects_.end()) {
            model_.removeProcess(it->second);
            processObjects_.erase(it);
        }
    } else if (it == processObjects_.end()) {
        SimulatedProcess p;
        p.pid = pid;
        p.runningOutput = playing;
        p.runningInput = recording;
        // The running flags come with the new object; the devices list is set right after, as it
        // is on the update path.
        it = processObjects_.emplace(pid, model_.addProcess(p)).first;
        model_.setProperty(it->second, {kProcessDevices, kScopeOutput}, chosen);
    } else {
        model_.setProcessRunning(it->second, playing, recording);
        model_.setProperty(it->second, {kProcessDevices, kScopeOutput}, chosen);
    }
}

void PipeWireHardware::applyDefaults() {
    // The lambda gives a device id only when the device has at least one channel in that scope. An
    // empty name, or a device without channels there, gives 0.
    auto deviceNamed = [&](const std::string& name, std::uint32_t scope) -> AudioObjectID {
        if (name.empty()) return 0;
        AudioObjectID id = model_.deviceWithUID(QString::fromStdString(name));
        auto streams = model_.property(id, {kStreamConfiguration, scope});
        return streams && std::get<StreamConfiguration>(*streams).totalChannels() ? id : 0;
    };
    model_.setDefaultOutputDevice(deviceNamed(defaultSink_, kScopeOutput));
    model_.setDefaultInputDevice(deviceNamed(defaultSource_, kScopeInput));
}

void PipeWireHardware::applyClock() {
    // The lambda works on copies taken under the lock, so the store is updated without holding
    // mutex_.
    std::map<std::uint64_t, PipeWireNode> devices;
    std::map<std::uint64_t, AudioObjectID> objects;
    {
        std::lock_guard lock(mutex_);
        devices = devices_;
        objects = deviceObjects_;
    }
    for (const auto& [serial, id] : objects) {
        const PipeWireNode& node = devices.at(serial);
        model_.setNominalSampleRate(id, clock_.rate);
        model_.setProperty(id, {kBufferFrameSize}, clock_.quantum);
        model_.setProperty(id, {kBufferFrameSizeRange}, ValueRange{double(clock_.minQuantum), double(clock_.maxQuantum)});
        model_.setProperty(id, {kLatency, node.kind == PipeWireNode::Kind::Sink ? kScopeOutput : kScopeInput},
                           latencyFrames(node.latency, clock_.quantum, clock_.rate));
    }
}

void PipeWireHardware::connectionLost() {
    log_.error("The PipeWire server went away; reconnecting every %g s", kReconnectSeconds);
    taps_.detach();
    // The connection is moved out under the lock and destroyed after the lock is released. The
    // generation bump makes every report still queued from it drop.
    std::unique_ptr<PipeWireConnection> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(connection_);
        ++generation_;
        devices_.clear();
        deviceObjects_.clear();
    }
    old.reset();
    streams_.clear();
    for (const auto& [pid, id] : processObjects_) model_.removeProcess(id);
    processObjects_.clear();
    // The store's device list is swept whole, on top of the maps, so no device object survives the
    // loss.
    for (AudioObjectID id : model_.deviceIDs()) model_.removeDevice(id);
    defaultSink_.clear();
    defaultSource_.clear();
    // Both default names are now empty, so both defaults become 0.
    applyDefaults();
    scheduleReconnect();
}

void PipeWireHardware::scheduleReconnect() {
    // reconnect_ holds the pending retry, and the guard voids it once the hardware is gone. A
    // failed attempt schedules the next one, one kReconnectSeconds later each time.
    reconnect_.set(Scheduler::current().after(kReconnectSeconds, alive_.guard([this] {
        reconnect_.clear();
        if (connect())
            log_.notice("Connected to the PipeWire server again");
        else
            scheduleReconnect();
    })));
}

// --- AudioHardware ---

OSStatus PipeWireHardware::propertyDataSize(AudioObjectID object, const PropertyAddress& address,
                                            std::uint32_t& size) {
    return model_.propertyDataSize(object, address, size);
}

OSStatus PipeWireHardware::propertyData(AudioObjectID object, const PropertyAddress& address, std::uint32_t& ioSize,
                                        void* data) {
    return model_.propertyData(object, address, ioSize, data);
}

OSStatus PipeWireHardware::propertyObject(AudioObjectID object, const PropertyAddress& address, QVariant& value) {
    return model_.propertyObject(object, address, value);
}

OSStatus PipeWireHardware::isPropertySettable(AudioObjectID object, const PropertyAddress& address, bool& settable) {
    return model_.isPropertySettable(object, address, settable);
}

OSStatus PipeWireHardware::addPropertyListener(AudioObjectID object, const PropertyAddress& address,
                                               PropertyListener listener, ListenerToken& token) {
    return model_.addPropertyListener(object, address, std::move(listener), token);
}

OSStatus PipeWireHardware::removePropertyListener(AudioObjectID object, const PropertyAddress& address,
                                                  ListenerToken token) {
    return model_.removePropertyListener(object, address, token);
}

OSStatus PipeWireHardware::setPropertyData(AudioObjectID object, const PropertyAddress& address, std::uint32_t size,
                                           const void* data) {
    const bool isDefault = object == kSystemObject &&
                           (address.selector == kDefaultOutputDevice || address.selector == kDefaultInputDevice);
    const bool isControl = address.selector == kVirtualMainVolume || address.selector == kMute;
    // Tap-owned objects go to the taps whatever the selector.
    if (taps_.owns(object)) return taps_.setPropertyData(object, address, size, data);
    // Everything else is either not settable or not there: the object store answers that.
    if (!isDefault && !isControl) return model_.setPropertyData(object, address, size, data);
    // Defaults and controls both take one 4-byte word: a device id, a mute flag, or the bits of a
    // float volume.
    if (size != 4) return kStatusBadPropertySize;
    std::uint32_t word = 0;
    std::memcpy(&word, data, 4);

    if (isDefault) {
        const bool sink = address.selector == kDefaultOutputDevice;
        std::lock_guard lock(mutex_);
        // The device whose object id equals the word must be a sink for the output default (a
        // source for the input default) and have channels; otherwise the loop breaks and the write
        // is refused. The store changes only when the server reports the new default.
        for (const auto& [serial, id] : deviceObjects_) {
            if (id != word) continue;
            const PipeWireNode& node = devices_.at(serial);
            if ((node.kind == PipeWireNode::Kind::Sink) != sink || !node.channels) break;
            if (!connection_ || !connection_->setConfiguredDefault(sink, node.name)) return kStatusUnspecified;
            return kStatusOK;
        }
        return kStatusIllegalOperation;
    }

    bool settable = false;
    // The store answers settable only for controls it was given as writable, which follows
    // node.writable.
    if (OSStatus status = model_.isPropertySettable(object, address, settable); status != kStatusOK) return status;
    if (!settable) return kStatusIllegalOperation;
    std::lock_guard lock(mutex_);
    for (const auto& [serial, id] : deviceObjects_) {
        if (id != object) continue;
        if (!connection_) return kStatusUnspecified;
        bool sent = false;
        if (address.selector == kMute) {
            sent = connection_->setNodeProps(serial, std::nullopt, word != 0);
        } else {
            float level = 0;
            // The word's bits are read as a float. channelVolumesFor turns that level into
            // per-channel volumes from the node's current ones.
            std::memcpy(&level, &word, 4);
            sent = connection_->setNodeProps(serial, channelVolumesFor(devices_.at(serial).channelVolumes, level),
                                             std::nullopt);
        }
        // The model is not touched here; the new value reads back once the server reports the
        // node's Props.
        return sent ? kStatusOK : kStatusBadObject;
    }
    return kStatusBadObject;
}

// Taps, aggregates and IO procedures are handled entirely by PipeWireTaps.
OSStatus PipeWireHardware::createProcessTap(const TapDescription& description, AudioObjectID& tap) {
    return taps_.claimApplication(description, tap);
}
OSStatus PipeWireHardware::destroyProcessTap(AudioObjectID tap) { return taps_.dropClaim(tap); }
QString PipeWireHardware::lastFailure() const { return QString::fromStdString(taps_.lastFailure()); }
OSStatus PipeWireHardware::createAggregateDevice(const QVariantMap& description, AudioObjectID& device) {
    return taps_.createAggregateDevice(description, device);
}
OSStatus PipeWireHardware::destroyAggregateDevice(AudioObjectID device) { return taps_.destroyAggregateDevice(device); }
OSStatus PipeWireHardware::createIOProc(AudioObjectID device, IOBlock block, IOProcID& proc) {
    return taps_.createIOProc(device, std::move(block), proc);
}
OSStatus PipeWireHardware::destroyIOProc(AudioObjectID device, IOProcID proc) { return taps_.destroyIOProc(device, proc); }
OSStatus PipeWireHardware::startDevice(AudioObjectID device, IOProcID proc) { return taps_.runProcedure(device, proc); }
OSStatus PipeWireHardware::stopDevice(AudioObjectID device, IOProcID proc) { return taps_.stopProcedure(device, proc); }

}  // namespace quellor
