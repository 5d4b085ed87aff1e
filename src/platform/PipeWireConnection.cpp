/*
 * Holds the connection to the PipeWire server and keeps a record for each registry object it
 * needs: audio nodes, the ports of device nodes, audio cards, clients, and the "default" and
 * "settings" metadata. When a global arrives, bindGlobal() binds a proxy, adds a listener and
 * subscribes to params. Info and param events then fill the record and call report(), which sends
 * a merged copy of a node through Events. A node is reported only once its info has come and the
 * sync sent at binding has come back (coreDone). The optional guest hears of globals, removals,
 * syncs, "default" metadata and stream changes, and its targetsBefore() outranks the metadata when
 * a stream's chosen sink is worked out. setNodeProps() and setConfiguredDefault() take the loop's
 * lock themselves; the other accessors only read the records.
 */
#include "platform/PipeWireConnection.h"

#include "platform/PipeWireDict.h"
#include "platform/PipeWireLoop.h"
#include "platform/PipeWireParams.h"
#include "platform/PipeWireRouting.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/param/param.h>
#include <spa/utils/json.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace quellor {

namespace {

// The entries of a JSON-like list such as "[ FL FR ]".
std::uint32_t listLength(const std::string& list) {
    spa_json outer, inner;
    spa_json_init(&outer, list.data(), list.size());
    // Anything that does not open as an array counts 0 entries, so a node without audio.position
    // gets positions = 0 and report() falls back to the other channel counts.
    if (spa_json_enter_array(&outer, &inner) <= 0) return 0;
    std::uint32_t n = 0;
    const char* value;
    while (spa_json_next(&inner, &value) > 0) ++n;
    return n;
}

// The "name" member of a metadata value such as { "name": "alsa_output.pci" }.
std::string nameMember(const char* json) {
    // A null value, as the metadata sends when a key is deleted, gives an empty name;
    // metadataProperty() then stores the default as unset.
    if (!json) return {};
    spa_json outer, object;
    spa_json_init(&outer, json, std::strlen(json));
    if (spa_json_enter_object(&outer, &object) <= 0) return {};
    char key[64];
    // Walks the key/value pairs: each key is read as a string, and when the key is not "name" its
    // value is stepped over with spa_json_next(), so the next read lands on the following key.
    while (spa_json_get_string(&object, key, sizeof key) > 0) {
        if (std::strcmp(key, "name") == 0) {
            char value[512];
            // A value that cannot be read as a string gives an empty name rather than going on to
            // later keys.
            return spa_json_get_string(&object, value, sizeof value) > 0 ? std::string(value) : std::string();
        }
        const char* skip;
        if (spa_json_next(&object, &skip) <= 0) break;
    }
    return {};
}

// Any other media class gives nullopt, and bindGlobal() then never binds the node, so it never
// appears in nodes, reports or serial lookups.
std::optional<PipeWireNode::Kind> kindOf(const std::string& mediaClass) {
    if (mediaClass == "Audio/Sink") return PipeWireNode::Kind::Sink;
    if (mediaClass == "Audio/Source") return PipeWireNode::Kind::Source;
    if (mediaClass == "Stream/Output/Audio") return PipeWireNode::Kind::PlaybackStream;
    if (mediaClass == "Stream/Input/Audio") return PipeWireNode::Kind::RecordingStream;
    return std::nullopt;
}

}  // namespace

// Impl is the loop itself (it uses the registry, core and loop it inherits) together with the
// records of every bound object, each keyed by registry id.
struct PipeWireConnection::Impl : PipeWireLoop {
    // Not copyable, because the record's address is the callback data given to its listener, and
    // the hook inside it is linked into the proxy's listener list.
    struct Bound {
        Impl* owner = nullptr;
        std::uint32_t id = 0;
        pw_proxy* proxy = nullptr;
        spa_hook objectListener{};

