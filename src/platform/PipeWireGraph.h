#pragma once
// What the taps know of the server's graph, as the registry and the "default" metadata reported it:
// its nodes, ports, links and stream targets, by registry id; and the connection they ride on. The
// taps' glue (PipeWireTaps) records the connection's events here and nothing else; the application
// sinks and the mixes read it when they reconcile.
//
// Threads: the connection's loop thread, or any thread holding the loop's lock.

#include <pipewire/proxy.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/PipeWireRouting.h"

namespace quellor {

struct PipeWireGraph {
    struct Node {
        std::uint64_t serial = 0;
        std::string name;
        bool playback = false;  // a stream that plays
    };
    std::map<std::uint32_t, Node> nodes;           // by registry id
    std::map<std::uint32_t, routing::Port> ports;  // by registry id
    std::map<std::uint32_t, routing::Link> links;  // by registry id
    // The "default" metadata's "target.object" and "target.node" of each subject (a stream's
    // registry id), as the server last told them.
    std::map<std::uint32_t, routing::Targets> targets;

    // The registry id of a node we made, once the registry shows it.
    std::optional<std::uint32_t> nodeOf(pw_proxy* proxy) const {
        const std::uint32_t id = proxy ? pw_proxy_get_bound_id(proxy) : SPA_ID_INVALID;
        if (id == SPA_ID_INVALID || !nodes.count(id)) return std::nullopt;
        return id;
    }

    std::optional<std::uint32_t> nodeNamed(const std::string& name) const {
        for (const auto& [id, n] : nodes)
            if (n.name == name) return id;
        return std::nullopt;
    }

    std::set<std::uint32_t> presentNodes() const {
        std::set<std::uint32_t> present;
        for (const auto& [id, n] : nodes) present.insert(id);
        return present;
    }

    // Whether a stream is linked to anything.
    bool isLinked(std::uint32_t stream) const {
        return std::any_of(links.begin(), links.end(), [&](const auto& l) { return l.second.output == stream; });
    }

    void clear() {
        nodes.clear();
        ports.clear();
        links.clear();
        targets.clear();
    }
};

class PipeWireConnection;
struct PipeWireLoop;

// The connection the taps ride on, as the glue (PipeWireTaps) keeps it: none while detached.
struct PipeWireSession {
    PipeWireConnection* connection = nullptr;
    PipeWireLoop* pw = nullptr;
    bool lost = false;
    // The registry has listed what the server had and the metadata its targets (two core syncs
    // answered): streams are moved from then on.
    bool known = false;
    bool connected() const { return pw && !lost; }
};

inline std::uint64_t monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1'000'000'000ULL + std::uint64_t(ts.tv_nsec);
}

}  // namespace quellor
