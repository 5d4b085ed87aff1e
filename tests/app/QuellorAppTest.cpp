// The start-up order of the application, its single-instance rule and its quit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QShortcut>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../recording/WavFiles.h"
#include "EngineFixture.h"
#include "FakeUpdateBackend.h"
#include "app/PermissionWindowController.h"
#include "audio/PhonesBusVolumeController.h"
#include "app/StartupScreenController.h"
#include "app/UpdateController.h"
#include "app/MainWindowController.h"
#include "app/MainWindowView.h"
#include "app/QuellorApp.h"
#include "app/RemoteServices.h"
#include "app/SingleInstance.h"
#include "platform/FakeMIDIService.h"
#include "recording/MixRecorder.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingRetention.h"
#include "recording/TakeFile.h"
#include "app/UserNotices.h"
#include "base/AtomicFile.h"
#include "base/JsonCoding.h"
#include "remote/OSCInbox.h"
#include "remote/OSCListener.h"
#include "remote/OSCSender.h"
#include "remote/OSCMessage.h"
#include "base/JsonDefaults.h"
#include "engine/ConsoleSlots.h"
#include "engine/VolumeStore.h"
#include "setups/MixSessionStore.h"
#include "setups/SessionManager.h"
#include "ui/settings/SettingsWindowView.h"
#include "ui/style/PromptSheetView.h"
#include "ui/style/ThemeController.h"

using namespace quellor;

class QuellorAppTest : public test::EngineFixture {
protected:
    std::unique_ptr<QuellorApp> make(UpdateBackend* updates = nullptr, UserDefaults* settings = nullptr,
                                     std::function<void()> releaseTaps = {}) {
        QuellorApp::Services services{
            settings ? *settings : defaults(), MixerEngine::Platform{running, bluetooth, [](std::function<void()> job) { job(); }, &remote}, recorder,
            dir.filePath("sessions.json"), dir.path(), nullptr, updates, dir.filePath("autostart/quellor.desktop")};
        services.releaseTaps = std::move(releaseTaps);
        return std::make_unique<QuellorApp>(std::move(services));
    }
    // The setups file holding `setup` alone as the current one, and the settings file and its backup
    // as given: "/" a file that cannot be read, null none.
    void seedStart(const MixSession& setup, const QString& settingsPath, const QByteArray& file, const QByteArray& backup) {
        const QString setupsPath = dir.filePath("sessions.json");
        QFile::remove(setupsPath);
        QFile::remove(setupsPath + ".bak");
        ASSERT_TRUE(MixSessionStore(setupsPath).save(MixSessionFile{setup.id, {setup}}));
        if (file == "/") {
            ASSERT_TRUE(test::makeUnreadableFile(settingsPath));
        } else if (!file.isNull()) {
            ASSERT_TRUE(writeFileAtomically(settingsPath, file));
        }
        if (!backup.isNull()) {
            ASSERT_TRUE(writeFileAtomically(settingsPath + ".bak", backup));
        }
    }
    // The bytes of a settings file as the program saves it: the companion's codes, `volumes` and,
    // when given, the console's strips and the PHONES level.
    static QByteArray savedSettings(const AppVolumeMap& volumes, const std::optional<QStringList>& strips,
                                    std::optional<double> phonesLevel) {
        QTemporaryDir scratch;
        UserDefaults saved(scratch.filePath("defaults.json"));
        VolumeStore(saved).save(volumes);
        if (strips) saved.setStringArray("consoleSlots", *strips);
        if (phonesLevel) saved.setDouble("phonesBusVolume", *phonesLevel);
        saved.setString("companionPairingPIN", "482913");
        saved.setString("oscControlPassword", "104729");
        saved.flush();
        return MixSessionStore::readAll(scratch.filePath("defaults.json")).value_or("");
    }
    // The application on `settings` with the real remote side (a fake MIDI service, OSC off), its
    // setups at `setupsPath`, built and started; `use` runs while it lives, then it quits.
    void runStarted(UserDefaults& settings, const QString& setupsPath,
                    const std::function<void(QuellorApp&, RemoteServices&)>& use) {
        FakeMIDIService midi;
        MIDIService::install(&midi);
        UserDefaults::installStandard(&settings);
        const auto uninstall = qScopeGuard([&] {
            UserDefaults::installStandard(&defaults());
            MIDIService::install(nullptr);
        });
        settings.setBool("oscEnabled", false);  // no listener on a port of the machine's
        RemoteServices services(QHostAddress::LocalHost);
        QuellorApp app(QuellorApp::Services{
            settings, MixerEngine::Platform{running, bluetooth, [](std::function<void()> job) { job(); }, &services},
            recorder, setupsPath, dir.path(), &services, nullptr, dir.filePath("autostart/quellor.desktop")});
        ASSERT_TRUE(app.claimSingleInstance());
        app.build();
        advance(0);
        settle();
        use(app, services);
        app.shutdown();
    }
    // Fader moves of `id`, each saved in the settings and the setups (and so in their backups).
    void moveFader(QuellorApp& app, const QString& id, std::initializer_list<float> levels) {
        const auto apps = app.engine().processMonitor().apps();
        const auto playing = std::find_if(apps.begin(), apps.end(), [&](const AudioApp& a) { return a.bundleID == id; });
        ASSERT_NE(playing, apps.end());
        for (float level : levels) {
            app.engine().setVolume(level, *playing);
            advance(3);
            app.sessions().waitForWrites();
        }
    }
    // Every copy of both files (and their backups) holds `record` for `id` and the PHONES level 0.85.
    static void expectEveryCopyHolds(const QString& settingsPath, const QString& setupsPath, const QString& id,
                                     const AppVolume& record) {
        for (const QString& file : {setupsPath, setupsPath + ".bak"}) {
            SCOPED_TRACE(file.toStdString());
            const auto decoded = json::decode<MixSessionFile>(MixSessionStore::readAll(file).value_or(""));
            ASSERT_TRUE(decoded && decoded->sessions.size() == 1u);
            const MixSession& saved = decoded->sessions.front();
            ASSERT_TRUE(saved.volumes.count(id));
            EXPECT_EQ(saved.volumes.at(id), record);
            EXPECT_EQ(saved.phonesLevel, std::optional<float>(0.85f));
        }
        for (const QString& file : {settingsPath, settingsPath + ".bak"}) {
            SCOPED_TRACE(file.toStdString());
            UserDefaults copy(file);
            const AppVolumeMap stored = VolumeStore(copy).load();
            ASSERT_TRUE(stored.count(id));
            EXPECT_EQ(stored.at(id), record);
            EXPECT_NEAR(copy.doubleOr("phonesBusVolume", 0), 0.85, 1e-6);
        }
    }
    QTemporaryDir dir;
    MixRecorder recorder;
};

TEST_F(QuellorAppTest, TheThemeComesFirstAndTheEngineStartsOnlyAfterTheStartUpReturns) {
    addOutputDevice("speakers", 2);
    addApp(101, test::kPlayer);
    defaults().setString("theme", "daylight");
    auto app = make();
    ASSERT_TRUE(app->claimSingleInstance());
    EXPECT_EQ(app->themes().current(), ThemeMode::Daylight);
    app->build();
    EXPECT_FALSE(app->engine().isStarted());
    EXPECT_TRUE(defaults().boolOr("menuBarPriorityV3", false));
    EXPECT_EQ(app->sessions().sessions().size(), 1u);
    advance(0);
    EXPECT_TRUE(app->engine().isStarted());
    settle();

    // The engine's mix changes reach the current setup while the setup manager lives.
    app->engine().setSlot(test::kPlayer, 0);
    settle();
    EXPECT_EQ(app->sessions().currentSession()->stripSlots.value(0), test::kPlayer);
}

