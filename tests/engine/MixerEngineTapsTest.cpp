// Scenarios on the simulated world: which applications get taps, how the set follows devices,
// rates, refusals and stalls, cue to PHONES, panic and solo, and the shutdown.
#include <QSignalSpy>

#include "EngineFixture.h"
#include "base/JsonDefaults.h"
#include "engine/RouteID.h"

namespace quellor::test {
namespace {

class MixerEngineTapsTest : public EngineFixture {
protected:
    // The player's first tap start is refused, which starts the capture retry.
    void refuseThePlayersTap() {
        addOutputDevice("speakers", 2);
        addApp(100, kPlayer);
        startEngine();
        hardware.io().setCapturePermission(false);
        engine().setVolume(0.5f, app(kPlayer));
    }
};

TEST_F(MixerEngineTapsTest, APlayingApplicationGetsATapOnlyWhenItNeedsOne) {
    addOutputDevice("speakers", 2);
    startEngine();
    addApp(100, kPlayer);
    settle();
    EXPECT_TRUE(tappedApps().isEmpty());  // at defaults, nothing that needs every source

    engine().setVolume(0.5f, app(kPlayer));
    EXPECT_EQ(tappedApps(), QStringList{kPlayer});
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->volume(), 0.5f);
    EXPECT_EQ(tap(kPlayer)->targetGain(), 0.125f);  // the fader law: the position cubed
    EXPECT_FALSE(tap(kPlayer)->pairedBuses());
    // The lines support reads to check what a new tap was given.
    EXPECT_TRUE(logs.contains("MixerEngine", LogLevel::Default, "PAIRCHK outputs=1 deviceFound=true ch=2 pairing=false"));
    EXPECT_TRUE(logs.containsText("LEVELCHK app=com.example.player pos=0.500000 gain=0.125000 paired=false phonesBusGain="));

    // On an interface with a PHONES pair every playing application is tapped, silent ones are not.
    const AudioObjectID iface = addOutputDevice("iface", 8);
    hardware.setDefaultOutputDevice(iface);
    addApp(200, kRadio);
    addApp(300, "com.example.idle", false);
    settle();
    EXPECT_EQ(tappedApps(), (QStringList{kPlayer, kRadio}));
    EXPECT_TRUE(engine().hasPhonesBus());
}

TEST_F(MixerEngineTapsTest, OneTapTakesEveryCopyOfAnApplicationAsCopiesComeAndGo) {
    addOutputDevice("iface", 8);
    const AudioObjectID second = addApp(500, kPlayer);
    const AudioObjectID first = addApp(400, kPlayer);
    startEngine();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tappedApps(), QStringList{kPlayer});
    EXPECT_EQ(tap(kPlayer)->processObjectIDs(), (std::vector<std::uint32_t>{std::min(first, second), std::max(first, second)}));

    // A copy that starts later joins the tap, one that quits leaves it: the tap that holds the
    // copies playing is never rebuilt under them.
    const AudioObjectID aggregate = tapAggregate(kPlayer);
    const AudioObjectID third = addApp(600, kPlayer);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->processObjectIDs().size(), 3u);
    EXPECT_EQ(tapAggregate(kPlayer), aggregate) << "a copy that starts joins the others' tap as it is";
    quitApp(400, first);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->processObjectIDs(), (std::vector<std::uint32_t>{std::min(second, third), std::max(second, third)}));
    EXPECT_EQ(tapAggregate(kPlayer), aggregate) << "a copy that quits leaves the others' tap as it is";
}

TEST_F(MixerEngineTapsTest, AnEditThroughEitherCopyTapsBothAndTheNextRebuildsKeepTheTap) {
    addOutputDevice("speakers", 2);
    const AudioObjectID second = addApp(500, kPlayer);
    const AudioObjectID first = addApp(400, kPlayer);
    startEngine();
    ASSERT_EQ(tap(kPlayer), nullptr);
    AudioApp higher;
    for (const AudioApp& a : engine().processMonitor().apps())
        if (a.id == 500) higher = a;
    ASSERT_EQ(higher.bundleID, kPlayer);

    engine().toggleMute(higher);
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_TRUE(tap(kPlayer)->isMuted());
    EXPECT_EQ(tap(kPlayer)->processObjectIDs(), (std::vector<std::uint32_t>{std::min(first, second), std::max(first, second)}));
    advance(3.0);  // the next rebuilds keep it
    const AudioObjectID kept = tapAggregate(kPlayer);
    addApp(700, kRadio);
    settle();
    EXPECT_EQ(tapAggregate(kPlayer), kept);
}

