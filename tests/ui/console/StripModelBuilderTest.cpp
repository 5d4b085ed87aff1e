// Strip models on the simulated world: what each source's strip shows and what its closures do to
// the engine, the style overlay and grouped faders.
#include "ConsoleFixture.h"
#include "audio/AudioDeviceMonitor.h"
#include "remote/MIDIMappingManager.h"
#include "ui/common/StoredStripCount.h"
#include "ui/common/ViewRefresh.h"
#include "ui/console/StripModelRefresh.h"

namespace quellor::test {
namespace {

// The companion's endpoint, used only to connect a companion so that messages sent to it can be
// counted.
const NetworkEndpoint kCompanion(QHostAddress("192.0.2.7"), 53000);

class StripModels : public ConsoleFixture {
protected:
    // Counts the "/app/list" messages sent so far on the simulated remote link.
    int appListsSent() {
        return int(std::count_if(remote.texts.begin(), remote.texts.end(),
                                 [](const auto& t) { return t.address == "/app/list"; }));
    }
    static QStringList titles(const StripModel& m) {
        QStringList out;
        // A checked route item shows as its title followed by " ✓".
        for (const RouteItem& item : m.routeItems) out << item.title + (item.checked ? " ✓" : "");
        return out;
    }
    const RouteItem& entry(const StripModel& m, const QString& title) {
        for (const RouteItem& item : m.routeItems)
            if (item.title == title) return item;
        // An unknown title records a failure and hands back the first item, so the test carries
        // on.
        ADD_FAILURE() << "no entry " << qPrintable(title);
        return m.routeItems.front();
    }
};

TEST_F(StripModels, FixedSourcesShowAndDriveTheirControls) {
    struct Case {
        QString id, name, icon;
        StripModel::Kind kind;
        std::function<float()> control;
        bool hasMute;
        std::optional<QString> route;
    };
    // Main and Output read and set the same system volume. PHONES has its own bus volume and the
    // only mute here. Input reads the input volume and shows its own input device in its route
    // line.
    const Case cases[] = {
        {"bus:main", "MAIN", "hifispeaker.fill", StripModel::Kind::Output,
         [&] { return engine().systemVolume().volume(); }, false, "↳ USB-4"},
        {"bus:phones", "PHONES", "headphones", StripModel::Kind::Output,
         [&] { return engine().phonesBusVolume().volume(); }, true, std::nullopt},
        {"system_output", "Output", "speaker.wave.3.fill", StripModel::Kind::Output,
         [&] { return engine().systemVolume().volume(); }, false, "↳ USB-4"},
        {"system_input", "Input", "mic.fill", StripModel::Kind::Input,
         [&] { return engine().inputVolume().volume(); }, false, "↳ MIC"},
    };
    // Each case sets a new value (0.3, 0.4, 0.5, 0.6), so the check after `setVolume` cannot pass
    // by the control already holding it.
    float value = 0.2f;
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.id));
        const StripModel m = builder().stripModel(c.id);
        EXPECT_EQ(m.name, c.name);
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_TRUE(m.isActive);
        EXPECT_EQ(m.routeText, c.route);
        EXPECT_EQ(bool(m.toggleMute), c.hasMute);
        EXPECT_FALSE(m.toggleCue || m.toggleSolo || m.isCued || m.isSoloed);
        EXPECT_EQ(m.midiTarget, c.id);
        EXPECT_EQ(m.cueMIDITarget, std::nullopt);
        EXPECT_EQ(m.resetValue, std::nullopt);
        EXPECT_TRUE(m.targetID.isEmpty());
        EXPECT_FLOAT_EQ(m.volume, c.control());
        value += 0.1f;
        m.setVolume(value);
        EXPECT_FLOAT_EQ(c.control(), value);
        // A model built after the set shows the new level, so the closure reached the control
        // itself.
        EXPECT_FLOAT_EQ(builder().stripModel(c.id).volume, value);
    }
}