TEST_F(QuellorAppTest, WithTheSettingsFileDamagedNoMixButTheUsersReachesTheCurrentSetup) {
    // Four channels: a PHONES pair, whose level the setup keeps too.
    addOutputDevice("speakers", 4);
    addApp(101, test::kPlayer);
    // The user's mix, in the current setup; the settings' backup is one save behind it (the second
    // application's level was set in the last save), as a backup is.
    const AppVolumeMap volumes{{test::kPlayer, AppVolume{0.3f, true, {}, false, 0.7f}},
                               {"com.example.second", AppVolume{0.55f, false, {}, false, 1.0f}}};
    const AppVolumeMap olderVolumes{{test::kPlayer, AppVolume{0.3f, true, {}, false, 0.7f}}};
    QStringList strips = defaultConsoleSlots();
    strips[2] = test::kPlayer;
    const StripStyleMap styles{{test::kPlayer, StripStyle{"Music", 3, std::nullopt}}};
    MixSession setup;
    setup.name = "Live";
    setup.createdAt = setup.modifiedAt = QDateTime::currentDateTimeUtc();
    setup.volumes = volumes;
    setup.stripSlots = strips;
    setup.styles = styles;
    setup.phonesLevel = 0.85f;
    const QByteArray usersSettings = [&] {
        QTemporaryDir scratch;
        UserDefaults settings(scratch.filePath("defaults.json"));
        VolumeStore(settings).save(olderVolumes);
        settings.setStringArray("consoleSlots", strips);
        settings.setInteger("oscPort", 9100);
        settings.setDouble("phonesBusVolume", 1.0);  // a save behind the setup's PHONES level
        settings.setString("companionPairingPIN", "482913");
        settings.setString("oscControlPassword", "104729");
        settings.flush();
        return MixSessionStore::readAll(scratch.filePath("defaults.json")).value_or("");
    }();

    struct Case {
        const char* name;
        QByteArray file;    // null: none; "/": a file that cannot be read, even by root
        QByteArray backup;  // null: none
        bool lost;
    };
    // When the backup reads, its other settings are used but the current setup's mix wins over its
    // older one; when nothing reads, or the settings are gone while the setups are there, the mix is
    // the current setup's.
    const Case cases[] = {{"the backup reads", "/", usersSettings, false},
                          {"the backup is damaged too", "/", "[", true},
                          {"there is no backup", "/", {}, true},
                          {"the file was emptied", "{}", usersSettings, false},
                          {"the settings folder was removed", {}, {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString settingsPath = folder.filePath("defaults.json"), setupsPath = dir.filePath("sessions.json");
        ASSERT_NO_FATAL_FAILURE(seedStart(setup, settingsPath, c.file, c.backup));
        UserDefaults settings(settingsPath, QuellorApp::settingsSafeguards(setupsPath));
        ASSERT_EQ(settings.storedValuesLost(), c.lost);
        EXPECT_EQ(settings.integerValue("oscPort"), c.lost ? std::nullopt : std::optional<qint64>(9100));
        // The companion stays paired whenever a copy holds its codes.
        EXPECT_EQ(settings.stringValue("companionPairingPIN"), c.lost ? std::nullopt : std::optional<QString>("482913"));
        {
            auto app = make(nullptr, &settings);
            ASSERT_TRUE(app->claimSingleInstance());
            app->build();
            advance(0);
            settle();
            MixerEngine& engine = app->engine();
            EXPECT_EQ(engine.volumes(), volumes);
            EXPECT_EQ(engine.consoleSlots(), strips);
            EXPECT_EQ(engine.stripStyles(), styles);
            ProcessTap* player = engine.taps().find(test::kPlayer);
            ASSERT_NE(player, nullptr) << "the player plays at its setup's level";
            EXPECT_TRUE(player->isMuted());
            EXPECT_FLOAT_EQ(engine.phonesBusVolume().volume(), 0.85f);
            // The settings hold the mix again.
            EXPECT_EQ(VolumeStore(settings).load(), volumes);
            EXPECT_EQ(settings.stringArrayValue("consoleSlots"), strips);
            EXPECT_NEAR(settings.doubleOr("phonesBusVolume", 0), 0.85, 1e-6);

            // The next mix change keeps the user's mix in the setup, and the file holds it.
            engine.setSlot("system_input", 5);
            advance(1);
            app->shutdown();
        }
        const auto file = MixSessionStore(setupsPath).load().file;
        ASSERT_TRUE(file && file->sessions.size() == 1u);
        const MixSession& saved = file->sessions.front();
        EXPECT_EQ(saved.volumes, volumes);
        EXPECT_EQ(saved.stripSlots.value(2), test::kPlayer);
        EXPECT_EQ(saved.stripSlots.value(5), "system_input");
        EXPECT_EQ(saved.styles, std::optional<StripStyleMap>(styles));
        EXPECT_EQ(saved.phonesLevel, std::optional<float>(0.85f));
        for (const QString& f : {setupsPath, setupsPath + ".bak"}) {
            const auto decoded = json::decode<MixSessionFile>(MixSessionStore::readAll(f).value_or(""));
            ASSERT_TRUE(decoded.has_value()) << f.toStdString();
            EXPECT_EQ(decoded->sessions.front().volumes, volumes) << f.toStdString();
        }
    }
}

// Settings that read but hold no mix, or less of it than the current setup: every application plays
// at the level the setup holds (not at full level), a fader move keeps the rest of the mix in the
// setup and in every copy of both files, no old recording is deleted until the cap is set again, and
// codes made new are told. Settings that hold the whole mix win over the setup.
TEST_F(QuellorAppTest, SettingsThatHoldLessMixThanTheCurrentSetupTakeItFromTheSetup) {
    addOutputDevice("interface", 4);  // a PHONES pair
    const QString second = "com.example.second";
    addApp(101, test::kPlayer);
    addApp(102, second);
    const AppVolumeMap volumes{{test::kPlayer, AppVolume{0.3f, false, {}, false, 1.0f}},
                               {second, AppVolume{0.7f, false, {}, false, 1.0f}}};
    MixSession setup;
    setup.name = "Venue";
    setup.createdAt = setup.modifiedAt = QDateTime::currentDateTimeUtc();
    setup.volumes = volumes;
    setup.stripSlots = defaultConsoleSlots();
    setup.stripSlots[2] = test::kPlayer;
    setup.phonesLevel = 0.85f;
    const QByteArray codes = R"("companionPairingPIN": "482913", "oscControlPassword": "104729", "oscPort": 9100)";
    const QByteArray codesOnly = "{" + codes + "}";
    // The whole mix a save before the last held (the second application still at full level).
    const QByteArray wholeOlderMix =
        savedSettings({{test::kPlayer, AppVolume{0.3f, false, {}, false, 1.0f}}}, setup.stripSlots, 1.0);
    const QByteArray volumesNoPhones = "{" + codes + R"(, "appVolumes": {"$data": ")" +
                                       json::encode(volumes)->toBase64() + R"("}})";
    // Every record the setup holds, the settings' own way.
    const AppVolumeMap settingsOwn{{test::kPlayer, AppVolume{0.6f, false, {}, false, 1.0f}},
                                   {second, AppVolume{0.2f, false, {}, false, 1.0f}}};
    const QByteArray wholeMix = "{" + codes + R"(, "phonesBusVolume": 0.5, "appVolumes": {"$data": ")" +
                                json::encode(settingsOwn)->toBase64() +
                                R"("}, "stripStyles": {"$data": ")" + QByteArray("{}").toBase64() +
                                R"("}, "consoleSlots": )" +
                                QJsonDocument(QJsonArray::fromStringList(setup.stripSlots)).toJson(QJsonDocument::Compact) +
                                "}";
    struct Case {
        const char* name;
        QByteArray file, backup;  // null: none
        QString title;            // of the notice about the settings; empty: none
        bool newCodes;
        bool fromSetup = true;  // false: the settings' own mix
    };
    const Case cases[] = {
        {"emptied, no backup", "{}", {}, "Your settings had lost your mix", true},
        {"both copies emptied", "{}", "{}", "Your settings had lost your mix", true},
        {"only the codes and the port", codesOnly, {}, "Your settings had lost your mix", false},
        {"only the codes and the port, the backup holds the mix", codesOnly, wholeOlderMix,
         "Your settings file was emptied", false},
        {"the volumes but no PHONES level", volumesNoPhones, {}, "Your settings had lost part of your mix", false},
        {"the whole mix", wholeMix, {}, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString settingsPath = folder.filePath("defaults.json"), setupsPath = dir.filePath("sessions.json");
        ASSERT_NO_FATAL_FAILURE(seedStart(setup, settingsPath, c.file, c.backup));
        UserDefaults settings(settingsPath, QuellorApp::settingsSafeguards(setupsPath));
        runStarted(settings, setupsPath, [&](QuellorApp& app, RemoteServices& services) {
            MixerEngine& engine = app.engine();
            EXPECT_EQ(engine.volumes(), c.fromSetup ? volumes : settingsOwn);
            ProcessTap* player = engine.taps().find(test::kPlayer);
            ASSERT_NE(player, nullptr);
            EXPECT_FLOAT_EQ(player->volume(), c.fromSetup ? 0.3f : 0.6f) << "not at full level";
            EXPECT_FLOAT_EQ(engine.phonesBusVolume().volume(), c.fromSetup ? 0.85f : 0.5f);
            EXPECT_EQ(services.pairingPIN() == "482913", !c.newCodes);
            const auto& notices = app.notices().notices();
            const auto told = std::find_if(notices.begin(), notices.end(), [](const UserNotices::Notice& n) {
                return n.kind == UserNotices::Kind::SettingsSetAside;
            });
            if (c.title.isEmpty()) {
                EXPECT_EQ(told, notices.end());
                EXPECT_GT(RecordingRetention::capBytes(), 0);
                return;
            }
            ASSERT_NE(told, notices.end());
            EXPECT_EQ(told->title, c.title);
            EXPECT_EQ(told->detail.contains("The companion must be paired again"), c.newCodes) << told->detail.toStdString();
            EXPECT_TRUE(told->detail.endsWith("No old recording is deleted until the recording cap is set again."));
            EXPECT_EQ(RecordingRetention::capBytes(), 0) << "no take is pruned until the cap is set again";
            moveFader(app, test::kPlayer, {0.35f, 0.4f, 0.45f});
        });
        // The rest of the mix stays in every copy.
        if (!c.title.isEmpty()) expectEveryCopyHolds(settingsPath, setupsPath, second, volumes.at(second));
    }
}

