// The Props and Route params that carry a node's volume and mute, as written and as read back, and the
// channel positions of a stream's Format.
#include <gtest/gtest.h>

#include <spa/param/audio/format-utils.h>
#include <spa/param/latency-utils.h>
#include <spa/pod/builder.h>

#include "platform/PipeWireParams.h"

namespace quellor {
namespace {

// Each case writes volumes and mute both as a Props param and as a Route param, then reads them
// back. A member passed as nullopt must come back as nullopt, not as a default.
TEST(PipeWireParamsTest, WhatIsWrittenReadsBackWithOnlyTheMembersGiven) {
    struct Case { std::optional<std::vector<float>> volumes; std::optional<bool> mute; };
    const Case cases[] = {
        {std::vector<float>{0.125f, 0.5f, 0.0f, 1.0f}, std::nullopt},
        {std::nullopt, true},
        {std::vector<float>{0.25f, 0.25f}, false},
    };
    for (const Case& c : cases) {
        // propsParam returns the pod's bytes, which are then parsed with the size they report.
        const auto props = propsParam(c.volumes, c.mute);
        auto read = readPropsParam(props.data(), props.size());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->channelVolumes, c.volumes);
        EXPECT_EQ(read->mute, c.mute);
        // A Props object is no Route, and the other way round.
        EXPECT_FALSE(readRouteParam(props.data(), props.size()));

        // The route's index 3 and device 7 must survive the round trip alongside the volumes.
        const auto route = routeParam(3, 7, c.volumes, c.mute);
        auto readRoute = readRouteParam(route.data(), route.size());
        ASSERT_TRUE(readRoute);
        EXPECT_EQ(readRoute->index, 3);
        EXPECT_EQ(readRoute->device, 7);
        EXPECT_EQ(readRoute->volumes.channelVolumes, c.volumes);
        EXPECT_EQ(readRoute->volumes.mute, c.mute);
        // The parsers are strict about the object type: a Route is rejected as Props, just as a
        // Props was rejected as a Route above.
        EXPECT_FALSE(readPropsParam(route.data(), route.size()));
    }
}

// The sizes tried are zero, 4 bytes (less than a pod's 8-byte header) and one byte short of the
// whole param. Each must give no result rather than a partial read. A null pointer with a nonzero
// size gives no result either.
TEST(PipeWireParamsTest, TruncatedOrEmptyBytesAreNoParam) {
    const auto props = propsParam(std::vector<float>{1.0f, 1.0f}, true);
    for (std::size_t size : {std::size_t(0), std::size_t(4), props.size() - 1}) {
        EXPECT_FALSE(readPropsParam(props.data(), size)) << size;
        EXPECT_FALSE(readRouteParam(props.data(), size)) << size;
    }
    EXPECT_FALSE(readPropsParam(nullptr, 64));
}

// The latency is quantum cycles times the quantum, plus rate frames, plus nanoseconds converted at
// the rate. In the last case, 0.5 × 256 = 128, plus 32, plus 500 µs at 44100 Hz = 22.05, which
// truncates to 22, for 182 frames. An output direction reads as playback.
TEST(PipeWireParamsTest, APortsLatencyInFramesCountsCyclesFramesAndTime) {
    struct Case { spa_latency_info info; std::uint32_t quantum, rate; bool playback; std::uint32_t frames; };
    const Case cases[] = {
        {SPA_LATENCY_INFO(SPA_DIRECTION_OUTPUT, .min_quantum = 0, .max_quantum = 0, .min_rate = 256, .max_rate = 256), 1024, 48000, true, 256},
        {SPA_LATENCY_INFO(SPA_DIRECTION_OUTPUT, .min_quantum = 1, .max_quantum = 1), 1024, 48000, true, 1024},
        {SPA_LATENCY_INFO(SPA_DIRECTION_INPUT, .min_ns = 1000000, .max_ns = 1000000), 512, 48000, false, 48},
        {SPA_LATENCY_INFO(SPA_DIRECTION_INPUT, .min_quantum = 0.5f, .max_quantum = 0.5f, .min_rate = 32, .max_rate = 32,
                          .min_ns = 500000, .max_ns = 500000), 256, 44100, false, 128 + 32 + 22},
    };
    for (const Case& c : cases) {
        std::uint8_t buffer[512];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* pod = spa_latency_build(&b, SPA_PARAM_Latency, &c.info);
        ASSERT_NE(pod, nullptr);
        auto latency = readLatencyParam(pod, SPA_POD_SIZE(pod));
        ASSERT_TRUE(latency);
        EXPECT_EQ(latency->playback, c.playback);
        EXPECT_EQ(latencyFrames(*latency, c.quantum, c.rate), c.frames);
    }
    // A Props param is not a Latency param, so it yields nothing.
    const auto props = propsParam(std::vector<float>{1.0f}, std::nullopt);
    EXPECT_FALSE(readLatencyParam(props.data(), props.size()));
}

// A stream's Format names the position of each of its channels; a format without positions, or
// another param, names none.
TEST(PipeWireParamsTest, AStreamsFormatTellsWhereEachOfItsChannelsPlays) {
    struct Case {
        std::vector<spa_audio_channel> positions;
        std::uint32_t channels;
        std::optional<std::vector<std::string>> names;
    };
    const Case cases[] = {
        {{SPA_AUDIO_CHANNEL_MONO}, 1, std::vector<std::string>{"MONO"}},
        {{SPA_AUDIO_CHANNEL_FL, SPA_AUDIO_CHANNEL_FR, SPA_AUDIO_CHANNEL_FC, SPA_AUDIO_CHANNEL_LFE, SPA_AUDIO_CHANNEL_SL,
          SPA_AUDIO_CHANNEL_SR},
         6, std::vector<std::string>{"FL", "FR", "FC", "LFE", "SL", "SR"}},
        {{SPA_AUDIO_CHANNEL_AUX0, SPA_AUDIO_CHANNEL_AUX3}, 2, std::vector<std::string>{"AUX0", "AUX3"}},
        {{}, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        // The channel count is set separately from the positions. In the unpositioned case it is 2
        // even though no positions are given.
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = 48000;
        info.channels = c.channels;
        // Without positions the format is flagged unpositioned, and readFormatPositions returns
        // nullopt rather than an empty list.
        if (c.positions.empty()) info.flags = SPA_AUDIO_FLAG_UNPOSITIONED;
        // The positions go into the fixed position array of spa_audio_info_raw, whose unused
        // entries stay zero from the value-initialisation above.
        for (std::size_t i = 0; i < c.positions.size(); ++i) info.position[i] = c.positions[i];
        std::uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* pod = spa_format_audio_raw_build(&b, SPA_PARAM_Format, &info);
        ASSERT_NE(pod, nullptr);
        EXPECT_EQ(readFormatPositions(pod, SPA_POD_SIZE(pod)), c.names);
    }
    // A Props param is not a Format, so it names no positions.
    const auto props = propsParam(std::vector<float>{1.0f}, true);
    EXPECT_EQ(readFormatPositions(props.data(), props.size()), std::nullopt);
}

}  // namespace
}  // namespace quellor
