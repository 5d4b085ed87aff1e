/*
 * Checks that remote input reaches the engine operations it names, whether that input is an
 * OSCCommand executed directly, a MIDI control change, or an OSC message routed through a
 * listener. The fixture stores a strip layout in the defaults before starting the engine, then
 * builds an EngineRemoteControl over the engine and a MIDI mapping manager. run() executes a
 * command and settles, so its effects can be read at once. Later tests install the control on an
 * OSCListener and pass messages with a sender endpoint. They check volumes, mutes, cues, panic,
 * lock and recording, and that records stay bounded under floods and invented identifiers.
 */
#include <QDir>
#include <QTemporaryDir>

#include "EngineFixture.h"
#include "FakeRecorder.h"
#include "app/EngineRemoteControl.h"
#include "audio/PhonesBusVolumeController.h"
#include "audio/SystemVolumeController.h"
#include "audio/VolumeControlling.h"
#include "base/JsonDefaults.h"
#include "engine/RouteID.h"
#include "recording/MixRecorder.h"
#include "recording/RecordingFolder.h"
#include "remote/MIDIMappingManager.h"
#include "remote/OSCListener.h"

namespace quellor::test {
namespace {

// Every control change below comes from this one source, so a mapping learnt from it matches the
// later changes.
const MIDISource kController{42, true};

// A four-channel interface as the default output, two applications on strips 1 and 2 (of 16
// stored slots; slot 9 holds the radio too) and the remote side wired to the engine.
class RemoteControl : public EngineFixture {
protected:
    void SetUp() override {
        hardware.setDefaultOutputDevice(addOutputDevice("USB-4", 4));
        addApp(101, "com.example.player");
        addApp(102, "com.example.radio");
        // Strips 1 and 2 hold the applications and 3 and 4 hold the MAIN and PHONES buses; padding
        // to 16 leaves empty slots, and index 8 (strip 9) repeats the radio so the 8 and 16 strip
        // counts can be told apart.
        QStringList strips = {"com.example.player", "com.example.radio", RouteID::kMainBus, RouteID::kPhonesBus};
        while (strips.size() < 16) strips << "";
        strips[8] = "com.example.radio";
        defaults().setStringArray("consoleSlots", strips);
        // The OSC setting is off; the tests that use OSC build their own listener.
        defaults().setBool("oscEnabled", false);
        startEngine();
        // Built after startEngine because it is handed the running engine.
        control = std::make_unique<EngineRemoteControl>(engine(), mappings);
    }
    AppVolume record(const QString& bundleID) {
        auto it = engine().volumes().find(bundleID);
        // A route without a stored record reads as a default AppVolume, whose volume the tests
        // expect to be 1.0.
        return it == engine().volumes().end() ? AppVolume{} : it->second;
    }
    void run(OSCCommand command, std::optional<float> value = std::nullopt) {
        control->execute(command, value);
        settle();
    }