// Settings that hold the mix only in part (an older copy restored, or one synced from a computer that
// knows other applications): every record they hold is theirs, and every record and the PHONES level
// they lack come from the current setup, so that nothing plays louder than the user left it. The
// notice names what was taken, no take is pruned until the cap is set again, and fader moves keep
// the rest of the mix in both files and in their backups.
TEST_F(QuellorAppTest, SettingsHoldingPartOfTheMixTakeTheRestFromTheSetupRecordByRecord) {
    addOutputDevice("interface", 4);  // a PHONES pair
    const QString toneA = "com.example.tone-a", toneB = "com.example.tone-b", toneC = "com.example.tone-c";
    addApp(101, toneA);
    addApp(102, toneB);
    MixSession setup;
    setup.name = "Venue";
    setup.createdAt = setup.modifiedAt = QDateTime::currentDateTimeUtc();
    setup.volumes = {{toneA, AppVolume{0.3f, false, {}, false, 1.0f}}, {toneB, AppVolume{0.7f, false, {}, false, 1.0f}}};
    setup.stripSlots = defaultConsoleSlots();
    setup.stripSlots[2] = toneA;
    setup.phonesLevel = 0.85f;
    struct Case {
        const char* name;
        QByteArray settings;
        AppVolumeMap live;  // what the engine starts with
        QString detail;
    };
    const Case cases[] = {
        {"an older copy holding tone-a only", savedSettings({{toneA, AppVolume{0.5f, false, {}, false, 1.0f}}}, {}, {}),
         {{toneA, AppVolume{0.5f, false, {}, false, 1.0f}}, {toneB, AppVolume{0.7f, false, {}, false, 1.0f}}},
         "Your settings lacked the mix of com.example.tone-b, the PHONES level and the console's layout; Quellor took "
         "them from the current setup."},
        {"another application's record only",
         savedSettings({{toneC, AppVolume{0.4f, true, {}, false, 1.0f}}}, setup.stripSlots, 0.85),
         {{toneA, AppVolume{0.3f, false, {}, false, 1.0f}},
          {toneB, AppVolume{0.7f, false, {}, false, 1.0f}},
          {toneC, AppVolume{0.4f, true, {}, false, 1.0f}}},
         "Your settings lacked the mix of com.example.tone-a and com.example.tone-b; Quellor took them from the "
         "current setup."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString settingsPath = folder.filePath("defaults.json"), setupsPath = dir.filePath("sessions.json");
        ASSERT_NO_FATAL_FAILURE(seedStart(setup, settingsPath, c.settings, {}));
        UserDefaults settings(settingsPath, QuellorApp::settingsSafeguards(setupsPath));
        runStarted(settings, setupsPath, [&](QuellorApp& app, RemoteServices&) {
            MixerEngine& engine = app.engine();
            EXPECT_EQ(engine.volumes(), c.live);
            for (const QString& id : {toneA, toneB}) {
                ProcessTap* tap = engine.taps().find(id);
                ASSERT_NE(tap, nullptr) << id.toStdString();
                EXPECT_FLOAT_EQ(tap->volume(), c.live.at(id).volume) << id.toStdString() << " plays as the user left it";
            }
            EXPECT_FLOAT_EQ(engine.phonesBusVolume().volume(), 0.85f);
            const auto& notices = app.notices().notices();
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].title, "Your settings had lost part of your mix");
            EXPECT_EQ(notices[0].detail, c.detail + " No old recording is deleted until the recording cap is set again.")
                << notices[0].detail.toStdString();
            EXPECT_EQ(RecordingRetention::capBytes(), 0) << "no take is pruned until the cap is set again";
            moveFader(app, toneA, {0.35f, 0.4f});
        });
        // Two fader moves later tone-b is still in every copy of both files, and so is tone-c where
        // the settings held it.
        expectEveryCopyHolds(settingsPath, setupsPath, toneB, c.live.at(toneB));
        if (c.live.count(toneC)) expectEveryCopyHolds(settingsPath, setupsPath, toneC, c.live.at(toneC));
    }
}