        Bound() = default;
        Bound(const Bound&) = delete;
        Bound& operator=(const Bound&) = delete;
        // The listener goes before the proxy it listens to.
        virtual ~Bound() {
            // link.next is set only once a listener was added, so a record whose hook was never
            // linked skips the removal.
            if (objectListener.link.next) spa_hook_remove(&objectListener);
            if (proxy) pw_proxy_destroy(proxy);
        }
    };
    struct Node : Bound {
        PipeWireNode node;
        std::uint32_t clientId = 0;
        std::int32_t appPid = 0;
        std::uint32_t positions = 0;    // entries of audio.position
        std::string position;           // audio.position as the node says it
        std::uint32_t propChannels = 0; // audio.channels
        std::uint32_t mapChannels = 0;  // entries of the Props channel map
        std::uint32_t deviceId = 0;     // the card device behind the node; 0 for none
        // Stays -1 while "card.profile.device" is missing; routeOf() then finds no route.
        std::int32_t profileDevice = -1;  // which of the card's profile devices the node is
        bool seen = false;              // info arrived
        // A stream of the PulseAudio server's has told its buffer attributes: the server has
        // answered the application that asked for it.
        bool pulseAnswered = false;
        // Reported only once the answer to a sync sent after the subscription has come: by then
        // the node's current params are here too, so it never shows first without the volume
        // controls it has.
        int syncSeq = -1;
        // Set by coreDone() when syncSeq comes back; from then on report() may send the node.
        bool settled = false;
        // A stream that only watches levels (the desktop's own meters): no application's sound.
        bool levelMeter = false;
        // A stream's own "target.object" and "node.target": where its application asked it to play.
        std::optional<std::string> ownObject, ownNode;
        // A playback stream's channel positions, from its Format param; empty while unknown.
        std::vector<std::string> streamPositions;
        // A level meter is never reported, however complete its record is.
        bool reportable() const { return seen && settled && !levelMeter; }
    };
    struct Port : Bound {
        // The registry id of the node the port belongs to; portParam() looks it up on each event,
        // so a port outliving its node is simply ignored.
        std::uint32_t nodeId = 0;
        bool input = true;
    };
    struct Device : Bound {
        std::map<std::int32_t, PipeWireRoute> routes;  // by profile device
        std::string bus, formFactor, iconName;         // what the card says of itself
    };
    struct Client : Bound {
        // Both pids are overwritten by each learn(), first from the global's properties, then from
        // each info that carries properties.
        std::int32_t secPid = 0;
        std::int32_t appPid = 0;
        bool ofPulseServer = false;  // made by the PulseAudio server for one of its applications

        // From the global's properties first (a stream's node may come before the client's info),
        // then from the info's.
        void learn(const spa_dict* props) {
            secPid = std::int32_t(dictNumber(props, PW_KEY_SEC_PID));
            appPid = std::int32_t(dictNumber(props, PW_KEY_APP_PROCESS_ID));
            ofPulseServer = dictText(props, PW_KEY_CLIENT_API) == "pipewire-pulse";
        }
    };
    struct Metadata : Bound {
        // False means the "settings" metadata; only these two names are ever bound.
        bool isDefault = false;
    };

    Events events;
    Guest* guest = nullptr;
    // Only nodes whose media class kindOf() knows; keyed by registry id, which the server may hand
    // out again after a removal.
    std::map<std::uint32_t, std::unique_ptr<Node>> nodes;
    std::map<std::uint32_t, std::unique_ptr<Client>> clients;
    std::map<std::uint32_t, std::unique_ptr<Metadata>> metadata;
    std::map<std::uint32_t, std::unique_ptr<Device>> devices;
    std::map<std::uint32_t, std::unique_ptr<Port>> ports;
    // The node names taken from "default.audio.sink" and "default.audio.source" on the core
    // subject; empty when unset.
    std::string defaultSink, defaultSource;
    // The "default" metadata's "target.object" and "target.node" of each subject.
    std::map<std::uint32_t, std::pair<std::optional<std::string>, std::optional<std::string>>> targets;
    // Key/values of the "settings" metadata on the core subject only, read by reportClock().
    std::map<std::string, std::string> settings;
    PipeWireClock clock;
    // Set on the first broken-pipe error so that the guest and events.lost hear of the loss only
    // once.
    bool lost = false;

    ~Impl() {
        // The loop thread stops before any record goes, so no event callback can reach a record
        // while it is being destroyed. Each record's destructor then removes its listener and
        // destroys its proxy before close() runs.
        if (loop) pw_thread_loop_stop(loop);
        ports.clear();
        nodes.clear();
        devices.clear();
        clients.clear();
        metadata.clear();
        close();
    }

    // --- Reporting ---

    void report(Node& n) {
        // report() sends a copy, so the stored record keeps its raw fields; nothing leaves before
        // the record is reportable.
        if (!n.reportable()) return;
        PipeWireNode copy = n.node;
        // audio.channels wins, then the entries of audio.position, then the Props channel map:
        // with propChannels 0 and position "[ FL FR ]" the copy says 2 channels.
        copy.channels = n.propChannels ? n.propChannels : n.positions ? n.positions : n.mapChannels;
        if (!copy.isDevice()) {
            copy.pid = processOf(n);
            if (copy.kind == PipeWireNode::Kind::PlaybackStream) copy.chosenSink = chosenSinkOf(n);
        } else {
            // The card's bus, form factor and icon; ALSA nodes name none of these themselves.
            if (auto device = devices.find(n.deviceId); n.deviceId && device != devices.end()) {
                // A bus the node names itself is kept; only an empty one takes the card's.
                if (copy.bus.empty()) copy.bus = device->second->bus;
                copy.formFactor = device->second->formFactor;
                copy.iconName = device->second->iconName;
            }
            if (const PipeWireRoute* route = routeOf(n)) {
                copy.portType = route->portType;
                copy.portName = route->name;
                // A card's volume is the route's: that is what the desktop's controls show and set.
                if (route->volumes.channelVolumes) copy.channelVolumes = *route->volumes.channelVolumes;
                if (route->volumes.mute) copy.mute = route->volumes.mute;
            }
        }
        if (events.nodeChanged) events.nodeChanged(copy);
        // The guest hears of a stream after events.nodeChanged has had the copy.
        if (!copy.isDevice() && guest) guest->streamChanged(n.id);
    }