TEST_F(StripModels, OnlyMainAndApplicationsMeterAndTheyReadTheLevelWhenAsked) {
    StripModel main = builder().stripModel("bus:main");
    StripModel player = builder().stripModel(kPlayer);
    // Meter closures read the level when called, not when the model was built, so levels set after
    // building still show.
    engine().meters().setLevels({{"bus:main", 0.7f}, {kPlayer, 0.4f}});
    EXPECT_FLOAT_EQ(main.meter(), 0.7f);
    EXPECT_FLOAT_EQ(player.meter(), 0.4f);
    EXPECT_FLOAT_EQ(builder().stripModel(kRadio).meter(), 0.0f) << "a missing entry reads 0";
    for (const char* id : {"bus:phones", "system_output", "system_input"})
        EXPECT_FLOAT_EQ(builder().stripModel(id).meter(), 0.0f) << id;
}

TEST_F(StripModels, OutputMenusChooseTheDefaultOutputAndTellTheCompanionTheInputMenuDoesNot) {
    engine().companion().didConnect(kCompanion);
    const int before = appListsSent();
    for (const char* id : {"bus:main", "system_output"}) {
        // The menu lists devices in the monitor's order and checks the current default.
        EXPECT_EQ(titles(builder().stripModel(id)), QStringList({"SPK", "USB-4 ✓"})) << id;  // the monitor's order
    }
    entry(builder().stripModel("system_output"), "SPK").action();
    // Choosing an output sends the companion one application list at once, before the default
    // device has settled.
    EXPECT_EQ(appListsSent(), before + 1);
    settle();
    EXPECT_EQ(engine().deviceMonitor().defaultDeviceID(), speakers);
    EXPECT_EQ(builder().stripModel("bus:main").routeText, "↳ SPK");
    EXPECT_EQ(titles(builder().stripModel("bus:main")), QStringList({"SPK ✓", "USB-4"}));

    // The input menu lists every input device, the 4-channel interface has none.
    StripModel input = builder().stripModel("system_input");
    EXPECT_EQ(titles(input), QStringList({"MIC ✓"}));
    // Setting the default input to 0 leaves no default input device. The route line then reads "no
    // device" and MIC is listed unchecked.
    hardware.setDefaultInputDevice(0);
    settle();
    input = builder().stripModel("system_input");
    EXPECT_EQ(input.routeText, "↳ no device");
    EXPECT_EQ(titles(input), QStringList({"MIC"}));
    const int sent = appListsSent();
    entry(input, "MIC").action();
    // Choosing an input device sends nothing to the companion.
    EXPECT_EQ(appListsSent(), sent);
    settle();
    EXPECT_EQ(engine().inputDeviceMonitor().defaultDeviceID(), microphone);
}

TEST_F(StripModels, WithoutAnOutputDeviceMainIsInactiveWhileOutputFollowsItsControl) {
    hardware.setDefaultOutputDevice(0);
    settle();
    const StripModel main = builder().stripModel("bus:main");
    EXPECT_FALSE(main.isActive);
    EXPECT_EQ(main.routeText, "↳ no device");
    EXPECT_EQ(titles(main), QStringList({"SPK", "USB-4"}));
    const StripModel output = builder().stripModel("system_output");
    // Without an output device, Main is inactive, but Output's activity follows whether the system
    // volume can still be set.
    EXPECT_EQ(output.isActive, engine().systemVolume().canSetVolume());
}