namespace {

constexpr qint64 kGB = 1'000'000'000;

// Four takes of 3 GB (sparse past their headers) in `folder`, a day apart, oldest first: 12 GB, over
// the default cap of 10 GB by one take.
QStringList fourTakes(const QString& folder) {
    QStringList names;
    for (int day = 1; day <= 4; ++day) {
        const QString name = QString("Quellor 2025-01-0%1 20-00-00.wav").arg(day);
        const QString path = QDir(folder).filePath(name);
        EXPECT_TRUE(test::writeWav(path, std::vector<float>(8, 0.5f), 2, 48000, TakeFile::kSoftwareMark, SF_FORMAT_FLOAT,
                                   TakeFile::titleFor(name)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(3 * kGB));
        EXPECT_TRUE(file.setFileTime(QDateTime(QDate(2025, 1, day), QTime(21, 0), Qt::UTC), QFileDevice::FileModificationTime));
        names << name;
    }
    return names;
}

// Names, in a form a failed expectation prints.
std::string joined(const QStringList& names) { return names.join(", ").toStdString(); }
std::string takesIn(const QString& folder) { return joined(QDir(folder).entryList({"*.wav"}, QDir::Files, QDir::Name)); }

// Sets `key` of the settings file at `path` to `value`, as the user edits it between two runs.
void editSettings(const QString& path, const QString& key, const QJsonValue& value) {
    QJsonObject object = QJsonDocument::fromJson(MixSessionStore::readAll(path).value_or("")).object();
    object.insert(key, value);
    ASSERT_TRUE(writeFileAtomically(path, QJsonDocument(object).toJson()));
}

const UserNotices::Notice* noticeOf(QuellorApp& app, UserNotices::Kind kind) {
    const auto& notices = app.notices().notices();
    const auto found = std::find_if(notices.begin(), notices.end(), [&](const UserNotices::Notice& n) { return n.kind == kind; });
    return found == notices.end() ? nullptr : &*found;
}

}  // namespace

// The user's cap of 50 GB lost with the settings (an older copy restored, or the file emptied or
// damaged beside an older backup): the first start keeps every take and says so, and so does every
// later start, though the settings are whole again and name no cap (the default 10 GB would delete
// the oldest take): the window says so again when a take ends. The cap the user sets between two
// runs ends the doubt.
TEST_F(QuellorAppTest, ACapInDoubtKeepsEveryTakeAtEveryLaterStartUntilTheCapIsSetAgain) {
    addOutputDevice("interface", 4);
    const QString toneA = "com.example.tone-a", toneB = "com.example.tone-b";
    addApp(101, toneA);
    addApp(102, toneB);
    MixSession setup;
    setup.name = "Show";
    setup.createdAt = setup.modifiedAt = QDateTime::currentDateTimeUtc();
    setup.volumes = {{toneA, AppVolume{0.3f, false, {}, false, 1.0f}}, {toneB, AppVolume{0.7f, false, {}, false, 1.0f}}};
    setup.stripSlots = defaultConsoleSlots();
    setup.phonesLevel = 0.85f;
    // A copy from before the cap was raised to 50 GB and before tone-b was mixed.
    const QByteArray older = savedSettings({{toneA, AppVolume{0.5f, false, {}, false, 1.0f}}}, setup.stripSlots, 0.85);
    struct Case {
        const char* name;
        QByteArray file, backup;  // null: none
    };
    const Case cases[] = {
        {"an older copy restored", older, {}},
        {"emptied, an older backup", "{}", older},
        {"damaged, an older backup", "{ cut", older},
    };
    const QString promise = "No old recording is deleted until the recording cap is set again.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder, recordings;
        const QString settingsPath = folder.filePath("defaults.json"), setupsPath = dir.filePath("sessions.json");
        ASSERT_NO_FATAL_FAILURE(seedStart(setup, settingsPath, c.file, c.backup));
        const QStringList takes = fourTakes(recordings.path());
        const QString kept = QDir::toNativeSeparators(recordings.path()) +
                             " holds more than the 10 GB the recording cap in your settings allows, but that cap may "
                             "not be the one you chose: Quellor kept the old recording it would have deleted. " +
                             promise + " To set it, change \"recordingCapGB\" in " +
                             QDir::toNativeSeparators(settingsPath) +
                             " while Quellor is not running, or remove \"recordingCapInDoubt\" there to keep the cap it "
                             "names.";
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            UserDefaults settings(settingsPath, QuellorApp::settingsSafeguards(setupsPath));
            runStarted(settings, setupsPath, [&](QuellorApp& app, RemoteServices&) {
                // The promise is made at the first start, whose settings were in doubt; the second
                // start's settings are whole and say nothing.
                const UserNotices::Notice* start = noticeOf(app, UserNotices::Kind::SettingsSetAside);
                EXPECT_EQ(start && start->detail.endsWith(promise), run == 1);
                recorder.pruneRecordings(recordings.path());  // a take ends
                EXPECT_EQ(takesIn(recordings.path()), joined(takes));
                const UserNotices::Notice* told = noticeOf(app, UserNotices::Kind::RecordingsKept);
                ASSERT_NE(told, nullptr);
                EXPECT_EQ(told->title, "Old recordings were kept");
                EXPECT_EQ(told->detail, kept);
            });
        }
        // The user sets the cap while the program is not running: the next take's end prunes by it.
        ASSERT_NO_FATAL_FAILURE(editSettings(settingsPath, "recordingCapGB", 7));
        UserDefaults settings(settingsPath, QuellorApp::settingsSafeguards(setupsPath));
        runStarted(settings, setupsPath, [&](QuellorApp& app, RemoteServices&) {
            recorder.pruneRecordings(recordings.path());
            EXPECT_EQ(takesIn(recordings.path()), joined(takes.mid(2)));
            EXPECT_EQ(noticeOf(app, UserNotices::Kind::RecordingsKept), nullptr);
        });
        EXPECT_FALSE(UserDefaults(settingsPath).contains(RecordingRetention::kCapInDoubtKey));
    }
}