    // The device sink a stream chose (routing::chosenDevice); empty when it follows the default.
    std::string chosenSinkOf(const Node& n) const {
        routing::StreamAims aims;
        // For a stream the guest holds, the metadata shows the guest's target, so the targets it
        // had before stand in for the metadata's; other streams use the "default" metadata's
        // target.object and target.node.
        if (auto before = guest ? guest->targetsBefore(n.id) : std::nullopt) {
            aims.metadataObject = before->first;
            aims.metadataNode = before->second;
        } else if (auto t = targets.find(n.id); t != targets.end()) {
            aims.metadataObject = t->second.first;
            aims.metadataNode = t->second.second;
        }
        aims.ownObject = n.ownObject;
        aims.ownNode = n.ownNode;
        std::vector<routing::NamedNode> named;
        // Every bound node is offered by id, serial and name, flagged as a sink or not, and
        // routing::chosenDevice() matches the aims against them.
        for (const auto& [id, other] : nodes)
            named.push_back({id, other->node.serial, other->node.name, other->node.kind == PipeWireNode::Kind::Sink});
        return routing::chosenDevice(aims, named);
    }

    std::int32_t processOf(const Node& n) const {
        // A stream whose client is not bound yet passes zero pids and no PulseAudio flag, leaving
        // only the node's own application pid.
        const Client* c = clientFor(n.clientId);
        return streamProcessID(c ? c->secPid : 0, c ? c->appPid : 0, c && c->ofPulseServer, n.appPid);
    }

    const PipeWireRoute* routeOf(const Node& n) const {
        // nullptr when the node has no card, no profile device, a card not bound yet, or no Route
        // param yet for that profile device.
        if (!n.deviceId || n.profileDevice < 0) return nullptr;
        auto device = devices.find(n.deviceId);
        if (device == devices.end()) return nullptr;
        auto route = device->second->routes.find(n.profileDevice);
        return route == device->second->routes.end() ? nullptr : &route->second;
    }

    const Client* clientFor(std::uint32_t id) const {
        auto it = clients.find(id);
        return it == clients.end() ? nullptr : it->second.get();
    }

    void reportClock() {
        // A missing key, or text strtoul cannot read, gives 0, which every field below treats as
        // "not given".
        auto value = [&](const char* key) -> std::uint32_t {
            auto it = settings.find(key);
            return it == settings.end() ? 0 : std::uint32_t(std::strtoul(it->second.c_str(), nullptr, 10));
        };
        PipeWireClock next = clock;
        // A forced value outranks the plain one: with clock.rate "48000" and clock.force-rate
        // "44100" the rate is 44100; with force-rate "0" it falls back to 48000. A field left 0 by
        // both keeps its previous value.
        if (auto rate = value("clock.force-rate") ? value("clock.force-rate") : value("clock.rate")) next.rate = rate;
        if (auto q = value("clock.force-quantum") ? value("clock.force-quantum") : value("clock.quantum")) next.quantum = q;
        if (auto q = value("clock.min-quantum")) next.minQuantum = q;
        if (auto q = value("clock.max-quantum")) next.maxQuantum = q;
        // events.clockChanged fires only when some field actually moved.
        if (next == clock) return;
        clock = next;
        if (events.clockChanged) events.clockChanged(clock);
    }

    // --- Node events ---

