// The whole program on a private PipeWire server: a player's tone recorded over OSC through the
// program's taps, the player left on its own sink when the program is killed, and three copies of
// an application tapped at 0 that play again when the program quits.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <csignal>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "PipeWireTapFixture.h"
#include "QuellorProcess.h"
#include "recording/WavFiles.h"

namespace quellor::test {
namespace {

// Whether pw-play's first channel is linked to a node whose name starts with `node`.
bool playerLinkedTo(PrivatePipeWire& pipewire, const QString& node) {
    const QStringList lines = pipewire.run("pw-link", {"-l"}).split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].trimmed() == "pw-play:output_FL" && lines[i + 1].contains("|-> " + node)) return true;
    return false;
}

TEST(WholeProgramOnPipeWire, ATakeRecordedOverOscHoldsTheToneAndAKilledProgramLeavesThePlayerOnItsSink) {
    if (auto missing = PrivatePipeWire::missingProgram())
        FAIL() << "cannot run: needs " << missing->toStdString() << " (bash scripts/deps.sh installs it)";
    PrivatePipeWire pipewire;
    ASSERT_TRUE(pipewire.ok()) << pipewire.error().toStdString();
    pipewire.launch("pw-play", {"--target", PrivatePipeWire::kStereoSink, halfScaleTone(pipewire)});
    ASSERT_TRUE(PrivatePipeWire::waitUntil([&] { return playerLinkedTo(pipewire, PrivatePipeWire::kStereoSink); }));

    QuellorProcess app;
    const quint16 oscPort = QuellorProcess::freeUdpPort();
    app.seedDefaults({{"companionPairingPIN", kPIN}, {"oscEnabled", true}, {"oscPort", oscPort}});
    app.environment().insert("PIPEWIRE_RUNTIME_DIR", pipewire.environment().value("PIPEWIRE_RUNTIME_DIR"));
    app.start();
    ASSERT_TRUE(app.waitForLog(QString("OSC Listener ready on port %1").arg(oscPort))) << app.output().toStdString();
    auto record = [&](int on) {
        pipewire.run("oscsend", {"127.0.0.1", QString::number(oscPort), "/a/" + kPIN + "/record", "f", QString::number(on)});
    };

    // Recording taps every playing application: the player now plays into the program only. The
    // engine hands the PIN to the listener once it runs: until then a message is refused.
    ASSERT_TRUE(app.waitForLog("Quellor started")) << app.output().toStdString();
    bool recording = false;
    for (int attempt = 0; attempt < 10 && !recording; ++attempt) {
        record(1);
        recording = app.waitForLog("Recording to ", 1.5);
    }
    ASSERT_TRUE(recording) << app.output().toStdString();
    ASSERT_TRUE(app.waitForLog("Tap active for processes")) << app.output().toStdString();
    EXPECT_TRUE(app.waitUntil([&] { return playerLinkedTo(pipewire, "quellor.strip."); }));
    EXPECT_FALSE(playerLinkedTo(pipewire, PrivatePipeWire::kStereoSink));
    QDeadlineTimer played(2000);
    app.waitUntil([&] { return played.hasExpired(); }, 5);
    record(0);
    ASSERT_TRUE(app.waitForLog("MixRecorder info: Recording closed")) << app.output().toStdString();
    const QStringList takes = QDir(app.homePath() + "/Music/Quellor").entryList({"Quellor *.wav"}, QDir::Files);
    ASSERT_EQ(takes.size(), 1) << app.output().toStdString();
    const WavContent take = readWav(app.homePath() + "/Music/Quellor/" + takes.front());
    ASSERT_GT(take.frames(), 48000);
    float peak = 0.0f;
    for (float v : take.samples) peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.5f, 0.02f);

    // Killed while it taps the player: nothing of the program is left to send the player anywhere.
    record(1);
    ASSERT_TRUE(app.waitUntil([&] { return playerLinkedTo(pipewire, "quellor.strip."); })) << app.output().toStdString();
    app.stop(SIGKILL);
    EXPECT_TRUE(PrivatePipeWire::waitUntil([&] { return playerLinkedTo(pipewire, PrivatePipeWire::kStereoSink); }))
        << pipewire.run("pw-link", {"-l"}).toStdString();
    EXPECT_FALSE(pipewire.run("pw-cli", {"ls", "Node"}).contains("quellor."));
}

// Three copies of one application: copies of pw-cat under one name, each playing a tone of its own
// frequency, so that a sink's monitor tells them apart.
constexpr const char* kCopiesApplication = "copyplayer";
constexpr std::array<double, 3> kCopyTones{500.0, 700.0, 1100.0};
constexpr int kRate = 48000;
constexpr int kBlock = kRate / 10;  // a whole number of cycles of every tone
constexpr float kAudible = 0.1f;    // each tone plays at 0.25
constexpr float kSilent = 0.01f;    // a copy tapped at 0 gives exact zeros
// What the program does on SIGTERM before the copies play again runs several times slower under
// AddressSanitizer (the program under test is of the same build as this test): there it has twice the
// time a user's optimized build has.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerSlowdown = 2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSanitizerSlowdown = 2;
#else
constexpr int kSanitizerSlowdown = 1;
#endif
#else
constexpr int kSanitizerSlowdown = 1;
#endif

// The node.name of the session manager's default sink: one of the two test sinks.
QString defaultSink(PrivatePipeWire& pipewire) {
    const QString inspected = pipewire.run("wpctl", {"inspect", "@DEFAULT_AUDIO_SINK@"});
    for (const char* sink : {PrivatePipeWire::kStereoSink, PrivatePipeWire::kQuadSink})
        if (inspected.contains(QStringLiteral("node.name = \"%1\"").arg(sink))) return sink;
    return {};
}

// The test sink that is not `sink`.
QString otherSink(const QString& sink) {
    return sink == PrivatePipeWire::kStereoSink ? PrivatePipeWire::kQuadSink : PrivatePipeWire::kStereoSink;
}