// Settings that hold part of the mix beside setups that are lost (damaged with no good backup,
// emptied, or gone although the settings are a saved run's): nothing can give back what they lack, but what they
// hold shows it (a strip names an application they hold no record of, or their backup holds a record
// the file lacks). Such a start keeps every take and says the mix may be incomplete, naming the
// application as the console does. Settings that show nothing missing, and a first start on settings
// written by hand, trust their cap.
TEST_F(QuellorAppTest, SettingsHoldingPartOfTheMixBesideLostSetupsKeepEveryTakeAndSaySo) {
    addOutputDevice("interface", 4);
    const QString toneA = "com.example.tone-a", toneB = "com.example.tone-b";
    addApp(101, toneA);
    addApp(102, toneB, true, "Tone B");
    QStringList strips = defaultConsoleSlots();
    strips[2] = toneA;
    strips[3] = toneB;
    const AppVolume a{0.5f, false, {}, false, 1.0f}, b{0.6f, false, {}, false, 1.0f};
    const QByteArray partOnStrips = savedSettings({{toneA, a}}, strips, 0.85);
    QStringList stripA = defaultConsoleSlots();
    stripA[2] = toneA;
    const QByteArray partOfBackup = savedSettings({{toneA, a}}, stripA, 0.85);
    const QByteArray whole = savedSettings({{toneA, a}, {toneB, b}}, strips, 0.85);
    const QByteArray byHand = "{\"consoleSlots\": " + QJsonDocument(QJsonArray::fromStringList(strips)).toJson() + "}";
    const QString kept = QDir::toNativeSeparators(dir.filePath("sessions.json.unreadable")) + " and " +
                         QDir::toNativeSeparators(dir.filePath("sessions.json.bak.unreadable"));
    const QString mayLack = "Your settings may lack the mix of Tone B, and no setup was left to take it from.";
    const QString promise = "No old recording is deleted until the recording cap is set again.";
    const QByteArray noSetups = R"({"sessions": []})";
    struct Case {
        const char* name;
        QByteArray settings, settingsBackup, setups, setupsBackup;  // null: none
        UserNotices::Kind kind = UserNotices::Kind::SettingsSetAside;
        QString title = {}, detail = {};  // none told when empty
    };
    const Case cases[] = {
        {"a strip names an application the settings hold no record of, the setups damaged", partOnStrips, {}, "{ cut",
         "[", UserNotices::Kind::SettingsAndSetupsSetAside, "Your setups could not be read",
         "Quellor could not read your setups and started with a new setup. " + mayLack + " The unreadable files were "
         "kept as " + kept + ". " + promise},
        {"a strip names an application the settings hold no record of, the setups emptied", partOnStrips, {}, noSetups,
         {}, UserNotices::Kind::SettingsAndSetupsSetAside, "Your setups file was emptied",
         QDir::toNativeSeparators(dir.filePath("sessions.json")) + " held no setups; Quellor started with a new setup. " +
             mayLack + " " + promise},
        {"a strip names an application the settings hold no record of, the setups gone", partOnStrips, {}, {}, {},
         UserNotices::Kind::SettingsSetAside, "Your mix may be incomplete",
         "Quellor found no setups file and started with a new setup. " + mayLack + " " + promise},
        {"the settings' backup holds a record the file lacks, the setups gone", partOfBackup, whole, {}, {},
         UserNotices::Kind::SettingsSetAside, "Your mix may be incomplete",
         "Quellor found no setups file and started with a new setup. " + mayLack + " " + promise},
        {"whole settings, the setups gone", whole, partOfBackup, {}, {}},
        {"a first start on settings written by hand", byHand, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString settingsPath = folder.filePath("defaults.json"), setupsPath = dir.filePath("sessions.json");
        for (const QString& file : QDir(dir.path()).entryList({"sessions.json*"}, QDir::Files)) QFile::remove(dir.filePath(file));
        if (!c.setups.isNull()) {
            ASSERT_TRUE(writeFileAtomically(setupsPath, c.setups));
        }
        if (!c.setupsBackup.isNull()) {
            ASSERT_TRUE(writeFileAtomically(setupsPath + ".bak", c.setupsBackup));
        }
        ASSERT_TRUE(writeFileAtomically(settingsPath, c.settings));
        if (!c.settingsBackup.isNull()) {
            ASSERT_TRUE(writeFileAtomically(settingsPath + ".bak", c.settingsBackup));
        }
        UserDefaults settings(settingsPath, QuellorApp::settingsSafeguards(setupsPath));
        runStarted(settings, setupsPath, [&](QuellorApp& app, RemoteServices&) {
            ASSERT_TRUE(app.sessions().startedAfresh());
            const UserNotices::Notice* told = noticeOf(app, c.kind);
            if (c.title.isEmpty()) {
                EXPECT_EQ(told, nullptr) << told->detail.toStdString();
                EXPECT_EQ(RecordingRetention::capBytes(), 10 * kGB);
                return;
            }
            ASSERT_NE(told, nullptr);
            EXPECT_EQ(told->title, c.title);
            EXPECT_EQ(told->detail, c.detail);
            EXPECT_EQ(RecordingRetention::capBytes(), 0) << "no take is pruned until the cap is set again";
        });
        // ...nor at the next start, whose setups are whole again.
        UserDefaults next(settingsPath, QuellorApp::settingsSafeguards(setupsPath));
        runStarted(next, setupsPath, [&](QuellorApp&, RemoteServices&) {
            EXPECT_EQ(RecordingRetention::capBytes(), c.title.isEmpty() ? 10 * kGB : 0);
        });
    }
}

// A level the user set reaches the settings a moment before the setups file; a kill in between
// leaves settings that lack a record the older setup holds: the application moved to 100 % (which
// the settings do not store) or reset. The next start keeps the user's last move and tells nothing,
// and the setups file catches up at once.
TEST_F(QuellorAppTest, AMoveTheSetupsFileHadNotCaughtUpWithIsKeptAtTheNextStart) {
    addOutputDevice("interface", 4);
    const QString tone = "com.example.tone";
    addApp(101, tone);
    struct Case {
        const char* name;
        std::function<void(MixerEngine&, const AudioApp&)> move;
        double settingsWritten;  // seconds after the move; the setups file follows 0.3 s later
    };
    const Case cases[] = {
        {"a move to 100 %", [](MixerEngine& engine, const AudioApp& app) { engine.setVolume(1.0f, app); },
         MixerEngine::kSaveDelay + 0.01},
        {"a reset", [](MixerEngine& engine, const AudioApp& app) { engine.resetToDefaults(app); }, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder, killed;
        const QString settingsPath = folder.filePath("defaults.json"), setupsPath = folder.filePath("sessions.json");
        {
            UserDefaults settings(settingsPath, QuellorApp::settingsSafeguards(setupsPath));
            runStarted(settings, setupsPath, [&](QuellorApp& app, RemoteServices&) {
                moveFader(app, tone, {0.7f});  // in both homes
                // Captures are dated to the millisecond: the next one is told from this one.
                const QDateTime captured = app.sessions().currentSession()->modifiedAt;
                while (QDateTime::currentDateTimeUtc() <= captured) QThread::yieldCurrentThread();
                const auto apps = app.engine().processMonitor().apps();
                c.move(app.engine(), *std::find_if(apps.begin(), apps.end(), [&](auto& a) { return a.bundleID == tone; }));
                // The settings are written, and the setups file would be a moment later: a kill now.
                advance(c.settingsWritten);
                for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
                    ASSERT_TRUE(QFile::copy(folder.filePath(name), killed.filePath(name)));
            });
        }
        const QString keptSetups = killed.filePath("sessions.json");
        ASSERT_EQ(MixSessionStore(keptSetups).load().file->sessions.front().volumes.at(tone).volume, 0.7f)
            << "the setups file had not caught up";
        UserDefaults settings(killed.filePath("defaults.json"), QuellorApp::settingsSafeguards(keptSetups));
        runStarted(settings, keptSetups, [&](QuellorApp& app, RemoteServices&) {
            const AppVolumeMap& live = app.engine().volumes();
            EXPECT_TRUE(!live.count(tone) || live.at(tone).isDefault());
            ProcessTap* tap = app.engine().taps().find(tone);
            EXPECT_TRUE(!tap || tap->volume() == 1.0f);
            EXPECT_TRUE(app.notices().notices().empty()) << app.notices().notices().front().title.toStdString();
            EXPECT_GT(RecordingRetention::capBytes(), 0);
        });
        const AppVolumeMap caught = MixSessionStore(keptSetups).load().file->sessions.front().volumes;
        EXPECT_TRUE(!caught.count(tone) || caught.at(tone).isDefault()) << "the setups file caught up";
    }
}

namespace {

// A folder nobody may write into, root included: a read-only mount of a temporary folder where the
// test may mount, else a folder of the kernel's.
class UnwritableFolder {
public:
    UnwritableFolder() {
        const QByteArray native = QFile::encodeName(folder_.path());
        mounted_ = ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_ && ::mount(nullptr, native.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ::umount2(native.constData(), MNT_DETACH);
            mounted_ = false;
        }
        if (!mounted_) ::chmod(native.constData(), 0555);  // enough for anyone but root
        const QByteArray probe = native + "/probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        writable_ = fd >= 0;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.constData());
        }
    }
    ~UnwritableFolder() {
        if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
        ::chmod(QFile::encodeName(folder_.path()).constData(), 0700);
    }
    QString path() const { return writable_ ? QStringLiteral("/sys/kernel") : folder_.path(); }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    bool writable_ = true;
};

}  // namespace

// REC pressed while the recordings folder cannot take a take: the take goes where a take that lost
// its folder goes, and the window says why and where; when no file can be made anywhere (a full
// disk), the window says so and the ball shows no take running.
TEST_F(QuellorAppTest, ARecordingThatCannotStartInItsFolderIsToldAndFallsBackToAFolderItCanWrite) {
    addOutputDevice("speakers", 2);
    addApp(101, test::kPlayer);
    const QByteArray home = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    for (bool diskFull : {false, true}) {
        SCOPED_TRACE(diskFull ? "a full disk" : "a read-only folder");
        UnwritableFolder readOnly;
        test::SmallDisk disk;
        QTemporaryDir writableHome;
        const QString folder = diskFull ? disk.filePath("Takes") : readOnly.path();
        const QString rescue = diskFull ? disk.filePath("home") : writableHome.path();
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(rescue));
        qputenv("HOME", QFile::encodeName(rescue));
        defaults().setData(RecordingFolder::kBookmarkKey, folder.toUtf8());
        if (diskFull) disk.fill();
        auto app = make();
        ASSERT_TRUE(app->claimSingleInstance());
        app->build();
        advance(0);
        settle();
        MixerEngine& engine = app->engine();
        engine.toggleRecording();
        const auto& notices = app->notices().notices();
        const auto told = std::find_if(notices.begin(), notices.end(), [](const UserNotices::Notice& n) {
            return n.kind == UserNotices::Kind::RecordingNotStarted;
        });
        ASSERT_NE(told, notices.end());
        if (diskFull) {
            EXPECT_FALSE(engine.isRecording()) << "the ball shows no take running";
            EXPECT_EQ(told->title, "The recording could not be started");
            EXPECT_TRUE(told->detail.startsWith("No file could be made in " + folder + " (")) << told->detail.toStdString();
            EXPECT_TRUE(told->detail.contains("), nor in " + rescue + " (")) << told->detail.toStdString();
            EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
            EXPECT_TRUE(QDir(rescue).entryList(QDir::Files).isEmpty());
            continue;
        }
        ASSERT_TRUE(engine.isRecording());
        ASSERT_TRUE(recorder.recordingFile());
        const QString take = *recorder.recordingFile();
        EXPECT_EQ(QFileInfo(take).absolutePath(), rescue);
        EXPECT_EQ(told->title, "The recording went to another folder");
        EXPECT_TRUE(told->detail.startsWith(folder + " cannot take a new recording (")) << told->detail.toStdString();
        EXPECT_TRUE(told->detail.endsWith("The take is recorded in " + take + ".")) << told->detail.toStdString();
        advance(1);
        engine.toggleRecording();
        EXPECT_FALSE(engine.isRecording());
        app->shutdown();
    }
}