    static void nodeInfo(void* data, const pw_node_info* info) {
        auto& n = *static_cast<Node*>(data);
        // Properties are re-read only when the props bit is set; the running state is refreshed on
        // every info.
        if (info->change_mask & PW_NODE_CHANGE_MASK_PROPS) {
            const spa_dict* p = info->props;
            n.node.name = dictText(p, PW_KEY_NODE_NAME);
            n.node.description = dictText(p, PW_KEY_NODE_DESCRIPTION);
            // The description falls back to node.nick, then to node.name, so it is never empty
            // when the node has a name.
            if (n.node.description.empty()) n.node.description = dictText(p, PW_KEY_NODE_NICK);
            if (n.node.description.empty()) n.node.description = n.node.name;
            n.node.api = dictText(p, PW_KEY_DEVICE_API);
            n.node.bus = dictText(p, PW_KEY_DEVICE_BUS);
            n.node.profileName = dictText(p, "device.profile.name");
            n.node.rate = std::uint32_t(dictNumber(p, PW_KEY_AUDIO_RATE));
            n.propChannels = std::uint32_t(dictNumber(p, PW_KEY_AUDIO_CHANNELS));
            n.position = dictText(p, "audio.position");
            n.positions = listLength(n.position);
            n.clientId = std::uint32_t(dictNumber(p, PW_KEY_CLIENT_ID));
            n.appPid = std::int32_t(dictNumber(p, PW_KEY_APP_PROCESS_ID));
            // Only a stream can be a level meter, and only when stream.monitor is exactly "true".
            n.levelMeter = !n.node.isDevice() && dictText(p, PW_KEY_STREAM_MONITOR) == "true";
            n.deviceId = std::uint32_t(dictNumber(p, PW_KEY_DEVICE_ID));
            // Set once the pulse.attr.tlength property appears on the node; awaitsPulseAnswer()
            // reads it.
            n.pulseAnswered = !dictText(p, "pulse.attr.tlength").empty();
            // An empty property counts as absent, so a stream with target.object "" has no own
            // aim.
            auto own = [p](const char* key) -> std::optional<std::string> {
                const std::string v = dictText(p, key);
                return v.empty() ? std::nullopt : std::optional<std::string>(v);
            };
            n.ownObject = own(PW_KEY_TARGET_OBJECT);
            n.ownNode = own("node.target");
            const std::string profileDevice = dictText(p, "card.profile.device");
            // strtol of text that is not a number gives 0, which selects profile device 0.
            n.profileDevice = profileDevice.empty() ? -1 : std::int32_t(std::strtol(profileDevice.c_str(), nullptr, 10));
        }
        n.node.running = info->state == PW_NODE_STATE_RUNNING;
        n.seen = true;
        // report() returns at once while the node is not reportable, so early infos only fill the
        // record.
        n.owner->report(n);
        // The guest places a new stream as soon as its properties tell where it was aimed, before
        // the session manager links it: a round trip before the node is reported.
        if (!n.reportable() && !n.node.isDevice() && n.owner->guest) n.owner->guest->streamChanged(n.id);
    }

    static void nodeParam(void* data, int seq, std::uint32_t id, std::uint32_t index, std::uint32_t next,
                          const spa_pod* param) {
        auto& n = *static_cast<Node*>(data);
        // A null Format param (the format was cleared) sets empty positions; a report goes out
        // only when the positions actually changed.
        if (id == SPA_PARAM_Format) {
            auto positions = param ? readFormatPositions(param, SPA_POD_SIZE(param)) : std::nullopt;
            if (positions.value_or(std::vector<std::string>{}) == n.streamPositions) return;
            n.streamPositions = positions.value_or(std::vector<std::string>{});
            n.owner->report(n);
            return;
        }
        // Every other param, and a null Props, is ignored.
        if (id != SPA_PARAM_Props || !param) return;
        auto volumes = readPropsParam(param, SPA_POD_SIZE(param));
        // An adapter lists the Props of its parts one by one: the volumes are those of the part
        // that has them.
        if (!volumes || !volumes->channelVolumes) return;
        n.node.channelVolumes = *volumes->channelVolumes;
        n.node.mute = volumes->mute;
        // A part that reports no channel map keeps the count learned earlier.
        if (volumes->mapChannels) n.mapChannels = volumes->mapChannels;
        n.owner->report(n);
    }

    // --- Port events ---

    // A sink's latency is what its input ports report for playback; a source's, what its output
    // ports report for capture.
    static void portParam(void* data, int seq, std::uint32_t id, std::uint32_t index, std::uint32_t next,
                          const spa_pod* param) {
        auto& port = *static_cast<Port*>(data);
        if (id != SPA_PARAM_Latency || !param) return;
        auto latency = readLatencyParam(param, SPA_POD_SIZE(param));
        auto node = port.owner->nodes.find(port.nodeId);
        if (!latency || node == port.owner->nodes.end()) return;
        Node& n = *node->second;
        const bool sink = n.node.kind == PipeWireNode::Kind::Sink;
        // Kept only from an input port of a sink reporting playback latency, or an output port of
        // a source reporting capture latency, and only when it differs: a sink's output (monitor)
        // port never sets it.
        if (port.input != sink || latency->playback != sink || n.node.latency == *latency) return;
        n.node.latency = *latency;
        port.owner->report(n);
    }

    // --- Card device events ---

