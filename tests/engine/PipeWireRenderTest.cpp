// Taps, aggregates and the render pass on a real PipeWire server of the test's own: a half-scale tone
// from pw-play goes through a ProcessTap and is heard on the null sinks' monitors.
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <thread>

#include "PipeWireTapFixture.h"
#include "platform/PipeWireAppSinks.h"

namespace quellor::test {
namespace {

using PipeWireRenderTest = PipeWireTapFixture;

TapDescription tapOn(std::vector<AudioObjectID> processes, const char* uuid) {
    TapDescription d;
    d.processes = std::move(processes);
    d.uuid = uuid;
    return d;
}

QVariantMap aggregateOn(const QString& device, const QString& tapUUID) {
    return QVariantMap{{"name", "test"}, {"uid", "test-" + device}, {"master", device}, {"clock", device},
                       {"private", true}, {"tapautostart", true},
                       {"subdevices", QVariantList{QVariantMap{{"uid", device}, {"drift", false}}}},
                       {"taps", QVariantList{QVariantMap{{"uid", tapUUID}, {"drift", true}}}}};
}

TEST_F(PipeWireRenderTest, TheToneReachesTheSinkOnlyThroughTheMixAndComesBackWhenTheTapGoes) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess& player = play(PrivatePipeWire::kStereoSink);
    ASSERT_TRUE(eventually([&] { return near(stereo.peak(0), 0.5f); })) << stereo.peak(0);
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);

    auto tap = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{process}, false);
    tap->start({output(PrivatePipeWire::kStereoSink)});
    // Half of the half-scale tone, and nothing more: the application's own path is silent.
    EXPECT_TRUE(eventually([&] { return near(stereo.peak(0), 0.25f) && near(stereo.peak(1), 0.25f); }))
        << stereo.peak(0) << " " << stereo.peak(1);
    tap->setMuted(true);
    EXPECT_TRUE(eventually([&] { return stereo.peak(0) < 0.001f; })) << stereo.peak(0);

    // A fader move ramps: on the way from a quarter to a half the level passes through between. A
    // loaded machine can lose the very cycles of a ramp, so a move is tried up to three times.
    tap->setMuted(false);
    int between = 0;
    for (int attempt = 0; attempt < 3 && between < 2; ++attempt) {
        tap->setVolume(kHalfGainFader);
        ASSERT_TRUE(eventually([&] { return near(stereo.peak(0), 0.25f); })) << stereo.peak(0);
        const std::size_t mark = stereo.frames();
        tap->setVolume(1.0f);
        ASSERT_TRUE(eventually([&] { return near(stereo.peak(0), 0.5f); })) << stereo.peak(0);
        between = 0;
        for (float p : stereo.blockPeaks(0, mark, 240)) between += p > 0.28f && p < 0.47f;
    }
    EXPECT_GE(between, 2);

    tap.reset();
    EXPECT_TRUE(eventually([&] { return near(stereo.peak(0), 0.5f) && near(stereo.peak(1), 0.5f); }))
        << stereo.peak(0);
}

// A tap replaced by another of its application (a copy came or went) hands the strip over as the
// engine replaces it, the new one started before the old one stops: while the new tap's own links
// come up the sound goes on through the strip, and it is never heard twice.
TEST_F(PipeWireRenderTest, ATapReplacedByAnotherOfItsApplicationHandsOverWithoutAGapOrADoubling) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess& player = play(PrivatePipeWire::kStereoSink);
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    const auto strip = [&] {
        auto tap = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{process}, false);
        tap->start({output(PrivatePipeWire::kStereoSink)});
        return tap;
    };
    // Settled on the strip first: the stream's own move into it is not what is measured.
    std::unique_ptr<ProcessTap> tap = strip();
    ASSERT_TRUE(eventually([&] { return near(stereo.peak(0), 0.25f); })) << stereo.peak(0);

    // Without the handover every replacement leaves a gap of a cycle or more (21 ms at the graph's
    // 1024 frames); a loaded machine can make the player itself late now and then, which leaves a
    // few milliseconds out, so a gap counts from 15 ms on, and one replacement in four may have one.
    std::vector<int> gaps;
    for (int handover = 0; handover < 4; ++handover) {
        SCOPED_TRACE(handover);
        stereo.poll();
        const std::size_t mark = stereo.frames();
        std::unique_ptr<ProcessTap> next = strip();
        tap = std::move(next);  // the old one stops here
        ASSERT_TRUE(eventually([&] { return stereo.frames() >= mark + 24000; }));
        int silent = 0, longest = 0, doubled = 0;
        for (float p : stereo.blockPeaks(0, mark, 48)) {
            silent = p < 0.1f ? silent + 1 : 0;
            longest = std::max(longest, silent);
            doubled += p > 0.35f;
        }
        if (longest >= 15) gaps.push_back(longest);
        EXPECT_EQ(doubled, 0) << "milliseconds of the tone twice";
    }
    EXPECT_LE(gaps.size(), 1u) << "longest milliseconds without the tone: " << testing::PrintToString(gaps);
}

// Two applications tapped onto one device each keep their own strip, read through a mix of its own
// after the device's one clock: one fader, one mute, and one application let go (heard at unity)
// while the other stays tapped.
TEST_F(PipeWireRenderTest, ApplicationsOnOneDeviceEachKeepTheirOwnStripAndMix) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    const QString other = pipewire_->folder() + "/other-player";
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable("pw-cat"), other));
    QFile::setPermissions(other, QFile::permissions(other) | QFileDevice::ExeUser);
    QProcess& first = play(PrivatePipeWire::kStereoSink);
    QProcess& second = pipewire_->launch(other, {"--playback", "--target", PrivatePipeWire::kStereoSink, halfScaleTone(*pipewire_)});
    const AudioObjectID firstProcess = processOf(first.processId()), secondProcess = processOf(second.processId());
    ASSERT_NE(firstProcess, 0u);
    ASSERT_NE(secondProcess, 0u);

    auto firstTap = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{firstProcess}, false);
    auto secondTap = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{secondProcess}, true);
    firstTap->start({output(PrivatePipeWire::kStereoSink)});
    secondTap->start({output(PrivatePipeWire::kStereoSink)});
    EXPECT_TRUE(eventually([&] { return near(stereo.peak(0), 0.25f) && near(stereo.peak(1), 0.25f); })) << stereo.peak(0);
    const QString nodes = pipewire_->run("pw-cli", {"ls", "Node"});
    EXPECT_EQ(nodes.count("quellor.mix."), 2) << nodes.toStdString();
    EXPECT_EQ(nodes.count("quellor.clock."), 1) << nodes.toStdString();
    EXPECT_EQ(nodes.count("quellor.strip."), 2) << nodes.toStdString();

    firstTap->setMuted(true);
    secondTap->setMuted(false);
    secondTap->setVolume(1.0f);
    EXPECT_TRUE(eventually([&] { return near(stereo.peak(0), 0.5f) && near(stereo.peak(1), 0.5f); })) << stereo.peak(0);

    // The first lets go: it plays on its device again, the second stays on its strip.
    secondTap->setMuted(true);
    EXPECT_TRUE(eventually([&] { return stereo.peak(0) < 0.001f; })) << stereo.peak(0);
    firstTap.reset();
    EXPECT_TRUE(eventually([&] { return near(stereo.peak(0, 480), 0.5f); })) << stereo.peak(0);
    EXPECT_EQ(pipewire_->run("pw-cli", {"ls", "Node"}).count("quellor.mix."), 2);
    // The sinks of applications back at their defaults keep their mixes while they play; they go
    // with them once they have rested.
    secondTap.reset();
    EXPECT_EQ(pipewire_->run("pw-cli", {"ls", "Node"}).count("quellor.mix."), 2);
    for (QProcess* player : {&first, &second}) {
        player->kill();
        player->waitForFinished();
    }
    EXPECT_TRUE(eventually([&] { return !pipewire_->run("pw-cli", {"ls", "Node"}).contains("quellor."); }));
}

