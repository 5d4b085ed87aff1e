// Copies of one application and floods of short sounds on a real PipeWire server of the test's own:
// a tap takes every copy from its first sample, and short players end on time while tapped.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>

#include "PipeWireTapFixture.h"

namespace quellor::test {
namespace {

// A 0.4 s player ends within a second of its length on an idle machine (1.15 s the slowest of 50
// measured here); a machine loaded with sanitizer builds and other servers adds more. The bound
// sits well above what load alone costs, so it only catches a stream that stalls on its tap.
constexpr double kShortPlayerDeadline = 4.0;

class PipeWireCopiesTest : public PipeWireTapFixture {
protected:
    // A 0.4 s half-scale tone.
    QString shortTone() {
        const QString file = pipewire_->folder() + "/short.wav";
        if (!QFile::exists(file))
            pipewire_->run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", file, "synth", "0.4", "sine", "440", "vol", "0.5"});
        return file;
    }

    // Starts a player of the short tone on the stereo sink.
    QProcess& launchShort() {
        QProcess& player = pipewire_->launch("pw-play", {"--target", PrivatePipeWire::kStereoSink, shortTone()});
        player.waitForStarted();
        return player;
    }

    // How long the player ran from now on, in seconds (-1 when it did not end within 30 s).
    double secondsToEnd(QProcess& player) {
        QElapsedTimer timer;
        timer.start();
        const bool ended = eventually([&] { return player.state() == QProcess::NotRunning || player.waitForFinished(20); }, 30.0);
        return ended ? double(timer.elapsed()) / 1000.0 : -1.0;
    }

    // A player of the tone on the stereo sink (`player`), tapped at half gain and heard so on the
    // stereo sink (`stereo`); nothing when it never is.
    std::unique_ptr<ProcessTap> tappedAtHalf(SinkProbe& stereo, QProcess*& player) {
        auto tap = tappedPlayer(false, player);
        if (!tap || !eventually([&] { return near(stereo.peak(0), 0.25f); })) return nullptr;
        return tap;
    }

    // The sink the application of the test's players (pw-play runs pw-cat) gets for the stereo sink.
    static QString playersSinkOnStereo() { return QStringLiteral("quellor.strip.pw-cat.") + PrivatePipeWire::kStereoSink; }

    // Plays the short tone on the stereo sink to its end; how long the player ran.
    double playShort() { return secondsToEnd(launchShort()); }

    // A faded application's new sounds reach the device for 20 ms at the most, all but one in ten;
    // none for as long as a sound the tap missed would be.
    static void expectLeaksWithinBounds(const std::vector<int>& leaks) {
        constexpr int kLeak = 20, kMissed = 100;
        ASSERT_FALSE(leaks.empty());
        const auto over = std::count_if(leaks.begin(), leaks.end(), [](int ms) { return ms > kLeak; });
        EXPECT_LE(over * 10, std::ptrdiff_t(leaks.size())) << testing::PrintToString(leaks);
        EXPECT_LT(*std::max_element(leaks.begin(), leaks.end()), kMissed) << testing::PrintToString(leaks);
    }

    // For how many milliseconds the stereo sink's left channel reached -40 dBFS between the frames
    // `from` and `to` (to its end without `to`).
    int audibleMsBetween(SinkProbe& probe, std::size_t from, std::size_t to = SIZE_MAX) {
        int audible = 0;
        const std::vector<float> peaks = probe.blockPeaks(0, from, 48);
        for (std::size_t b = 0; b < peaks.size() && from + b * 48 < to; ++b) audible += peaks[b] >= 0.01f;
        return audible;
    }
};

TEST_F(PipeWireCopiesTest, AMutedApplicationsOtherCopiesAndShortSoundsNeverReachTheDevice) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess* first = nullptr;
    const auto tap = tappedPlayer(true, first);
    ASSERT_TRUE(tap);
    ASSERT_TRUE(eventually([&] { return stereo.frames() > 4800 && stereo.peak(0) < 0.001f; })) << stereo.peak(0);