// A probe of one of the test sinks, with its channels.
std::unique_ptr<SinkProbe> probeOf(PrivatePipeWire& pipewire, const QString& sink) {
    return std::make_unique<SinkProbe>(pipewire.environment(), sink, sink == PrivatePipeWire::kQuadSink ? 4 : 2);
}

// A copy of an installed player at `path`: to the system, another application of that file's name.
bool copyPlayer(const char* program, const QString& path) {
    if (!QFile::copy(QStandardPaths::findExecutable(program), path)) return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The ids, serials and names of the nodes that the process `pid` made: a node names its client, the
// client its process.
QStringList nodesOf(PrivatePipeWire& pipewire, qint64 pid) {
    const QJsonArray objects = QJsonDocument::fromJson(pipewire.run("pw-dump", {}).toUtf8()).array();
    QList<qint64> clients;
    for (const QJsonValue& o : objects)
        if (o["type"].toString().endsWith(":Client") &&
            o["info"]["props"]["application.process.id"].toVariant().toLongLong() == pid)
            clients << o["id"].toInteger();
    QStringList nodes;
    for (const QJsonValue& o : objects) {
        const QJsonObject props = o["info"]["props"].toObject();
        if (o["type"].toString().endsWith(":Node") && clients.contains(props["client.id"].toInteger()))
            nodes << QString::number(o["id"].toInteger()) << QString::number(props["object.serial"].toVariant().toLongLong())
                  << props["node.name"].toString();
    }
    return nodes;
}

// For a failure: each node named `name`, with its state, volumes, mute and format, as pw-dump lists
// them.
std::string describeNodes(PrivatePipeWire& pipewire, const QString& name) {
    std::string text;
    for (const QJsonValue& o : QJsonDocument::fromJson(pipewire.run("pw-dump", {}).toUtf8()).array()) {
        if (o["info"]["props"]["node.name"].toString() != name) continue;
        const QJsonObject params = o["info"]["params"].toObject();
        text += "\nnode " + std::to_string(o["id"].toInteger()) + " " + o["info"]["state"].toString().toStdString() +
                " Props " + QJsonDocument(params["Props"].toArray()).toJson(QJsonDocument::Compact).left(400).toStdString() +
                " Format " + QJsonDocument(params["Format"].toArray()).toJson(QJsonDocument::Compact).toStdString();
    }
    return text;
}

// The target entries of the "default" metadata that point at one of `nodes` or are the "-1" a
// released move leaves behind, as pw-metadata prints them.
QStringList staleTargets(PrivatePipeWire& pipewire, const QStringList& nodes) {
    static const QRegularExpression entry(R"(id:(\d+) key:'(target\.(?:node|object))' value:'([^']*)')");
    QStringList stale;
    for (const auto& m : entry.globalMatch(pipewire.run("pw-metadata", {"-n", "default"}))) {
        const QString value = m.captured(3);
        if (value == "-1" || nodes.contains(value) || value.startsWith("quellor.")) stale << m.captured(0);
    }
    return stale;
}

// Three copies tapped at fader 0 on a sink, then the program goes by `signal`: within `seconds` of it
// (counted in the sink's own frames, not in the test's wall time; for SIGTERM times the sanitizers'
// slowdown) every copy must be heard again on that sink. For SIGTERM the copies chose a sink other
// than the default one: they are tapped on the sink they chose, and nothing of them is ever heard on
// the default device, neither while tapped nor as the program quits and lets them go. After SIGKILL
// nothing of the program is left to send them anywhere, and they play on the default device, where
// the session manager takes them.
void quitWithCopiesTapped(int signal, int seconds) {
    if (auto missing = PrivatePipeWire::missingProgram())
        FAIL() << "cannot run: needs " << missing->toStdString() << " (bash scripts/deps.sh installs it)";
    PrivatePipeWire pipewire;
    ASSERT_TRUE(pipewire.ok()) << pipewire.error().toStdString();
    const QString fallback = defaultSink(pipewire);
    ASSERT_FALSE(fallback.isEmpty()) << pipewire.run("wpctl", {"status"}).toStdString();
    const QString sink = signal == SIGKILL ? fallback : otherSink(fallback);
    const std::unique_ptr<SinkProbe> heardProbe = probeOf(pipewire, sink);
    SinkProbe& probe = *heardProbe;
    std::unique_ptr<SinkProbe> elsewhere;  // the default device, where copies that chose another must not be heard
    if (sink != fallback) elsewhere = probeOf(pipewire, fallback);
    auto level = [&](double tone, std::size_t from) { return probe.toneLevel(0, from, kBlock, tone); };
    auto levels = [&](std::size_t from, std::size_t to) {  // each copy's, block by block, for a failure
        std::string text;
        for (double tone : kCopyTones) {
            text += "\n" + std::to_string(int(tone)) + " Hz:";
            for (std::size_t f = from; f + kBlock <= to; f += kBlock) text += " " + std::to_string(level(tone, f)).substr(0, 5);
        }
        return text;
    };
    auto latest = [&](std::size_t frames) { return probe.frames() < frames ? 0 : probe.frames() - frames; };
    auto every = [&](auto&& test) { return std::all_of(kCopyTones.begin(), kCopyTones.end(), test); };
    auto poll = [&] {
        probe.poll();
        if (elsewhere) elsewhere->poll();
    };

    const QString binary = pipewire.folder() + "/" + kCopiesApplication;
    ASSERT_TRUE(copyPlayer("pw-cat", binary));
    std::vector<qint64> copies;
    for (double tone : kCopyTones) {
        const QString file = pipewire.folder() + QStringLiteral("/copy-%1.wav").arg(tone);
        pipewire.run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", file, "synth", "180", "sine",
                             QString::number(tone), "vol", "0.25"});
        copies.push_back(pipewire.launch(binary, {"--playback", "--target", sink, file}).processId());
    }
    ASSERT_TRUE(PrivatePipeWire::waitUntil(
        [&] { return every([&](double tone) { return level(tone, latest(kBlock)) > kAudible; }); }, poll))
        << "the copies never played" << levels(latest(kRate), probe.frames());

    QuellorProcess app;
    const QByteArray volumes = QStringLiteral(R"({"%1":{"volume":0}})").arg(kCopiesApplication).toUtf8();
    app.seedDefaults({{"appVolumes", QJsonObject{{"$data", QString::fromLatin1(volumes.toBase64())}}}});
    app.environment().insert("PIPEWIRE_RUNTIME_DIR", pipewire.environment().value("PIPEWIRE_RUNTIME_DIR"));
    app.start();
    ASSERT_TRUE(app.waitForLog("Quellor started", 60)) << app.output().toStdString();
    // Tapped at 0: no copy is heard for half a second.
    auto silent = [&] {
        probe.poll();
        return probe.frames() > std::size_t(kRate) && every([&](double tone) {
            for (std::size_t f = latest(kRate / 2); f + kBlock <= probe.frames(); f += kBlock)
                if (level(tone, f) > kSilent) return false;
            return true;
        });
    };
    ASSERT_TRUE(app.waitUntil(silent, 30)) << app.output().toStdString() << levels(latest(kRate), probe.frames());
    // Each copy through the application's sink for the device it chose.
    const QString strip = QStringLiteral(" quellor.strip.%1.%2").arg(kCopiesApplication, sink);
    for (qint64 copy : copies) {
        const QStringList links = pipewire.linksFrom(copy);
        EXPECT_TRUE(!links.isEmpty() && std::all_of(links.begin(), links.end(), [&](const QString& l) { return l.endsWith(strip); }))
            << links.join(", ").toStdString();
    }
    const QStringList nodes = nodesOf(pipewire, app.pid());
    ASSERT_FALSE(nodes.isEmpty()) << pipewire.run("pw-dump", {}).toStdString();

    probe.poll();
    const std::size_t mark = probe.frames();
    ::kill(pid_t(app.pid()), signal);
    if (signal == SIGTERM) seconds *= kSanitizerSlowdown;
    const std::size_t due = mark + std::size_t(seconds) * kRate;
    ASSERT_TRUE(PrivatePipeWire::waitUntil([&] { return probe.frames() >= due; }, poll, 30.0))
        << "the sink's monitor stopped";
    // Heard in the last half second of the bound: a playing copy on a busy machine may drop out for
    // a block now and then, a silent one stays at 0 throughout.
    auto heard = [&](double tone) {
        for (std::size_t f = due - kRate / 2; f + kBlock <= due; f += kBlock)
            if (level(tone, f) > kAudible) return true;
        return false;
    };
    if (!every(heard)) {
        const std::string copies = describeNodes(pipewire, kCopiesApplication);
        const std::string links = pipewire.run("pw-link", {"-l"}).toStdString();
        if (signal == SIGTERM) app.waitForExit(20);  // for its whole log
        ADD_FAILURE() << "a copy is not heard on " << sink.toStdString() << " " << seconds
                      << " s after the program got signal " << signal << "; each copy from the signal on, per 0.1 s:"
                      << levels(mark, due) << "\nthe copies then:" << copies << "\nthe links then:\n" << links
                      << "\nthe program's log:\n" << app.output().right(6000).toStdString();
    }

    if (elsewhere) {
        poll();
        std::string heardThere;
        for (std::size_t f = 0; f + kBlock <= elsewhere->frames() && heardThere.empty(); f += kBlock)
            for (double tone : kCopyTones)
                if (elsewhere->toneLevel(0, f, kBlock, tone) >= kSilent)
                    heardThere = std::to_string(int(tone)) + " Hz at " + std::to_string(double(f) / kRate) + " s";
        EXPECT_EQ(heardThere, "") << "a copy was heard on the default device (s from when it was first listened to)";
    }
    if (signal == SIGTERM) {
        EXPECT_EQ(app.waitForExit(20), 0) << app.output().toStdString();
        // The session manager's own "follow the default" entry for the probe of the default device
        // is not the program's.
        const QString probeEntry = elsewhere ? QStringLiteral("id:%1 ").arg(pipewire.streamOf(elsewhere->pid())) : QString();
        QStringList stale;
        EXPECT_TRUE(PrivatePipeWire::waitUntil(
            [&] {
                stale = staleTargets(pipewire, nodes);
                if (!probeEntry.isEmpty()) stale.removeIf([&](const QString& e) { return e.startsWith(probeEntry); });
                return stale.isEmpty();
            },
            poll, 5.0))
            << "left in the \"default\" metadata:\n" << stale.join('\n').toStdString();
    }
}