// The clients of the server that this test process holds, as pw-dump lists them; -1 when it lists
// nothing.
int clientsOfThisProcess(PrivatePipeWire& pipewire) {
    const QJsonArray objects = QJsonDocument::fromJson(pipewire.run("pw-dump", {}).toUtf8()).array();
    if (objects.isEmpty()) return -1;
    int clients = 0;
    for (const QJsonValue& value : objects) {
        const QJsonObject object = value.toObject();
        const QJsonValue pid = object["info"].toObject()["props"].toObject()["pipewire.sec.pid"];
        clients += object["type"].toString() == "PipeWire:Interface:Client" &&
                   pid.toVariant().toLongLong() == QCoreApplication::applicationPid();
    }
    return clients;
}

// The device model and the taps see one registry through one connection: with a tap at work (its
// stream moved, its mix linked) the server knows a single client of this program.
TEST_F(PipeWireRenderTest, TheDevicesAndTheTapsShareOneConnection) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess* player = nullptr;
    const auto tap = tappedPlayer(false, player);
    ASSERT_TRUE(tap);
    ASSERT_TRUE(eventually([&] { return near(stereo.peak(0), 0.25f); })) << stereo.peak(0);
    EXPECT_EQ(clientsOfThisProcess(*pipewire_), 1);
}

// The taps ride on the hardware's connection: when the server goes they let go of the old one with
// their objects on it, and once the hardware has connected to the new server a tap works again.
TEST_F(PipeWireRenderTest, AfterTheServerRestartsTapsWorkOnTheNewConnection) {
    QProcess* player = nullptr;
    {
        SinkProbe& before = probe(PrivatePipeWire::kStereoSink, 2);
        const auto tap = tappedPlayer(false, player);
        ASSERT_TRUE(tap);
        ASSERT_TRUE(eventually([&] { return near(before.peak(0), 0.25f); })) << before.peak(0);
        pipewire_->stopServers();
        ASSERT_TRUE(eventually([&] { return !hardware_->connected(); }));
    }
    ASSERT_TRUE(pipewire_->startServers());
    ASSERT_TRUE(eventually([&] { return hardware_->connected(); }));

    SinkProbe& after = probe(PrivatePipeWire::kStereoSink, 2);
    const auto tap = tappedPlayer(false, player);
    ASSERT_TRUE(tap);
    EXPECT_TRUE(eventually([&] { return near(after.peak(0), 0.25f) && near(after.peak(1), 0.25f); }))
        << after.peak(0) << " " << after.peak(1);
}

// Wherever its tap is in moving a stream when it goes (just asked for, its mix being linked, the
// stream moved), the stream plays on its own device again, not on the default one.
TEST_F(PipeWireRenderTest, AStreamWhoseTapGoesAtAnyStepOfItsMovePlaysOnItsDeviceAgain) {
    SinkProbe& quad = probe(PrivatePipeWire::kQuadSink, 4);
    QProcess& player = play(PrivatePipeWire::kQuadSink);
    ASSERT_TRUE(eventually([&] { return near(quad.peak(0), 0.5f); })) << quad.peak(0);
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    for (int step = 0; step < 3; ++step) {
        auto tap = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{process}, true);
        tap->start({output(PrivatePipeWire::kQuadSink)});
        if (step == 1) advance(0.05);
        if (step == 2) {
            ASSERT_TRUE(eventually([&] { return quad.peak(0) < 0.001f; })) << quad.peak(0);
        }
        tap.reset();
        EXPECT_TRUE(eventually([&] { return near(quad.peak(0, 480), 0.5f); })) << "step " << step;
    }
}

TEST_F(PipeWireRenderTest, RoutedToTheQuadSinkWithMainAndPhonesPairsCueAndSoloShowOnItsChannels) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    SinkProbe& quad = probe(PrivatePipeWire::kQuadSink, 4);
    QProcess& player = play(PrivatePipeWire::kStereoSink);
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    ProcessTap tap(kHalfGainFader, 1.0f, {process}, false);
    tap.start({output(PrivatePipeWire::kQuadSink)}, BusLayout{0, 2, 2});

    struct Step {
        const char* what;
        std::function<void()> apply;
        float main, phones;
    };
    const Step steps[] = {
        {"nothing cued: PHONES mirrors MAIN", [] {}, 0.25f, 0.25f},
        {"cued: PHONES at the cue level", [&] { tap.setPhonesMode(PhonesMode::CueLevel); }, 0.25f, 0.5f},
        {"another strip cued", [&] { tap.setPhonesMode(PhonesMode::Silent); }, 0.25f, 0.0f},
        {"another strip soloed",
         [&] {
             tap.setPhonesMode(PhonesMode::MirrorsMain);
             tap.setPanicked(true);
         },
         0.0f, 0.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        EXPECT_TRUE(eventually([&] {
            return near(quad.peak(0), step.main) && near(quad.peak(1), step.main) && near(quad.peak(2), step.phones) &&
                   near(quad.peak(3), step.phones);
        })) << quad.peak(0) << " " << quad.peak(1) << " " << quad.peak(2) << " " << quad.peak(3);
        // The application's own sink hears nothing of it.
        EXPECT_TRUE(eventually([&] { return stereo.peak(0) < 0.001f; })) << stereo.peak(0);
    }
}