TEST_F(MixerEngineTapsTest, CueOnAnEightChannelInterfacePutsOnlyTheCuedApplicationOnPhones) {
    addOutputDevice("iface", 8);
    addApp(100, kPlayer);
    addApp(200, kRadio);
    startEngine();
    ASSERT_EQ(tappedApps().size(), 2);
    EXPECT_EQ(tap(kPlayer)->phonesMode(), PhonesMode::MirrorsMain);
    EXPECT_TRUE(tap(kPlayer)->pairedBuses());

    engine().setVolume(0.2f, app(kPlayer));
    engine().setCue(true, kPlayer);
    EXPECT_TRUE(logs.contains("MixerEngine", LogLevel::Debug, "setCue true for com.example.player"));
    EXPECT_EQ(tap(kPlayer)->phonesMode(), PhonesMode::CueLevel);  // pre-fade at its cue level
    EXPECT_EQ(tap(kRadio)->phonesMode(), PhonesMode::Silent);     // nothing on PHONES
    EXPECT_TRUE(engine().isAnyAppCued());

    engine().setCue(false, kPlayer);
    EXPECT_EQ(tap(kPlayer)->phonesMode(), PhonesMode::MirrorsMain);
    EXPECT_EQ(tap(kRadio)->phonesMode(), PhonesMode::MirrorsMain);
}

TEST_F(MixerEngineTapsTest, PanicAndSoloSilenceLiveAndNewTaps) {
    addOutputDevice("iface", 8);
    addApp(100, kPlayer);
    addApp(200, kRadio);
    startEngine();

    engine().applySolo(true, kPlayer);
    EXPECT_FALSE(tap(kPlayer)->panicked());
    EXPECT_TRUE(tap(kRadio)->panicked());
    engine().applySolo(false, kPlayer);
    EXPECT_FALSE(tap(kRadio)->panicked());

    engine().applySolo(true, RouteID::kMainBus);  // soloed id of no application silences every one
    EXPECT_TRUE(engine().isSilenced(kPlayer));
    engine().applySolo(false, RouteID::kMainBus);

    engine().setPanic(true);
    EXPECT_TRUE(logs.contains("MixerEngine", LogLevel::Info, "Panic engaged"));
    addApp(300, "com.example.new");
    settle();
    ASSERT_NE(tap("com.example.new"), nullptr);
    EXPECT_TRUE(tap("com.example.new")->panicked());
    engine().setPanic(false);
    EXPECT_FALSE(tap(kPlayer)->panicked());
}

// An application away from its defaults that plays a short sound now and then keeps its tap
// between its sounds: the next copy goes through the strip from its start, in the waiting tap,
// which holds it from then on without a stop (a tap built anew would leave a hole in that sound).
// Once the application is back at its defaults it goes, so that its
// next sound plays on its own.
TEST_F(MixerEngineTapsTest, AFadedApplicationsTapWaitsForItsNextCopyAndOneAtItsDefaultsDoesNot) {
    addOutputDevice("speakers", 2);
    const AudioObjectID first = addApp(100, kPlayer);
    startEngine();
    engine().setVolume(0.0f, app(kPlayer));
    ASSERT_NE(tap(kPlayer), nullptr);
    const AudioObjectID aggregate = tapAggregate(kPlayer);

    quitApp(100, first);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr) << "kept while the application is away from its defaults";
    EXPECT_EQ(tapAggregate(kPlayer), aggregate);

    std::size_t stops = 0;
    const auto stopHook = hardware.beforeNext({.call = SimulatedHardware::Call::StopDevice}, [&] { ++stops; });
    const AudioObjectID next = addApp(101, kPlayer);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->processObjectIDs(), std::vector<std::uint32_t>{next});
    EXPECT_EQ(tap(kPlayer)->volume(), 0.0f);
    EXPECT_EQ(tapAggregate(kPlayer), aggregate);
    EXPECT_EQ(hardware.io().aggregates().size(), 1u);
    EXPECT_EQ(stops, 0u);
    hardware.clearFault(stopHook);

    quitApp(101, next);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    engine().setRouteVolume(kPlayer, 1.0f);  // back at its defaults while away
    settle();
    EXPECT_TRUE(tappedApps().isEmpty());
}