TEST_F(QuellorAppTest, RemoteInputReachesTheEngineOnlyOnceItHasStarted) {
    FakeMIDIService midi;
    MIDIService::install(&midi);
    defaults().setBool("oscEnabled", false);
    {
        RemoteServices services(QHostAddress::LocalHost);
        QuellorApp app(QuellorApp::Services{
            defaults(), MixerEngine::Platform{running, bluetooth, [](std::function<void()> job) { job(); }, &services},
            recorder, dir.filePath("sessions.json"), dir.path(), &services, nullptr, dir.filePath("autostart/quellor.desktop")});
        ASSERT_TRUE(app.claimSingleInstance());
        app.build();
        const NetworkEndpoint sender(QHostAddress::LocalHost, 50000);
        services.oscListener().route(OSCMessage{"/panic", 1.0f}, sender);
        EXPECT_FALSE(app.engine().isPanicked()) << "nothing reaches an engine that has not started";
        advance(0);
        ASSERT_TRUE(app.engine().isStarted());
        services.oscListener().route(OSCMessage{"/panic", 1.0f}, sender);
        EXPECT_TRUE(app.engine().isPanicked());
    }
    MIDIService::install(nullptr);
}

// A companion sending with the right PIN while the program is still starting (its setups being read,
// the engine not yet started) is neither refused nor counted as a bad code: what it sent waits, and
// reaches the engine, and the companion is answered, once the start is over.
TEST_F(QuellorAppTest, TheRightPINIsAnsweredWhileTheProgramStarts) {
    FakeMIDIService midi;
    MIDIService::install(&midi);
    const auto uninstall = qScopeGuard([] { MIDIService::install(nullptr); });
    addOutputDevice("speakers", 2);
    addApp(101, test::kPlayer);
    defaults().setString("companionPairingPIN", "482913");
    defaults().setString("oscControlPassword", "104729");
    const quint16 port = [] {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        return probe.localPort();
    }();
    defaults().setInteger("oscPort", port);
    QUdpSocket feeds;  // where the companion's host takes its replies
    ASSERT_TRUE(feeds.bind(QHostAddress::LocalHost, 0));
    {
        RemoteServices services(QHostAddress::LocalHost);
        ASSERT_TRUE(services.oscListener().isListening());
        QuellorApp app(QuellorApp::Services{
            defaults(),
            MixerEngine::Platform{running, bluetooth, [](std::function<void()> job) { job(); }, &services, feeds.localPort()},
            recorder, dir.filePath("sessions.json"), dir.path(), &services, nullptr, dir.filePath("autostart/quellor.desktop")});
        ASSERT_TRUE(app.claimSingleInstance());

        // The listener is open while the rest starts (the setups are read, the windows built): the
        // companion's messages arrive before the engine's start is even due.
        QUdpSocket companion;
        ASSERT_TRUE(companion.bind(QHostAddress::LocalHost, 0));
        companion.writeDatagram(OSCSender::message("/a/482913/volume/" + test::kPlayer, 0.25f), QHostAddress::LocalHost, port);
        companion.writeDatagram(OSCSender::message("/a/104729/quellor/panic", 1.0f), QHostAddress::LocalHost, port);
        QElapsedTimer clock;
        clock.start();
        while (services.oscListener().waitingCount() < 2 && clock.elapsed() < 10000) QThread::msleep(2);
        ASSERT_EQ(services.oscListener().waitingCount(), 2u) << "both admitted while the program starts";
        EXPECT_FALSE(logs.containsText("Bad PIN"));
        app.build();
        EXPECT_FALSE(app.engine().isPanicked());

        advance(0);
        settle();
        ASSERT_TRUE(app.engine().isStarted());
        ASSERT_TRUE(app.engine().volumes().count(test::kPlayer)) << "the fader move reached the engine";
        EXPECT_FLOAT_EQ(app.engine().volumes().at(test::kPlayer).volume, 0.25f);
        EXPECT_TRUE(app.engine().isPanicked());
        ASSERT_TRUE(app.engine().companion().endpoint());
        EXPECT_EQ(app.engine().companion().endpoint()->port(), companion.localPort());
        bool answered = false;
        for (clock.start(); !answered && clock.elapsed() < 10000;) {
            advance(0.05);
            QCoreApplication::processEvents();
            while (feeds.hasPendingDatagrams()) {
                QByteArray datagram(int(feeds.pendingDatagramSize()), '\0');
                feeds.readDatagram(datagram.data(), datagram.size());
                const auto reply = decodeOSCMessage(datagram);
                answered = answered || (reply && reply->address == "/app/list");
            }
            if (!answered) QThread::msleep(2);
        }
        EXPECT_TRUE(answered) << "the companion gets the application list";
        EXPECT_FALSE(logs.containsText("Bad PIN"));
        app.shutdown();
    }
}

// While the program starts, a flood of levels for applications that do not run leaves the running
// player's level its room, and a command beyond those that can wait for the start is told in the
// window, with why (the companion's protocol has no reply that could say so).
TEST_F(QuellorAppTest, WhatTheStartCannotHoldIsToldInTheWindowAndTheRunningApplicationsLevelsArrive) {
    FakeMIDIService midi;
    MIDIService::install(&midi);
    const auto uninstall = qScopeGuard([] { MIDIService::install(nullptr); });
    addOutputDevice("speakers", 2);
    addApp(101, test::kPlayer);
    defaults().setString("companionPairingPIN", "482913");
    defaults().setString("oscControlPassword", "104729");
    defaults().setBool("oscEnabled", false);  // the test hands the listener its datagrams
    RemoteServices services(QHostAddress::LocalHost);
    QuellorApp app(QuellorApp::Services{
        defaults(), MixerEngine::Platform{running, bluetooth, [](std::function<void()> job) { job(); }, &services},
        recorder, dir.filePath("sessions.json"), dir.path(), &services, nullptr, dir.filePath("autostart/quellor.desktop")});
    ASSERT_TRUE(app.claimSingleInstance());
    app.build();
    OSCListener& listener = services.oscListener();
    const NetworkEndpoint companion(QHostAddress::LocalHost, 50000);
    auto receive = [&](const QString& address, float value) {
        listener.receiveDatagram(OSCSender::message(address, value), companion);
    };
    for (int i = 0; i < 10000; ++i) receive(QStringLiteral("/a/482913/volume/org.example.gone%1").arg(i), 0.5f);
    receive("/a/482913/volume/" + test::kPlayer, 0.25f);
    for (std::size_t i = 0; i <= OSCInbox::kCapacity; ++i) receive("/a/104729/quellor/main/up", 1.0f);
    EXPECT_FALSE(app.engine().isStarted());

    advance(0);
    settle();
    ASSERT_TRUE(app.engine().isStarted());
    ASSERT_TRUE(app.engine().volumes().count(test::kPlayer)) << "the running player's level reached the engine";
    EXPECT_FLOAT_EQ(app.engine().volumes().at(test::kPlayer).volume, 0.25f);
    advance(1);
    listener.housekeeping();
    advance(0);
    const auto& shown = app.notices().notices();
    const auto notice = std::find_if(shown.begin(), shown.end(), [](const UserNotices::Notice& n) {
        return n.kind == UserNotices::Kind::RemoteCommandsDropped;
    });
    ASSERT_NE(notice, shown.end());
    EXPECT_EQ(notice->detail, "While Quellor was starting, a command from the companion or a control surface came "
                              "beyond the 256 that can wait for the start to end, and was not carried out.");
    EXPECT_TRUE(logs.containsText("OSC: dropped 1 command while Quellor was starting"));
    EXPECT_FALSE(logs.containsText("main thread"));
    app.shutdown();
}