// The program quits while it taps three copies of an application at 0: each plays on its own device
// again within 2 s, and the program leaves no target of its own in the session manager's metadata.
TEST(WholeProgramOnPipeWire, AfterSigtermEveryTappedCopyPlaysOnItsDeviceWithinTwoSecondsAndNoTargetIsLeft) {
    quitWithCopiesTapped(SIGTERM, 2);
}

// Killed while it taps them: each copy plays on the default device within 3 s.
TEST(WholeProgramOnPipeWire, AfterSigkillEveryTappedCopyPlaysOnTheDefaultDeviceWithinThreeSeconds) {
    quitWithCopiesTapped(SIGKILL, 3);
}

// An application whose stream chose a device other than the default one, at fader 0.5: it plays
// through its strip on the device it chose, and nothing of it on the default one. Sent to the
// default device by the user (as the desktop's sound settings do), it is followed there, still
// through its strip.
// On a private server of its own, an application ("chooser", a copy of pw-cat) playing a tone on
// the sink that is not the default one, which it chose, and the program running with the
// application's fader at half gain.
class ChooserScene {
public:
    // False (with a failure added) when the scene could not be set up.
    bool start() {
        if (auto missing = PrivatePipeWire::missingProgram()) {
            ADD_FAILURE() << "cannot run: needs " << missing->toStdString() << " (bash scripts/deps.sh installs it)";
            return false;
        }
        pipewire_ = std::make_unique<PrivatePipeWire>();
        if (!pipewire_->ok()) {
            ADD_FAILURE() << pipewire_->error().toStdString();
            return false;
        }
        fallback_ = defaultSink(*pipewire_);
        if (fallback_.isEmpty()) {
            ADD_FAILURE() << pipewire_->run("wpctl", {"status"}).toStdString();
            return false;
        }
        other_ = otherSink(fallback_);
        chosenProbe_ = probeOf(*pipewire_, other_);
        mainProbe_ = probeOf(*pipewire_, fallback_);
        const QString binary = pipewire_->folder() + "/chooser";
        if (!copyPlayer("pw-cat", binary)) {
            ADD_FAILURE() << "cannot copy pw-cat";
            return false;
        }
        const QString file = pipewire_->folder() + "/chooser.wav";
        pipewire_->run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", file, "synth", "180", "sine", QString::number(kTone), "vol", "0.25"});
        player_ = &pipewire_->launch(binary, {"--playback", "--target", other_, file});
        if (!PrivatePipeWire::waitUntil([&] { return level(*chosenProbe_) > kAudible; }, poll())) {
            ADD_FAILURE() << "the player is not heard";
            return false;
        }
        app_.seedDefaults({{"appVolumes", QJsonObject{{"$data", QString::fromLatin1(QByteArray(R"({"chooser":{"volume":0.7937005}})").toBase64())}}},
                           {"oscEnabled", false}});
        app_.environment().insert("PIPEWIRE_RUNTIME_DIR", pipewire_->environment().value("PIPEWIRE_RUNTIME_DIR"));
        app_.start();
        if (!app_.waitForLog("Quellor started", 60)) {
            ADD_FAILURE() << app_.output().toStdString();
            return false;
        }
        return true;
    }