// An application that went at its defaults and is faded while it is away gets a tap that waits
// for its next copy: the copy is silent on its own device from its first cycle, and the waiting tap
// then holds the copy's process. One never seen in this session waits in a tap as
// well when its stored record is away from the defaults, so that its first sound after the start
// goes through its strip.
TEST_F(MixerEngineTapsTest, AnApplicationFadedWhileAwayWaitsInATapForItsNextCopy) {
    addOutputDevice("speakers", 2);
    defaults().setData("appVolumes", R"({"com.example.radio":{"volume":0}})");
    const AudioObjectID first = addApp(100, kPlayer);
    startEngine();
    engine().setVolume(1.0f, app(kPlayer));  // a record at its defaults
    quitApp(100, first);
    settle();
    EXPECT_EQ(tappedApps(), QStringList{kRadio}) << "a faded record waits in a tap, seen running or not";
    const AudioObjectID radio = addApp(200, kRadio);
    EXPECT_TRUE(hardware.io().isProcessSilenced(radio)) << "its first sound after the start is not heard";
    quitApp(200, radio);

    engine().setRouteVolume(kPlayer, 0.0f);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_TRUE(tap(kPlayer)->processObjectIDs().empty());
    const AudioObjectID waiting = tapAggregate(kPlayer);

    const AudioObjectID next = addApp(101, kPlayer);
    EXPECT_TRUE(hardware.io().isProcessSilenced(next)) << "silent before the process list has even been read again";
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->processObjectIDs(), std::vector<std::uint32_t>{next});
    EXPECT_EQ(tapAggregate(kPlayer), waiting);
    EXPECT_EQ(hardware.io().aggregates().size(), 2u);  // the player's and the radio's

    quitApp(101, next);
    settle();
    engine().setRouteVolume(kPlayer, 1.0f);
    settle();
    EXPECT_EQ(tappedApps(), QStringList{kRadio});
    const AudioObjectID later = addApp(102, kPlayer);
    EXPECT_FALSE(hardware.io().isProcessSilenced(later));
}

TEST_F(MixerEngineTapsTest, TapsAtDefaultsAreReleasedOnlyWhenNothingNeedsEverySource) {
    addOutputDevice("speakers", 2);
    addApp(100, kPlayer);
    addApp(200, kRadio);
    startEngine();
    engine().setVolume(0.5f, app(kRadio));

    engine().applySolo(true, kRadio);  // a solo taps every playing application
    EXPECT_EQ(tappedApps(), (QStringList{kPlayer, kRadio}));
    advance(1.0);
    EXPECT_EQ(tappedApps(), (QStringList{kPlayer, kRadio}));

    engine().applySolo(false, kRadio);
    engine().setPanic(true);  // while panicked nothing is dropped
    engine().setPanic(false);
    advance(0.29);
    EXPECT_EQ(tappedApps().size(), 2);
    advance(0.02);
    EXPECT_EQ(tappedApps(), QStringList{kRadio});
}