TEST_F(StripModels, PhonesStripFollowsThePhonesPair) {
    engine().phonesBusVolume().setVolume(0.6f);
    StripModel phones = builder().stripModel("bus:phones");
    ASSERT_TRUE(phones.toggleMute);
    phones.toggleMute();
    EXPECT_TRUE(builder().stripModel("bus:phones").isMuted);
    // The second toggle undoes the mute, so the mute state does not carry into the part without a
    // pair.
    phones.toggleMute();

    hardware.setDefaultOutputDevice(speakers);  // two channels: no PHONES pair
    settle();
    phones = builder().stripModel("bus:phones");
    // Without a pair the strip shows 0, inactive and unmuted, with no mute action. Its fader
    // leaves the stored 0.6 untouched.
    EXPECT_FLOAT_EQ(phones.volume, 0.0f);
    EXPECT_FALSE(phones.isActive);
    EXPECT_FALSE(phones.isMuted);
    EXPECT_FALSE(phones.toggleMute);
    phones.setVolume(0.1f);
    EXPECT_FLOAT_EQ(engine().phonesBusVolume().volume(), 0.6f);
}

// A PHONES level stored out of range (a hand-edited defaults file) is kept by its control.
class StoredPhonesLevel : public StripModels {
protected:
    // The out-of-range level must be stored before the base SetUp builds the engine, which reads
    // it from defaults.
    void SetUp() override {
        defaults().setDouble("phonesBusVolume", 1.5);
        StripModels::SetUp();
    }
};

TEST_F(StoredPhonesLevel, TheStripShowsItWithinTheTravel) {
    // The 1.5 stored is shown capped at the top of the travel, 1.0.
    EXPECT_EQ(builder().stripModel("bus:phones").volume, 1.0f);
}

TEST_F(StripModels, ApplicationRouteLineAndMenuFollowItsExplicitOutputs) {
    StripModel player = builder().stripModel(kPlayer);
    EXPECT_EQ(player.name, kPlayer);  // the running application's own name
    EXPECT_EQ(player.icon, "app");
    // With no explicit outputs the application plays to MAIN, and the menu checks "MAIN
    // (default)".
    EXPECT_EQ(player.routeText, "→ MAIN");
    EXPECT_EQ(titles(player), QStringList({"MAIN (default) ✓", "SPK", "USB-4"}));
    // Streams that chose a device of their own play there, and the line says so.
    hardware.io().setProcessDevice(playerProcess, speakers);
    settle();
    EXPECT_EQ(builder().stripModel(kPlayer).routeText, "→ SPK");
    // A stream whose own device is the MAIN device reads as MAIN again.
    hardware.io().setProcessDevice(playerProcess, interface);  // the MAIN device itself
    settle();
    EXPECT_EQ(builder().stripModel(kPlayer).routeText, "→ MAIN");

    // Choosing SPK and then USB-4 adds both as explicit outputs, in the order chosen. The second
    // choice uses a rebuilt model, since the first model's items still reflect the state before
    // the first choice.
    entry(player, "SPK").action();
    entry(builder().stripModel(kPlayer), "USB-4").action();
    player = builder().stripModel(kPlayer);
    EXPECT_EQ(engine().outputDeviceUIDs(app(kPlayer)), QStringList({"SPK", "USB-4"}));
    EXPECT_EQ(player.routeText, "→ SPK + USB-4");
    EXPECT_EQ(titles(player), QStringList({"MAIN (default)", "SPK ✓", "USB-4 ✓"}));

    entry(player, "SPK").action();  // a marked entry removes its device
    EXPECT_EQ(engine().outputDeviceUIDs(app(kPlayer)), QStringList({"USB-4"}));

    hardware.removeDevice(interface);
    settle();
    // Once the interface is removed the remaining explicit output is no longer listed, and the
    // line falls back to a generic "device".
    EXPECT_EQ(builder().stripModel(kPlayer).routeText, "→ device") << "outputs no longer listed are left out";
    // Choosing MAIN clears every explicit output.
    entry(builder().stripModel(kPlayer), "MAIN (default)").action();
    EXPECT_TRUE(engine().outputDeviceUIDs(app(kPlayer)).isEmpty());
}

