// The settings' rules without widgets: the tabs, the codes' display and copy, the OSC switches and
// the port field, the buffer choices and the latency readout, on the engine's simulated world.
#include <gtest/gtest.h>

#include <QLocale>

#include "EngineFixture.h"
#include "platform/AudioConstants.h"
#include "ui/settings/AudioSettings.h"
#include "ui/settings/CompanionSettings.h"
#include "ui/settings/SettingsTab.h"

using namespace quellor;

namespace {

// Each tab's raw value has to parse back to the same tab. The lookup is exact, so the Audio label
// ("Audio" is not its raw value "Audio & Recordings"), another case, another name, an empty string
// or a trailing space finds no tab.
TEST(SettingsTabs, OrderLabelsAndIdentities) {
    QStringList labels, raws;
    for (SettingsTab tab : kAllSettingsTabs) {
        labels << tabLabel(tab);
        raws << rawValue(tab);
        EXPECT_EQ(settingsTabFromRawValue(rawValue(tab)), tab);
    }
    EXPECT_EQ(labels, QStringList({"General", "Devices", "Audio", "iOS"}));
    EXPECT_EQ(raws, QStringList({"General", "Devices", "Audio & Recordings", "iOS"}));
    for (const char* other : {"Audio", "general", "iPhone", "", "iOS "})
        EXPECT_FALSE(settingsTabFromRawValue(other)) << other;
}

// Digits are joined by single spaces, so six digits make 6 + 5 = 11 characters. The test holds the
// mask to that same length, and an empty code stays empty.
TEST(SecretDisplay, SpacedDigitsAndTheMaskHaveTheSameLength) {
    EXPECT_EQ(spacedDigits("042913"), "0 4 2 9 1 3");
    EXPECT_EQ(spacedDigits("042913").size(), 11);
    EXPECT_EQ(kSecretMask, QString("• • • • • •"));
    EXPECT_EQ(kSecretMask.size(), 11);
    EXPECT_EQ(spacedDigits(""), "");
}

// Each check runs under three default locales, because a locale with group separators would write
// 9000 as "9.000" or "9,000". Parsing trims surrounding spaces and still returns numbers out of
// port range such as -5 and 70000; only applyPort judges the range.
TEST(PortText, WholeNumbersOnlyWithoutGroupSeparators) {
    // The default locale is process-wide, so it is saved here and restored after the loop;
    // otherwise later tests would run under en_US.
    const QLocale previous;
    for (const char* name : {"C", "de_DE", "en_US"}) {
        QLocale::setDefault(QLocale(name));
        EXPECT_EQ(portText(9000), "9000") << name;
        EXPECT_EQ(parsePortText(" 9001 "), 9001) << name;
        EXPECT_EQ(parsePortText("-5"), -5) << name;
        EXPECT_EQ(parsePortText("70000"), 70000) << name;
        // Letters, inner spaces, decimals, either group separator and a number too large for a
        // 64-bit integer all give no value.
        for (const char* bad : {"", "port", "90 01", "9000.5", "9.001", "9,001", "99999999999999999999"})
            EXPECT_FALSE(parsePortText(bad)) << name << " '" << bad << "'";
    }
    QLocale::setDefault(previous);
}

// The settings object is built on the first settings() call, so a test can set remote's codes or
// the stored defaults before the constructor reads them.
class CompanionSettingsTest : public test::EngineFixture {
protected:
    CompanionSettings& settings() {
        // The copy callback appends each copied text to copied, so tests can read exactly what a
        // copy handed out.
        if (!settings_)
            settings_ = std::make_unique<CompanionSettings>(engine(), defaults(), [this](const QString& t) { copied << t; });
        return *settings_;
    }
    // Counts the entries equal to "restart" in remote.calls; tests compare this count before and
    // after an action.
    int restarts() const { return int(std::count(remote.calls.begin(), remote.calls.end(), QString("restart"))); }