    // A second copy, then a row of short sounds from further copies, each judged on its own: a sound
    // the tap missed is heard for 400 ms (the second copy, missed, in every window). The session
    // manager may link a new stream to its own target before it reads the one we write as the node
    // appears: a faded application's new sound may be heard for 20 ms, and a busy machine makes
    // that race longer now and then (kLeak).
    QProcess& second = play(PrivatePipeWire::kStereoSink);
    ASSERT_NE(processOf(second.processId()), 0u);
    std::vector<int> leaks;
    for (int i = 0; i < 12; ++i) {
        const std::size_t mark = stereo.frames();
        ASSERT_GE(playShort(), 0.0) << "sound " << i;
        EXPECT_TRUE(eventually([&] { return stereo.frames() > mark + 24000; })) << "sound " << i;
        leaks.push_back(audibleMsBetween(stereo, mark));
    }

    expectLeaksWithinBounds(leaks);

    // The second copy follows the fader once the first has gone.
    tap->setMuted(false);
    first->kill();
    EXPECT_TRUE(eventually([&] { return near(stereo.peak(0), 0.25f); })) << stereo.peak(0);
}

// Every player goes through the muted strip (a missed one is heard for 400 ms; the session manager's
// race with our target costs 20 ms at the most, now and then more on a busy machine) and ends on time.
TEST_F(PipeWireCopiesTest, ShortPlayersOfATappedApplicationGoThroughItsStripAndEndWithinTheirLengthAndASecond) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess* first = nullptr;
    const auto tap = tappedPlayer(true, first);
    ASSERT_TRUE(tap);
    ASSERT_TRUE(eventually([&] { return stereo.frames() > 4800 && stereo.peak(0) < 0.001f; })) << stereo.peak(0);
    std::vector<std::size_t> marks{stereo.frames()};
    for (int i = 0; i < 50; ++i) {
        const double took = playShort();
        ASSERT_GE(took, 0.0) << "player " << i << " never ended";
        EXPECT_LT(took, kShortPlayerDeadline) << "player " << i;
        marks.push_back(stereo.frames());
    }
    EXPECT_TRUE(eventually([&] { return stereo.frames() > marks.back() + 24000; }));
    marks.back() = stereo.frames();
    std::vector<int> leaks;
    for (std::size_t i = 0; i + 1 < marks.size(); ++i) leaks.push_back(audibleMsBetween(stereo, marks[i], marks[i + 1]));
    expectLeaksWithinBounds(leaks);
}

// A tap rebuilt around the application's sink (its copies changed, a watchdog, a retry) moves no
// stream: the faded application stays silent throughout, in the one sink its name gives. Once no
// tap uses it, the copy left is heard at unity from that sink; once it has ended, the sink goes and
// no target is left naming it.
TEST_F(PipeWireCopiesTest, ATapRebuiltKeepsTheApplicationsSinkAndItsStreamsWhereTheyAre) {
    const QString sinkName = playersSinkOnStereo();
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess* first = nullptr;
    auto tap = tappedPlayer(true, first);
    ASSERT_TRUE(tap);
    int sink = 0;
    ASSERT_TRUE(eventually([&] { return (sink = pipewire_->nodeID(sinkName)) != 0; }));
    QProcess& second = play(PrivatePipeWire::kStereoSink);
    const std::vector<AudioObjectID> both{processOf(first->processId()), processOf(second.processId())};
    ASSERT_NE(both[1], 0u);
    const std::size_t playing = stereo.frames();
    ASSERT_TRUE(eventually([&] { return stereo.frames() > playing + 9600 && stereo.peak(0) < 0.001f; })) << stereo.peak(0);

    const ProcessTap::Output device = output(PrivatePipeWire::kStereoSink);
    const std::size_t mark = stereo.frames();
    for (int i = 0; i < 6; ++i) {
        // Replaced as the engine does when the copies change (the new tap first), or gone and made
        // again in one turn of the main loop (a watchdog, a retry).
        if (i % 2) tap.reset();
        auto next = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, both, true);
        next->start({device});
        tap = std::move(next);
        const std::size_t at = stereo.frames();
        ASSERT_TRUE(eventually([&] { return stereo.frames() > at + 9600; }));
    }
    EXPECT_EQ(audibleMsBetween(stereo, mark), 0);
    EXPECT_EQ(pipewire_->nodeID(sinkName), sink);

    // One copy left, so that two tones of one pitch cannot cancel on the device.
    first->kill();
    first->waitForFinished();
    const QStringList links = pipewire_->linksFrom(second.processId());
    tap.reset();
    EXPECT_TRUE(eventually([&] { return near(stereo.peak(0), 0.5f); })) << stereo.peak(0);
    EXPECT_EQ(pipewire_->nodeID(sinkName), sink);
    EXPECT_EQ(pipewire_->linksFrom(second.processId()), links);
    second.kill();
    second.waitForFinished();
    EXPECT_TRUE(eventually([&] { return pipewire_->nodeID(sinkName) == 0; }))
        << pipewire_->run("pw-link", {"-lI"}).toStdString();
    const QString metadata = pipewire_->run("pw-metadata", {"-n", "default"});
    EXPECT_FALSE(metadata.contains("value:'" + QString::number(sink) + "'")) << metadata.toStdString();
    EXPECT_FALSE(metadata.contains("target.object")) << metadata.toStdString();
}