// A player of a 5.1 tone with a tone of its own on each channel, in the sink's order (FL FR FC LFE RL
// RR: 300, 500, 700, 900, 1100 and 1300 Hz, half scale), on the surround sink; `program` is pw-play
// or a copy of pw-cat under a name of its own (another application).
QProcess& playSurround(PrivatePipeWire& pipewire, const QString& program) {
    const QString file = pipewire.folder() + "/surround.wav";
    if (!QFile::exists(file)) {
        QStringList synth{"-n", "-r", "48000", "-c", "6", "-b", "16", file, "synth", "60"};
        for (int tone : {300, 500, 700, 900, 1100, 1300}) synth << "sine" << QString::number(tone);
        pipewire.run("sox", synth << "vol" << "0.5");
    }
    QStringList arguments{"--target", PrivatePipeWire::kSurroundSink, "--channel-map", "FL,FR,FC,LFE,RL,RR", file};
    if (!program.endsWith("pw-play")) arguments.prepend("--playback");
    return pipewire.launch(program, arguments);
}

// A film in 5.1 on a 5.1 device: the strip hears every channel folded to its pair as PipeWire folds it
// into a stereo device, the fronts on their side, the centre on both and the rears on theirs at -3 dB,
// the LFE on both at -9 dB.
TEST_F(PipeWireRenderTest, EveryChannelOfASurroundApplicationReachesItsStripFoldedToThePair) {
    ASSERT_TRUE(pipewire_->addSink(PrivatePipeWire::kSurroundSink, PrivatePipeWire::kSurroundPositions));
    SinkProbe& surround = probe(PrivatePipeWire::kSurroundSink, 6);
    QProcess& player = playSurround(*pipewire_, "pw-play");
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    ProcessTap tap(kHalfGainFader, 1.0f, {process}, false);
    tap.start({output(PrivatePipeWire::kSurroundSink)});

    // At half gain: a front at a quarter, a centre or a rear at a quarter less 3 dB, the LFE less 9 dB.
    constexpr float kFront = 0.25f, kFolded = 0.25f * 0.70710678f, kLow = 0.25f * 0.35355339f;
    struct Heard {
        int channel;
        double tone;
        float level;
    };
    const Heard expected[] = {
        {0, 300, kFront}, {0, 500, 0}, {0, 700, kFolded}, {0, 900, kLow}, {0, 1100, kFolded}, {0, 1300, 0},
        {1, 300, 0}, {1, 500, kFront}, {1, 700, kFolded}, {1, 900, kLow}, {1, 1100, 0}, {1, 1300, kFolded},
    };
    auto levels = [&] {
        std::string text;
        for (const Heard& h : expected)
            text += std::to_string(h.channel) + "@" + std::to_string(int(h.tone)) + "=" +
                    std::to_string(surround.toneLevel(h.channel, surround.frames() - 4800, 4800, h.tone)) + " ";
        return text;
    };
    EXPECT_TRUE(eventually([&] {
        if (surround.frames() < 4800) return false;
        const std::size_t from = surround.frames() - 4800;
        return std::all_of(std::begin(expected), std::end(expected), [&](const Heard& h) {
            return near(surround.toneLevel(h.channel, from, 4800, h.tone), h.level);
        });
    })) << levels();
    // From then on the device's other channels hear nothing: the application's own path is silent.
    // (The window the fold was first heard in may still hold the film's last moment on its own.)
    const std::size_t folded = surround.frames();
    EXPECT_TRUE(eventually([&] { return surround.frames() >= folded + 4800; }));
    for (int channel = 2; channel < 6; ++channel) {
        const std::vector<float> peaks = surround.blockPeaks(channel, folded, 48);
        EXPECT_LT(peaks.empty() ? 1.0f : *std::max_element(peaks.begin(), peaks.end()), 0.001f) << channel;
    }
}

// A layout an application plays in, and a player of it: a tone of its own on each channel (500,
// 750, 1000, 1250, 1500 and 1750 Hz, half scale, each a whole number of cycles in 100 ms).
struct Layout {
    const char* name;
    const char* map;  // pw-cat's --channel-map
    int channels;
};
constexpr double kLayoutTones[] = {500, 750, 1000, 1250, 1500, 1750};

QProcess& playLayout(PrivatePipeWire& pipewire, const Layout& layout, const char* sink) {
    const QString file = pipewire.folder() + "/layout-" + QString::number(layout.channels) + ".wav";
    if (!QFile::exists(file)) {
        QStringList synth{"-n", "-r", "48000", "-c", QString::number(layout.channels), "-b", "16", file, "synth", "60"};
        for (int c = 0; c < layout.channels; ++c) synth << "sine" << QString::number(kLayoutTones[c]);
        pipewire.run("sox", synth << "vol" << "0.5");
    }
    return pipewire.launch("pw-cat", {"--playback", "--target", sink, "--channel-map", layout.map, file});
}

// Each tone's level on `channel` and `channel + 1` over the latest 100 ms (or the 100 ms `back` such
// spans before them): [side][tone].
using PairLevels = std::vector<std::vector<float>>;
PairLevels pairLevels(const SinkProbe& probe, int channel, int tones, int back = 0) {
    PairLevels levels(2, std::vector<float>(std::size_t(tones), 0.0f));
    const std::size_t span = 4800 * std::size_t(back + 1);
    if (probe.frames() < span) return levels;
    for (int side = 0; side < 2; ++side)
        for (int t = 0; t < tones; ++t)
            levels[std::size_t(side)][std::size_t(t)] =
                probe.toneLevel(channel + side, probe.frames() - span, 4800, kLayoutTones[t]);
    return levels;
}

// Whether `heard` is `expected` times `gain`, tone by tone, within 2 % (a tone not there: nothing).
bool scaled(const PairLevels& heard, const PairLevels& expected, float gain) {
    for (std::size_t side = 0; side < 2; ++side)
        for (std::size_t t = 0; t < expected[side].size(); ++t)
            if (std::abs(heard[side][t] - gain * expected[side][t]) > 0.02f * gain * expected[side][t] + 0.001f) return false;
    return true;
}

std::string text(const PairLevels& levels) {
    std::string out;
    for (const auto& side : levels) {
        for (float l : side) out += std::to_string(l) + " ";
        out += "| ";
    }
    return out;
}