TEST_F(StripModels, AnApplicationThatIsNotRunningKeepsAStripWithItsStoredLevels) {
    const QString tunebox = "com.example.tunebox";
    AppVolumeMap volumes = engine().volumes();
    // The stored entry has level 0.3 and cue level 0.6, with the cue set, for an identifier that
    // has no running application.
    volumes[tunebox] = AppVolume{0.3f, false, {}, true, 0.6f};
    engine().setVolumes(volumes);

    StripModel m = builder().stripModel(tunebox);
    EXPECT_EQ(m.name, "Tunebox");
    EXPECT_FALSE(m.isActive);
    EXPECT_FLOAT_EQ(m.volume, 0.6f) << "a cued strip shows its cue level";
    EXPECT_EQ(m.routeText, std::nullopt);
    EXPECT_TRUE(m.routeItems.empty());
    EXPECT_FALSE(m.toggleMute || m.toggleSolo);
    // The strip offers a reset value of 1.0 and MIDI targets for the fader and the cue, even
    // though nothing is running.
    EXPECT_EQ(m.resetValue, 1.0f);
    EXPECT_EQ(m.midiTarget, tunebox);
    EXPECT_EQ(m.cueMIDITarget, "cue:" + tunebox);
    m.setVolume(0.1f);
    // The fader of a strip that is not running changes nothing, not even the cue level it shows.
    EXPECT_EQ(engine().volumes().at(tunebox).cueVolume, 0.6f) << "its fader does nothing";
    ASSERT_TRUE(m.toggleCue);
    m.toggleCue();
    EXPECT_FALSE(engine().volumes().at(tunebox).isCued);
    m = builder().stripModel(tunebox);
    // Only the cue can be released on a stopped application; once it is off, a rebuilt model
    // offers no cue action and no cue MIDI target.
    EXPECT_FALSE(m.toggleCue) << "once un-cued there is nothing left to cue";
    EXPECT_EQ(m.cueMIDITarget, std::nullopt);
}

TEST_F(StripModels, CueNeedsAPhonesPairAndACuedFaderMovesTheCueLevel) {
    hardware.setDefaultOutputDevice(speakers);
    settle();
    StripModel player = builder().stripModel(kPlayer);
    EXPECT_FALSE(player.toggleCue);
    EXPECT_EQ(player.cueMIDITarget, std::nullopt);

    hardware.setDefaultOutputDevice(interface);
    settle();
    player = builder().stripModel(kPlayer);
    ASSERT_TRUE(player.toggleCue);
    EXPECT_EQ(player.cueMIDITarget, "cue:" + kPlayer);
    // The fader is set before cueing, so 0.8 is the plain level.
    player.setVolume(0.8f);
    player.toggleCue();
    player = builder().stripModel(kPlayer);
    EXPECT_TRUE(player.isCued);
    // Once cued, the strip shows the cue level, 1.0 here, and the fader moves the cue level while
    // the plain level stays at 0.8.
    EXPECT_FLOAT_EQ(player.volume, 1.0f);
    player.setVolume(0.25f);
    EXPECT_FLOAT_EQ(engine().volumes().at(kPlayer).cueVolume, 0.25f);
    EXPECT_FLOAT_EQ(engine().volumes().at(kPlayer).volume, 0.8f);
}

TEST_F(StripModels, MuteAndSoloReachTheEngineAndASoloedAppThatQuitsCanBeReleased) {
    StripModel player = builder().stripModel(kPlayer);
    player.toggleMute();
    EXPECT_TRUE(builder().stripModel(kPlayer).isMuted);
    player.toggleSolo();
    EXPECT_EQ(engine().soloed(), std::set<QString>({kPlayer}));
    EXPECT_TRUE(builder().stripModel(kPlayer).isSoloed);

    // Quitting the player's process and settling makes its strip inactive, which takes away its
    // mute.
    quitApp(101, playerProcess);
    settle();
    player = builder().stripModel(kPlayer);
    EXPECT_FALSE(player.isActive);
    EXPECT_FALSE(player.toggleMute);
    // The solo stays set after the quit, so the strip still offers a solo action to release it.
    // Once released there is none.
    ASSERT_TRUE(player.toggleSolo) << "the solo of a source that went away can still be released";
    player.toggleSolo();
    EXPECT_TRUE(engine().soloed().empty());
    EXPECT_FALSE(builder().stripModel(kPlayer).toggleSolo);
}