    // Waits up to `seconds` for the tone to play through the application's strip on `sink` (the
    // chosen one or the default one) at half gain, 0.125, and not on the other; a block now and then
    // may drop out on a busy machine. The failure tells what was heard.
    ::testing::AssertionResult playsThroughStripOn(const QString& sink, double seconds = 30) {
        SinkProbe& on = sink == other_ ? *chosenProbe_ : *mainProbe_;
        SinkProbe& off = sink == other_ ? *mainProbe_ : *chosenProbe_;
        auto throughStrip = [&] {
            const QStringList links = pipewire_->linksFrom(player_->processId());
            return !links.isEmpty() && std::all_of(links.begin(), links.end(), [&](const QString& l) {
                return l.endsWith(" quellor.strip.chooser." + sink);
            });
        };
        auto plays = [&] { return std::abs(level(on) - 0.125f) < 0.02f && level(off) < kSilent && throughStrip(); };
        if (app_.waitUntil([&] { poll()(); return plays(); }, seconds)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << level(on) << " on " << sink.toStdString() << ", " << level(off)
                                             << " on the other; links: "
                                             << pipewire_->linksFrom(player_->processId()).join(", ").toStdString() << "\n"
                                             << pipewire_->run("pw-link", {"-l"}).toStdString() << "\n"
                                             << graphStates().toStdString() << "\n"
                                             << app_.output().right(3000).toStdString();
    }

    // Ends the program by SIGTERM and waits for the tone to play on `sink` at its own level, nothing
    // of it on the other.
    ::testing::AssertionResult quitsAndPlaysAtFullLevelOn(const QString& sink) {
        ::kill(pid_t(app_.pid()), SIGTERM);
        if (app_.waitForExit(20) != 0) return ::testing::AssertionFailure() << app_.output().toStdString();
        SinkProbe& on = sink == other_ ? *chosenProbe_ : *mainProbe_;
        SinkProbe& off = sink == other_ ? *mainProbe_ : *chosenProbe_;
        if (PrivatePipeWire::waitUntil([&] { return level(on) > 0.2f && level(off) < kSilent; }, poll(), 10.0))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << level(on) << " on " << sink.toStdString() << ", " << level(off)
                                             << " on the other after the quit; links: "
                                             << pipewire_->linksFrom(player_->processId()).join(", ").toStdString()
                                             << "\n" << pipewire_->run("pw-metadata", {"-n", "default"}).toStdString();
    }

    // A new copy of the player in the place of the one playing.
    void replacePlayer() {
        player_->kill();
        player_->waitForFinished();
        player_ = &pipewire_->launch(pipewire_->folder() + "/chooser", {"--playback", "--target", other_, pipewire_->folder() + "/chooser.wav"});
    }

    PrivatePipeWire& pipewire() { return *pipewire_; }
    qint64 player() const { return player_->processId(); }
    QString chosen() const { return other_; }
    QString fallback() const { return fallback_; }

private:
    static constexpr double kTone = kCopyTones[0];
    static float level(SinkProbe& p) {
        return p.frames() < std::size_t(kBlock) ? 0.0f : p.toneLevel(0, p.frames() - kBlock, kBlock, kTone);
    }
    // Every node's and link's state, as the server holds it: what a failure shows beside the links.
    QString graphStates() const {
        QStringList lines;
        for (const QJsonValue& o : QJsonDocument::fromJson(pipewire_->run("pw-dump", {}).toUtf8()).array()) {
            const QString type = o["type"].toString();
            const QJsonObject info = o["info"].toObject();
            if (type.endsWith(":Node"))
                lines << QStringLiteral("node %1 %2: %3 %4").arg(o["id"].toInt()).arg(info["props"]["node.name"].toString(),
                                                                  info["state"].toString(), info["error"].toString());
            else if (type.endsWith(":Link"))
                lines << QStringLiteral("link %1 (%2 -> %3): %4 %5").arg(o["id"].toInt()).arg(info["output-node-id"].toInt())
                             .arg(info["input-node-id"].toInt()).arg(info["state"].toString(), info["error"].toString());
        }
        return lines.join('\n');
    }
    std::function<void()> poll() {
        return [this] {
            chosenProbe_->poll();
            mainProbe_->poll();
        };
    }

    std::unique_ptr<PrivatePipeWire> pipewire_;
    QString fallback_, other_;
    std::unique_ptr<SinkProbe> chosenProbe_, mainProbe_;
    QProcess* player_ = nullptr;
    QuellorProcess app_;
};

// The user's move is followed whichever key of the metadata names the device: "target.object" (the
// desktop's sound settings), or "target.node" alone (tools and older scripts), which the session
// manager itself never reads past our "target.object"; after the quit the stream plays where it was
// last sent, and the session manager stores that device for the application.
TEST(WholeProgramOnPipeWire, AStreamPlaysThroughItsStripOnTheDeviceItChoseAndFollowsTheUsersMove) {
    ChooserScene scene;
    ASSERT_TRUE(scene.start());
    EXPECT_TRUE(scene.playsThroughStripOn(scene.chosen()));

    PrivatePipeWire& pipewire = scene.pipewire();
    pipewire.moveStream(pipewire.streamOf(scene.player()), scene.fallback());
    ASSERT_TRUE(scene.playsThroughStripOn(scene.fallback()));
    pipewire.moveStream(pipewire.streamOf(scene.player()), scene.chosen(), true);
    ASSERT_TRUE(scene.playsThroughStripOn(scene.chosen()));
    pipewire.moveStream(pipewire.streamOf(scene.player()), scene.fallback(), true);
    ASSERT_TRUE(scene.playsThroughStripOn(scene.fallback()));
    EXPECT_TRUE(scene.quitsAndPlaysAtFullLevelOn(scene.fallback()));

    // What the session manager stores (it writes its file a second after a change) names nothing of
    // ours, and holds the device the user last sent the application to.
    QFile stored(pipewire.folder() + "/state/wireplumber/restore-stream");
    QString text;
    EXPECT_TRUE(PrivatePipeWire::waitUntil([&] {
        text = stored.open(QIODevice::ReadOnly) ? QString::fromUtf8(stored.readAll()) : QString();
        stored.close();
        return text.contains(":target=" + scene.fallback() + "\n") && !text.contains("quellor.");
    })) << text.toStdString();
}

// The pulse server's index of the stream of the process `pid` (what pactl names a sink input by);
// -1 when it lists none.
int sinkInputOf(PrivatePipeWire& pipewire, qint64 pid) {
    const QStringList nodes = nodesOf(pipewire, pid);  // id, serial, name of each
    for (const QJsonValue& input : QJsonDocument::fromJson(pipewire.run("pactl", {"-f", "json", "list", "sink-inputs"}).toUtf8()).array()) {
        const QJsonObject props = input["properties"].toObject();
        if (props["application.process.id"].toVariant().toLongLong() == pid ||
            (nodes.size() >= 2 && props["object.serial"].toVariant().toString() == nodes[1]))
            return input["index"].toInt();
    }
    return -1;
}

// The user moves both streams of an application (a pw-cat and a paplay under one name), at fader
// half gain, from device to device with pactl, as the desktop's sound settings do: each time both
// end in the application's strip of the device they were sent to, at the fader's level, nothing of
// them left in the old strip; their first sound there is never at full level but for the moment the
// session manager itself takes to link them there before it reads where the strip takes them back
// (a quantum or so; the fault was the time a new strip took to be built, 140 ms and more). One of
// them moved alone takes the other along, since the strip is the application's. A strip and a mix
// once made stay while the application and the device are there: a move back finds them read, and
// only relinks the streams. Once the program quits both play on the device they were last sent to.
TEST(WholeProgramOnPipeWire, AUsersMovesOfAnApplicationsStreamsAreFollowedAtItsFadersLevelAndStayAfterTheQuit) {
    if (auto missing = PrivatePipeWire::missingProgram())
        FAIL() << "cannot run: needs " << missing->toStdString() << " (bash scripts/deps.sh installs it)";
    PrivatePipeWire pipewire;
    ASSERT_TRUE(pipewire.ok()) << pipewire.error().toStdString();
    const QString fallback = defaultSink(pipewire);
    ASSERT_FALSE(fallback.isEmpty()) << pipewire.run("wpctl", {"status"}).toStdString();
    std::map<QString, std::unique_ptr<SinkProbe>> probes;
    for (const QString& sink : {fallback, otherSink(fallback)}) probes[sink] = probeOf(pipewire, sink);
    auto poll = [&] {
        for (auto& [sink, probe] : probes) probe->poll();
    };
    constexpr int kShort = kRate / 100;  // 10 ms, a whole number of cycles of both tones
    constexpr float kFaderLevel = 0.125f, kFull = 0.19f;
    struct Player {
        const char* program;
        double tone;
        qint64 pid = 0;
        int input = -1;
    };
    std::array<Player, 2> players{{{"pw-cat", kCopyTones[0]}, {"paplay", kCopyTones[1]}}};
    for (Player& p : players) {
        QDir(pipewire.folder()).mkpath(p.program);
        const QString binary = pipewire.folder() + "/" + p.program + "/mover";
        ASSERT_TRUE(copyPlayer(p.program, binary));
        const QString file = pipewire.folder() + QStringLiteral("/mover-%1.wav").arg(p.tone);
        pipewire.run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", file, "synth", "180", "sine",
                             QString::number(p.tone), "vol", "0.25"});
        // Both copies go by the name they are run under, not by their program's: the copy of paplay
        // (pacat) is told to play the file as paplay would.
        p.pid = pipewire.launch(binary, std::string(p.program) == "pw-cat" ? QStringList{"--playback", file}
                                                                          : QStringList{"--playback", "--file-format=wav", file})
                    .processId();
    }
    auto level = [&](const QString& sink, double tone, std::size_t from, int frames = kBlock) {
        return probes[sink]->toneLevel(0, from, frames, tone);
    };
    auto latest = [&](const QString& sink) {
        const std::size_t n = probes[sink]->frames();
        return n < std::size_t(kBlock) ? 0 : n - kBlock;
    };
    QuellorProcess app;
    app.seedDefaults({{"appVolumes", QJsonObject{{"$data", QString::fromLatin1(QByteArray(R"({"mover":{"volume":0.7937005}})").toBase64())}}},
                      {"oscEnabled", false}});
    app.environment().insert("PIPEWIRE_RUNTIME_DIR", pipewire.environment().value("PIPEWIRE_RUNTIME_DIR"));
    app.start();
    ASSERT_TRUE(app.waitForLog("Quellor started", 60)) << app.output().toStdString();

    // Both play through the strip of `sink` at the fader's level, nothing of them elsewhere.
    auto inStripOn = [&](const QString& sink) {
        poll();
        const QString strip = " quellor.strip.mover." + sink;
        return std::all_of(players.begin(), players.end(), [&](const Player& p) {
            const QStringList links = pipewire.linksFrom(p.pid);
            return std::abs(level(sink, p.tone, latest(sink)) - kFaderLevel) < 0.03f &&
                   level(otherSink(sink), p.tone, latest(otherSink(sink))) < kSilent && !links.isEmpty() &&
                   std::all_of(links.begin(), links.end(), [&](const QString& l) { return l.endsWith(strip); });
        });
    };
    auto where = [&] {
        std::string text;
        for (const Player& p : players) {
            text += std::string("\n") + p.program + ": " + pipewire.linksFrom(p.pid).join(", ").toStdString();
            for (auto& [sink, probe] : probes) {
                text += ", on " + sink.toStdString() + ":";
                for (std::size_t f = latest(sink) > 20 * kBlock ? latest(sink) - 20 * kBlock : 0; f + kBlock <= probe->frames(); f += kBlock)
                    text += " " + std::to_string(level(sink, p.tone, f)).substr(0, 5);
            }
        }
        return text + "\n" + app.output().right(4000).toStdString();
    };
    ASSERT_TRUE(app.waitUntil([&] { return inStripOn(fallback); }, 30)) << where();
    QStringList strips = pipewire.nodesNamed("quellor.strip.mover."), mixes = pipewire.nodesNamed("quellor.mix.");
    for (Player& p : players) {
        p.input = sinkInputOf(pipewire, p.pid);
        ASSERT_GE(p.input, 0) << p.program << pipewire.run("pactl", {"list", "sink-inputs"}).toStdString();
    }

    // Three moves of both streams, then one of the pw-cat alone: the strip is the application's,
    // and the paplay goes along with it.
    QString at = fallback;
    for (int move = 0; move < 4; ++move) {
        const QString to = otherSink(at);
        poll();
        std::map<QString, std::size_t> marks;
        for (auto& [sink, probe] : probes) marks[sink] = probe->frames();
        auto send = [&] {
            for (const Player& p : players)
                if (move < 3 || &p == &players.front()) pipewire.run("pactl", {"move-sink-input", QString::number(p.input), to});
        };
        // pactl loses a move now and then by itself, with or without the program (its request
        // reaches the metadata or not): the user sends it again.
        bool followed = false;
        for (int attempt = 0; attempt < 5 && !followed; ++attempt) {
            send();
            followed = app.waitUntil([&] { return inStripOn(to); }, 8);
        }
        ASSERT_TRUE(followed) << "move " << move << " to " << to.toStdString() << where();
        strips += pipewire.nodesNamed("quellor.strip.mover.");
        mixes += pipewire.nodesNamed("quellor.mix.");
        for (const Player& p : players) {
            int loud = 0;
            for (auto& [sink, probe] : probes)
                for (std::size_t f = marks[sink]; f + kShort <= probe->frames(); f += kShort)
                    loud += level(sink, p.tone, f, kShort) > kFull ? 10 : 0;
            EXPECT_LE(loud, 100) << p.program << " at full level for " << loud << " ms in move " << move;
        }
        at = to;
    }
    // One strip and one mix for each device, all through.
    strips.removeDuplicates();
    mixes.removeDuplicates();
    EXPECT_EQ(strips.size(), 2) << strips.join(", ").toStdString();
    EXPECT_EQ(mixes.size(), 2) << mixes.join(", ").toStdString();

    // Once the program quits, both play at their own level where they were last sent.
    ::kill(pid_t(app.pid()), SIGTERM);
    EXPECT_EQ(app.waitForExit(20), 0) << app.output().toStdString();
    EXPECT_TRUE(PrivatePipeWire::waitUntil(
        [&] {
            poll();
            return std::all_of(players.begin(), players.end(), [&](const Player& p) {
                return level(at, p.tone, latest(at)) > 0.2f && level(otherSink(at), p.tone, latest(otherSink(at))) < kSilent;
            });
        },
        poll, 10.0))
        << where();
}