// A cue stored for an application that is not running (cued on an interface, then the speakers
// came back) taps no other application on a device without a PHONES pair: nothing plays on PHONES
// there. What needs every source taps every playing application, and while the cue stands the
// coverage drop leaves the taps be.
TEST_F(MixerEngineTapsTest, ACueOfAnAbsentApplicationTapsNoOtherApplicationOnADeviceWithoutPhones) {
    defaults().setData("appVolumes", R"({"com.example.absent":{"cueVolume":1,"isCued":true,"isMuted":false,)"
                                     R"("outputDeviceUIDs":[],"volume":1}})");
    addOutputDevice("speakers", 2);
    addApp(100, kPlayer);
    startEngine();
    settle();
    ASSERT_TRUE(engine().isAnyAppCued());
    EXPECT_FALSE(engine().hasPhonesBus());
    EXPECT_FALSE(tappedApps().contains(kPlayer));
    addApp(200, kRadio);  // a rebuild
    settle();
    EXPECT_FALSE(tappedApps().contains(kPlayer));
    EXPECT_FALSE(tappedApps().contains(kRadio));

    engine().setPanic(true);
    EXPECT_TRUE(tappedApps().contains(kPlayer));
    EXPECT_TRUE(tappedApps().contains(kRadio));
    engine().setPanic(false);
    advance(1.0);
    EXPECT_TRUE(tappedApps().contains(kPlayer));
    EXPECT_TRUE(tappedApps().contains(kRadio));
}

TEST_F(MixerEngineTapsTest, SwitchingTheDefaultOutputRebuildsTapsOnTheNewDevice) {
    addOutputDevice("speakers", 2);
    const AudioObjectID iface = addOutputDevice("iface", 8);
    addApp(100, kPlayer);
    startEngine();
    engine().setVolume(0.5f, app(kPlayer));
    ASSERT_EQ(tap(kPlayer)->activatedOutputs().front().uid, "speakers");
    ASSERT_TRUE(tap(kPlayer)->recordsToMain());

    hardware.setDefaultOutputDevice(iface);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->activatedOutputs().front().uid, "iface");
    EXPECT_TRUE(tap(kPlayer)->recordsToMain());
    EXPECT_EQ(engine().taps().rateListenerDevices(), std::vector<std::uint32_t>{iface});
}

// An application whose streams chose a device of their own plays through its strip there, outside
// MAIN's recording and meter, and its tap follows them to the device they choose next; outputs
// chosen in the mix win, and then every stream of it goes through the tap, wherever it was aimed.
TEST_F(MixerEngineTapsTest, AnApplicationPlaysThroughItsStripOnTheDeviceItsStreamsChose) {
    addOutputDevice("speakers", 2);
    const AudioObjectID headset = addOutputDevice("headset", 2);
    const AudioObjectID player = addApp(100, kPlayer);
    hardware.io().setProcessDevice(player, headset);
    startEngine();
    engine().setVolume(0.5f, app(kPlayer));
    auto keepsChosen = [&] { return hardware.io().tap(hardware.io().taps().back())->keepsChosenDevices; };
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->activatedOutputs().front().uid, "headset");
    EXPECT_FALSE(tap(kPlayer)->recordsToMain());
    EXPECT_TRUE(keepsChosen());

    hardware.io().setProcessDevice(player, 0);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->activatedOutputs().front().uid, "speakers");
    EXPECT_TRUE(tap(kPlayer)->recordsToMain());

    hardware.io().setProcessDevice(player, headset);
    for (const AudioDevice& d : engine().deviceMonitor().devices())
        if (d.uid == "speakers") engine().addOutput(d, app(kPlayer));
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->activatedOutputs().front().uid, "speakers");
    EXPECT_FALSE(keepsChosen());
}

