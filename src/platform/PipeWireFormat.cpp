/*
 * Turns the numbers and position text PipeWire gives into checked format values. positionNames()
 * splits a channel-position list into names, and sinkFormat() uses them only when their count
 * matches the channels, else a usual layout. validRate() and latencyText() refuse out-of-range
 * input.
 */
#include "platform/PipeWireFormat.h"

#include <cctype>
#include <cmath>
#include <vector>

namespace quellor::pwformat {

std::vector<std::string> positionNames(const std::string& list) {
    std::vector<std::string> names;
    std::string name;
    // Separators in a row leave the name empty, and an empty name adds nothing.
    auto flush = [&] {
        if (!name.empty()) names.push_back(name);
        name.clear();
    };
    for (char c : list) {
        // Any other character makes the whole list unreadable, so the result is empty.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
        else if (c == ' ' || c == ',' || c == '[' || c == ']' || c == '\t' || c == '\n') flush();
        else return {};
    }
    flush();
    return names;
}

namespace {

// A count with no usual layout gets numbered names: 3 channels give AUX0 AUX1 AUX2.
std::vector<std::string> usualLayout(std::uint32_t channels) {
    switch (channels) {
    case 1: return {"MONO"};
    case 2: return {"FL", "FR"};
    case 4: return {"FL", "FR", "RL", "RR"};
    case 6: return {"FL", "FR", "FC", "LFE", "RL", "RR"};
    case 8: return {"FL", "FR", "FC", "LFE", "RL", "RR", "SL", "SR"};
    default: {
        std::vector<std::string> aux;
        for (std::uint32_t c = 0; c < channels; ++c) aux.push_back("AUX" + std::to_string(c));
        return aux;
    }
    }
}

}  // namespace

std::optional<std::uint32_t> validRate(double rate) {
    // Fractional rates are refused as well: 44100.5 gives nothing.
    if (!std::isfinite(rate) || rate < kMinRate || rate > kMaxRate || rate != std::floor(rate)) return std::nullopt;
    return std::uint32_t(rate);
}

std::optional<SinkFormat> sinkFormat(double rate, std::uint32_t channels, const std::string& devicePosition) {
    const auto r = validRate(rate);
    if (!r || channels == 0 || channels > kMaxChannels) return std::nullopt;
    std::vector<std::string> names = positionNames(devicePosition);
    // A device position of "[ FL FR ]" for 6 channels falls back to the six-name layout.
    if (names.size() != channels) names = usualLayout(channels);
    SinkFormat f{*r, channels, "["};
    for (const std::string& n : names) f.position += " " + n;
    f.position += " ]";
    return f;
}

std::optional<std::string> latencyText(std::uint32_t frames, double rate) {
    const auto r = validRate(rate);
    if (!r || frames == 0 || frames > kMaxQuantum) return std::nullopt;
    // 256 frames at 48000 give "256/48000".
    return std::to_string(frames) + "/" + std::to_string(*r);
}

}  // namespace quellor::pwformat