// Links of ours that another program removes (a patchbay, pw-link -d) are made again: the mix's to
// its device, then the strip's to its mix; each time the application plays through its strip again
// at its fader's level.
TEST(WholeProgramOnPipeWire, LinksOfAStripThatAPatchbayRemovesAreMadeAgain) {
    ChooserScene scene;
    ASSERT_TRUE(scene.start());
    ASSERT_TRUE(scene.playsThroughStripOn(scene.chosen()));
    PrivatePipeWire& pipewire = scene.pipewire();
    for (const QString& from : {QStringLiteral("quellor.mix."), "quellor.strip.chooser." + scene.chosen()}) {
        SCOPED_TRACE(from.toStdString());
        // The links from the nodes of that name, by their serials: a freed id may come back for a new link.
        auto linksFrom = [&] {
            QMap<int, QString> names;
            QSet<qint64> links;
            const QJsonArray objects = QJsonDocument::fromJson(pipewire.run("pw-dump", {}).toUtf8()).array();
            for (const QJsonValue& o : objects)
                if (o["type"].toString().endsWith(":Node")) names[o["id"].toInt()] = o["info"]["props"]["node.name"].toString();
            for (const QJsonValue& o : objects)
                if (o["type"].toString().endsWith(":Link") && names[o["info"]["output-node-id"].toInt()].startsWith(from))
                    links << o["info"]["props"]["object.serial"].toVariant().toLongLong();
            return links;
        };
        const QSet<qint64> before = linksFrom();
        ASSERT_FALSE(before.isEmpty());
        for (const QJsonValue& o : QJsonDocument::fromJson(pipewire.run("pw-dump", {}).toUtf8()).array())
            if (before.contains(o["info"]["props"]["object.serial"].toVariant().toLongLong()))
                pipewire.run("pw-link", {"-d", QString::number(o["id"].toInt())});
        // A generous bound for a loaded machine: the links are made again at the next reconcile.
        EXPECT_TRUE(PrivatePipeWire::waitUntil([&] {
            const QSet<qint64> now = linksFrom();
            return now.size() == before.size() && !now.intersects(before);
        }, {}, 20.0)) << "links were not made again";
        EXPECT_TRUE(scene.playsThroughStripOn(scene.chosen(), 20));
    }
}