// Mono, stereo and 5.1 applications playing on devices of 2, 4 and 6 channels, each tapped at a
// fader of 0.5 (a gain of 0.125) and cued at a gain of 0.5: the MAIN pair carries what PipeWire gives
// the same player on the stereo device times the fader's gain, and the PHONES pair that times the
// cue's, tone by tone, and the device's other channels nothing: PipeWire fills a sink's channels a
// stream lacks from those it has (a mono voice on all four of a 4-channel interface), and none of
// them is counted again.
TEST_F(PipeWireRenderTest, EveryLayoutPlaysOnEveryDeviceAtItsFadersLevelOnMainAndItsCueOnPhones) {
    ASSERT_TRUE(pipewire_->addSink(PrivatePipeWire::kSurroundSink, PrivatePipeWire::kSurroundPositions));
    struct Device {
        const char* sink;
        int channels;
        SinkProbe* probe;
    };
    // Levels, not moments: the graphs run at the desktop's usual quantum.
    constexpr int kQuantum = SinkProbe::kDesktopQuantum;
    const Device devices[] = {{PrivatePipeWire::kStereoSink, 2, &probe(PrivatePipeWire::kStereoSink, 2, kQuantum)},
                              {PrivatePipeWire::kQuadSink, 4, &probe(PrivatePipeWire::kQuadSink, 4, kQuantum)},
                              {PrivatePipeWire::kSurroundSink, 6, &probe(PrivatePipeWire::kSurroundSink, 6, kQuantum)}};
    const SinkProbe& stereo = *devices[0].probe;
    constexpr float kMain = 0.125f, kCue = 0.5f;
    const Layout layouts[] = {{"mono", "MONO", 1}, {"stereo", "FL,FR", 2}, {"5.1", "FL,FR,FC,LFE,RL,RR", 6}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // The reference: the player alone on the stereo device, once two windows in a row agree.
        QProcess& alone = playLayout(*pipewire_, layout, PrivatePipeWire::kStereoSink);
        PairLevels reference, before;
        ASSERT_TRUE(eventually([&] {
            reference = pairLevels(stereo, 0, layout.channels);
            before = pairLevels(stereo, 0, layout.channels, 1);
            return reference[0][0] > 0.1f && scaled(reference, before, 1.0f);
        })) << text(reference);
        alone.kill();
        alone.waitForFinished(5000);

        for (const Device& device : devices) {
            SCOPED_TRACE(device.sink);
            QProcess& player = playLayout(*pipewire_, layout, device.sink);
            const AudioObjectID process = processOf(player.processId());
            ASSERT_NE(process, 0u);
            const bool phones = device.channels >= 4;
            auto tap = std::make_unique<ProcessTap>(0.5f, kHalfGainFader, std::vector<AudioObjectID>{process}, false);
            tap->setPhonesMode(PhonesMode::CueLevel);
            tap->start({output(device.sink)}, phones ? std::optional(BusLayout{0, 2, 2}) : std::nullopt);
            const SinkProbe& heard = *device.probe;
            // In two spans in a row: a level on its way (a ramp, a move) passes through for a moment.
            EXPECT_TRUE(eventually([&] {
                for (int back : {0, 1})
                    if (!scaled(pairLevels(heard, 0, layout.channels, back), reference, kMain) ||
                        (phones && !scaled(pairLevels(heard, 2, layout.channels, back), reference, kCue)))
                        return false;
                return true;
            })) << "MAIN " << text(pairLevels(heard, 0, layout.channels)) << " PHONES "
                << (phones ? text(pairLevels(heard, 2, layout.channels)) : "") << " reference " << text(reference);
            // Nothing on the device's other channels: the application's own path is silent.
            const std::size_t from = heard.frames();
            EXPECT_TRUE(eventually([&] { return heard.frames() >= from + 4800; }));
            for (int channel = 4; channel < device.channels; ++channel) {
                const std::vector<float> peaks = heard.blockPeaks(channel, from, 48);
                EXPECT_LT(peaks.empty() ? 1.0f : *std::max_element(peaks.begin(), peaks.end()), 0.001f) << channel;
            }
            tap.reset();
            player.kill();
            player.waitForFinished(5000);
        }
    }
}

// A sine tone of `frequency` at half scale, 60 s of 48 kHz stereo, in the private server's folder.
QString halfScaleToneAt(PrivatePipeWire& pipewire, int frequency) {
    const QString file = pipewire.folder() + "/half-" + QString::number(frequency) + ".wav";
    if (!QFile::exists(file))
        pipewire.run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", file, "synth", "60", "sine", QString::number(frequency),
                             "vol", "0.5"});
    return file;
}

// A copy of pw-cat under a name of its own: another application.
QString applicationNamed(PrivatePipeWire& pipewire, const QString& name) {
    const QString copy = pipewire.folder() + "/" + name;
    if (!QFile::exists(copy)) {
        QFile::copy(QStandardPaths::findExecutable("pw-cat"), copy);
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeUser);
    }
    return copy;
}

// An application stopped while it plays (a terminal player paused with Ctrl+Z, a program under a
// debugger, a hung audio thread: SIGSTOP) holds up its own strip alone. The other application tapped
// on the same device plays on at its fader's level all through the stop, as an untapped one does,
// and the stopped one is heard again through its strip once it goes on.
TEST_F(PipeWireRenderTest, AStoppedApplicationLeavesEveryOtherApplicationOnItsDevicePlaying) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess& stopped = pipewire_->launch(applicationNamed(*pipewire_, "stopping-app"),
                                          {"--playback", "--target", PrivatePipeWire::kStereoSink, halfScaleToneAt(*pipewire_, 300)});
    QProcess& playing = pipewire_->launch(applicationNamed(*pipewire_, "playing-app"),
                                          {"--playback", "--target", PrivatePipeWire::kStereoSink, halfScaleToneAt(*pipewire_, 1000)});
    pipewire_->launch("pw-play", {"--target", PrivatePipeWire::kStereoSink, halfScaleToneAt(*pipewire_, 2000)});
    const AudioObjectID stoppedProcess = processOf(stopped.processId()), playingProcess = processOf(playing.processId());
    ASSERT_NE(stoppedProcess, 0u);
    ASSERT_NE(playingProcess, 0u);
    std::vector<std::unique_ptr<ProcessTap>> taps;
    for (AudioObjectID process : {stoppedProcess, playingProcess}) {
        taps.push_back(std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{process}, false));
        taps.back()->start({output(PrivatePipeWire::kStereoSink)});
    }
    // Each tone's level over the last tenth of a second.
    auto level = [&](double frequency) {
        return stereo.frames() < 4800 ? 0.0f : stereo.toneLevel(0, stereo.frames() - 4800, 4800, frequency);
    };
    ASSERT_TRUE(eventually([&] { return near(level(300), 0.25f) && near(level(1000), 0.25f) && near(level(2000), 0.5f); }))
        << level(300) << " " << level(1000) << " " << level(2000);
    // Each strip reads through a mix of its own, after the device's one clock.
    const QString nodes = pipewire_->run("pw-cli", {"ls", "Node"});
    EXPECT_EQ(nodes.count("quellor.mix."), 2) << nodes.toStdString();
    EXPECT_EQ(nodes.count("quellor.clock."), 1) << nodes.toStdString();

    for (int stop = 0; stop < 2; ++stop) {
        SCOPED_TRACE(stop);
        stereo.poll();
        const std::size_t from = stereo.frames();
        ::kill(pid_t(stopped.processId()), SIGSTOP);
        ASSERT_TRUE(eventually([&] { return stereo.frames() >= from + 96000; }));  // two seconds stopped
        ::kill(pid_t(stopped.processId()), SIGCONT);
        // Every tenth of a second of the stop (the first aside: the stop lands within it). One
        // strip's stop used to hold up every strip of its device: the other application was heard
        // in hardly any of them. A busy machine's late cycles take a moment of a stream now and
        // then, the untapped one's too, so a few tenths may come short.
        int heard = 0, blocks = 0;
        std::string levels;
        for (std::size_t at = from + 4800; at + 4800 <= from + 96000; at += 4800, ++blocks) {
            const float other = stereo.toneLevel(0, at, 4800, 1000);
            heard += other > 0.05f;
            levels += std::to_string(other).substr(0, 5) + "/" + std::to_string(stereo.toneLevel(0, at, 4800, 2000)).substr(0, 5) + " ";
        }
        EXPECT_GE(heard * 4, blocks * 3) << "tenths of a second of the stop in which the other tapped application was heard, "
                                         << "of " << blocks << " (its level/the untapped one's): " << levels;
        EXPECT_TRUE(eventually([&] { return near(level(300), 0.25f) && near(level(1000), 0.25f); }))
            << "the stopped application is heard again through its strip: " << level(300) << " " << level(1000);
    }
}