TEST_F(QuellorAppTest, ASecondCopyAsksTheFirstToShowItsWindowAndBuildsNothing) {
    auto first = make();
    ASSERT_TRUE(first->claimSingleInstance());
    first->build();
    EXPECT_FALSE(first->mainWindow().window());
    auto second = make();
    EXPECT_FALSE(second->claimSingleInstance());
    ASSERT_TRUE(second->instance().other());
    EXPECT_EQ(second->instance().other()->pid, QCoreApplication::applicationPid());
    EXPECT_EQ(second->instance().other()->executablePath, QFileInfo("/proc/self/exe").symLinkTarget());
    QSignalSpy shown(&first->instance(), &SingleInstance::showRequested);
    ASSERT_TRUE(shown.wait(5000));
    // The first copy had yet to greet: its startup screen comes at once, in place of the main window.
    ASSERT_TRUE(first->startupScreen().window());
    EXPECT_TRUE(first->startupScreen().window()->isVisible());
    EXPECT_FALSE(first->mainWindow().window());
    EXPECT_EQ(SingleInstance::informativeText(std::nullopt), "Another copy is running from another location.");
    EXPECT_EQ(SingleInstance::informativeText(QString("/opt/quellor/quellor")), "Another copy is running from /opt/quellor/quellor.");
}

TEST_F(QuellorAppTest, BringingForwardRestoresTheStartupScreenWhileItGreetsElseTheMainWindow) {
    auto app = make();
    ASSERT_TRUE(app->claimSingleInstance());
    app->build();
    app->bringForward();  // before the screen's moment: it comes now, and only once
    StartupScreenView* screen = app->startupScreen().window();
    ASSERT_TRUE(screen);
    advance(QuellorApp::kStartupScreenDelay);
    EXPECT_EQ(app->startupScreen().window(), screen);

    screen->setWindowState(Qt::WindowMinimized);
    app->startupScreen().namingSheet()->present({"New setup", "", "", {}});
    app->bringForward();
    EXPECT_FALSE(screen->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(app->startupScreen().namingSheet()->isVisible());
    EXPECT_FALSE(app->mainWindow().window()) << "no main window behind the screen";

    QTest::keyClick(app->startupScreen().namingSheet(), Qt::Key_Escape);
    QTest::keyClick(screen, Qt::Key_Escape);  // in with the current setup
    QMainWindow* window = app->mainWindow().window();
    ASSERT_TRUE(window);
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        window->setWindowState(Qt::WindowMinimized);
        if (closed) window->close();
        app->bringForward();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    }
}

TEST_F(QuellorAppTest, ALockFileLeftByAProcessThatIsGoneIsTakenOver) {
    // What a killed copy leaves: the file with its process id, and a socket nobody listens on.
    SingleInstance probe(dir.path());
    QFile lock(probe.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999\n");
    lock.close();
    QFile socket(probe.socketPath());
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();
    auto app = make();
    EXPECT_TRUE(app->claimSingleInstance());
    // ...and this copy is found by the next launch.
    SingleInstance next(dir.path());
    EXPECT_FALSE(next.acquire());
    ASSERT_TRUE(next.other());
    EXPECT_EQ(next.other()->pid, QCoreApplication::applicationPid());
}

TEST_F(QuellorAppTest, NewSetupWithTheWindowClosedShowsItAndThePrompt) {
    auto app = make();
    ASSERT_TRUE(app->claimSingleInstance());
    app->build();
    app->postAfterShowingMainWindow(AppNotification::NewSetup);
    ASSERT_TRUE(app->mainWindow().window());
    EXPECT_TRUE(app->mainWindow().window()->isVisible());
    ASSERT_TRUE(app->mainWindowView());
    EXPECT_TRUE(app->mainWindowView()->promptSheet()->isVisible());
    EXPECT_EQ(app->mainWindowView()->promptSheet()->title(), "New setup");
    app->mainWindow().window()->close();
    app->postAfterShowingMainWindow(AppNotification::ShowSettings);
    EXPECT_TRUE(app->mainWindow().window()->isVisible());
    EXPECT_TRUE(app->mainWindowView()->settingsSheet()->isVisible());
}

// A quit shuts the engine down and hands back what its taps held before it returns, not once the
// event loop has closed the windows (seconds on a busy machine, the tapped applications silent
// meanwhile); the shutdown that follows as the loop ends does nothing more.
TEST_F(QuellorAppTest, AQuitReleasesTheTapsAtOnceAndShutsDownOnce) {
    addOutputDevice("speakers", 2);
    addApp(101, test::kPlayer);
    std::vector<int> tapsAtRelease;
    QuellorApp* app = nullptr;
    auto quellor = make(nullptr, nullptr, [&] { tapsAtRelease.push_back(app->engine().taps().count()); });
    app = quellor.get();
    ASSERT_TRUE(quellor->claimSingleInstance());
    quellor->build();
    quellor->engine().setBlockingWait([this](double seconds) { waits.push_back(seconds); });
    advance(0);
    settle();
    AudioApp player;
    for (const AudioApp& a : quellor->engine().processMonitor().apps())
        if (a.bundleID == test::kPlayer) player = a;
    ASSERT_EQ(player.bundleID, test::kPlayer);
    quellor->engine().setVolume(0.5f, player);
    ASSERT_EQ(quellor->engine().taps().count(), 1);
    quellor->quit();
    EXPECT_EQ(tapsAtRelease, std::vector<int>{0}) << "released once, after the engine's taps are gone";
    quellor->shutdown();
    EXPECT_EQ(waits.size(), 1u);  // the one ramp to full level before the taps go
    EXPECT_EQ(tapsAtRelease.size(), 1u);
}

TEST_F(QuellorAppTest, TheStartupScreenGreetsShortlyAfterStartAndOpensTheMainWindow) {
    auto app = make();
    ASSERT_TRUE(app->claimSingleInstance());
    app->build();
    advance(QuellorApp::kStartupScreenDelay / 2);
    EXPECT_FALSE(app->startupScreen().window());
    EXPECT_FALSE(app->mainWindow().window());
    advance(QuellorApp::kStartupScreenDelay / 2);
    StartupScreenView* screen = app->startupScreen().window();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(screen->layout().rect(startup::Element::Update));
    EXPECT_FALSE(app->mainWindow().window()) << "the main window opens from the startup screen";
    QTest::mouseClick(screen, Qt::LeftButton, {}, screen->layout().rect(startup::Element::Row, 0)->center());
    EXPECT_FALSE(app->startupScreen().window());
    ASSERT_TRUE(app->mainWindow().window());
    EXPECT_TRUE(app->mainWindow().window()->isVisible());
}

TEST_F(QuellorAppTest, AKnownUpdateGivesTheStartupScreenItsButton) {
    test::FakeUpdateBackend backend;
    auto app = make(&backend);
    ASSERT_TRUE(app->claimSingleInstance());
    app->build();
    backend.delegate->updaterDidFindValidUpdate("2.1");
    advance(QuellorApp::kStartupScreenDelay);
    ASSERT_TRUE(app->startupScreen().window());
    EXPECT_EQ(app->startupScreen().window()->model().updateButtonTitle, "⟳ Update to 2.1…");
}

TEST_F(QuellorAppTest, QuittingForAnUpdateSkipsTheEngineShutdown) {
    addOutputDevice("speakers", 2);
    addApp(101, test::kPlayer);
    test::FakeUpdateBackend backend;
    int released = 0;
    auto quellor = make(&backend, nullptr, [&] { ++released; });
    ASSERT_TRUE(quellor->claimSingleInstance());
    quellor->build();
    quellor->engine().setBlockingWait([this](double seconds) { waits.push_back(seconds); });
    advance(0);
    settle();
    for (const AudioApp& a : quellor->engine().processMonitor().apps())
        if (a.bundleID == test::kPlayer) quellor->engine().setVolume(0.5f, a);
    // A mix change just before the quit, its save still waiting.
    quellor->engine().setSlot(test::kPlayer, 0);
    backend.delegate->updaterWillInstallUpdate();
    EXPECT_TRUE(quellor->updater().isQuittingForUpdate());
    quellor->shutdown();
    EXPECT_TRUE(waits.empty()) << "the taps are left as they are for the installer";
    EXPECT_EQ(released, 0);
    const auto stored = MixSessionStore(dir.filePath("sessions.json")).load();
    ASSERT_TRUE(stored.file);
    EXPECT_EQ(stored.file->sessions.at(0).stripSlots.value(0), test::kPlayer) << "the setups are written on every quit";
}

TEST_F(QuellorAppTest, ThePermissionWindowWatchesTheEngineFromTheStart) {
    // With a PHONES pair every playing application gets a tap.
    addOutputDevice("interface", 8);
    addApp(101, test::kPlayer);
    hardware.io().setCapturePermission(false);
    auto app = make();
    ASSERT_TRUE(app->claimSingleInstance());
    app->build();
    EXPECT_FALSE(app->permissionWindow().window());
    advance(0);
    settle();
    ASSERT_TRUE(app->permissionWindow().window());
    EXPECT_TRUE(app->permissionWindow().window()->isVisible());
}

TEST_F(QuellorAppTest, TheTopBarsSettingsButtonOpensThePanelWithItsEnginePages) {
    auto app = make();
    ASSERT_TRUE(app->claimSingleInstance());
    app->build();
    app->mainWindow().show();
    MainWindowView* view = app->mainWindowView();
    ASSERT_TRUE(view);
    auto* button = view->findChild<QAbstractButton*>("console-settings");
    ASSERT_TRUE(button);
    button->click();
    SettingsWindowView* settings = view->settingsWindow();
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->currentTab(), SettingsTab::General);
    EXPECT_EQ(settings->page(SettingsTab::General)->objectName(), "settings-general");
    EXPECT_EQ(settings->page(SettingsTab::Audio)->objectName(), "settings-audio");
    EXPECT_EQ(settings->page(SettingsTab::IPhone)->objectName(), "settings-companion");
    QTest::keyClick(settings, Qt::Key_Escape);
    EXPECT_FALSE(settings->isVisible());
    EXPECT_FALSE(view->sheets().showSettings);
}