// A strip whose sink or mix node is destroyed under it (by another program, or a server that failed
// it) is rebuilt at once: the application plays through its strip again, at its fader's level. With
// its reader gone the sink runs on its own clock until the new mix reads it, and a stream whose
// driver changes twice like that may never play again in this PipeWire's client library (seen in
// about one run in three on a busy machine, the player waiting in its loop with its links active):
// after the mix, a new copy of the player is what tells that the strip acts again.
TEST(WholeProgramOnPipeWire, AStripWhoseSinkOrMixIsDestroyedIsRebuiltAndItsFaderActsAgain) {
    ChooserScene scene;
    ASSERT_TRUE(scene.start());
    ASSERT_TRUE(scene.playsThroughStripOn(scene.chosen()));
    PrivatePipeWire& pipewire = scene.pipewire();

    for (const QString& node : {"quellor.strip.chooser." + scene.chosen(), QStringLiteral("quellor.mix.")}) {
        SCOPED_TRACE(node.toStdString());
        // The node's serial, not its id, tells it is gone: the server hands a freed id to the next
        // node, and the rebuilt one may well be that.
        int id = 0;
        qint64 serial = 0;
        for (const QJsonValue& o : QJsonDocument::fromJson(pipewire.run("pw-dump", {}).toUtf8()).array())
            if (o["type"].toString().endsWith(":Node") && o["info"]["props"]["node.name"].toString().startsWith(node)) {
                id = o["id"].toInt();
                serial = o["info"]["props"]["object.serial"].toVariant().toLongLong();
            }
        ASSERT_NE(id, 0);
        ASSERT_NE(serial, 0);
        pipewire.run("pw-cli", {"destroy", QString::number(id)});
        ASSERT_TRUE(PrivatePipeWire::waitUntil([&] {
            for (const QJsonValue& o : QJsonDocument::fromJson(pipewire.run("pw-dump", {}).toUtf8()).array())
                if (o["info"]["props"]["object.serial"].toVariant().toLongLong() == serial) return false;
            return true;
        })) << "node " << id << " was not destroyed";
        if (node.startsWith("quellor.mix.")) scene.replacePlayer();
        // A generous bound for a loaded machine: the rebuild itself takes a fraction of a second.
        EXPECT_TRUE(scene.playsThroughStripOn(scene.chosen(), 20));
    }
}