// Holds a tap on the quad sink (or the sink named in QUELLOR_TEST_TAP_SINK) for each process named
// in QUELLOR_TEST_TAP_PIDS (comma-separated) until it is killed; run as a child by the test below,
// and by hand to profile the taps.
using PipeWireTapHolder = QuellorTest;
TEST_F(PipeWireTapHolder, DISABLED_HoldsTapsUntilKilled) {
    const QStringList pids = qEnvironmentVariable("QUELLOR_TEST_TAP_PIDS").split(',', Qt::SkipEmptyParts);
    if (pids.isEmpty()) GTEST_SKIP() << "run by the SIGKILL test";
    PipeWireHardware hardware;
    ASSERT_TRUE(hardware.start());
    AudioHardware::install(&hardware);
    std::vector<AudioObjectID> processes(std::size_t(pids.size()), 0);
    const QString sink = qEnvironmentVariable("QUELLOR_TEST_TAP_SINK", PrivatePipeWire::kQuadSink);
    AudioObjectID quad = 0;
    PrivatePipeWire::waitUntil([&] {
        for (AudioObjectID id : hardware.objects().processIDs()) {
            auto v = hardware.objects().property(id, {hal::kProcessPID});
            const qsizetype i = v ? pids.indexOf(QString::number(std::get<std::int32_t>(*v))) : -1;
            if (i >= 0) processes[std::size_t(i)] = id;
        }
        quad = hardware.objects().deviceWithUID(sink);
        return quad && std::count(processes.begin(), processes.end(), 0u) == 0;
    }, [this] { advance(0.02); });
    std::vector<std::unique_ptr<ProcessTap>> taps;
    for (AudioObjectID process : processes) {
        taps.push_back(std::make_unique<ProcessTap>(1.0f, 1.0f, std::vector<AudioObjectID>{process}, false));
        taps.back()->start({{sink, quad}});
    }
    std::printf("tapped\n");
    std::fflush(stdout);
    PrivatePipeWire::waitUntil([] { return false; }, [this] { advance(0.02); }, 600.0);
    taps.clear();
    AudioHardware::install(nullptr);
}

TEST_F(PipeWireRenderTest, KillingTheProgramLeavesTheApplicationPlayingToItsOwnSink) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    SinkProbe& quad = probe(PrivatePipeWire::kQuadSink, 4);
    QProcess& player = play(PrivatePipeWire::kStereoSink);
    ASSERT_TRUE(eventually([&] { return near(stereo.peak(0), 0.5f); }));

    QProcess holder;
    QProcessEnvironment environment = pipewire_->environment();
    environment.insert("QUELLOR_TEST_TAP_PIDS", QString::number(player.processId()));
    holder.setProcessEnvironment(environment);
    holder.setStandardErrorFile(QProcess::nullDevice());
    holder.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=PipeWireTapHolder.DISABLED_HoldsTapsUntilKilled"});
    ASSERT_TRUE(eventually([&] { return near(quad.peak(0), 0.5f) && stereo.peak(0) < 0.001f; }))
        << quad.peak(0) << " " << stereo.peak(0);

    holder.kill();  // SIGKILL: nothing of ours gets to clean up
    holder.waitForFinished(5000);
    EXPECT_TRUE(eventually([&] { return near(stereo.peak(0), 0.5f) && quad.peak(0) < 0.001f; }))
        << quad.peak(0) << " " << stereo.peak(0);
}

TEST_F(PipeWireRenderTest, RefusedCreationsBufferSizesAndAGoneDeviceAnswerAsTheEngineExpects) {
    QProcess& player = play(PrivatePipeWire::kStereoSink);
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    // A sink that lives as long as its program.
    QProcess& loopback = pipewire_->launch(
        "pw-loopback", {"--capture-props", "media.class=Audio/Sink node.name=quellor-test-gone node.description=Gone"});
    const ProcessTap::Output gone = output("quellor-test-gone");
    ASSERT_NE(gone.id, 0u);

    AudioHardware& hw = AudioHardware::installed();
    AudioObjectID object = 0;
    EXPECT_EQ(hw.createProcessTap(tapOn({987654}, "no-process"), object), hal::kStatusBadObject);
    EXPECT_EQ(hw.lastFailure(), "its process has ended");  // what the log says, in words
    AudioObjectID tap = 0;
    ASSERT_EQ(hw.createProcessTap(tapOn({process}, "tap"), tap), hal::kStatusOK);
    EXPECT_EQ(hw.createAggregateDevice(aggregateOn("no-such-sink", "tap"), object), hal::kStatusBadObject);
    EXPECT_EQ(hw.lastFailure(), "its device no-such-sink is gone");
    EXPECT_EQ(hw.createAggregateDevice(aggregateOn(gone.uid, "no-such-tap"), object), hal::kStatusBadObject);

    AudioObjectID aggregate = 0;
    ASSERT_EQ(hw.createAggregateDevice(aggregateOn(gone.uid, "tap"), aggregate), hal::kStatusOK);
    // A buffer size written on the aggregate is the quantum its node asks the graph for.
    const std::uint32_t frames = 256, tooMany = 1 << 20, tooFew = 128;
    EXPECT_EQ(hw.setPropertyData(aggregate, {hal::kBufferFrameSize}, 4, &frames), hal::kStatusOK);
    EXPECT_TRUE(eventually([&] {
        return pipewire_->run("pw-cli", {"info", QString::number(pipewire_->nodeID("quellor.mix.1"))})
            .contains("node.latency = \"256/48000\"");
    }));
    EXPECT_EQ(hw.setPropertyData(aggregate, {hal::kBufferFrameSize}, 4, &tooMany), hal::kStatusIllegalOperation);
    // Smaller sizes have crashed the server's port mixer as streams moved into their strips.
    EXPECT_EQ(hw.setPropertyData(aggregate, {hal::kBufferFrameSize}, 4, &tooFew), hal::kStatusIllegalOperation);
    ValueRange range;
    std::uint32_t rangeSize = sizeof(range);
    ASSERT_EQ(hw.propertyData(aggregate, {hal::kBufferFrameSizeRange}, rangeSize, &range), hal::kStatusOK);
    EXPECT_EQ(range.minimum, 256.0);
    IOProcID proc = 0;
    ASSERT_EQ(hw.createIOProc(aggregate, [](auto&&...) {}, proc), hal::kStatusOK);
    ASSERT_EQ(hw.startDevice(aggregate, proc), hal::kStatusOK);
    auto alive = [&] {
        std::uint32_t value = 0, size = 4;
        hw.propertyData(aggregate, {hal::kDeviceIsAlive}, size, &value);
        return value;
    };
    EXPECT_EQ(alive(), 1u);
    loopback.kill();
    EXPECT_TRUE(eventually([&] { return alive() == 0; }));
    EXPECT_NE(hw.startDevice(aggregate, proc), hal::kStatusOK);

    EXPECT_EQ(hw.stopDevice(aggregate, proc), hal::kStatusOK);
    EXPECT_EQ(hw.destroyIOProc(aggregate, proc), hal::kStatusOK);
    EXPECT_EQ(hw.destroyAggregateDevice(aggregate), hal::kStatusOK);
    EXPECT_EQ(hw.destroyProcessTap(tap), hal::kStatusOK);
    EXPECT_EQ(hw.destroyProcessTap(tap), hal::kStatusBadObject);
}

