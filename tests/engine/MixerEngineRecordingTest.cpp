// Recording the MAIN mix from the engine's side: what the taps put into the recorder's lane, how a
// recording starts and stops, and auto-record's start of capture.
#include "EngineFixture.h"
#include "FakeRecorder.h"
#include "audio/AudioDeviceMonitor.h"
#include "engine/RouteID.h"

namespace quellor::test {
namespace {

const QString kElsewhere = "com.example.elsewhere";

class MixerEngineRecordingTest : public EngineFixture {
protected:
    void useRecorder() { engine().setRecorder(&recorder); }
    AudioDevice device(const QString& uid) {
        for (const AudioDevice& d : engine().deviceMonitor().devices())
            if (d.uid == uid) return d;
        ADD_FAILURE() << "no device " << qPrintable(uid);
        return {};
    }
    // Frames of the lane in [from, to) whose two channels are not both `expected`.
    int framesOff(qint64 from, qint64 to, float expected) const {
        int off = 0;
        for (qint64 f = from; f < to; ++f)
            if (std::fabs(recorder.lane.left(f) - expected) > 1e-6f ||
                std::fabs(recorder.lane.right(f) - expected) > 1e-6f)
                ++off;
        return off;
    }

    FakeRecorder recorder{[this] { return hardware.io().hostTimeNow(); }};
};

// Two channels: the taps render the general path; eight: MAIN and PHONES pairs.
class MainMixTest : public MixerEngineRecordingTest, public ::testing::WithParamInterface<int> {};

TEST_P(MainMixTest, LaneGetsTheSumOfTheMainPairsOfTapsOnTheMainDevice) {
    using Tone = SimulatedWorld::Tone;
    hardware.setDefaultOutputDevice(addOutputDevice("speakers", GetParam()));
    addOutputDevice("other", 2);
    hardware.io().setTone(addApp(100, kPlayer), {Tone::Kind::dc, 0, 0, 0.4f});
    hardware.io().setTone(addApp(200, kRadio), {Tone::Kind::dc, 0, 0, 0.2f});
    hardware.io().setTone(addApp(300, kElsewhere), {Tone::Kind::dc, 0, 0, 0.3f});
    useRecorder();
    startEngine();
    engine().setVolume(0.5f, app(kPlayer));
    engine().addOutput(device("other"), app(kElsewhere));  // not on MAIN: not recorded
    advance(1.0);  // the fader's ramp settles

    engine().startRecording();
    ASSERT_EQ(tappedApps(), (QStringList{kElsewhere, kPlayer, kRadio}));
    ASSERT_EQ(tap(kPlayer)->pairedBuses(), GetParam() == 8);
    advance(1.0);
    // After the fader: 0.4 at 0.5 (a gain of 0.125) and 0.2 at full level, every frame exactly once.
    const qint64 second = recorder.lane.written;
    EXPECT_NEAR(double(second), 48000.0, 1024.0);
    EXPECT_EQ(framesOff(1024, second, 0.4f * 0.125f + 0.2f), 0);

    // Before the fader, from the next cycle on.
    defaults().setBool("recordPreFader", true);
    EXPECT_TRUE(tap(kPlayer)->recordPre());
    advance(1.0);
    EXPECT_EQ(framesOff(second, recorder.lane.written, 0.4f + 0.2f), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MainMixTest, ::testing::Values(2, 8));

TEST_F(MixerEngineRecordingTest, RecordingStartsAndStopsCaptureTakeAndTaps) {
    hardware.setDefaultOutputDevice(addOutputDevice("speakers", 2, 96000));
    addApp(100, kPlayer);
    startEngine();
    engine().startRecording();  // no recorder: nothing to record with
    EXPECT_FALSE(engine().isRecording());

    useRecorder();
    engine().startRecording();
    EXPECT_EQ(recorder.calls, (std::vector<QString>{"start 96000", "open"}));
    EXPECT_TRUE(engine().isRecording());
    EXPECT_EQ(engine().recordingURL(), "/recordings");
    EXPECT_EQ(tappedApps(), QStringList{kPlayer});  // at its defaults, but the mix is being recorded
    engine().startRecording();
    EXPECT_EQ(recorder.calls.size(), 2u);

    recorder.calls.clear();
    engine().stopRecording();
    EXPECT_EQ(recorder.calls, (std::vector<QString>{"close 0 1", "stop", "prune /recordings"}));
    EXPECT_FALSE(engine().isRecording());
    advance(0.3);
    EXPECT_TRUE(tappedApps().isEmpty());
    engine().stopRecording();
    EXPECT_EQ(recorder.calls.size(), 3u);

    // With auto-record on, stopping closes the take and capture goes on.
    engine().setAutoRec(true);
    advance(0.1);
    recorder.calls.clear();
    engine().toggleRecording();
    EXPECT_EQ(recorder.calls, (std::vector<QString>{"open"}));
    engine().toggleRecording();
    EXPECT_EQ(recorder.calls, (std::vector<QString>{"open", "close 0 1", "prune /recordings"}));
    EXPECT_TRUE(recorder.capturing);

    // A take that cannot be made: no recording, and the capture it needed ends again.
    engine().setAutoRec(false);
    recorder.canOpen = false;
    recorder.calls.clear();
    engine().startRecording();
    EXPECT_EQ(recorder.calls, (std::vector<QString>{"start 96000", "open", "stop"}));
    EXPECT_FALSE(engine().isRecording());
    EXPECT_TRUE(logs.contains("MixerEngine", LogLevel::Error, "Recording could not be started"));
}

TEST_F(MixerEngineRecordingTest, TheRecordRouteDrivesRecording) {
    hardware.setDefaultOutputDevice(addOutputDevice("speakers", 2));
    useRecorder();
    startEngine();

    // The route is a button: a press toggles, a release does nothing.
    engine().performRouteAction(RouteID::kRecordTransport, 1.0f);
    EXPECT_TRUE(engine().isRecording());
    engine().performRouteAction(RouteID::kRecordTransport, 0.0f);
    EXPECT_TRUE(engine().isRecording());
    advance(MixerEngine::kShortestTake);
    engine().performRouteAction(RouteID::kRecordTransport, 0.5f);
    EXPECT_FALSE(engine().isRecording());
}

// From outside, a take lasts at least kShortestTake: a sender that switches the recording on and off
// as fast as it can makes one take while it does, not one per message; a person's quick second
// press on a mapped button ends the take a moment later; the REC ball, a take at its size ceiling
// and a quit stop at once.
TEST_F(MixerEngineRecordingTest, RecordTogglesFromOutsideMakeTakesOfAtLeastTheShortestLength) {
    hardware.setDefaultOutputDevice(addOutputDevice("speakers", 2));
    useRecorder();
    startEngine();
    auto count = [&](const char* call) { return std::count(recorder.calls.begin(), recorder.calls.end(), QString(call)); };

    // A flood of on and off, 1,000 a second for 8 seconds.
    for (int i = 0; i < 8000; ++i) {
        engine().setRecordingFromOutside(i % 2 == 0);
        advance(0.001);
    }
    EXPECT_EQ(count("open"), 1);
    EXPECT_TRUE(engine().isRecording()) << "the last stop waits for the shortest take";
    advance(MixerEngine::kShortestTake);
    EXPECT_FALSE(engine().isRecording());
    EXPECT_EQ(count("stop"), 1);

    // A person on a mapped button: start, stop 0.3 s later; the take ends at its shortest length, once.
    recorder.calls.clear();
    engine().toggleRecordingFromOutside();
    advance(0.3);
    engine().toggleRecordingFromOutside();
    EXPECT_TRUE(engine().isRecording());
    advance(MixerEngine::kShortestTake - 0.3 - 0.01);
    EXPECT_TRUE(engine().isRecording());
    advance(0.02);
    EXPECT_FALSE(engine().isRecording());
    EXPECT_EQ(recorder.calls, (std::vector<QString>{"start 48000", "open", "close 0 1", "stop", "prune /recordings"}));

    // Pressed again while the stop waits: the recording goes on, and a later press stops it at once.
    recorder.calls.clear();
    engine().toggleRecordingFromOutside();
    engine().toggleRecordingFromOutside();
    engine().toggleRecordingFromOutside();
    advance(MixerEngine::kShortestTake + 0.5);
    EXPECT_TRUE(engine().isRecording());
    engine().toggleRecordingFromOutside();
    EXPECT_FALSE(engine().isRecording());
    EXPECT_EQ(count("open"), 1);

    // The REC ball, the size ceiling and a quit do not wait.
    engine().setRecordingFromOutside(true);
    engine().setRecordingFromOutside(false);
    engine().toggleRecording();
    EXPECT_FALSE(engine().isRecording());
    engine().setRecordingFromOutside(true);
    engine().setRecordingFromOutside(false);
    recorder.stopRequest();
    EXPECT_FALSE(engine().isRecording());
    engine().setRecordingFromOutside(true);
    engine().setRecordingFromOutside(false);
    engine().shutdown();
    EXPECT_FALSE(recorder.capturing);
    recorder.calls.clear();
    advance(MixerEngine::kShortestTake);
    EXPECT_TRUE(recorder.calls.empty()) << "nothing more once stopped";
}

// Auto-record switched from outside lasts at least kShortestTake too: a sender flipping it as fast
// as it can starts capture (with its lines, and a take once anything is heard) about once a second,
// not at every meter tick; the switch in the window goes off at once; a quit stores a waiting off.
TEST_F(MixerEngineRecordingTest, AutoRecordTogglesFromOutsideStartCaptureAtMostOnceASecond) {
    hardware.setDefaultOutputDevice(addOutputDevice("speakers", 2));
    useRecorder();
    startEngine();
    auto starts = [&] { return std::count(recorder.calls.begin(), recorder.calls.end(), QString("start 48000")); };
    // 1,000 and 15 on-and-offs a second, for 8 seconds each.
    for (double perSecond : {1000.0, 15.0}) {
        SCOPED_TRACE(perSecond);
        recorder.calls.clear();
        for (int i = 0; i < int(8 * perSecond); ++i) {
            engine().setAutoRecFromOutside(i % 2 == 0);
            advance(1.0 / perSecond);
        }
        EXPECT_GE(starts(), 1);
        EXPECT_LE(starts(), 9);
        advance(MixerEngine::kShortestTake);
        EXPECT_FALSE(engine().isAutoRec());
        EXPECT_FALSE(recorder.capturing);
    }

    // On and off at once from outside: capture runs for the shortest time, then stops.
    recorder.calls.clear();
    engine().setAutoRecFromOutside(true);
    advance(0.3);
    engine().setAutoRecFromOutside(false);
    EXPECT_TRUE(engine().isAutoRec());
    advance(MixerEngine::kShortestTake - 0.3 + 0.05);
    EXPECT_FALSE(engine().isAutoRec());
    EXPECT_EQ(recorder.calls, (std::vector<QString>{"start 48000", "stop"}));

    // The switch in the window does not wait.
    engine().setAutoRecFromOutside(true);
    engine().setAutoRecFromOutside(false);
    engine().setAutoRec(false);
    EXPECT_FALSE(engine().isAutoRec());
    advance(MixerEngine::kShortestTake);
    EXPECT_FALSE(engine().isAutoRec());

    // An off still waiting at quit is what the next start finds.
    engine().setAutoRecFromOutside(true);
    engine().setAutoRecFromOutside(false);
    engine().shutdown();
    EXPECT_EQ(defaults().boolValue("autoRec"), false);
}

TEST_F(MixerEngineRecordingTest, SizeCeilingAndShutdownEndTheRecording) {
    hardware.setDefaultOutputDevice(addOutputDevice("speakers", 2));
    {
        // A take can reach its ceiling after the engine that installed the recorder is gone.
        MixerEngine gone({running, bluetooth, [](std::function<void()> job) { job(); }, nullptr}, defaults());
        gone.setRecorder(&recorder);
    }
    ASSERT_TRUE(recorder.stopRequest);
    recorder.stopRequest();
    useRecorder();
    recorder.stopRequest();  // before start: nothing records yet
    startEngine();
    engine().startRecording();
    ASSERT_TRUE(recorder.stopRequest);
    recorder.stopRequest();
    EXPECT_FALSE(engine().isRecording());
    EXPECT_FALSE(recorder.capturing);

    engine().startRecording();
    engine().shutdown();
    EXPECT_FALSE(recorder.capturing);  // the open take is finished at quit
}

// At quit the applications below full level get it back while their taps still play, so that
// their streams come home at the level they left with; the take running then ends before that rise.
TEST_F(MixerEngineRecordingTest, ATakeRunningAtQuitEndsBeforeTheApplicationsGetTheirLevelBack) {
    using Tone = SimulatedWorld::Tone;
    hardware.setDefaultOutputDevice(addOutputDevice("speakers", 2));
    hardware.io().setTone(addApp(100, kPlayer), {Tone::Kind::dc, 0, 0, 0.4f});
    useRecorder();
    startEngine();
    engine().setVolume(0.5f, app(kPlayer));
    advance(1.0);
    engine().startRecording();
    advance(1.0);
    // The wait at quit blocks the main thread while the IO goes on, as it does with real devices.
    engine().setBlockingWait([this](double seconds) { hardware.io().advance(std::uint32_t(seconds * 48000)); });
    engine().shutdown();

    EXPECT_FALSE(recorder.capturing);
    ASSERT_GT(recorder.lane.written, 48000);
    EXPECT_EQ(framesOff(1024, recorder.lane.written, 0.4f * 0.125f), 0) << "the take ends at the fader's level";
}

// An application at its defaults that plays a sound now and then, each a process of its own with
// none between (a game's effects), keeps its tap between its sounds while the mix is recorded: each
// sound is in the take from its first frame, not heard on the device alone until a tap is built
// for it again. Once the take is over the application plays on its own again.
TEST_F(MixerEngineRecordingTest, AnApplicationAtItsDefaultsIsInTheTakeFromTheFirstFrameOfEachSound) {
    using Tone = SimulatedWorld::Tone;
    hardware.setDefaultOutputDevice(addOutputDevice("speakers", 2));
    const AudioObjectID first = addApp(100, kPlayer);
    hardware.io().setTone(first, {Tone::Kind::dc, 0, 0, 0.4f});
    useRecorder();
    startEngine();
    engine().startRecording();
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    quitApp(100, first);
    settle();

    const auto position = [&] {
        return std::llround(double(hardware.io().hostTimeNow() - recorder.lane.startHostTime) * 1e-9 * 48000.0);
    };
    const qint64 started = position();
    const AudioObjectID next = addApp(101, kPlayer);
    hardware.io().setTone(next, {Tone::Kind::dc, 0, 0, 0.4f});
    EXPECT_TRUE(hardware.io().isProcessSilenced(next)) << "in its strip from its first cycle";
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    // From the cycle it started in (heard one cycle on) to now: the sound, every frame.
    EXPECT_EQ(framesOff(started + 1024, recorder.lane.written, 0.4f), 0);

    engine().stopRecording();
    quitApp(101, next);
    settle();
    EXPECT_TRUE(tappedApps().isEmpty());
    EXPECT_FALSE(hardware.io().isProcessSilenced(addApp(102, kPlayer)));
}

TEST_F(MixerEngineRecordingTest, AutoRecordCapturesOnceAnOutputDeviceExistsAtItsRate) {
    useRecorder();
    engine().setAutoRec(true);
    startEngine();
    advance(0.5);
    EXPECT_TRUE(recorder.calls.empty());  // no output device yet
    EXPECT_EQ(recorder.ticks, 0);

    const AudioObjectID speakers = addOutputDevice("speakers", 2, 44100);
    hardware.setDefaultOutputDevice(speakers);
    advance(1.0);
    EXPECT_EQ(recorder.calls, (std::vector<QString>{"start 44100"}));
    EXPECT_GE(recorder.ticks, 25);  // the recorder's take decision, once per tick

    // Off: capture ends with its auto-recorded take; "autoRec" is written on every assignment.
    engine().setAutoRec(false);
    EXPECT_EQ(recorder.calls.back(), "stop");
    defaults().remove("autoRec");
    engine().setAutoRec(false);
    EXPECT_EQ(defaults().boolValue("autoRec"), false);
    const int ticks = recorder.ticks;
    advance(0.5);
    EXPECT_EQ(recorder.ticks, ticks);

    // A rate that cannot be read: 48 kHz.
    hardware.failEvery({SimulatedHardware::Call::Data, speakers, hal::kNominalSampleRate, std::nullopt}, -1);
    recorder.calls.clear();
    engine().setAutoRec(true);
    advance(0.1);
    EXPECT_EQ(recorder.calls, (std::vector<QString>{"start 48000"}));
    hardware.clearFaults();
}

}  // namespace
}  // namespace quellor::test
