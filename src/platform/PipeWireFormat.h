#pragma once
// The numbers we hand the server for the nodes we make: a tap sink's rate, channels and channel
// positions, and the quantum a mix asks for. Every one of them is checked here before it is
// sent. The server trusts what a client puts in a node: a null sink whose clock has a rate of 0
// divides by it on the server's data thread, which kills the server and every sound on the machine
// with it. So a value out of range is never "fixed up" to something the server might still choke
// on: the caller gets nothing and does not make the node.
//
// A tap sink takes the shape of the device it feeds (its rate, channel count and positions), so
// that a stream moved to it and back plays on ports of the same layout and its ports are never
// rebuilt while it plays.
//
// Threads: pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quellor::pwformat {

// The rates and channel counts we let a node have (PipeWire's own limits: 64 channels).
inline constexpr std::uint32_t kMinRate = 8000, kMaxRate = 768000;
inline constexpr std::uint32_t kMaxChannels = 64;
// The longest quantum the server runs by default; a request beyond it is refused.
inline constexpr std::uint32_t kMaxQuantum = 8192;
// The smallest buffer size a mix of ours asks the graph for. At 128 frames PipeWire 0.3.65's own
// port mixer has crashed the server (a NULL input buffer) while our strips took an application's
// streams in, where a plain client at the same size did not: the links a stream changes as it moves
// into its strip meet cycles eight times as often as at 1024. A smaller size is refused, not risked.
inline constexpr std::uint32_t kSmallestSafeQuantum = 256;

struct SinkFormat {
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    std::string position;  // "[ FL FR ]": one name per channel
    friend bool operator==(const SinkFormat&, const SinkFormat&) = default;
};

// The rate as a whole number of frames per second within range; nothing otherwise (0, negative,
// not a number, fractional, absurd).
std::optional<std::uint32_t> validRate(double rate);

// The names of a position list ("FL,FR" or "[ FL FR ]"), whichever way the server spells it; empty
// when one is not a name.
std::vector<std::string> positionNames(const std::string& list);

// The sink format for a device of `channels` channels at `rate` whose positions the server lists as
// `devicePosition` (its "audio.position": "FL,FR" or "[ FL FR ]"; empty when unknown). The device's
// own positions when they name one position per channel, else the usual layout for that count.
// Nothing when the rate or channel count is out of range.
std::optional<SinkFormat> sinkFormat(double rate, std::uint32_t channels, const std::string& devicePosition);

// The "node.latency" text ("256/48000") for a quantum of `frames` at `rate`; nothing when either is
// out of range.
std::optional<std::string> latencyText(std::uint32_t frames, double rate);

}  // namespace quellor::pwformat