// An IO procedure of the hand-over test below, and what it knows of its stop. Asked to `hold`, it
// stays in its call (a while at the most) until its stop has begun and then until that stop
// returns, so that the stop meets a cycle that is calling it.
struct HeldProcedure {
    std::atomic<bool> hold{false}, inside{false}, stopping{false}, stopped{false};
};

// Every hand-over to the mix's cycles, from both threads at once: the main thread makes, starts,
// stops and destroys IO procedures of a strip's reader while the loop thread takes the strip's
// older reader off the cycles (a reader of the other shape, lingering, goes as soon as the new one
// reads). Thousands of hand-overs; the sanitized build stops at the first cycle that reads what was
// freed. Each procedure does a tap's work and notes a call that comes once its stop has returned;
// once a round, a procedure is stopped while a cycle is calling it, so that a stop that does not
// wait for that cycle is seen there at the latest. No buffer size is written: each round's reader
// would ask the graph for it again a moment after its player was moved back into the strip, and a
// PipeWire 0.3.65 player whose quantum shrinks then can end on the spot (its stream gone, nothing
// left to call a procedure).
TEST_F(PipeWireRenderTest, IOProceduresStartAndStopWhileTheLoopThreadTakesRendersOffTheCycles) {
    QProcess& player = play(PrivatePipeWire::kStereoSink);
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    const ProcessTap::Output stereo = output(PrivatePipeWire::kStereoSink);
    AudioHardware& hw = AudioHardware::installed();
    // Two taps of the application, a stereo and a mono one: a reader of one never takes over the
    // lingering reader of the other, which the loop thread then lets go.
    TapDescription mono = tapOn({process}, "mono");
    mono.mono = true;
    AudioObjectID stereoTap = 0, monoTap = 0;
    ASSERT_EQ(hw.createProcessTap(tapOn({process}, "stereo"), stereoTap), hal::kStatusOK);
    ASSERT_EQ(hw.createProcessTap(mono, monoTap), hal::kStatusOK);

    std::deque<HeldProcedure> procedures;  // each lives to the end of the test
    std::atomic<int> late{0};
    const auto procedure = [&late](HeldProcedure& p, std::atomic<int>& calls) {
        return [&p, &calls, &late](const AudioTimeStamp&, const IOBufferList& in, const AudioTimeStamp&,
                                   const IOBufferList& out, const AudioTimeStamp&) {
            calls.fetch_add(1);
            // A tap's work: its frames, at its gain, into the MAIN pair of every sub-device.
            if (const IOBuffer* tap = in.last(); tap && tap->channels > 0)
                for (const IOBuffer& b : out)
                    for (std::size_t f = 0; b.channels >= tap->channels && f < tap->sampleCount() / tap->channels; ++f)
                        for (std::uint32_t c = 0; c < tap->channels; ++c)
                            b.samples()[f * b.channels + c] += 0.5f * tap->samples()[f * tap->channels + c];
            if (p.hold.load()) {
                p.inside.store(true);
                const auto waitFor = [](const std::atomic<bool>& flag, std::chrono::milliseconds most) {
                    const auto until = std::chrono::steady_clock::now() + most;
                    while (!flag.load() && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                };
                waitFor(p.stopping, std::chrono::milliseconds(200));
                waitFor(p.stopped, std::chrono::milliseconds(20));
            }
            if (p.stopped.load()) late.fetch_add(1);
        };
    };

    int handOvers = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        AudioObjectID aggregate = 0;
        ASSERT_EQ(hw.createAggregateDevice(aggregateOn(stereo.uid, round % 2 ? "mono" : "stereo"), aggregate),
                  hal::kStatusOK);
        std::atomic<int> calls{0};
        // Until the new reader's procedure has run (its links carry: the loop thread lets the older
        // reader go about now) and some turns after. Until it runs, each procedure runs a while
        // with the loop's lock free: stopped at once it would hardly ever be running as a cycle
        // comes, and the lock, taken again at once turn after turn, would starve the loop thread
        // that makes the reader's links, however long the test waited.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool held = false;  // whether this round stopped a procedure that a cycle was calling
        for (int after = 0; after < 30 || !held;) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reader's procedure never ran";
            HeldProcedure& p = procedures.emplace_back();
            p.hold.store(calls.load() > 0 && !held);
            held = held || p.hold.load();
            IOProcID proc = 0;
            ASSERT_EQ(hw.createIOProc(aggregate, procedure(p, calls), proc), hal::kStatusOK);
            ASSERT_EQ(hw.startDevice(aggregate, proc), hal::kStatusOK);
            if (calls.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (p.hold.load()) {
                ASSERT_TRUE(eventually([&] { return p.inside.load(); })) << "the started procedure is not called";
            }
            p.stopping.store(true);
            ASSERT_EQ(hw.stopDevice(aggregate, proc), hal::kStatusOK);
            p.stopped.store(true);
            ASSERT_EQ(hw.destroyIOProc(aggregate, proc), hal::kStatusOK);
            handOvers += 2;
            if (calls.load() > 0) ++after;
        }
        ASSERT_EQ(hw.destroyAggregateDevice(aggregate), hal::kStatusOK);  // lingers: the strip holds the player
    }
    EXPECT_GE(handOvers, 150 * 60);
    EXPECT_EQ(late.load(), 0) << "calls of a procedure after its stop returned";
    EXPECT_EQ(hw.destroyProcessTap(stereoTap), hal::kStatusOK);
    EXPECT_EQ(hw.destroyProcessTap(monoTap), hal::kStatusOK);
}