    static void deviceInfo(void* data, const pw_device_info* info) {
        auto& d = *static_cast<Device*>(data);
        if (!(info->change_mask & PW_DEVICE_CHANGE_MASK_PROPS)) return;
        d.bus = dictText(info->props, PW_KEY_DEVICE_BUS);
        d.formFactor = dictText(info->props, PW_KEY_DEVICE_FORM_FACTOR);
        d.iconName = dictText(info->props, PW_KEY_DEVICE_ICON_NAME);
        // The card's bus, form factor and icon are copied into the reports of its nodes, so each
        // of them is reported again.
        for (auto& [nodeId, n] : d.owner->nodes)
            if (n->deviceId == d.id) d.owner->report(*n);
    }

    static void deviceParam(void* data, int seq, std::uint32_t id, std::uint32_t index, std::uint32_t next,
                            const spa_pod* param) {
        auto& d = *static_cast<Device*>(data);
        if (id != SPA_PARAM_Route || !param) return;
        auto route = readRouteParam(param, SPA_POD_SIZE(param));
        if (!route) return;
        // Routes are keyed by profile device; a later Route param for the same device replaces the
        // earlier one.
        d.routes[route->device] = *route;
        // Only the nodes of that profile device take the new route, so only those are reported
        // again.
        for (auto& [nodeId, n] : d.owner->nodes)
            if (n->deviceId == d.id && n->profileDevice == route->device) d.owner->report(*n);
    }

    // --- Client events ---

    static void clientInfo(void* data, const pw_client_info* info) {
        auto& c = *static_cast<Client*>(data);
        if (!(info->change_mask & PW_CLIENT_CHANGE_MASK_PROPS)) return;
        c.learn(info->props);
        // Streams may have been reported before their client was known.
        for (auto& [id, n] : c.owner->nodes)
            if (n->clientId == c.id && !n->node.isDevice()) c.owner->report(*n);
    }

    // --- Metadata events ---

    static int metadataProperty(void* data, std::uint32_t subject, const char* key, const char* type,
                                const char* value) {
        auto& m = *static_cast<Metadata*>(data);
        Impl& self = *m.owner;
        // The guest sees every property of the "default" metadata, on any subject, before this
        // record changes.
        if (m.isDefault && self.guest) self.guest->defaultMetadata(subject, key, type, value);
        if (m.isDefault) self.noteTarget(subject, key, value);
        // Beyond this point only the core subject matters: defaults and clock settings.
        if (subject != PW_ID_CORE) return 0;
        if (m.isDefault) {
            // The old names are kept so that defaultsChanged fires only on a real change.
            const std::string sink = self.defaultSink, source = self.defaultSource;
            // A null key clears every property of the subject, so both defaults become unset.
            if (!key) {
                self.defaultSink.clear();
                self.defaultSource.clear();
            } else if (std::strcmp(key, "default.audio.sink") == 0) {
                self.defaultSink = nameMember(value);
            } else if (std::strcmp(key, "default.audio.source") == 0) {
                self.defaultSource = nameMember(value);
            }
            if ((sink != self.defaultSink || source != self.defaultSource) && self.events.defaultsChanged)
                self.events.defaultsChanged(self.defaultSink, self.defaultSource);
        } else {
            // Null key: clear all settings; null value: the key was deleted.
            if (!key)
                self.settings.clear();
            else if (value)
                self.settings[key] = value;
            else
                self.settings.erase(key);
            self.reportClock();
        }
        return 0;
    }

    // A stream's target in the "default" metadata changed: where it chose to play may have.
    void noteTarget(std::uint32_t subject, const char* key, const char* value) {
        // A null key is taken as every target being cleared; each playback stream is reported
        // again, since its chosen sink may have changed.
        if (!key) {
            targets.clear();
            for (auto& [id, n] : nodes)
                if (n->node.kind == PipeWireNode::Kind::PlaybackStream) report(*n);
            return;
        }
        const bool object = std::strcmp(key, routing::kTargetObject) == 0;
        // Only target.object and target.node are tracked; every other key is ignored.
        if (!object && std::strcmp(key, routing::kTargetNode) != 0) return;
        auto& entry = targets[subject];
        (object ? entry.first : entry.second) = value ? std::optional<std::string>(value) : std::nullopt;
        if (!entry.first && !entry.second) targets.erase(subject);
        if (auto it = nodes.find(subject); it != nodes.end() && it->second->node.kind == PipeWireNode::Kind::PlaybackStream)
            report(*it->second);
    }

    // --- Proxies and the registry ---