    QStringList copied;
    std::unique_ptr<CompanionSettings> settings_;
};

// Copying always hands out the bare digits, whether the code is masked or shown. Revealing shows
// the PIN only, the password stays masked, and a second toggle masks the PIN again.
TEST_F(CompanionSettingsTest, CodesAreMaskedUntilRevealedAndCopiedWithoutSpacing) {
    remote.pin = "042913";
    remote.password = "135790";
    EXPECT_EQ(settings().pinText(), kSecretMask);
    EXPECT_EQ(settings().passwordText(), kSecretMask);
    settings().copyPIN();
    settings().copyPassword();
    EXPECT_EQ(copied, QStringList({"042913", "135790"}));

    settings().toggleRevealed();
    EXPECT_EQ(settings().pinText(), "0 4 2 9 1 3");
    EXPECT_EQ(settings().passwordText(), kSecretMask);
    settings().copyPIN();
    EXPECT_EQ(copied.last(), "042913");
    settings().toggleRevealed();
    EXPECT_EQ(settings().pinText(), kSecretMask);
}

// Renewing adds one to the code in these cases (200000 becomes 200001, 100000 becomes 100001), and
// the remote is told the new password. A new password keeps the connected phone, while a new PIN
// drops it and the status returns to waiting.
TEST_F(CompanionSettingsTest, RenewingACodeRevealsItAndOnlyANewPINForgetsTheCompanion) {
    startEngine();
    remote.pin = "100000";
    remote.password = "200000";
    const NetworkEndpoint phone(QHostAddress("192.0.2.7"), 53000);
    engine().companion().didConnect(phone);
    int changes = 0;
    // settings() is first called here, after the phone connected, so changes counts only what the
    // two renewals cause.
    QObject::connect(&settings(), &CompanionSettings::changed, [&] { ++changes; });
    EXPECT_TRUE(settings().isPhoneConnected());
    EXPECT_EQ(settings().statusText(), "An iPhone or iPad is connected");

    settings().regeneratePassword();
    EXPECT_EQ(settings().passwordText(), "2 0 0 0 0 1");
    EXPECT_EQ(settings().pinText(), kSecretMask);
    EXPECT_TRUE(settings().isPhoneConnected());
    EXPECT_EQ(remote.calls.back(), "password:200001");

    settings().issueNewPIN();
    EXPECT_EQ(settings().pinText(), "1 0 0 0 0 1");
    EXPECT_FALSE(settings().isPhoneConnected());
    EXPECT_EQ(settings().statusText(), "Waiting for the companion on this network");
    // The count must be at least three: two renewals and the companion forgotten.
    EXPECT_GE(changes, 3);  // two renewals and the companion forgotten
}

// Both switches read true while nothing is stored (oscEnabled reads false from the store), so
// setting reception to true changes nothing: no write and no restart.
TEST_F(CompanionSettingsTest, SwitchesStoreAndOnlyReceptionRestartsTheListener) {
    EXPECT_TRUE(settings().oscEnabled());
    EXPECT_TRUE(settings().pinRequired());
    settings().setOSCEnabled(true);  // unchanged: nothing to do
    EXPECT_EQ(restarts(), 0);
    EXPECT_FALSE(defaults().boolValue("oscEnabled"));

    // Each real change of reception is written and restarts the listener once, in both directions.
    settings().setOSCEnabled(false);
    EXPECT_EQ(defaults().boolValue("oscEnabled"), false);
    EXPECT_EQ(restarts(), 1);
    settings().setOSCEnabled(true);
    EXPECT_EQ(defaults().boolValue("oscEnabled"), true);
    EXPECT_EQ(restarts(), 2);

    // The PIN requirement is stored and read back without touching the listener, so the restart
    // count stays at 2.
    settings().setPINRequired(false);
    EXPECT_EQ(defaults().boolValue("oscPinRequired"), false);
    EXPECT_FALSE(settings().pinRequired());
    EXPECT_EQ(restarts(), 2);
}

// Ports from 1024 to 65535 are stored as typed, and 1023, 65536, -1 and 0 are replaced by 9000.
// Every Return restarts the listener exactly once, valid or not, and the field then shows what was
// stored.
TEST_F(CompanionSettingsTest, ReturnStoresAValidPortAndRestartsTheListener) {
    struct Case {
        const char* typed;
        qint64 stored;
    };
    for (const Case& c : {Case{"1024", 1024}, Case{"65535", 65535}, Case{"1023", 9000}, Case{"65536", 9000},
                          Case{"-1", 9000}, Case{"0", 9000}, Case{"9100", 9100}}) {
        // A different port is stored before each case, so a case that wrote nothing would show
        // 12345 and fail.
        defaults().setInteger("oscPort", 12345);
        const int before = restarts();
        settings().applyPort(c.typed);
        EXPECT_EQ(defaults().integerValue("oscPort"), c.stored) << c.typed;
        EXPECT_EQ(settings().shownPort(), QString::number(c.stored)) << c.typed;
        EXPECT_EQ(restarts(), before + 1) << c.typed;
    }
}

TEST_F(CompanionSettingsTest, TextThatIsNoNumberKeepsTheStoredPortAndAPortNotInUseIsNeverShown) {
    defaults().setInteger("oscPort", 9100);
    // "91OO" ends in letters, so it does not parse; the stored 9100 stays.
    settings().applyPort("91OO");
    EXPECT_EQ(defaults().integerValue("oscPort"), 9100);
    EXPECT_EQ(restarts(), 1);  // Return always restarts, here on the same port

    // Written by someone else: the listener takes 9000 for a port out of range, and so does the
    // field; the digits of a port stored as text are that port for both.
    for (const QVariant& stored : {QVariant(qint64(80)), QVariant(qint64(70000))}) {
        // Ports 80 and 70000 are out of range and are both shown as 9000, a string holding digits
        // shows that port, and a missing key shows 9000.
        defaults().setValue("oscPort", stored);
        EXPECT_EQ(settings().shownPort(), "9000") << stored.toString().toStdString();
    }
    defaults().setValue("oscPort", QString("9100"));
    EXPECT_EQ(settings().shownPort(), "9100");
    defaults().remove("oscPort");
    EXPECT_EQ(settings().shownPort(), "9000");
    defaults().setInteger("oscPort", 80);
    // Unparsable text writes the port the field shows: with 80 stored, that is 9000, which
    // replaces the out-of-range value.
    settings().applyPort("not a port");
    EXPECT_EQ(defaults().integerValue("oscPort"), 9000);
}

// The settings object is built on first use, so a size stored before the first settings() call is
// what it reads.
class AudioSettingsTest : public test::EngineFixture {
protected:
    AudioSettings& settings() {
        if (!settings_) settings_ = std::make_unique<AudioSettings>(engine(), defaults());
        return *settings_;
    }
    std::unique_ptr<AudioSettings> settings_;
};

// There are seven fixed choices, Automatic (0) first and then 1024 down to 32. A stored size among
// them (64), or 0, adds nothing. Any other size (100, 2048, 16) adds an eighth entry, "N frames",
// at the end.
TEST(BufferChoices, FixedChoicesAndAStoredSizeThatIsNoneOfThem) {
    QStringList labels;
    for (const BufferChoice& c : bufferChoices(0)) labels << c.label;
    EXPECT_EQ(labels, QStringList({"Automatic", "1024 frames", "512 frames", "256 frames", "128 frames", "64 frames",
                                   "32 frames"}));
    EXPECT_EQ(bufferChoices(64).size(), 7u);
    for (std::uint32_t odd : {100u, 2048u, 16u}) {
        const auto items = bufferChoices(odd);
        ASSERT_EQ(items.size(), 8u);
        EXPECT_EQ(items.back(), (BufferChoice{odd, QString("%1 frames").arg(odd)}));
    }
}

TEST_F(AudioSettingsTest, ShowingAStoredSizeRewritesNothingAndPickingTheSameRestartsNothing) {
    addOutputDevice("Interface", 2);
    addApp(101, test::kPlayer);
    startEngine();
    // Moving the volume away from the default gives the player a tap aggregate, whose ID shows
    // whether a later change rebuilt the tap.
    engine().setVolume(0.5f, app(test::kPlayer));  // a record away from the defaults gets a tap
    settle();
    const AudioObjectID aggregate = tapAggregate(test::kPlayer);
    ASSERT_NE(aggregate, 0u);

    defaults().setInteger("ioBufferFrames", 100);
    // A stored 100 is none of the fixed sizes, so it becomes the eighth entry, at index 7.
    EXPECT_EQ(settings().selectedIndex(), 7);
    EXPECT_EQ(settings().choices()[7].label, "100 frames");
    // Picking the stored size again and turning off minimum latency while it is already off write
    // nothing new and keep the same aggregate.
    settings().pickBufferFrames(100);
    settings().setMinLatency(false);
    settle();
    EXPECT_EQ(defaults().integerValue("ioBufferFrames"), 100);
    EXPECT_FALSE(defaults().boolValue("minLatencyMode"));
    EXPECT_EQ(tapAggregate(test::kPlayer), aggregate);

    // Choosing 256 stores it, selects index 3 (Automatic, 1024, 512, 256), drops the extra eighth
    // entry and rebuilds the tap under a new ID.
    settings().pickBufferFrames(256);
    EXPECT_EQ(defaults().integerValue("ioBufferFrames"), 256);
    EXPECT_EQ(settings().selectedIndex(), 3);
    EXPECT_EQ(settings().choices().size(), 7u);
    settle();
    const AudioObjectID rebuilt = tapAggregate(test::kPlayer);
    EXPECT_NE(rebuilt, aggregate);

    // Turning minimum latency on is stored and rebuilds the tap once more.
    settings().setMinLatency(true);
    EXPECT_EQ(defaults().boolValue("minLatencyMode"), true);
    settle();
    EXPECT_NE(tapAggregate(test::kPlayer), rebuilt);
}

// Where the hardware has no drift compensation to drop (PipeWire), the switch is not offered and a
// change rebuilds nothing.
TEST_F(AudioSettingsTest, MinimumLatencyIsNotOfferedWhereTapsHaveNoDriftCompensation) {
    addOutputDevice("Interface", 2);
    addApp(101, test::kPlayer);
    startEngine();
    engine().setVolume(0.5f, app(test::kPlayer));
    settle();
    const AudioObjectID aggregate = tapAggregate(test::kPlayer);
    ASSERT_NE(aggregate, 0u);
    EXPECT_TRUE(settings().offersMinLatency());

    // Once the hardware stops compensating tap drift, the switch is withdrawn. Turning it on then
    // stores nothing, and the aggregate keeps its ID.
    hardware.setCompensatesTapDrift(false);
    EXPECT_FALSE(settings().offersMinLatency());
    settings().setMinLatency(true);
    settle();
    EXPECT_FALSE(defaults().boolValue("minLatencyMode"));
    EXPECT_EQ(tapAggregate(test::kPlayer), aggregate);
}

TEST_F(AudioSettingsTest, LatencyReadoutFollowsTheStoredSizeAndTheDevice) {
    startEngine();
    settle();
    // With no default output device there is no readout at all.
    EXPECT_EQ(settings().latencyText(), std::nullopt);  // no default output device

    const AudioObjectID device = addOutputDevice("Interface", 2);
    hardware.setDefaultOutputDevice(device);
    settle();
    struct Case {
        std::uint32_t frames, safety, latency;
        const char* text;
    };
    // The expected texts fit (frames + safety offset + latency) / 48000 s. For example, (1024 + 16
    // + 32) / 48000 = 22.3 ms, 32 / 48000 = 0.7 ms, and Automatic takes the device's 512 frames
    // for 10.7 ms.
    for (const Case& c : {Case{0, 0, 0, "≈ 10.7 ms out"},  // the device's own 512 frames
                          Case{32, 0, 0, "≈ 0.7 ms out"}, Case{1024, 16, 32, "≈ 22.3 ms out"}}) {
        hardware.setProperty(device, {hal::kSafetyOffset, hal::kScopeOutput}, c.safety);
        hardware.setProperty(device, {hal::kLatency, hal::kScopeOutput}, c.latency);
        settings().pickBufferFrames(c.frames);
        EXPECT_EQ(settings().latencyText(), QString(c.text)) << c.frames;
        EXPECT_EQ(settings().bufferNote(), std::nullopt);
    }

    // Hardware that refuses small sizes: the readout gives the size the taps take and says why,
    // while the user's choice stays stored for hardware that takes it.
    hardware.setSmallestSafeBufferFrames(256);
    hardware.setProperty(device, {hal::kSafetyOffset, hal::kScopeOutput}, 0u);
    hardware.setProperty(device, {hal::kLatency, hal::kScopeOutput}, 0u);
    settings().pickBufferFrames(128);
    // 128 frames are refused, so the readout uses 256 frames: 256 / 48000 = 5.3 ms. The note names
    // 256, and bufferFrames keeps the 128 the user picked.
    EXPECT_EQ(settings().latencyText(), QString("≈ 5.3 ms out"));
    ASSERT_TRUE(settings().bufferNote());
    EXPECT_TRUE(settings().bufferNote()->contains("256 frames")) << settings().bufferNote()->toStdString();
    EXPECT_EQ(settings().bufferFrames(), 128u);
    // Automatic, and any size at or above the safe 256, needs no note.
    for (std::uint32_t frames : {0u, 256u, 512u}) {
        settings().pickBufferFrames(frames);
        EXPECT_EQ(settings().bufferNote(), std::nullopt) << frames;
    }
}

}  // namespace