// What pw-mon printed, in order: each object added, changed or removed, with a link's two nodes and
// the node.latency a node's properties hold (empty when none).
struct MonitorEvent {
    int id = -1, output = -1, input = -1;
    bool link = false;
    QString latency;
};
std::vector<MonitorEvent> monitorEvents(const QString& text) {
    std::vector<MonitorEvent> events;
    for (const QString& line : text.split('\n')) {
        const QString l = line.trimmed();
        if (l == "added:" || l == "changed:" || l == "removed:") {
            events.emplace_back();
            continue;
        }
        if (events.empty()) continue;
        MonitorEvent& e = events.back();
        const auto number = [&](const char* key) { return l.startsWith(key) ? l.mid(qsizetype(std::strlen(key))).toInt() : -1; };
        if (const int id = number("id: "); id >= 0) e.id = id;
        if (l.startsWith("type: PipeWire:Interface:Link")) e.link = true;
        if (const int n = number("output-node-id: "); n >= 0) e.output = n;
        if (const int n = number("input-node-id: "); n >= 0) e.input = n;
        if (const qsizetype at = l.indexOf("node.latency = "); at >= 0)
            e.latency = l.mid(at + qsizetype(std::strlen("node.latency = "))).remove('"');
    }
    return events;
}
// The place of the first event that `f` accepts; -1 when none does.
template <class F>
int firstEvent(const std::vector<MonitorEvent>& events, F f) {
    for (std::size_t i = 0; i < events.size(); ++i)
        if (f(events[i])) return int(i);
    return -1;
}

// pw-mon on the private server, line by line as it prints (its output goes to the private folder's
// "stdbuf.log").
class Monitor {
public:
    explicit Monitor(PrivatePipeWire& pipewire) : log_(pipewire.folder() + "/stdbuf.log") {
        pipewire.launch("stdbuf", {"-oL", "pw-mon", "-N"});
    }
    // What it printed so far, parsed.
    std::vector<MonitorEvent> events() const {
        QFile file(log_);
        return file.open(QIODevice::ReadOnly) ? monitorEvents(QString::fromUtf8(file.readAll())) : std::vector<MonitorEvent>{};
    }
    // The first link it saw from `output` to `input` (nodes); -1 when none.
    int firstLink(int output, int input) const {
        return firstEvent(events(), [&](const MonitorEvent& e) { return e.link && e.output == output && e.input == input; });
    }

private:
    QString log_;
};

// A buffer size written as the tap is built (the engine writes it before the mix is linked) is asked
// of the graph only once the player plays in the strip: on 0.3.65 a stream whose quantum shrinks just
// as it starts again in the strip can be asked for a negative number of frames.
TEST_F(PipeWireRenderTest, ABufferSizeIsAskedOfTheGraphOnlyOnceThePlayerPlaysInTheStrip) {
    QProcess& player = pipewire_->launch(
        "pw-play", {"--target", PrivatePipeWire::kStereoSink, "--latency", "4096", halfScaleTone(*pipewire_)});
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    int stream = 0;
    ASSERT_TRUE(eventually([&] { return (stream = pipewire_->streamOf(player.processId())) > 0; }));
    Monitor monitor(*pipewire_);
    ASSERT_TRUE(eventually([&] { return !monitor.events().empty(); }));
    const ProcessTap::Output stereo = output(PrivatePipeWire::kStereoSink);
    AudioHardware& hw = AudioHardware::installed();
    AudioObjectID tap = 0, aggregate = 0;
    ASSERT_EQ(hw.createProcessTap(tapOn({process}, "tap"), tap), hal::kStatusOK);
    ASSERT_EQ(hw.createAggregateDevice(aggregateOn(stereo.uid, "tap"), aggregate), hal::kStatusOK);
    const std::uint32_t chosen = 256;
    ASSERT_EQ(hw.setPropertyData(aggregate, {hal::kBufferFrameSize}, 4, &chosen), hal::kStatusOK);

    const QString stripName = QString::fromStdString(PipeWireAppSinks::sinkName(
        PipeWireAppSinks::applicationOf(std::int32_t(player.processId())), PrivatePipeWire::kStereoSink));
    int strip = 0, mix = 0;
    ASSERT_TRUE(eventually([&] { return (strip = pipewire_->nodeID(stripName)) > 0; }));
    ASSERT_TRUE(eventually([&] { return (mix = pipewire_->nodeID("quellor.mix.1")) > 0; }));
    const auto asked = [&] { return firstEvent(monitor.events(), [&](const MonitorEvent& e) { return e.id == mix && !e.latency.isEmpty(); }); };
    ASSERT_TRUE(eventually([&] { return asked() >= 0 && monitor.firstLink(stream, strip) >= 0; }));
    EXPECT_LT(monitor.firstLink(stream, strip), asked());

    EXPECT_EQ(hw.destroyAggregateDevice(aggregate), hal::kStatusOK);
    EXPECT_EQ(hw.destroyProcessTap(tap), hal::kStatusOK);
}