    template <class T>
    T* bind(std::map<std::uint32_t, std::unique_ptr<T>>& into, std::uint32_t id, const char* type,
            std::uint32_t version) {
        // The user data size asked of pw_registry_bind is the size of one pointer; the record
        // itself lives in the map.
        auto* proxy = static_cast<pw_proxy*>(pw_registry_bind(registry, id, type, version, sizeof(void*)));
        if (!proxy) return nullptr;
        auto bound = std::make_unique<T>();
        bound->owner = this;
        bound->id = id;
        bound->proxy = proxy;
        T* raw = bound.get();
        // A record already under this id is replaced and destroyed, which removes its listener and
        // proxy.
        into[id] = std::move(bound);
        return raw;
    }

    // The connection binds what it reports first: the guest may ask it about the new object.
    static void global(void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                       std::uint32_t version, const spa_dict* props) {
        auto& self = *static_cast<Impl*>(data);
        self.bindGlobal(id, permissions, type, props);
        if (self.guest) self.guest->global(id, type, props);
    }

    void bindGlobal(std::uint32_t id, std::uint32_t permissions, const char* type, const spa_dict* props) {
        Impl& self = *this;
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
            auto kind = kindOf(dictText(props, PW_KEY_MEDIA_CLASS));
            // A node of a class kindOf() does not know is left unbound.
            if (!kind) return;
            Node* n = self.bind(self.nodes, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE);
            if (!n) return;
            n->node.kind = *kind;
            // Whether this client may write the node, from the permissions the registry gives.
            n->node.writable = (permissions & PW_PERM_W) != 0;
            n->node.serial = std::uint64_t(dictNumber(props, PW_KEY_OBJECT_SERIAL));
            // Taken from the global now, so processOf() can find the client before the node's info
            // arrives.
            n->clientId = std::uint32_t(dictNumber(props, PW_KEY_CLIENT_ID));
            // One events table, built once, serves every node; each listener's data is its own
            // record.
            static const pw_node_events nodeEvents = [] {
                pw_node_events e{};
                e.version = PW_VERSION_NODE_EVENTS;
                e.info = &Impl::nodeInfo;
                e.param = &Impl::nodeParam;
                return e;
            }();
            pw_node_add_listener(reinterpret_cast<pw_node*>(n->proxy), &n->objectListener, &nodeEvents, n);
            // A playback stream's Format tells the layout it plays in (streamPositions()).
            std::uint32_t ids[] = {SPA_PARAM_Props, SPA_PARAM_Format};
            // A playback stream subscribes to Props and Format; every other node subscribes to
            // Props only.
            pw_node_subscribe_params(reinterpret_cast<pw_node*>(n->proxy), ids,
                                     n->node.kind == PipeWireNode::Kind::PlaybackStream ? 2 : 1);
            // This sync is queued after the subscription; its answer in coreDone() marks the node
            // settled.
            n->syncSeq = pw_core_sync(self.core, PW_ID_CORE, 0);
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
            const auto nodeId = std::uint32_t(dictNumber(props, PW_KEY_NODE_ID));
            auto node = self.nodes.find(nodeId);
            // Ports are bound only for device nodes already in nodes; ports of streams, or of
            // nodes never bound, are skipped.
            if (node == self.nodes.end() || !node->second->node.isDevice()) return;
            Port* port = self.bind(self.ports, id, PW_TYPE_INTERFACE_Port, PW_VERSION_PORT);
            if (!port) return;
            port->nodeId = nodeId;
            // Any direction other than "in" counts as output.
            port->input = dictText(props, PW_KEY_PORT_DIRECTION) == "in";
            static const pw_port_events portEvents = [] {
                pw_port_events e{};
                e.version = PW_VERSION_PORT_EVENTS;
                e.param = &Impl::portParam;
                return e;
            }();
            pw_port_add_listener(reinterpret_cast<pw_port*>(port->proxy), &port->objectListener, &portEvents, port);
            std::uint32_t ids[] = {SPA_PARAM_Latency};
            pw_port_subscribe_params(reinterpret_cast<pw_port*>(port->proxy), ids, 1);
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Device) == 0) {
            // Only cards whose media class is "Audio/Device" are bound.
            if (dictText(props, PW_KEY_MEDIA_CLASS) != "Audio/Device") return;
            Device* d = self.bind(self.devices, id, PW_TYPE_INTERFACE_Device, PW_VERSION_DEVICE);
            if (!d) return;
            static const pw_device_events deviceEvents = [] {
                pw_device_events e{};
                e.version = PW_VERSION_DEVICE_EVENTS;
                e.info = &Impl::deviceInfo;
                e.param = &Impl::deviceParam;
                return e;
            }();
            pw_device_add_listener(reinterpret_cast<pw_device*>(d->proxy), &d->objectListener, &deviceEvents, d);
            std::uint32_t ids[] = {SPA_PARAM_Route};
            pw_device_subscribe_params(reinterpret_cast<pw_device*>(d->proxy), ids, 1);
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Client) == 0) {
            Client* c = self.bind(self.clients, id, PW_TYPE_INTERFACE_Client, PW_VERSION_CLIENT);
            if (!c) return;
            // The global's properties come first, because a stream's node may need the pids before
            // the client's info arrives.
            c->learn(props);
            static const pw_client_events clientEvents = [] {
                pw_client_events e{};
                e.version = PW_VERSION_CLIENT_EVENTS;
                e.info = &Impl::clientInfo;
                return e;
            }();
            pw_client_add_listener(reinterpret_cast<pw_client*>(c->proxy), &c->objectListener, &clientEvents, c);
        } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0) {
            const std::string name = dictText(props, PW_KEY_METADATA_NAME);
            // Every other metadata object is left unbound.
            if (name != "default" && name != "settings") return;
            Metadata* m = self.bind(self.metadata, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA);
            if (!m) return;
            m->isDefault = name == "default";
            static const pw_metadata_events metadataEvents = [] {
                pw_metadata_events e{};
                e.version = PW_VERSION_METADATA_EVENTS;
                e.property = &Impl::metadataProperty;
                return e;
            }();
            pw_metadata_add_listener(reinterpret_cast<pw_metadata*>(m->proxy), &m->objectListener, &metadataEvents, m);
        }
    }

    static void globalRemove(void* data, std::uint32_t id) {
        auto& self = *static_cast<Impl*>(data);
        if (auto it = self.nodes.find(id); it != self.nodes.end()) {
            // nodeRemoved fires only for a node that had been reported, and it names the node by
            // serial.
            const bool reported = it->second->reportable();
            const std::uint64_t serial = it->second->node.serial;
            self.nodes.erase(it);
            // The id may come back for another object, so a stale target must not stay attached to
            // it.
            self.targets.erase(id);
            if (reported && self.events.nodeRemoved) self.events.nodeRemoved(serial);
        }
        // Erased from every map without checking its type, since an id names one object at a time.
        self.clients.erase(id);
        self.metadata.erase(id);
        self.devices.erase(id);
        self.ports.erase(id);
        // The guest hears of every removal, bound here or not.
        if (self.guest) self.guest->globalRemove(id);
    }

    static void coreDone(void* data, std::uint32_t id, int seq) {
        auto& self = *static_cast<Impl*>(data);
        if (id != PW_ID_CORE) return;
        for (auto& [nodeId, n] : self.nodes) {
            // Each node waits for its own sequence number; one that has already settled is not
            // reported again.
            if (n->settled || n->syncSeq != seq) continue;
            n->settled = true;
            self.report(*n);
        }
        // The guest gets every sync answer, including the ones sent for nodes.
        if (self.guest) self.guest->done(seq);
    }

    static void coreError(void* data, std::uint32_t id, int seq, int res, const char* message) {
        auto& self = *static_cast<Impl*>(data);
        // Only a broken connection ends it; other errors answer single requests.
        if (id != PW_ID_CORE || res != -EPIPE || self.lost) return;
        // Later broken-pipe errors return early at the check above.
        self.lost = true;
        if (self.guest) self.guest->connectionLost();
        if (self.events.lost) self.events.lost();
    }

    pw_metadata* defaultMetadata() const {
        // When several "default" metadata objects are bound, the one with the highest id wins;
        // null when none is bound.
        pw_metadata* found = nullptr;
        for (const auto& [id, m] : metadata)
            if (m->isDefault) found = reinterpret_cast<pw_metadata*>(m->proxy);
        return found;
    }

    std::optional<std::uint32_t> nodeWithSerial(std::uint64_t serial) const {
        // A linear scan; the first node in id order with that serial wins.
        for (const auto& [id, n] : nodes)
            if (n->node.serial == serial) return id;
        return std::nullopt;
    }
};