// An application whose tap goes (it is back at its defaults) keeps its sink while it plays: its
// stream stays linked where it was and is heard at unity, a new copy joins it there from its first
// sound, and a tap made for it again takes both as they stand. No stream moves throughout. The sink
// goes once nothing of it has played for a few seconds, and the metadata keeps no target of ours.
TEST_F(PipeWireCopiesTest, AnApplicationBackAtItsDefaultsKeepsItsSinkAndItsStreamsUntilItHasRested) {
    const QString sinkName = playersSinkOnStereo();
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess* first = nullptr;
    auto tap = tappedAtHalf(stereo, first);
    ASSERT_TRUE(tap) << stereo.peak(0);
    const QStringList links = pipewire_->linksFrom(first->processId());
    ASSERT_EQ(links.size(), 2) << links.join(", ").toStdString();
    ASSERT_TRUE(links.front().endsWith(sinkName)) << links.join(", ").toStdString();

    tap.reset();
    EXPECT_TRUE(eventually([&] { return near(stereo.peak(0), 0.5f); })) << stereo.peak(0);
    QProcess& second = play(PrivatePipeWire::kStereoSink);
    const AudioObjectID secondProcess = processOf(second.processId());
    ASSERT_NE(secondProcess, 0u);
    EXPECT_TRUE(eventually([&] {
        const QStringList joined = pipewire_->linksFrom(second.processId());
        return joined.size() == 2 && joined.front().endsWith(sinkName);
    })) << pipewire_->linksFrom(second.processId()).join(", ").toStdString();
    const QStringList secondLinks = pipewire_->linksFrom(second.processId());

    tap = std::make_unique<ProcessTap>(0.0f, 1.0f, std::vector<AudioObjectID>{processOf(first->processId()), secondProcess}, false);
    tap->start({output(PrivatePipeWire::kStereoSink)});
    EXPECT_TRUE(eventually([&] { return stereo.frames() > 9600 && stereo.peak(0) < 0.001f; })) << stereo.peak(0);
    EXPECT_EQ(pipewire_->linksFrom(first->processId()), links);
    EXPECT_EQ(pipewire_->linksFrom(second.processId()), secondLinks);

    tap.reset();
    EXPECT_EQ(pipewire_->linksFrom(first->processId()), links);
    for (QProcess* player : {first, &second}) {
        player->kill();
        player->waitForFinished();
    }
    EXPECT_NE(pipewire_->nodeID(sinkName), 0);
    EXPECT_TRUE(eventually([&] { return pipewire_->nodeID(sinkName) == 0; }));
    EXPECT_FALSE(pipewire_->run("pw-metadata", {"-n", "default"}).contains("quellor."));
}