// A chat on the private server, heard on its default sink through the program: it plays through
// PipeWire itself and, as a browser does, through the PulseAudio server, two copies of one
// application ("notifier", named after its executable), and its fader is moved over OSC.
class ChatScene {
public:
    explicit ChatScene(PrivatePipeWire& pipewire) : pipewire_(pipewire) {}

    // False (with a failure added) when the scene could not be set up.
    bool start(const QString& appVolumes) {
        sink_ = defaultSink(pipewire_);
        if (sink_.isEmpty()) {
            ADD_FAILURE() << pipewire_.run("wpctl", {"status"}).toStdString();
            return false;
        }
        probe_ = probeOf(pipewire_, sink_);
        QDir().mkpath(pipewire_.folder() + "/pulse");
        for (const auto& [copy, program] : {std::pair{notifier_, "pw-cat"}, std::pair{pulseNotifier_, "paplay"}}) {
            if (!copyPlayer(program, copy)) {
                ADD_FAILURE() << "cannot copy " << program;
                return false;
            }
        }
        pipewire_.run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", sound_, "synth", "0.3", "sine", "440", "vol", "0.5"});
        app_.seedDefaults({{"appVolumes", QJsonObject{{"$data", QString::fromLatin1(appVolumes.toUtf8().toBase64())}}},
                           {"companionPairingPIN", kPIN}, {"oscEnabled", true}, {"oscPort", oscPort_}});
        app_.environment().insert("PIPEWIRE_RUNTIME_DIR", pipewire_.environment().value("PIPEWIRE_RUNTIME_DIR"));
        app_.start();
        if (!app_.waitForLog("Quellor started", 60)) {
            ADD_FAILURE() << app_.output().toStdString();
            return false;
        }
        return PrivatePipeWire::waitUntil([&] { return probe_->frames() > std::size_t(kRate); }, poll());
    }

    // The milliseconds of each of `count` sounds that reached the device, the copies in turn from
    // `first` (0: PipeWire's, 1: the PulseAudio one). Every player ends: one that waits for good (as
    // a PulseAudio client does when its stream is first linked to a sink its server does not know)
    // is a failure.
    std::vector<int> notify(int count, int first = 0) {
        std::vector<int> heard;
        for (int i = 0; i < count; ++i) {
            probe_->poll();
            const std::size_t from = probe_->frames();
            const bool pulse = (first + i) % 2 == 1;
            QProcess& player = pulse ? pipewire_.launch(pulseNotifier_, {sound_})
                                     : pipewire_.launch(notifier_, {"--playback", sound_});
            if (!PrivatePipeWire::waitUntil(
                    [&] { return player.state() == QProcess::NotRunning || player.waitForFinished(20); }, poll(), 10.0)) {
                ADD_FAILURE() << "sound " << i << (pulse ? " (PulseAudio)" : "") << " never ended\n" << log();
                break;
            }
            // What is still on its way through the graph, and a pause before the next sound.
            const std::size_t to = probe_->frames() + kRate / 2;
            EXPECT_TRUE(PrivatePipeWire::waitUntil([&] { return probe_->frames() >= to; }, poll()));
            int audible = 0;
            const std::vector<float> peaks = probe_->blockPeaks(0, from, kRate / 1000);
            for (std::size_t b = 0; b < peaks.size() && from + b * (kRate / 1000) < to; ++b) audible += peaks[b] >= 0.01f;
            heard.push_back(audible);
        }
        return heard;
    }