TEST(StripModelNames, AnAppThatIsNotRunningIsNamedAfterTheLastPieceOfItsIdentifier) {
    // The name is the last dot-separated piece, with each word capitalised and the rest
    // lowercased. A trailing dot takes the piece before it, so "com.example." gives "Example".
    // Dots alone stay as they are, an empty id gives an empty name, and a letter outside the Basic
    // Multilingual Plane is not split when cased.
    const std::pair<QString, QString> cases[] = {
        {"com.example.tunebox", "Tunebox"},
        {"com.example.tuneBOX", "Tunebox"},
        {"com.example.my app", "My App"},
        {"com.example.", "Example"},
        {"tunebox", "Tunebox"},
        {"...", "..."},
        {"", ""},
        {QString::fromUcs4(U"com.x.\U0001D4B6bc"), QString::fromUcs4(U"\U0001D4B6bc")},  // a surrogate pair kept whole
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(StripModelBuilder::automaticAppName(id), name) << qPrintable(id);
}

TEST_F(StripModels, StyleSetsTargetNameColourAndGroup) {
    // An empty name string falls back to the automatic name. A colour index or group left as
    // nullopt stays unset on the model.
    setStyle(kPlayer, {QString(""), 9, std::nullopt});
    setStyle(kRadio, {QString("News"), std::nullopt, QString("B")});
    const StripModel player = model(kPlayer);
    EXPECT_EQ(player.targetID, kPlayer);
    EXPECT_EQ(player.name, kPlayer) << "an empty name keeps the automatic one";
    EXPECT_EQ(player.colorIndex, 9);
    EXPECT_EQ(player.group, std::nullopt);
    const StripModel radio = model(kRadio);
    EXPECT_EQ(radio.name, "News");
    EXPECT_EQ(radio.colorIndex, std::nullopt);
    EXPECT_EQ(radio.group, "B");
    // Every strip carries its own id as the target of its style, fixed strips too.
    EXPECT_EQ(model("bus:main").targetID, "bus:main");
}

// Grouped faders: a player and a radio in group A on the console.
class GroupedFaders : public StripModels {
protected:
    // The base SetUp runs first so the engine exists before the slots and styles are set; both
    // faders are in group A and on shown slots 2 and 3.
    void SetUp() override {
        StripModels::SetUp();
        engine().setSlot(kPlayer, 2);
        engine().setSlot(kRadio, 3);
        setStyle(kPlayer, {std::nullopt, std::nullopt, QString("A")});
        setStyle(kRadio, {std::nullopt, std::nullopt, QString("A")});
    }
    void levels(float player, float radio) {
        engine().setVolume(player, app(kPlayer));
        engine().setVolume(radio, app(kRadio));
    }
};

TEST_F(GroupedFaders, PartnersMoveByTheOwnMoveLimitedToTheTravel) {
    struct Case {
        float player, radio, to, radioAfter;
    };
    // The partner moves by the player's own change, capped to the 0-to-1 travel. In the first case
    // 0.4 → 0.6 is +0.2 and takes 0.9 to 1.1, capped at 1.0. In the second, −0.5 takes 0.3 to
    // −0.2, raised to 0. In the third, +0.1 takes 0.3 to 0.4.
    const Case cases[] = {
        {0.4f, 0.9f, 0.6f, 1.0f},  // +0.2, limited
        {0.5f, 0.3f, 0.0f, 0.0f},  // -0.5, raised to 0
        {0.5f, 0.3f, 0.6f, 0.4f},
    };
    for (const Case& c : cases) {
        levels(c.player, c.radio);
        model(kPlayer).setVolume(c.to);
        EXPECT_FLOAT_EQ(level(kPlayer), c.to);
        EXPECT_NEAR(level(kRadio), c.radioAfter, 1e-6) << c.player << " to " << c.to;
    }
}

TEST_F(GroupedFaders, TheDeltaIsWhatTheOwnSetterMovedAtTheCall) {
    levels(0.4f, 0.5f);
    const StripModel stale = model(kPlayer);  // built at 0.4
    engine().setVolume(0.5f, app(kPlayer));   // moved elsewhere since
    // The delta is measured from the level at the call, 0.5, not the 0.4 the model was built at:
    // 0.6 − 0.5 = 0.1 takes the radio from 0.5 to 0.6.
    stale.setVolume(0.6f);
    EXPECT_NEAR(level(kRadio), 0.6f, 1e-6) << "moved by 0.1, not by 0.2 from the level the model was built at";

    stale.setVolume(0.6f);
    EXPECT_NEAR(level(kRadio), 0.6f, 1e-6) << "a setter that changes nothing moves nobody";
}

TEST_F(GroupedFaders, PartnersOffTheShownSlotsOrNotRunningStayWhereTheyAre) {
    levels(0.4f, 0.5f);
    engine().setSlot(QString(), 3);
    // Slot 9 is beyond the 8 strips shown, so the radio is off the console and does not follow the
    // player.
    engine().setSlot(kRadio, 9);  // beyond the 8 strips shown
    model(kPlayer).setVolume(0.5f);
    EXPECT_FLOAT_EQ(level(kRadio), 0.5f);
    // Raising the strip count to 16 brings slot 9 onto the console, and the next move of 0.5 → 0.6
    // carries the radio from 0.5 to 0.6.
    defaults().setInteger(kConsoleStripsKey, 16);
    model(kPlayer).setVolume(0.6f);
    EXPECT_NEAR(level(kRadio), 0.6f, 1e-6) << "shown once the console has 16 strips";

    quitApp(102, radioProcess);
    settle();
    model(kPlayer).setVolume(0.7f);
    EXPECT_NEAR(level(kRadio), 0.6f, 1e-6) << "an inactive partner is left alone";
}

TEST_F(GroupedFaders, AnInactiveStripMovesNobody) {
    levels(0.4f, 0.5f);
    quitApp(101, playerProcess);
    settle();
    // The quit player's fader does nothing, so there is no delta to pass on.
    model(kPlayer).setVolume(0.9f);
    EXPECT_FLOAT_EQ(level(kPlayer), 0.4f);
    EXPECT_FLOAT_EQ(level(kRadio), 0.5f);
}

TEST_F(GroupedFaders, MainAndOutputDriveOneControlSoNeitherMovesTheOther) {
    engine().setSlot("system_output", 4);
    for (const char* id : {"bus:main", "system_output", "bus:phones"}) setStyle(id, {std::nullopt, std::nullopt, QString("A")});
    engine().systemVolume().setVolume(0.5f);
    engine().phonesBusVolume().setVolume(0.5f);
    levels(0.5f, 0.5f);
    // Main moving 0.5 → 0.7 gives +0.2 to each partner, PHONES, player and radio. The system
    // volume it shares with Output is moved once and ends at 0.7, not 0.9.
    model("bus:main").setVolume(0.7f);
    EXPECT_FLOAT_EQ(engine().systemVolume().volume(), 0.7f) << "moved once, not again as Output's partner move";
    EXPECT_NEAR(engine().phonesBusVolume().volume(), 0.7f, 1e-6);
    EXPECT_NEAR(level(kPlayer), 0.7f, 1e-6);
    EXPECT_NEAR(level(kRadio), 0.7f, 1e-6);
}

TEST_F(StripModels, ClosuresDoNothingOnceTheEngineIsGone) {
    // A second engine whose jobs run at once on the caller and whose blocking wait returns at
    // once. Its models are built, and then the engine is destroyed while the models live on.
    auto other = std::make_unique<MixerEngine>(
        MixerEngine::Platform{running, bluetooth, [](std::function<void()> job) { job(); }, nullptr}, defaults());
    other->setBlockingWait([](double) {});
    other->start();
    settle();
    StripModelBuilder otherBuilder(*other, defaults());
    std::vector<StripModel> models;
    for (const QString& id : {QString("bus:main"), QString("bus:phones"), QString("system_output"),
                              QString("system_input"), kPlayer})
        models.push_back(otherBuilder.model(id));
    ASSERT_TRUE(models.back().isActive);
    other.reset();
    // Every closure of a model whose engine is gone must do nothing: setting levels, the meter
    // reading 0, each toggle and each route action.
    for (const StripModel& m : models) {
        m.setVolume(0.5f);
        EXPECT_EQ(m.meter(), 0.0f);
        for (const auto& toggle : {m.toggleCue, m.toggleMute, m.toggleSolo})
            if (toggle) toggle();
        for (const RouteItem& item : m.routeItems) item.action();
    }
    // Building from the builder after its engine is gone gives a model with an empty name.
    EXPECT_TRUE(otherBuilder.model(kPlayer).name.isEmpty());
}

TEST_F(StripModels, StripsRebuildOncePerBurstOfWhatTheyReadAndNeverForAMeterLevel) {
    MIDIMappingManager mappings(defaults());
    int rebuilds = 0;
    ViewRefresh refresh([&] { ++rebuilds; });
    // The refresh is counted, and watching starts only after the count is set up. The first settle
    // absorbs the initial rebuild before the count is reset.
    watchStripModelSources(refresh, engine(), &mappings);
    settle();
    rebuilds = 0;
    settle();
    ASSERT_EQ(rebuilds, 0) << "a quiet world, its meters running, rebuilds nothing";
    // Each of these sources that strips read must bring at least one rebuild once the world has
    // settled.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"slot", [&] { engine().setSlot(kPlayer, 5); }},
        {"style", [&] { setStyle(kPlayer, {QString("Mix"), std::nullopt, std::nullopt}); }},
        {"application level", [&] { engine().setVolume(0.3f, app(kPlayer)); }},
        {"solo", [&] { engine().applySolo(true, kPlayer); }},
        {"system volume", [&] { engine().systemVolume().setVolume(0.2f); }},
        {"input volume", [&] { engine().inputVolume().setVolume(0.3f); }},
        {"phones mute", [&] { engine().phonesBusVolume().toggleMute(); }},
        {"bus pairing", [&] { engine().setBusPairing({2, 0}, "USB-4"); }},
        {"default output", [&] { hardware.setDefaultOutputDevice(speakers); }},
        {"default input", [&] { hardware.setDefaultInputDevice(0); }},
        {"MIDI learn", [&] { mappings.setLearningTarget(QString("bus:main")); }},
        {"MIDI mapping", [&] { mappings.assign(7, std::nullopt, "bus:main"); }},
        {"application quits", [&] { quitApp(102, radioProcess); }},
    };
    // Settling before resetting the count keeps rebuilds from an earlier change out of this one's
    // count.
    for (const auto& [what, change] : changes) {
        settle();
        rebuilds = 0;
        change();
        settle();
        EXPECT_GE(rebuilds, 1) << what;
    }
    settle();
    rebuilds = 0;
    engine().meters().setLevels({{"bus:main", 0.5f}});
    engine().setVolume(0.6f, app(kPlayer));
    engine().applySolo(false, kPlayer);
    engine().systemVolume().setVolume(0.9f);
    // The four changes are all made before the posted work runs, so they come as one burst and
    // make exactly one rebuild. The meter level among them adds nothing.
    scheduler().runPending();
    EXPECT_EQ(rebuilds, 1);
    rebuilds = 0;
    engine().meters().setLevels({{"bus:main", 0.25f}});
    scheduler().runPending();
    // A change of meter level alone makes no rebuild.
    EXPECT_EQ(rebuilds, 0);
}

}  // namespace
}  // namespace quellor::test