// A faded application whose copies chose a device of their own waits for its next copy there: a
// copy that chooses it again is held by the same tap, without a stop (its streams go into the strip
// before they first play); one that chooses nothing takes the tap to the default output.
TEST_F(MixerEngineTapsTest, AFadedApplicationWaitsForItsNextCopyOnTheDeviceItsCopiesChose) {
    addOutputDevice("speakers", 2);
    const AudioObjectID headset = addOutputDevice("headset", 2);
    const AudioObjectID first = addApp(100, kPlayer);
    hardware.io().setProcessDevice(first, headset);
    startEngine();
    engine().setVolume(0.5f, app(kPlayer));
    ASSERT_NE(tap(kPlayer), nullptr);
    const AudioObjectID aggregate = tapAggregate(kPlayer);

    quitApp(100, first);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->activatedOutputs().front().uid, "headset");
    EXPECT_EQ(tapAggregate(kPlayer), aggregate);

    std::size_t stops = 0;
    const auto stopHook = hardware.beforeNext({.call = SimulatedHardware::Call::StopDevice}, [&] { ++stops; });
    const AudioObjectID next = addApp(101, kPlayer);
    hardware.io().setProcessDevice(next, headset);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->processObjectIDs(), std::vector<std::uint32_t>{next});
    EXPECT_EQ(tapAggregate(kPlayer), aggregate);
    EXPECT_EQ(stops, 0u);
    hardware.clearFault(stopHook);

    quitApp(101, next);
    settle();
    const AudioObjectID third = addApp(102, kPlayer);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->activatedOutputs().front().uid, "speakers");

    // Waiting on the speakers, it follows a copy that chooses the headset again.
    quitApp(102, third);
    settle();
    const AudioObjectID fourth = addApp(103, kPlayer);
    hardware.io().setProcessDevice(fourth, headset);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->activatedOutputs().front().uid, "headset");
    EXPECT_EQ(tap(kPlayer)->processObjectIDs(), std::vector<std::uint32_t>{fourth});
}

TEST_F(MixerEngineTapsTest, AKeptTapFeedsMainExactlyWhileItsDeviceIsTheMainDevice) {
    const AudioObjectID speakers = addOutputDevice("speakers", 2);
    const AudioObjectID usb = addOutputDevice("usb", 2);
    const AudioObjectID player = addApp(100, kPlayer);
    hardware.io().setTone(player, {SimulatedIO::Tone::Kind::dc, 440.0, 0.25f, 0.5f});
    defaults().setData("appVolumes", R"({"com.example.player":{"outputDeviceUIDs":["usb"]}})");
    startEngine();
    const AudioObjectID aggregate = tapAggregate(kPlayer);
    ASSERT_NE(aggregate, 0u);
    EXPECT_FALSE(tap(kPlayer)->recordsToMain());

    hardware.setDefaultOutputDevice(usb);
    advance(1.0);
    EXPECT_EQ(tapAggregate(kPlayer), aggregate);  // its outputs did not change: kept
    EXPECT_TRUE(tap(kPlayer)->recordsToMain());
    EXPECT_GT(engine().meters().levels().at(RouteID::kMainBus), 0.4f);

    hardware.setDefaultOutputDevice(speakers);
    advance(3.0);  // what it showed before has decayed away
    EXPECT_EQ(tapAggregate(kPlayer), aggregate);
    EXPECT_FALSE(tap(kPlayer)->recordsToMain());
    EXPECT_LT(engine().meters().levels().at(RouteID::kMainBus), 0.001f);
}

TEST_F(MixerEngineTapsTest, ATapOnChosenOutputsPlaysAtFullGainWhateverItsFader) {
    // The chosen devices' own volumes are the level there.
    addOutputDevice("speakers", 2);
    addOutputDevice("usb", 2);
    addApp(100, kPlayer);
    defaults().setData("appVolumes", R"({"com.example.player":{"volume":0.5,"outputDeviceUIDs":["usb"]}})");
    startEngine();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->targetGain(), 1.0f);

    engine().setVolume(0.25f, app(kPlayer));
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_EQ(tap(kPlayer)->targetGain(), 1.0f);
    EXPECT_EQ(engine().volumes().at(kPlayer).volume, 0.25f);  // the fader itself moved
}