    MIDIMappingManager mappings{defaults()};
    std::unique_ptr<EngineRemoteControl> control;
};

TEST_F(RemoteControl, StripCommandsActOnTheRouteInTheStripWithinTheStoredStripCount) {
    run(OSCCommand::stripFader(1));
    EXPECT_EQ(record("com.example.player").volume, 1.0f) << "a fader without a value does nothing";
    run(OSCCommand::stripFader(1), 0.0f);
    EXPECT_EQ(record("com.example.player").volume, 0.0f) << "0 is a fader position";
    // Strip 3 holds the MAIN bus, whose fader sets the system volume.
    run(OSCCommand::stripFader(3), 0.35f);
    EXPECT_FLOAT_EQ(engine().systemVolume().volume(), 0.35f);

    // Mute behaves as a button: 0.4 is below half and ignored, 0.5 mutes, and no value toggles it
    // back off.
    run(OSCCommand::stripMute(2), 0.4f);
    EXPECT_FALSE(record("com.example.radio").isMuted);
    run(OSCCommand::stripMute(2), 0.5f);
    EXPECT_TRUE(record("com.example.radio").isMuted);
    run(OSCCommand::stripMute(2));
    EXPECT_FALSE(record("com.example.radio").isMuted);

    run(OSCCommand::stripCue(1));
    EXPECT_TRUE(record("com.example.player").isCued);
    run(OSCCommand::stripSolo(2));
    EXPECT_EQ(engine().soloed(), std::set<QString>{"com.example.radio"});
    ASSERT_NE(tap("com.example.player"), nullptr);
    EXPECT_TRUE(tap("com.example.player")->panicked()) << "solo silences the others";

    // Strip 9 lies outside a console of 8 strips.
    run(OSCCommand::stripMute(9));
    EXPECT_FALSE(record("com.example.radio").isMuted);
    // With 16 strips counted, strip 9 reaches index 8, which holds the radio.
    defaults().setInteger("consoleStrips", 16);
    run(OSCCommand::stripMute(9));
    EXPECT_TRUE(record("com.example.radio").isMuted);
    // Empty strips and strips beyond the console resolve to nothing.
    run(OSCCommand::stripFader(10), 0.1f);
    run(OSCCommand::stripFader(17), 0.1f);
    // Strip 10 is an empty slot and 17 lies past the 16 slots, so the player keeps the 0 set by
    // the earlier fader.
    EXPECT_EQ(record("com.example.player").volume, 0.0f);
}

TEST_F(RemoteControl, MainAndPhonesStepsStayInsideTheRangeAndMuteToggles) {
    struct Case {
        OSCCommand command;
        float before;
        float after;
    };
    // The steps are 0.05 and are clamped: 0.98 up gives 1.0 rather than 1.03, and 0.02 down gives
    // 0.0.
    const Case cases[] = {
        {OSCCommand::mainUp(), 0.98f, 1.0f},   {OSCCommand::mainUp(), 0.5f, 0.55f},
        {OSCCommand::mainDown(), 0.02f, 0.0f}, {OSCCommand::mainDown(), 0.5f, 0.45f},
        {OSCCommand::phonesUp(), 0.98f, 1.0f}, {OSCCommand::phonesDown(), 0.02f, 0.0f},
    };
    for (const auto& c : cases) {
        const bool main = c.command.kind() == OSCCommand::Kind::MainUp || c.command.kind() == OSCCommand::Kind::MainDown;
        // MAIN steps act on the system volume and PHONES steps on the active PHONES volume, which
        // exists only while the device has a PHONES pair.
        VolumeControlling& target = main ? static_cast<VolumeControlling&>(engine().systemVolume())
                                         : *engine().activePhonesVolume();
        // The start value is set and settled before the command, so the step is measured from it.
        target.setVolume(c.before);
        settle();
        run(c.command);
        EXPECT_NEAR(target.volume(), c.after, 1e-6) << int(c.command.kind()) << " from " << c.before;
    }
    // Compares with the state before the command, so the check holds whichever way mute started.
    const bool muted = engine().systemVolume().isMuted();
    run(OSCCommand::mainMute());
    EXPECT_NE(engine().systemVolume().isMuted(), muted);

    // No PHONES pair: the PHONES steps do nothing.
    hardware.setDefaultOutputDevice(addOutputDevice("SPK", 2));
    settle();
    ASSERT_FALSE(engine().activePhonesVolume());
    // Read from the PHONES bus volume itself, since there is no active one to read.
    const float phones = engine().phonesBusVolume().volume();
    run(OSCCommand::phonesUp());
    EXPECT_EQ(engine().phonesBusVolume().volume(), phones);
}

TEST_F(RemoteControl, PanicAndLockToggleAndButtonsIgnoreValuesBelowHalf) {
    run(OSCCommand::panic(), 0.2f);
    EXPECT_FALSE(engine().isPanicked());
    // 1.0 engages panic, and the following command with no value toggles it off again.
    run(OSCCommand::panic(), 1.0f);
    EXPECT_TRUE(engine().isPanicked());
    run(OSCCommand::panic());
    EXPECT_FALSE(engine().isPanicked());
    // Each transition is logged at Info under MixerEngine exactly once.
    for (const char* line : {"Panic engaged", "Panic released"}) {
        EXPECT_TRUE(logs.contains("MixerEngine", LogLevel::Info, line));
        EXPECT_EQ(logs.count(line), 1);
    }

    run(OSCCommand::lock());
    EXPECT_EQ(defaults().boolValue("consoleLocked"), true);
    run(OSCCommand::lock(), 0.49f);
    EXPECT_EQ(defaults().boolValue("consoleLocked"), true);
    run(OSCCommand::lock());
    EXPECT_EQ(defaults().boolValue("consoleLocked"), false);

    // scene(1) and record() must leave every volume record as it was.
    const auto volumes = engine().volumes();
    run(OSCCommand::scene(1));
    run(OSCCommand::record());
    EXPECT_EQ(engine().volumes(), volumes);
}

TEST_F(RemoteControl, RecordCommandStartsAndStopsTheRecording) {
    // The fake recorder takes its time from the fake hardware clock.
    FakeRecorder recorder{[this] { return hardware.io().hostTimeNow(); }};
    engine().setRecorder(&recorder);
    run(OSCCommand::record(), 0.2f);
    EXPECT_FALSE(engine().isRecording());
    run(OSCCommand::record());
    EXPECT_TRUE(engine().isRecording());
    // The take runs for kShortestTake before the stop; the autorec check below shows that a stop
    // inside that time is deferred.
    advance(MixerEngine::kShortestTake);
    run(OSCCommand::record(), 1.0f);
    EXPECT_FALSE(engine().isRecording());
    engine().setRecorder(nullptr);
}

TEST_F(RemoteControl, MidiLearnMapsTheNextControlAndLaterControlsMoveTheRoute) {
    // The first control change after a learning target is set becomes the mapping and clears the
    // target.
    mappings.setLearningTarget(QString("com.example.radio"));
    control->handleControlChange(7, 100, kController);
    EXPECT_FALSE(mappings.learningTarget());
    EXPECT_EQ(record("com.example.radio").volume, 1.0f) << "the learning control moves nothing";
    control->handleControlChange(7, 64, kController);
    // A 7-bit value maps linearly: 64 gives 64/127, about 0.504.
    EXPECT_FLOAT_EQ(record("com.example.radio").volume, 64.0f / 127.0f);
    // 300 lies past 127 and is clamped to full volume.
    control->handleControlChange(7, 300, kController);
    EXPECT_EQ(record("com.example.radio").volume, 1.0f);
    control->handleControlChange(8, 0, kController);
    EXPECT_EQ(record("com.example.radio").volume, 1.0f) << "an unmapped control is ignored";

    // A control mapped to a device moves that device and stores no application record.
    mappings.assign(9, kController, RouteID::kDevicePrefix + "UNKNOWN");
    control->handleControlChange(9, 0, kController);
    EXPECT_EQ(engine().volumes().count(RouteID::kDevicePrefix + "UNKNOWN"), 0u);
}

TEST_F(RemoteControl, ANumberedOscControlReachesItsMappedRouteThroughTheListener) {
    // Messages are handed to route() directly rather than sent over the network.
    OSCListener listener(QHostAddress::LocalHost);
    control->install(listener, nullptr);
    const NetworkEndpoint sender(QHostAddress::LocalHost, 50000);

    // Learnt like a MIDI controller: the first value maps, the next one moves.
    mappings.setLearningTarget(QString("com.example.player"));
    // /quellor/12 is a numbered control, learnt the way a MIDI control number is: the 0.8 only
    // makes the mapping.
    listener.route(OSCMessage{"/quellor/12", 0.8f}, sender);
    EXPECT_EQ(record("com.example.player").volume, 1.0f);
    listener.route(OSCMessage{"/quellor/12", 0.25f}, sender);
    EXPECT_FLOAT_EQ(record("com.example.player").volume, 0.25f);

    listener.route(OSCMessage{"/quellor/strip/2/fader", 0.5f}, sender);
    EXPECT_FLOAT_EQ(record("com.example.radio").volume, 0.5f);
    EXPECT_EQ(engine().companion().endpoint(), sender) << "value addresses are the companion's contact";
}

TEST_F(RemoteControl, ValueMessagesThroughTheListenerReachTheEngineOperationsOfTheSameMeaning) {
    FakeRecorder recorder{[this] { return hardware.io().hostTimeNow(); }};
    engine().setRecorder(&recorder);
    OSCListener listener(QHostAddress::LocalHost);
    control->install(listener, nullptr);
    const NetworkEndpoint sender(QHostAddress::LocalHost, 50000);
    auto send = [&](const QString& address, float value) {
        listener.route(OSCMessage{address, value}, sender);
        settle();
    };

    send("/volume/com.example.radio", 0.3f);
    EXPECT_FLOAT_EQ(record("com.example.radio").volume, 0.3f);
    send("/cue/com.example.player", 1.0f);
    EXPECT_TRUE(record("com.example.player").isCued);
    send("/cuevolume/com.example.player", 0.4f);
    EXPECT_FLOAT_EQ(record("com.example.player").cueVolume, 0.4f);
    // The slot number in the path is the list index, so slot 3 replaces the PHONES bus stored at
    // index 3.
    send("/slot/3/com.example.player", 1.0f);
    EXPECT_EQ(engine().consoleSlots().at(3), "com.example.player");
    send("/panic", 1.0f);
    EXPECT_TRUE(engine().isPanicked());

    send("/record", 1.0f);
    EXPECT_TRUE(engine().isRecording());
    advance(MixerEngine::kShortestTake);
    // A value address sets the state rather than toggling it: 1.0 starts and 0.0 stops.
    send("/record", 0.0f);
    EXPECT_FALSE(engine().isRecording());
    send("/autorec", 1.0f);
    EXPECT_TRUE(engine().isAutoRec());
    // Auto-record is also saved in the defaults.
    EXPECT_EQ(defaults().boolValue("autoRec"), true);
    send("/autorec", 0.0f);
    EXPECT_TRUE(engine().isAutoRec()) << "on for the shortest take first, as a recording from outside";
    advance(MixerEngine::kShortestTake);
    EXPECT_FALSE(engine().isAutoRec());
    engine().setRecorder(nullptr);
}

// A paired sender switching panic and the recording on and off as fast as it can: the log keeps to
// a few lines a second and one take is made while it lasts.
TEST_F(RemoteControl, FloodsOfPanicAndRecordTogglesWriteBoundedLinesAndTakes) {
    QTemporaryDir folder;
    RecordingFolder::storeBookmark(folder.path());
    MixRecorder recorder;
    engine().setRecorder(&recorder);
    OSCListener listener(QHostAddress::LocalHost);
    control->install(listener, nullptr);
    const NetworkEndpoint sender(QHostAddress::LocalHost, 50000);
    logs.clear();
    // Each millisecond of virtual time switches both panic and recording, alternately on and off.
    constexpr int kSeconds = 8, kPerSecond = 1000;
    for (int i = 0; i < kSeconds * kPerSecond; ++i) {
        const float on = i % 2 == 0 ? 1.0f : 0.0f;
        listener.route(OSCMessage{"/panic", on}, sender);
        listener.route(OSCMessage{"/record", on}, sender);
        advance(1.0 / kPerSecond);
    }
    // Two seconds past the shortest take, so any recording held open by the shortest-take rule has
    // ended.
    advance(MixerEngine::kShortestTake + 2);
    EXPECT_FALSE(engine().isRecording());
    // One take opened while the flood lasted (silent here, so it is gone again).
    int opened = 0;
    // Takes are counted by the recorder's lines that begin with "Recording to ".
    for (const LogRecord& r : logs.records("MixRecorder")) opened += r.text.startsWith("Recording to ") ? 1 : 0;
    EXPECT_EQ(opened, 1);
    EXPECT_LE(QDir(folder.path()).entryList({"Quellor *.wav"}, QDir::Files).size(), 1);
    // 16,000 messages; about seven lines a second (each line's first of a second, and its count).
    EXPECT_LE(logs.records().size(), std::size_t(10 * kSeconds)) << "lines: " << logs.records().size();
    engine().setRecorder(nullptr);
}

// Whatever identifiers a paired sender invents, the records (and the settings and setups that keep
// them) do not grow: a cue, like a volume, is kept only for an application that runs or has a
// record, and the strips take only what there is, so that a strip's fader cannot make records either.
TEST_F(RemoteControl, ASendersInventedIdentifiersMakeNoRecords) {
    OSCListener listener(QHostAddress::LocalHost);
    control->install(listener, nullptr);
    const NetworkEndpoint sender(QHostAddress::LocalHost, 50000);
    // Snapshots taken before the flood; nothing the sender does may change them.
    const auto volumes = engine().volumes();
    const QStringList strips = engine().consoleSlots();
    // Each invented identifier is tried as a cue, as slot content in plain, cue: and device:
    // forms, as a cue volume and as a volume; the strip 6 fader would act on index 5 if that slot
    // had taken an invented identifier.
    for (int i = 0; i < 2000; ++i) {
        const QString invented = QString("com.example.invented%1").arg(i);
        listener.route(OSCMessage{"/cue/" + invented, 1.0f}, sender);
        listener.route(OSCMessage{"/slot/5/" + invented, 1.0f}, sender);
        listener.route(OSCMessage{"/slot/5/cue:" + invented, 1.0f}, sender);
        listener.route(OSCMessage{"/slot/5/device:" + invented, 1.0f}, sender);
        listener.route(OSCMessage{"/quellor/strip/6/fader", 0.5f}, sender);
        listener.route(OSCMessage{"/cuevolume/" + invented, 0.5f}, sender);
        listener.route(OSCMessage{"/volume/" + invented, 0.5f}, sender);
    }
    settle();
    EXPECT_EQ(engine().volumes(), volumes);
    EXPECT_EQ(engine().consoleSlots(), strips);
    // After two seconds of virtual time, the saved appVolumes must still equal the unchanged
    // records.
    advance(2);
    EXPECT_EQ(JsonDefaults::load<AppVolumeMap>("appVolumes").value_or(AppVolumeMap{}), volumes);

    // What there is goes on the strips as before, and is cued.
    const QStringList known = {"com.example.radio",  "cue:com.example.player",       RouteID::kMainBus,
                               RouteID::kPhonesBus,  "system_input",                 RouteID::kDevicePrefix + "USB-4",
                               RouteID::kRecordTransport, ""};
    for (const QString& id : known) {
        listener.route(OSCMessage{"/slot/5/" + id, 1.0f}, sender);
        settle();
        EXPECT_EQ(engine().consoleSlots().at(5), id) << id.toStdString();
    }
    // The player runs, so its cue is kept.
    listener.route(OSCMessage{"/cue/com.example.player", 1.0f}, sender);
    settle();
    EXPECT_TRUE(record("com.example.player").isCued);
}

}  // namespace
}  // namespace quellor::test