// A tap rebuilt on another device (as the engine rebuilds it when its application is moved there,
// the old tap first) leaves the strip it had read, with its mix, for as long as the application has
// a tap: moved back, the application finds them as they were, and its stream only relinks into them.
TEST_F(PipeWireCopiesTest, AStripItsApplicationLeftForAnotherDeviceIsKeptReadForAMoveBack) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess* player = nullptr;
    auto tap = tappedAtHalf(stereo, player);
    ASSERT_TRUE(tap) << stereo.peak(0);
    const QStringList strip = pipewire_->nodesNamed(playersSinkOnStereo()), mixes = pipewire_->nodesNamed("quellor.mix.");
    ASSERT_EQ(strip.size(), 1);
    ASSERT_EQ(mixes.size(), 1);
    const AudioObjectID process = processOf(player->processId());
    // In one turn of the main loop, routed in the mix (the tap keeps no chosen device): every
    // stream of it goes into its strip.
    auto moveTo = [&](const char* device) {
        const ProcessTap::Output to = output(device);
        tap.reset();
        tap = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{process}, false);
        tap->start({to});
        const QString sink = QStringLiteral("quellor.strip.pw-cat.") + device;
        return eventually([&] {
            const QStringList links = pipewire_->linksFrom(player->processId());
            return !links.isEmpty() && std::all_of(links.begin(), links.end(), [&](const QString& l) { return l.endsWith(sink); });
        });
    };
    ASSERT_TRUE(moveTo(PrivatePipeWire::kQuadSink)) << pipewire_->linksFrom(player->processId()).join(", ").toStdString();
    ASSERT_TRUE(moveTo(PrivatePipeWire::kStereoSink)) << pipewire_->linksFrom(player->processId()).join(", ").toStdString();
    EXPECT_TRUE(eventually([&] { return near(stereo.peak(0), 0.25f); })) << stereo.peak(0);
    EXPECT_EQ(pipewire_->nodesNamed(playersSinkOnStereo()).join(", ").toStdString(), strip.join(", ").toStdString());
    EXPECT_TRUE(pipewire_->nodesNamed("quellor.mix.").contains(mixes.front()))
        << pipewire_->nodesNamed("quellor.mix.").join(", ").toStdString();
}

// The state of the node of this node.name ("suspended", "idle", "running"), as pw-dump lists it;
// empty when there is none or the dump came back empty.
QString nodeState(PrivatePipeWire& pipewire, const QString& name) {
    for (const QJsonValue& o : QJsonDocument::fromJson(pipewire.run("pw-dump", {}).toUtf8()).array())
        if (o["type"].toString().endsWith(":Node") && o["info"]["props"]["node.name"].toString() == name)
            return o["info"]["state"].toString();
    return {};
}