// A hardware that cannot yet tell its default output as the program starts (a PipeWire connection
// made a moment ago) leaves no application that plays untapped: the set is built again until the
// read succeeds, however many reads fail first.
TEST_F(MixerEngineTapsTest, AnApplicationPlayingAtTheStartIsTappedOnceTheDefaultOutputCanBeRead) {
    addOutputDevice("speakers", 2);
    defaults().setData("appVolumes", R"({"com.example.player":{"volume":0.5}})");
    const AudioObjectID player = addApp(100, kPlayer);
    const auto unreadable = hardware.failEvery(
        {.object = hal::kSystemObject, .selector = hal::kDefaultOutputDevice}, hal::kStatusUnspecified);
    startEngine();
    advance(3.0);
    EXPECT_TRUE(tappedApps().isEmpty());
    // Told once at error level, however many reads fail, and the recovery once.
    auto told = [&](LogLevel level, const QString& text) {
        const auto records = logs.records("MixerEngine");
        return std::count_if(records.begin(), records.end(),
                             [&](const LogRecord& r) { return r.level == level && r.text.startsWith(text); });
    };
    EXPECT_EQ(told(LogLevel::Error, "Default device read failed"), 1);
    EXPECT_FALSE(hardware.io().isProcessSilenced(player));

    hardware.clearFault(unreadable);
    advance(1.0);
    EXPECT_EQ(told(LogLevel::Error, "Default device read failed"), 1);
    EXPECT_EQ(told(LogLevel::Default, "The default device can be read again"), 1);
    ASSERT_EQ(tappedApps(), QStringList{kPlayer});
    EXPECT_EQ(tap(kPlayer)->targetGain(), 0.125f);
    EXPECT_TRUE(hardware.io().isProcessSilenced(player)) << "its sound goes through the strip";
}

TEST_F(MixerEngineTapsTest, ASampleRateChangeOfTheFirstOutputRestartsItsTaps) {
    const AudioObjectID speakers = addOutputDevice("speakers", 2);
    const AudioObjectID other = addOutputDevice("other", 2);
    addApp(100, kPlayer);
    startEngine();
    engine().setVolume(0.5f, app(kPlayer));
    const AudioObjectID before = tapAggregate(kPlayer);
    ASSERT_NE(before, 0u);

    hardware.setNominalSampleRate(other, 96000.0);  // not in use: nothing happens
    settle();
    EXPECT_EQ(tapAggregate(kPlayer), before);

    hardware.setNominalSampleRate(speakers, 96000.0);
    settle();
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_NE(tapAggregate(kPlayer), before);
    EXPECT_EQ(tap(kPlayer)->activatedSampleRate(), 96000.0);
    EXPECT_TRUE(logs.containsText(QString("Nominal sample rate changed on device %1").arg(speakers)));
}

TEST_F(MixerEngineTapsTest, StoringABusPairingRestartsTheTapsOnThatDevice) {
    addOutputDevice("iface", 8);
    addApp(100, kPlayer);
    startEngine();
    const AudioObjectID before = tapAggregate(kPlayer);
    ASSERT_NE(before, 0u);
    engine().setBusPairing(BusPairing{4, 6}, "iface");
    EXPECT_EQ(JsonDefaults::load<BusPairingMap>("busPairings"), (BusPairingMap{{"iface", BusPairing{4, 6}}}));
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_NE(tapAggregate(kPlayer), before);
    EXPECT_EQ(tap(kPlayer)->busLayout().mainOffset, 4);
    EXPECT_EQ(tap(kPlayer)->busLayout().phonesOffset, 6);
}

TEST_F(MixerEngineTapsTest, TheWatchdogReplacesATapThatNeverRendersOnItsSecondPass) {
    addOutputDevice("speakers", 2);
    addApp(100, kPlayer);
    startEngine();
    engine().setVolume(0.5f, app(kPlayer));
    const AudioObjectID stalled = tapAggregate(kPlayer);
    ASSERT_NE(stalled, 0u);
    hardware.io().setStalled(stalled, true);

    advance(2.0);  // first silent pass
    EXPECT_EQ(tapAggregate(kPlayer), stalled);
    advance(2.0);  // second: replaced
    ASSERT_NE(tap(kPlayer), nullptr);
    EXPECT_NE(tapAggregate(kPlayer), stalled);
    EXPECT_EQ(logs.count("Watchdog: tap for com.example.player never rendered while its process outputs — rebuilding"), 1);
    advance(4.0);  // the replacement renders and stays
    EXPECT_EQ(logs.count("Watchdog: tap for com.example.player never rendered while its process outputs — rebuilding"), 1);
}