PipeWireConnection::PipeWireConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The loop stops first (Impl's destructor): nothing runs on it while the proxies go.
PipeWireConnection::~PipeWireConnection() = default;

std::unique_ptr<PipeWireConnection> PipeWireConnection::connect(Events events, Guest* guest) {
    auto impl = std::make_unique<Impl>();
    impl->events = std::move(events);
    impl->guest = guest;
    Impl& opened = *impl;
    // The connection object exists before open(), so the callback handed to open() can pass it to
    // guest->attached().
    std::unique_ptr<PipeWireConnection> connection(new PipeWireConnection(std::move(impl)));
    if (!opened.open("quellor-pipewire", {&Impl::coreDone, &Impl::coreError, &Impl::global, &Impl::globalRemove},
                     &opened, [&] {
                         if (guest) guest->attached(*connection);
                     }))
        return nullptr;
    return connection;
}

bool PipeWireConnection::setNodeProps(std::uint64_t serial, std::optional<std::vector<float>> channelVolumes,
                                      std::optional<bool> mute) {
    PipeWireLoop::lock(impl_->loop);
    auto id = impl_->nodeWithSerial(serial);
    // An unknown serial changes nothing and returns false.
    if (id) {
        const Impl::Node& node = *impl_->nodes[*id];
        // A card node with a route is set through the card's Route param, which is what report()
        // shows as its volume; any other node gets a Props param.
        if (const PipeWireRoute* route = impl_->routeOf(node)) {
            const auto pod = routeParam(route->index, node.profileDevice, channelVolumes, mute);
            // routeOf() found this device in devices, so the lookup cannot create a new record.
            pw_device_set_param(reinterpret_cast<pw_device*>(impl_->devices[node.deviceId]->proxy), SPA_PARAM_Route, 0,
                                reinterpret_cast<const spa_pod*>(pod.data()));
        } else {
            const auto pod = propsParam(channelVolumes, mute);
            pw_node_set_param(reinterpret_cast<pw_node*>(node.proxy), SPA_PARAM_Props, 0,
                              reinterpret_cast<const spa_pod*>(pod.data()));
        }
    }
    PipeWireLoop::unlock(impl_->loop);
    return id.has_value();
}

bool PipeWireConnection::setConfiguredDefault(bool sink, const std::string& nodeName) {
    // The name as a JSON string: node names are plain, but quote what JSON requires.
    std::string quoted;
    // A quote or a backslash is escaped: a"b becomes a\"b.
    for (char c : nodeName) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    const std::string value = "{ \"name\": \"" + quoted + "\" }";
    PipeWireLoop::lock(impl_->loop);
    // Writes the configured default on the core subject of the "default" metadata; false when no
    // such metadata is bound.
    const bool set = setDefaultMetadata(PW_ID_CORE,
                                        sink ? "default.configured.audio.sink" : "default.configured.audio.source",
                                        "Spa:String:JSON", value.c_str());
    PipeWireLoop::unlock(impl_->loop);
    return set;
}

PipeWireLoop& PipeWireConnection::loop() { return *impl_; }

bool PipeWireConnection::setDefaultMetadata(std::uint32_t subject, const char* key, const char* type,
                                            const char* value) {
    // Takes no lock itself: setConfiguredDefault() calls it with the lock held, and other callers
    // need the lock or the loop thread.
    pw_metadata* target = impl_->defaultMetadata();
    if (target) pw_metadata_set_property(target, subject, key, type, value);
    return target != nullptr;
}

std::int32_t PipeWireConnection::processOfStream(std::uint32_t id) const {
    auto it = impl_->nodes.find(id);
    // 0 for an unknown id.
    return it == impl_->nodes.end() ? 0 : impl_->processOf(*it->second);
}

bool PipeWireConnection::awaitsPulseAnswer(std::uint32_t id) const {
    auto it = impl_->nodes.find(id);
    if (it == impl_->nodes.end() || it->second->node.isDevice()) return false;
    const Impl::Client* client = impl_->clientFor(it->second->clientId);
    // True only for a stream of a PulseAudio-server client whose node has not shown
    // pulse.attr.tlength yet.
    return client && client->ofPulseServer && !it->second->pulseAnswered;
}

std::optional<std::string> PipeWireConnection::chosenSinkOfStream(std::uint32_t id) const {
    auto it = impl_->nodes.find(id);
    // No value for an unknown node or one with no info yet; otherwise a name, empty when the
    // stream follows the default.
    if (it == impl_->nodes.end() || !it->second->seen) return std::nullopt;
    return impl_->chosenSinkOf(*it->second);
}

void PipeWireConnection::reportStream(std::uint32_t id) {
    // Still filtered by reportable(), so this does nothing for a node not yet settled.
    if (auto it = impl_->nodes.find(id); it != impl_->nodes.end()) impl_->report(*it->second);
}

bool PipeWireConnection::isRunning(std::uint32_t id) const {
    auto it = impl_->nodes.find(id);
    return it != impl_->nodes.end() && it->second->node.running;
}

std::vector<std::string> PipeWireConnection::streamPositions(std::uint32_t id) const {
    auto it = impl_->nodes.find(id);
    return it == impl_->nodes.end() ? std::vector<std::string>{} : it->second->streamPositions;
}

std::string PipeWireConnection::defaultSinkName() const { return impl_->defaultSink; }

std::string PipeWireConnection::audioPosition(const std::string& nodeName) const {
    // Returns the raw audio.position text of the first node with that name in id order; empty when
    // none has it.
    for (const auto& [id, n] : impl_->nodes)
        if (n->node.name == nodeName) return n->position;
    return {};
}

// After this no callback reaches the guest, since every use of guest first checks it.
void PipeWireConnection::dropGuest() { impl_->guest = nullptr; }

}  // namespace quellor