// The keyboard reaches the whole window: the menu bar with Alt and a menu's letter or F10, and Tab
// walks the sources column, the console's top bar and then the strips, as a user reads the window.
TEST_F(QuellorAppTest, TheMenuBarOpensFromTheKeyboardAndTabWalksTheWindowInReadingOrder) {
    auto app = make();
    ASSERT_TRUE(app->claimSingleInstance());
    app->build();
    std::vector<QWidget*> focused;
    const QMetaObject::Connection follow =
        QObject::connect(qApp, &QApplication::focusChanged, app.get(), [&](QWidget*, QWidget* now) { focused.push_back(now); });
    app->mainWindow().show();
    QMainWindow* window = app->mainWindow().window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The window opens with the focus on its first control, the first stop of Tab's walk below,
    // and on nothing before it: a screen reader hears that control once, and last.
    QWidget* opening = QApplication::focusWidget();
    ASSERT_TRUE(opening);
    EXPECT_EQ(focused, std::vector<QWidget*>({opening}));
    QObject::disconnect(follow);
    EXPECT_TRUE(app->mainWindowView()->sourcesContent()->isAncestorOf(opening)) << opening->objectName().toStdString();
    EXPECT_TRUE(opening->focusPolicy() & Qt::TabFocus) << opening->objectName().toStdString();
    QMenuBar* bar = window->menuBar();
    QStringList titles;
    for (QAction* menu : bar->actions()) titles << menu->text();
    EXPECT_EQ(titles, QStringList({"&Quellor", "&File"})) << "Alt and the underlined letter open them";
    auto* f10 = bar->findChild<QShortcut*>("menu-bar-shortcut");
    ASSERT_TRUE(f10);
    EXPECT_EQ(f10->key(), QKeySequence(Qt::Key_F10));
    emit f10->activated();
    EXPECT_EQ(bar->activeAction(), bar->actions().first());
    if (QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) open->close();

    MainWindowView* view = app->mainWindowView();
    QWidget* sources = view->sourcesContent();
    QWidget* topBar = view->findChild<QWidget*>("console-top-bar");
    QWidget* console = view->findChild<QWidget*>("console-pane");
    ASSERT_TRUE(sources && topBar && console);
    // Each stop's part of the window: 0 sources, 1 top bar, 2 console.
    auto part = [&](QWidget* w) { return sources->isAncestorOf(w) ? 0 : topBar->isAncestorOf(w) ? 1 : console->isAncestorOf(w) ? 2 : -1; };
    // Tab walks round from the first control back to it.
    std::vector<int> parts{part(opening)};
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        if (now == opening) break;
        ASSERT_LT(step, 199) << "Tab comes round to the first control";
        EXPECT_TRUE(now->isVisible()) << now->objectName().toStdString();
        EXPECT_FALSE(now->accessibleName().isEmpty()) << "a name for " << now->metaObject()->className() << " "
                                                       << now->objectName().toStdString();
        parts.push_back(part(now));
    }
    EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << "sources, then the top bar, then the strips";
    EXPECT_EQ(parts.front(), 0);
    EXPECT_EQ(parts.back(), 2);
    EXPECT_NE(std::find(parts.begin(), parts.end(), 1), parts.end());
}

// The settings window from the keyboard: on each tab, Tab goes round every control of the window
// (its tab buttons, the page, Done) and each one says what it is to a screen reader.
TEST_F(QuellorAppTest, EverySettingsTabIsWalkedByTabAndEveryStopHasAName) {
    addOutputDevice("speakers", 2);
    addOutputDevice("interface", 8);
    addApp(101, test::kPlayer);
    // The devices tab comes with the remote side, whose MIDI mappings its rows show.
    FakeMIDIService midi;
    MIDIService::install(&midi);
    defaults().setBool("oscEnabled", false);
    RemoteServices remoteServices(QHostAddress::LocalHost);
    auto app = std::make_unique<QuellorApp>(QuellorApp::Services{
        defaults(), MixerEngine::Platform{running, bluetooth, [](std::function<void()> job) { job(); }, &remoteServices},
        recorder, dir.filePath("sessions.json"), dir.path(), &remoteServices, nullptr, dir.filePath("autostart/quellor.desktop")});
    const auto uninstall = qScopeGuard([&] {
        app.reset();
        MIDIService::install(nullptr);
    });
    ASSERT_TRUE(app->claimSingleInstance());
    app->build();
    advance(0);
    settle();
    app->mainWindow().show();
    auto* button = app->mainWindowView()->findChild<QAbstractButton*>("console-settings");
    ASSERT_TRUE(button);
    button->click();
    SettingsWindowView* settings = app->mainWindowView()->settingsWindow();
    ASSERT_TRUE(settings->isVisible());
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    for (SettingsTab tab : kAllSettingsTabs) {
        settings->selectTab(tab);
        settings->tabButton(tab)->setFocus(Qt::TabFocusReason);
        QWidget* page = settings->page(tab);
        SCOPED_TRACE(page->objectName().toStdString());
        int onPage = 0;
        QStringList unnamed, names;
        for (int step = 0; step < 200; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_TRUE(now);
            if (now == settings->tabButton(tab)) break;
            ASSERT_LT(step, 199) << "Tab comes round";
            EXPECT_TRUE(now->isVisible());
            onPage += page->isAncestorOf(now);
            // A name says what the control is: words (not a bare number), and no two alike.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(now);
            const QString name = face ? face->text(QAccessible::Name).trimmed() : QString();
            if (!name.contains(QRegularExpression("[A-Za-z]")))
                unnamed << QString("%1 %2").arg(now->metaObject()->className(), now->objectName());
            EXPECT_FALSE(names.contains(name)) << "twice: " << name.toStdString();
            names << name;
        }
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
        EXPECT_GT(onPage, 0) << "the page's own controls";
    }
}
