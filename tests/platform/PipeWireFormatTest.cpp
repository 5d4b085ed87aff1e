// The rates, channel layouts and quanta we hand the server for our nodes: what the server could
// divide by or overrun never leaves the program.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/PipeWireFormat.h"

namespace quellor::pwformat {
namespace {

TEST(PipeWireFormatTest, ASinkTakesTheDevicesShapeAndNothingTheServerCouldChokeOn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double rate;
        std::uint32_t channels;
        std::string devicePosition;
        std::optional<SinkFormat> expected;
    };
    const Case cases[] = {
        {48000, 2, "FL,FR", SinkFormat{48000, 2, "[ FL FR ]"}},
        {44100, 4, "[ FL FR RL RR ]", SinkFormat{44100, 4, "[ FL FR RL RR ]"}},
        // Pro-audio and odd layouts keep the device's own names.
        {96000, 3, "AUX0,AUX1,AUX2", SinkFormat{96000, 3, "[ AUX0 AUX1 AUX2 ]"}},
        // Unknown or mismatched positions: the usual layout for the count.
        {48000, 2, "", SinkFormat{48000, 2, "[ FL FR ]"}},
        {48000, 1, "FL,FR", SinkFormat{48000, 1, "[ MONO ]"}},
        {48000, 6, "", SinkFormat{48000, 6, "[ FL FR FC LFE RL RR ]"}},
        {48000, 3, "", SinkFormat{48000, 3, "[ AUX0 AUX1 AUX2 ]"}},
        // A position list that is not plain names is not passed on.
        {48000, 2, "FL,\"FR } ]\"", SinkFormat{48000, 2, "[ FL FR ]"}},
        // A device half gone reads a rate or a channel count of 0: no sink at all.
        {0, 2, "FL,FR", std::nullopt},
        {48000, 0, "", std::nullopt},
        {-48000, 2, "", std::nullopt},
        {nan, 2, "", std::nullopt},
        {inf, 2, "", std::nullopt},
        {48000.5, 2, "", std::nullopt},
        {7999, 2, "", std::nullopt},
        {768001, 2, "", std::nullopt},
        {48000, 65, "", std::nullopt},
        {768000, 64, "", SinkFormat{768000, 64, sinkFormat(48000, 64, "")->position}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sinkFormat(c.rate, c.channels, c.devicePosition), c.expected)
            << c.rate << " Hz, " << c.channels << " channels, \"" << c.devicePosition << "\"";
}

TEST(PipeWireFormatTest, AQuantumIsAskedForOnlyInFramesAndHertzTheServerRuns) {
    struct Case {
        std::uint32_t frames;
        double rate;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {256, 48000, "256/48000"},
        {1, 8000, "1/8000"},
        {8192, 768000, "8192/768000"},
        {0, 48000, std::nullopt},
        {8193, 48000, std::nullopt},
        {256, 0, std::nullopt},
        {256, std::nan(""), std::nullopt},
        {256, 1e12, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(latencyText(c.frames, c.rate), c.expected) << c.frames << "/" << c.rate;
}

}  // namespace
}  // namespace quellor::pwformat