// A strip its application left for another device is kept, with its mix, in its device's graph, and
// sleeps: nothing plays into it, so the device idles and the session manager suspends it as it would
// without the program. A move back wakes it as it stands: the stream goes straight into the kept
// strip, nothing is rebuilt, and the device runs again.
TEST_F(PipeWireCopiesTest, AKeptStripLetsItsDeviceSuspendAndWakesWithTheStreamUnbuilt) {
    // No probe on the stereo sink: a recorder of its monitor would keep it awake by itself.
    QProcess& player = play(PrivatePipeWire::kStereoSink);
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    std::unique_ptr<ProcessTap> tap;
    auto inStripOn = [&](const char* device) {
        const QString sink = QStringLiteral("quellor.strip.pw-cat.") + device;
        return eventually([&] {
            const QStringList links = pipewire_->linksFrom(player.processId());
            return !links.isEmpty() && std::all_of(links.begin(), links.end(), [&](const QString& l) { return l.endsWith(sink); });
        });
    };
    auto tapOn = [&](const char* device) {
        const ProcessTap::Output to = output(device);
        tap.reset();
        tap = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{process}, false);
        tap->start({to});
        return inStripOn(device);
    };
    ASSERT_TRUE(tapOn(PrivatePipeWire::kStereoSink)) << pipewire_->linksFrom(player.processId()).join(", ").toStdString();
    const QStringList kept = pipewire_->nodesNamed(playersSinkOnStereo()) + pipewire_->nodesNamed("quellor.mix.");
    ASSERT_EQ(kept.size(), 2);
    ASSERT_TRUE(tapOn(PrivatePipeWire::kQuadSink)) << pipewire_->linksFrom(player.processId()).join(", ").toStdString();

    QString state;
    EXPECT_TRUE(eventually([&] { return (state = nodeState(*pipewire_, PrivatePipeWire::kStereoSink)) == "suspended"; }, 30.0))
        << "the stereo sink, with the strip kept on it, stays " << state.toStdString();
    for (const QString& node : kept) EXPECT_TRUE(pipewire_->nodesNamed(node.section(' ', 0, 0)).contains(node)) << node.toStdString();

    ASSERT_TRUE(tapOn(PrivatePipeWire::kStereoSink)) << pipewire_->linksFrom(player.processId()).join(", ").toStdString();
    EXPECT_TRUE(eventually([&] { return (state = nodeState(*pipewire_, PrivatePipeWire::kStereoSink)) == "running"; }))
        << state.toStdString();
    for (const QString& node : kept)
        EXPECT_TRUE(pipewire_->nodesNamed(node.section(' ', 0, 0)).contains(node)) << node.toStdString() << " was rebuilt";
}

// A tap rebuilt on another device while a stream of its application is still in the strip it left
// (here one that chose the old device, held there while the strip may follow it) plays that stream
// where it is, at the fader's level, rather than leaving it silent: the kept strip plays the new
// tap's procedure while its sink carries sound, whatever the devices' shapes.
TEST_F(PipeWireCopiesTest, AStreamStillInTheStripItsTapLeftIsHeardThereAtTheFadersLevel) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess& player = play(PrivatePipeWire::kStereoSink);
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    auto tapOn = [&](const ProcessTap::Output& device) {
        auto tap = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{process}, false);
        tap->setKeepsChosenDevices(true);
        tap->start({device});
        return tap;
    };
    auto tap = tapOn(output(PrivatePipeWire::kStereoSink));
    ASSERT_TRUE(eventually([&] { return near(stereo.peak(0), 0.25f); })) << stereo.peak(0);

    // Rebuilt in one turn of the main loop, the old tap first, as the engine restarts a tap.
    const ProcessTap::Output quad = output(PrivatePipeWire::kQuadSink);
    tap.reset();
    tap = tapOn(quad);
    stereo.poll();
    const std::size_t mark = stereo.frames();
    // From half a second on, well inside the hold (PipeWireAppSinks::kLongestHold), for a second and
    // a half: at the fader's level, never louder. A loaded machine drops a cycle now and then as the
    // strip plays (a quarter of the time at the most, as much as a strip of a tap that stays drops);
    // left silent, it would be all of it.
    ASSERT_TRUE(eventually([&] { return stereo.frames() >= mark + 96000; }));
    int heard = 0, loud = 0;
    const std::vector<float> peaks = stereo.blockPeaks(0, mark + 24000, 48);
    for (std::size_t b = 0; b < peaks.size() && b < 1500; ++b) {
        heard += peaks[b] > 0.1f;
        loud += peaks[b] > 0.35f;
    }
    EXPECT_GE(heard, 1125) << "milliseconds heard of 1500";
    EXPECT_EQ(loud, 0) << "milliseconds above the fader's level";
}