// A tap joins its device's graph at the quantum the graph runs: under a player that asked for a
// long one it stays long (a quantum that shrinks under a playing stream can make a 0.3.65 stream ask
// its application for a negative number of frames; pw-cat then writes zeros far past its buffer).
// A buffer size written on the aggregate is asked for.
TEST_F(PipeWireRenderTest, ATapKeepsTheQuantumItsPlayersAskedForUntilABufferSizeIsWrittenAndTakesItBackBeforeItsStreamsGoHome) {
    QProcess& player = pipewire_->launch(
        "pw-play", {"--target", PrivatePipeWire::kStereoSink, "--latency", "4096", halfScaleTone(*pipewire_)});
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    const ProcessTap::Output stereo = output(PrivatePipeWire::kStereoSink);
    AudioHardware& hw = AudioHardware::installed();
    std::uint32_t deviceFrames = 0, size = 4;
    ASSERT_EQ(hw.propertyData(stereo.id, {hal::kBufferFrameSize}, size, &deviceFrames), hal::kStatusOK);
    AudioObjectID tap = 0, aggregate = 0;
    ASSERT_EQ(hw.createProcessTap(tapOn({process}, "tap"), tap), hal::kStatusOK);
    ASSERT_EQ(hw.createAggregateDevice(aggregateOn(stereo.uid, "tap"), aggregate), hal::kStatusOK);
    std::atomic<std::uint32_t> frames{0}, fewest{~0u}, cycles{0};
    IOProcID proc = 0;
    ASSERT_EQ(hw.createIOProc(aggregate, [&](const AudioTimeStamp&, const IOBufferList& input, auto&&...) {
        const IOBuffer* b = input.first();
        if (!b || !b->channels) return;
        const auto n = std::uint32_t(b->sampleCount() / b->channels);
        frames.store(n);
        for (std::uint32_t f = fewest.load(); n < f && !fewest.compare_exchange_weak(f, n);) {
        }
        cycles.fetch_add(1);
    }, proc), hal::kStatusOK);
    ASSERT_EQ(hw.startDevice(aggregate, proc), hal::kStatusOK);

    // The player asked for more than the server's largest quantum, so the graph runs at that one
    // in every cycle once the player plays in its strip (while its stream moves there it is out of
    // the graph for a moment, and the graph may run shorter cycles then).
    ASSERT_TRUE(eventually([&] { return pipewire_->linksFrom(player.processId()).join(' ').contains("quellor.strip."); }));
    ASSERT_TRUE(eventually([&] { return cycles.load() >= 10; })) << cycles.load();
    fewest.store(~0u);
    cycles.store(0);
    ASSERT_TRUE(eventually([&] { return cycles.load() >= 50; })) << cycles.load();
    EXPECT_GT(fewest.load(), deviceFrames);
    EXPECT_FALSE(pipewire_->run("pw-cli", {"info", QString::number(pipewire_->nodeID("quellor.mix.1"))})
                     .contains("node.latency"));
    const std::uint32_t chosen = 256;
    EXPECT_EQ(hw.setPropertyData(aggregate, {hal::kBufferFrameSize}, 4, &chosen), hal::kStatusOK);
    EXPECT_TRUE(eventually([&] { return frames.load() == chosen; })) << frames.load();

    // The tap goes first (its streams are to be put back) while its aggregate still reads: the mix
    // gives the graph back the quantum it ran at while the player still plays in the strip, and only
    // then is the player moved home, into a graph that runs at what it asked (a stream moved into a graph
    // whose quantum shrank is what PipeWire 0.3.65 asks for a negative number of frames). The order is
    // the server's own, as pw-mon hears it, however late the test looks.
    const int stream = pipewire_->streamOf(player.processId()), mix = pipewire_->nodeID("quellor.mix.1"),
              device = pipewire_->nodeID(PrivatePipeWire::kStereoSink);
    ASSERT_GT(stream, 0);
    ASSERT_GT(mix, 0);
    ASSERT_GT(device, 0);
    Monitor monitor(*pipewire_);
    const auto mixAsks = [&](auto accepts) {
        return firstEvent(monitor.events(), [&](const MonitorEvent& e) { return e.id == mix && accepts(e.latency); });
    };
    ASSERT_TRUE(eventually([&] { return mixAsks([](const QString& l) { return l == "256/48000"; }) >= 0; }));
    EXPECT_EQ(hw.destroyProcessTap(tap), hal::kStatusOK);
    const auto givenBack = [&] { return mixAsks([](const QString& l) { return !l.isEmpty() && l != "256/48000"; }); };
    const auto home = [&] { return monitor.firstLink(stream, device); };
    ASSERT_TRUE(eventually([&] { return givenBack() >= 0 && home() >= 0; }))
        << "the quantum given back at event " << givenBack() << ", the player linked home at " << home();
    EXPECT_LT(givenBack(), home()) << "the player was moved home before the quantum was taken back";

    EXPECT_EQ(hw.stopDevice(aggregate, proc), hal::kStatusOK);
    EXPECT_EQ(hw.destroyIOProc(aggregate, proc), hal::kStatusOK);
    EXPECT_EQ(hw.destroyAggregateDevice(aggregate), hal::kStatusOK);
}

// Whether a thread of this process may take a realtime policy by itself (RLIMIT_RTPRIO or the
// privilege to set one).
bool mayTakeRealtime() {
    bool allowed = false;
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return allowed;
}

TEST_F(PipeWireRenderTest, IOProceduresRunOnARealtimeThreadWhereTheSystemAllowsIt) {
    QProcess& player = play(PrivatePipeWire::kStereoSink);
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    const ProcessTap::Output stereo = output(PrivatePipeWire::kStereoSink);
    AudioHardware& hw = AudioHardware::installed();
    AudioObjectID tap = 0, aggregate = 0;
    ASSERT_EQ(hw.createProcessTap(tapOn({process}, "tap"), tap), hal::kStatusOK);
    ASSERT_EQ(hw.createAggregateDevice(aggregateOn(stereo.uid, "tap"), aggregate), hal::kStatusOK);
    std::atomic<int> policy{-1};
    IOProcID proc = 0;
    ASSERT_EQ(hw.createIOProc(aggregate, [&policy](auto&&...) {
        int p = SCHED_OTHER;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &p, &param);
        policy.store(p & ~SCHED_RESET_ON_FORK);
    }, proc), hal::kStatusOK);
    ASSERT_EQ(hw.startDevice(aggregate, proc), hal::kStatusOK);
    ASSERT_TRUE(eventually([&] { return policy.load() != -1; }));
    EXPECT_EQ(hw.stopDevice(aggregate, proc), hal::kStatusOK);
    EXPECT_EQ(hw.destroyIOProc(aggregate, proc), hal::kStatusOK);
    EXPECT_EQ(hw.destroyAggregateDevice(aggregate), hal::kStatusOK);
    EXPECT_EQ(hw.destroyProcessTap(tap), hal::kStatusOK);

    if (policy != SCHED_FIFO && policy != SCHED_RR && !mayTakeRealtime())
        GTEST_SKIP() << "the system refuses realtime scheduling here (no RLIMIT_RTPRIO, no CAP_SYS_NICE) and RTKit "
                        "did not grant it; the IO procedures ran with policy "
                     << policy;
    EXPECT_TRUE(policy == SCHED_FIFO || policy == SCHED_RR) << "policy " << policy;
}

// The nice level of this process's thread named `name` (a thread's comm is cut at 15 characters); 99
// when there is none.
int niceOfThread(const QByteArray& name) {
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm"), stat("/proc/self/task/" + task + "/stat");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.left(15) || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The fields after the command, which may hold spaces: state is field 3, nice field 19.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 16 ? fields[16].toInt() : 99;
    }
    return 99;
}

// The session manager and the servers run their loops at nice -11: the loop that places new streams
// does too, or it loses every race with the session manager on a busy machine.
TEST_F(PipeWireRenderTest, TheLoopThreadRunsAtTheServersOwnPriorityWhereTheSystemAllowsIt) {
    const int nice = niceOfThread("quellor-pipewire");
    bool allowed = false;
    std::thread probe([&] { allowed = setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), -11) == 0; });
    probe.join();
    if (nice != -11 && !allowed)
        GTEST_SKIP() << "the system refuses a nice level of -11 here (no RLIMIT_NICE, no CAP_SYS_NICE) and RTKit "
                        "did not grant it; the loop thread runs at "
                     << nice;
    EXPECT_EQ(nice, -11);
}

}  // namespace
}  // namespace quellor::test