TEST_F(MixerEngineTapsTest, RefusedCaptureIsRetriedAfterOneThreeSevenAndFifteenSeconds) {
    refuseThePlayersTap();
    EXPECT_TRUE(engine().needsAudioCapturePermission());
    EXPECT_TRUE(engine().isRetryingTaps());
    EXPECT_TRUE(logs.containsText("Tap failed for com.example.player: Failed to create process tap"));

    auto failedStarts = [&] {
        int n = 0;
        for (const auto& r : logs.records("MixerEngine")) n += r.text.startsWith("Tap failed");
        return n;
    };
    // Each retry rebuilds the set once, 1, 3, 7 and 15 s after the failure.
    double elapsed = 0;
    int failures = failedStarts();
    for (double at : {1.0, 3.0, 7.0, 15.0}) {
        advance(at - elapsed - 0.01);
        EXPECT_EQ(failedStarts(), failures) << "before " << at;
        advance(0.02);
        EXPECT_EQ(failedStarts(), ++failures) << "at " << at;
        elapsed = at + 0.01;
    }
    advance(30.0);
    EXPECT_EQ(failedStarts(), failures);
    EXPECT_FALSE(engine().isRetryingTaps());
    EXPECT_TRUE(engine().needsAudioCapturePermission());

    // A new failure starts a new retry; granting ends it at the next attempt.
    engine().taps().restartAll();
    EXPECT_TRUE(engine().isRetryingTaps());
    hardware.io().setCapturePermission(true);
    advance(1.0);
    EXPECT_NE(tap(kPlayer), nullptr);
    EXPECT_FALSE(engine().needsAudioCapturePermission());
    EXPECT_FALSE(engine().isRetryingTaps());
    const int after = failedStarts();
    advance(20.0);
    EXPECT_EQ(failedStarts(), after);
}

TEST_F(MixerEngineTapsTest, ShutdownRaisesUnmutedTapsWaitsThenTearsDown) {
    addOutputDevice("speakers", 2);
    addApp(100, kPlayer);
    addApp(200, kRadio);
    addApp(300, "com.example.full");
    startEngine();
    engine().setVolume(0.5f, app(kPlayer));
    engine().setVolume(0.2f, app(kRadio));
    engine().toggleMute(app(kRadio));
    engine().setVolume(0.999f, app("com.example.full"));
    std::shared_ptr<ProcessTap> player = engine().taps().live().at(kPlayer);
    std::shared_ptr<ProcessTap> radio = engine().taps().live().at(kRadio);
    std::shared_ptr<ProcessTap> full = engine().taps().live().at("com.example.full");

    engine().shutdown();
    EXPECT_EQ(player->volume(), 1.0f);
    EXPECT_EQ(radio->volume(), 0.2f);  // muted: left alone
    EXPECT_FLOAT_EQ(full->volume(), 0.999f);
    EXPECT_EQ(waits, std::vector<double>{0.15});
    EXPECT_TRUE(engine().taps().live().empty());
    EXPECT_FALSE(player->isAggregateAlive());

    // Nothing rebuilds or retries once shut down.
    addApp(400, "com.example.late");
    engine().setVolume(0.3f, app(kPlayer));
    settle();
    advance(20.0);
    EXPECT_TRUE(engine().taps().live().empty());
}

TEST_F(MixerEngineTapsTest, ShutdownEndsARunningCaptureRetry) {
    refuseThePlayersTap();
    ASSERT_TRUE(engine().isRetryingTaps());

    engine().shutdown();
    EXPECT_FALSE(engine().isRetryingTaps());
    hardware.io().setCapturePermission(true);
    advance(20.0);
    EXPECT_TRUE(engine().taps().live().empty());
    EXPECT_EQ(hardware.io().taps().size(), 0u);
}

TEST_F(MixerEngineTapsTest, ShutdownWithoutQuietUnmutedTapsDoesNotWait) {
    addOutputDevice("speakers", 2);
    addApp(100, kPlayer);
    startEngine();
    engine().toggleMute(app(kPlayer));
    engine().shutdown();
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(engine().taps().live().empty());
}

}  // namespace
}  // namespace quellor::test