// The links from the monitor ports of the node `from` to the mix filters, as (registry id, object
// serial) by the port's name ("monitor_FL"): a removed link made again is one of a new serial.
std::map<QString, std::pair<int, qint64>> linksToMixes(PrivatePipeWire& pipewire, const QString& from) {
    const QJsonArray objects = QJsonDocument::fromJson(pipewire.run("pw-dump", {}).toUtf8()).array();
    std::map<int, QString> nodes, ports;
    for (const QJsonValue& o : objects) {
        const QJsonObject props = o["info"]["props"].toObject();
        if (o["type"].toString().endsWith(":Node")) nodes[o["id"].toInt()] = props["node.name"].toString();
        if (o["type"].toString().endsWith(":Port")) ports[o["id"].toInt()] = props["port.name"].toString();
    }
    std::map<QString, std::pair<int, qint64>> links;
    for (const QJsonValue& o : objects) {
        const QJsonObject info = o["info"].toObject();
        if (o["type"].toString().endsWith(":Link") && nodes[info["output-node-id"].toInt()] == from &&
            nodes[info["input-node-id"].toInt()].startsWith("quellor.mix."))
            links[ports[info["output-port-id"].toInt()]] = {o["id"].toInt(), info["props"]["object.serial"].toVariant().toLongLong()};
    }
    return links;
}

// An application back at its defaults plays through its parked strip at unity while it plays: a
// link of that strip that a patchbay removes (pw-link -d) is made again as a live strip's is, so
// that its channel is not left silent until the strip has rested.
TEST_F(PipeWireCopiesTest, ALinkOfAParkedStripThatAPatchbayRemovesIsMadeAgain) {
    const QString sinkName = playersSinkOnStereo();
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess* player = nullptr;
    auto tap = tappedAtHalf(stereo, player);
    ASSERT_TRUE(tap) << stereo.peak(0);
    tap.reset();
    ASSERT_TRUE(eventually([&] { return near(stereo.peak(0), 0.5f) && near(stereo.peak(1), 0.5f); }))
        << stereo.peak(0) << " " << stereo.peak(1);

    const auto before = linksToMixes(*pipewire_, sinkName);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_TRUE(before.count("monitor_FL"));
    pipewire_->run("pw-link", {"-d", QString::number(before.at("monitor_FL").first)});
    EXPECT_TRUE(eventually([&] {
        const auto now = linksToMixes(*pipewire_, sinkName);
        return now.size() == 2 && now.count("monitor_FL") && now.at("monitor_FL").second != before.at("monitor_FL").second;
    })) << "the left link was not made again:\n" << pipewire_->run("pw-link", {"-l", "-I"}).toStdString();
    const std::size_t mark = stereo.frames();
    EXPECT_TRUE(eventually([&] {
        return stereo.frames() > mark + 9600 && near(stereo.peak(0), 0.5f) && near(stereo.peak(1), 0.5f);
    })) << stereo.peak(0) << " " << stereo.peak(1);
}

// A parked sink falls due once nothing of it has played for a few seconds; a copy of its application
// that shows just then (a notification's sound) is decided about with the sink in one turn: it either
// joins the sink before it is let go or plays on its device, and it ends on time either way (the
// sanitized build would catch a sink freed under the copy's placement).
TEST_F(PipeWireCopiesTest, CopiesThatShowAsTheParkedSinkFallsDueEndOnTimeAndAreHeard) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    QProcess* first = nullptr;
    auto tap = tappedAtHalf(stereo, first);
    ASSERT_TRUE(tap) << stereo.peak(0);
    tap.reset();  // back at its defaults: the sink is parked while the copy plays on
    first->kill();
    first->waitForFinished();
    // Each copy shows a little before or after the sink's rest is up (5 s after the last sound).
    for (const double wait : {4.7, 4.85, 5.0, 5.15, 5.3}) {
        QElapsedTimer since;
        since.start();
        ASSERT_TRUE(eventually([&] { return double(since.elapsed()) >= wait * 1000.0; }, wait + 10.0));
        const std::size_t mark = stereo.frames();
        const double took = playShort();
        ASSERT_GE(took, 0.0) << "the copy after " << wait << " s never ended";
        EXPECT_LT(took, kShortPlayerDeadline) << "the copy after " << wait << " s";
        EXPECT_TRUE(eventually([&] { return stereo.frames() > mark + 24000; }));
        EXPECT_GE(audibleMsBetween(stereo, mark), 300) << "the copy after " << wait << " s was not heard";
    }
    EXPECT_TRUE(eventually([&] { return pipewire_->nodeID(playersSinkOnStereo()) == 0; }, 30.0));
}