    // Moves the fader and waits half a second. The listener refuses every message until the engine
    // runs (a sender may be admitted before that), so the value is sent until the program has logged
    // it once more.
    void fader(float value) {
        const QStringList message{"127.0.0.1", QString::number(oscPort_), "/a/" + kPIN + "/volume/notifier", "f",
                                  QString::number(value)};
        const QString line = QString::asprintf("OSC in: /volume/notifier = %f", double(value));
        const qsizetype before = app_.output().count(line);
        bool taken = false;
        for (int attempt = 0; attempt < 40 && !taken; ++attempt) {
            pipewire_.run("oscsend", message);
            taken = app_.waitUntil([&] { return app_.output().count(line) > before; }, 0.5);
        }
        if (!taken) ADD_FAILURE() << "the fader was never taken\n" << log();
        PrivatePipeWire::waitUntil([] { return false; }, poll(), 0.5);
    }

    // How many of `heard` from `from` on are over 20 ms.
    static long over20(const std::vector<int>& heard, std::size_t from) {
        return long(std::count_if(heard.begin() + std::ptrdiff_t(std::min(from, heard.size())), heard.end(),
                                  [](int ms) { return ms > 20; }));
    }
    std::string log() const { return app_.output().right(3000).toStdString(); }
    QString sink() const { return sink_; }

private:
    std::function<void()> poll() {
        return [this] { probe_->poll(); };
    }

    PrivatePipeWire& pipewire_;
    QString sink_;
    std::unique_ptr<SinkProbe> probe_;
    const QString notifier_ = pipewire_.folder() + "/notifier";
    const QString pulseNotifier_ = pipewire_.folder() + "/pulse/notifier";
    const QString sound_ = pipewire_.folder() + "/notification.wav";
    QuellorProcess app_;
    const quint16 oscPort_ = QuellorProcess::freeUdpPort();
};

// A chat the user faded to 0 plays its notifications one at a time, each ending before the next:
// every one, the first after the program started too, goes through the strip from its start (a
// tap waits for the application's next sound), 20 ms at the most on the device for all but one of
// them (the session manager reads the new stream's target a cycle or two late). Raised
// to 1 between two notifications, the next are heard whole; faded again while it is away, the next
// ones are not heard either.
TEST(WholeProgramOnPipeWire, AFadedApplicationsLaterSoundsAreNotHeard) {
    if (auto missing = PrivatePipeWire::missingProgram())
        FAIL() << "cannot run: needs " << missing->toStdString() << " (bash scripts/deps.sh installs it)";
    PrivatePipeWire pipewire;
    ASSERT_TRUE(pipewire.ok()) << pipewire.error().toStdString();
    ChatScene chat(pipewire);
    ASSERT_TRUE(chat.start(R"({"notifier":{"volume":0}})"));

    const std::vector<int> faded = chat.notify(6);
    EXPECT_LE(ChatScene::over20(faded, 0), 1) << testing::PrintToString(faded) << "\n" << chat.log();

    chat.fader(1.0f);
    const std::vector<int> raised = chat.notify(2);
    ASSERT_EQ(raised.size(), 2u);
    for (int ms : raised) EXPECT_GE(ms, 250) << "a sound at full level is heard whole\n" << chat.log();

    chat.fader(0.0f);
    const std::vector<int> fadedAway = chat.notify(4);
    EXPECT_LE(ChatScene::over20(fadedAway, 0), 1) << testing::PrintToString(fadedAway) << "\n" << chat.log();
}

// The session manager may hold a target it stored for the application that names the sink an
// earlier version made for it ("quellor.app.<application>.<device>"): it sends the application's new
// streams straight to a sink of that name, and a PulseAudio player whose stream goes there first
// waits for good. The sinks have other names now, which the session manager never stores: the
// player ends, and what it plays goes through the strip.
TEST(WholeProgramOnPipeWire, AStoredTargetNamingTheApplicationsSinkLeavesNoPulseAudioPlayerWaiting) {
    if (auto missing = PrivatePipeWire::missingProgram())
        FAIL() << "cannot run: needs " << missing->toStdString() << " (bash scripts/deps.sh installs it)";
    PrivatePipeWire pipewire;
    ASSERT_TRUE(pipewire.ok()) << pipewire.error().toStdString();
    // The session manager reads what it stored as it starts.
    const QString sink = defaultSink(pipewire);
    ASSERT_FALSE(sink.isEmpty());
    ASSERT_TRUE(pipewire.stopServers());
    QDir().mkpath(pipewire.folder() + "/state/wireplumber");
    QFile stored(pipewire.folder() + "/state/wireplumber/restore-stream");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write(("[restore-stream]\nOutput/Audio:application.name:notifier:target=quellor.app.notifier." + sink + "\n").toUtf8());
    stored.close();
    ASSERT_TRUE(pipewire.startServers());

    ChatScene chat(pipewire);
    ASSERT_TRUE(chat.start(R"({"notifier":{"volume":0}})"));
    ASSERT_EQ(chat.sink(), sink);
    EXPECT_EQ(chat.notify(1).size(), 1u);  // seen in this session
    chat.fader(1.0f);
    chat.fader(0.0f);  // while it is away: its sink waits for its next copy
    const std::vector<int> faded = chat.notify(3, 1);
    EXPECT_EQ(faded.size(), 3u);
    EXPECT_LE(ChatScene::over20(faded, 0), 1) << testing::PrintToString(faded) << "\n" << chat.log();
}

}  // namespace
}  // namespace quellor::test