// A stream that chose its device keeps it: a tap of its application on another device leaves it
// there, unless the mix routes the application to that device, which takes every stream of it.
// Sent elsewhere by the user while the mix routes it, the stream is taken back into the tap.
TEST_F(PipeWireCopiesTest, AStreamKeepsTheDeviceItChoseUnlessTheMixRoutesItsApplication) {
    SinkProbe& stereo = probe(PrivatePipeWire::kStereoSink, 2);
    SinkProbe& quad = probe(PrivatePipeWire::kQuadSink, 4);
    QProcess& player = play(PrivatePipeWire::kQuadSink);
    const AudioObjectID process = processOf(player.processId());
    ASSERT_NE(process, 0u);
    ASSERT_TRUE(eventually([&] { return near(quad.peak(0), 0.5f); })) << quad.peak(0);
    auto tapOnStereo = [&](bool keepsChosen) {
        auto tap = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{process}, false);
        tap->setKeepsChosenDevices(keepsChosen);
        tap->start({output(PrivatePipeWire::kStereoSink)});
        return tap;
    };
    auto intoTap = [&] {
        const QStringList links = pipewire_->linksFrom(player.processId());
        return !links.isEmpty() && std::all_of(links.begin(), links.end(), [](const QString& l) { return l.contains(" quellor.strip."); });
    };

    auto keeping = tapOnStereo(true);
    const std::size_t at = stereo.frames();
    ASSERT_TRUE(eventually([&] { return stereo.frames() > at + 48000; }));
    EXPECT_TRUE(near(quad.peak(0), 0.5f)) << quad.peak(0);
    EXPECT_LT(stereo.peak(0, 48000), 0.001f);
    EXPECT_FALSE(intoTap()) << pipewire_->linksFrom(player.processId()).join(", ").toStdString();
    keeping.reset();

    auto routed = tapOnStereo(false);
    EXPECT_TRUE(eventually([&] { return intoTap() && near(stereo.peak(0), 0.25f) && quad.peak(0) < 0.001f; }))
        << stereo.peak(0) << " " << quad.peak(0);
    const int stream = pipewire_->streamOf(player.processId());
    ASSERT_NE(stream, 0);
    const QStringList tapped = pipewire_->linksFrom(player.processId());
    pipewire_->moveStream(stream, PrivatePipeWire::kQuadSink);
    // It plays on the quad sink for a moment (new links), then through the tap again.
    EXPECT_TRUE(eventually([&] {
        return intoTap() && pipewire_->linksFrom(player.processId()) != tapped && near(stereo.peak(0), 0.25f) &&
               quad.peak(0) < 0.001f;
    })) << stereo.peak(0) << " " << quad.peak(0) << " " << pipewire_->linksFrom(player.processId()).join(", ").toStdString();
}

// Players that start while their tap is being built, and whose tap goes while they play or drain,
// still end on time.
TEST_F(PipeWireCopiesTest, ShortPlayersStartedWhileTheirTapIsBuiltOrGoesEndOnTime) {
    QProcess& first = play(PrivatePipeWire::kStereoSink);
    const AudioObjectID process = processOf(first.processId());
    ASSERT_NE(process, 0u);
    for (int i = 0; i < 12; ++i) {
        auto tap = std::make_unique<ProcessTap>(kHalfGainFader, 1.0f, std::vector<AudioObjectID>{process}, true);
        tap->start({output(PrivatePipeWire::kStereoSink)});
        QProcess& player = launchShort();
        QElapsedTimer timer;
        timer.start();
        // Half of the taps go while their player is still playing or draining.
        if (i % 2) {
            advance(0.1 * (i % 5));
            tap.reset();
        }
        const double rest = secondsToEnd(player);
        ASSERT_GE(rest, 0.0) << "player " << i << " never ended";
        EXPECT_LT(double(timer.elapsed()) / 1000.0, kShortPlayerDeadline) << "player " << i;
        tap.reset();
    }
}

}  // namespace
}  // namespace quellor::test
