// What the user is told about work that could not be kept where it belongs: the decisions, fed by
// the real setup manager and by the recorder's reports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "FakeSessionEngine.h"
#include "TestEnvironment.h"
#include "app/UserNotices.h"
#include "base/UserDefaults.h"
#include "setups/SessionManager.h"

namespace quellor {
namespace {

using Kind = UserNotices::Kind;

class UserNoticesTest : public test::QuellorTest {
protected:
    UserNoticesTest() {
        engine.devices = {{7, "USB-1"}};
        engine.defaultDeviceID = 7;
        EXPECT_TRUE(dir.isValid());
        // The Quellor folder must exist before any test writes its files into it.
        EXPECT_TRUE(QDir().mkpath(folder()));
    }
    QString folder() const { return dir.filePath("Quellor"); }
    QString path() const { return folder() + "/sessions.json"; }
    // A failing ASSERT returns only from this helper, so the calling test goes on and the
    // expectations after it show the failure.
    static void write(const QString& p, const QByteArray& data) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Each call is a new start: a new SessionManager reads whatever is at path() then.
    std::unique_ptr<SessionManager> start() { return std::make_unique<SessionManager>(engine, MixSessionStore(path())); }

    QTemporaryDir dir;
    test::FakeSessionEngine engine;
    UserNotices notices;
};

TEST_F(UserNoticesTest, UnreadableSetupsFilesAreToldWithWhereTheyWereKept) {
    struct Case {
        const char* name;
        QByteArray file;  // null: none; "->": a link to a file that does not exist
        bool backupReads;
        QString detail;
        QString title = "Your setups could not be read";
    };
    MixSession good;
    good.name = "Evening";
    // One setup named Evening, encoded as the store writes it, so a backup holding it reads.
    const QByteArray readable = *MixSessionStore::encode(MixSessionFile{good.id, {good}});
    // Notices show paths with native separators, so the expected texts build them the same way.
    const QString kept = QDir::toNativeSeparators(path() + ".unreadable");
    const QString keptBackup = QDir::toNativeSeparators(path() + ".bak.unreadable");
    // In a folder that is never made, so a link to it leads to no file.
    const QString gone = dir.filePath("gone/sessions.json");
    // The cases are trouble with the file itself, with and without a readable backup, then an
    // emptied file, a missing file and a link to nothing. Only the emptied case has its own title.
    const Case cases[] = {
        {"both unreadable", "{ not json", false,
         "Quellor started with a new setup. The unreadable files were kept as " + kept + " and " + keptBackup + "."},
        {"backup loaded", "{ not json", true, "Quellor opened their backup copy. The unreadable file was kept as " + kept + "."},
        {"emptied, backup loaded", R"({"sessions": []})", true,
         "Quellor opened their backup copy. The emptied file was kept as " + kept + ".", "Your setups file was emptied"},
        {"missing, backup loaded", {}, true, "Quellor found no setups file and opened its backup copy."},
        {"a link to nothing, backup loaded", "->", true,
         QDir::toNativeSeparators(path()) + " is a link to " + QDir::toNativeSeparators(gone) +
             ", which does not exist. Quellor opened their backup copy."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder; System is listed along with Files so that a link
        // to nothing left by the link case is removed too.
        for (const QString& name : QDir(folder()).entryList(QDir::Files | QDir::System)) QFile::remove(folder() + "/" + name);
        // QFile::link(target, name) makes path() a link whose target, gone, does not exist.
        if (c.file == "->") ASSERT_TRUE(QFile::link(gone, path()));
        else if (!c.file.isNull()) write(path(), c.file);
        // A backup is always there. When it should not read, it holds bytes that are not an
        // encoded setups file.
        write(path() + ".bak", c.backupReads ? readable : QByteArray("\x01\x02"));
        // A new UserNotices per case, so each sees only its own start.
        UserNotices told;
        auto sessions = start();
        // The start's writes are waited for before the notices read what it found.
        sessions->waitForWrites();
        told.follow(*sessions);
        // Only the first notice is checked; a case may give more.
        ASSERT_GE(told.notices().size(), 1u);
        EXPECT_EQ(told.notices()[0].kind, Kind::SetupsSetAside);
        EXPECT_EQ(told.notices()[0].title, c.title);
        EXPECT_EQ(told.notices()[0].detail, c.detail);
    }

    // Nothing to tell on a first start or after a clean one.
    for (const QString& name : QDir(folder()).entryList(QDir::Files | QDir::System)) QFile::remove(folder() + "/" + name);
    // The first run starts in an empty folder and the second finds what the first left, so the
    // loop covers both a first start and a clean one.
    for (int run = 0; run < 2; ++run) {
        UserNotices told;
        auto sessions = start();
        told.follow(*sessions);
        EXPECT_TRUE(told.notices().empty());
    }
}

// Damaged or lost settings are told where the setups' notices are: what was damaged, where it was
// kept, what came back, and what follows from a loss (new companion codes, no pruning).
TEST_F(UserNoticesTest, UnreadableOrLostSettingsAreToldWithWhatCameBack) {
    // The settings file and its backup sit in the same Quellor folder as the setups.
    const QString settings = folder() + "/defaults.json", backup = settings + ".bak";
    const QString kept = QDir::toNativeSeparators(settings + ".unreadable");
    const QString keptBackup = QDir::toNativeSeparators(backup + ".unreadable");
    // Holds both keys the UserDefaults below is given as its pairing keys.
    const QByteArray paired = R"({"companionPairingPIN": "482913", "oscControlPassword": "104729"})";
    struct Case {
        const char* name;
        QByteArray file, backup;  // empty: none
        QString detail;           // empty: no notice
        // Whether a setups file exists beside the settings; it decides how a missing settings file
        // is told.
        bool setupsExist = false;
        QString title = "Your settings could not be read";
    };
    // Cases where a notice is due have a detail. The last two, a clean start and a first start,
    // expect none.
    const Case cases[] = {
        {"emptied, the backup reads", "{}", paired,
         "Quellor opened their backup copy and took your mix from the current setup. The emptied file was kept as " +
             kept + ". No old recording is deleted until the recording cap is set again.",
         false, "Your settings file was emptied"},
        {"missing while the setups are there", "", "",
         "Quellor found no settings file although it has your setups, started with default settings and took your "
         "mix from the current setup. The companion must be paired again: its pairing code and control password are "
         "new. No old recording is deleted until the recording cap is set again.",
         true},
        {"the backup reads", "{ trunc", "{\"oscPort\": 9100}",
         "Quellor opened their backup copy and took your mix from the current setup. The unreadable file was "
         "kept as " + kept + ". No old recording is deleted until the recording cap is set again."},
        {"the file missing, the backup reads", "", "{\"oscPort\": 9100}",
         "Quellor found no settings file, opened its backup copy and took your mix from the current setup. No old "
         "recording is deleted until the recording cap is set again."},
        {"both damaged", "{ trunc", "[]",
         "Quellor started with default settings and took your mix from the current setup. The unreadable files "
         "were kept as " + kept + " and " + keptBackup +
             ". The companion must be paired again: its pairing code and control password are new. No old "
             "recording is deleted until the recording cap is set again."},
        {"a clean start", "{\"oscPort\": 9100}", "", ""},
        {"a first start", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the files of the case before.
        for (const QString& name : QDir(folder()).entryList(QDir::Files)) QFile::remove(folder() + "/" + name);
        if (!c.file.isEmpty()) write(settings, c.file);
        if (!c.backup.isEmpty()) write(backup, c.backup);
        // An empty object at path() stands for setups that are there.
        if (c.setupsExist) write(path(), "{}");
        // Built with the pairing keys and the setups path; the case with setups there shows that a
        // missing settings file beside them is told as lost and not as a first start.
        UserDefaults stored(settings, {{"companionPairingPIN", "oscControlPassword"}, {path()}});
        UserNotices told;
        told.follow(stored);
        // An empty detail means no notice at all.
        if (c.detail.isEmpty()) {
            EXPECT_TRUE(told.notices().empty());
            continue;
        }
        ASSERT_EQ(told.notices().size(), 1u);
        EXPECT_EQ(told.notices()[0].kind, Kind::SettingsSetAside);
        EXPECT_EQ(told.notices()[0].title, c.title);
        EXPECT_EQ(told.notices()[0].detail, c.detail);
    }
}

// What the start found of the settings and of the setups is told together, so that nothing said of
// one file contradicts what is said of the other: the mix comes from the current setup only when
// the setups were read, and when both files had trouble one notice says what became of each.
// Settings that lacked the mix, or held no usable code, are told too.
TEST_F(UserNoticesTest, WhatTheStartFoundIsToldWithoutContradiction) {
    const QString settings = folder() + "/defaults.json";
    const QString kept = QDir::toNativeSeparators(path() + ".unreadable");
    const QString keptSettings = QDir::toNativeSeparators(settings + ".unreadable");
    MixSession good;
    good.name = "Evening";
    // Readable setups, used both for setups files and for their backups.
    const QByteArray readable = *MixSessionStore::encode(MixSessionFile{good.id, {good}});
    const QByteArray paired = R"({"companionPairingPIN": "482913", "oscControlPassword": "104729"})";
    struct Case {
        const char* name;
        QByteArray settingsFile, settingsBackup, setupsFile;  // null: none
        // Passed with the settings as they stand here; cases that list applications expect them
        // named in the detail.
        UserNotices::SettingsFindings findings;
        Kind kind;
        QString title, detail;
        // Null by default, so most cases write no setups backup; only the case read from its
        // backup sets it.
        QByteArray setupsBackup = {};
    };
    const QString keptSetups = QDir::toNativeSeparators(path() + ".unreadable");
    // Every case ends in exactly one notice. For five applications the detail names the first
    // three and counts the rest, 5 − 3 = 2, as "2 more".
    const Case cases[] = {
        {"no settings file, the setups file unreadable", {}, {}, "{ cut", {}, Kind::SettingsAndSetupsSetAside,
         "Your settings and setups could not be read",
         "Quellor found no settings file and started with default settings. Quellor could not read your setups and "
         "started with a new setup. The unreadable file was kept as " + kept + ". The companion must be paired "
         "again: its pairing code and control password are new. No old recording is deleted until the recording cap "
         "is set again."},
        {"both unreadable, the settings' backup reads", "{ cut", paired, "{ cut", {}, Kind::SettingsAndSetupsSetAside,
         "Your settings and setups could not be read",
         "Quellor opened the backup copy of your settings. Quellor could not read your setups and started with a new "
         "setup. The unreadable files were kept as " + keptSettings + " and " + kept + ". No old recording is deleted "
         "until the recording cap is set again."},
        {"the settings lost, no setups at all", "{ cut", "[", {}, {}, Kind::SettingsSetAside,
         "Your settings could not be read",
         "Quellor started with default settings. The unreadable files were kept as " + keptSettings + " and " +
             QDir::toNativeSeparators(settings + ".bak.unreadable") + ". The companion must be paired again: its "
             "pairing code and control password are new. No old recording is deleted until the recording cap is set "
             "again."},
        {"the settings lacked the mix the setup holds", paired, {}, readable,
         {{{"com.example.tone-a"}, true, false, false, true}, false, false}, Kind::SettingsSetAside,
         "Your settings had lost your mix",
         "Quellor took your mix from the current setup, which holds more of it than your settings did. No old "
         "recording is deleted until the recording cap is set again."},
        // Only what was taken is named: the rest of the mix is the settings' own.
        {"the settings lacked one application's mix and the PHONES level", paired, {}, readable,
         {{{"com.example.tone-b"}, true, false, false, false}, false, false}, Kind::SettingsSetAside,
         "Your settings had lost part of your mix",
         "Your settings lacked the mix of Tone B and the PHONES level; Quellor took them from the current setup. No "
         "old recording is deleted until the recording cap is set again."},
        // Titles say what could not be read: here the setups alone, read from their backup.
        {"the setups read from their backup, the settings lacked one application's mix", paired, {}, "{ cut",
         {{{"com.example.tone-b"}, false, false, false, false}, false, false}, Kind::SettingsAndSetupsSetAside,
         "Your setups could not be read",
         "Quellor opened the backup copy of your setups. Your settings lacked the mix of Tone B; Quellor took it from "
         "the current setup. The unreadable file was kept as " + keptSetups + ". No old recording is deleted until the "
         "recording cap is set again.", readable},
        {"the settings lacked the PHONES level", paired, {}, readable, {{{}, true, false, false, false}, false, false},
         Kind::SettingsSetAside, "Your settings had lost part of your mix",
         "Your settings lacked the PHONES level; Quellor took it from the current setup. No old recording is "
         "deleted until the recording cap is set again."},
        {"the settings lacked many applications, styles and strips", paired, {}, readable,
         {{{"a.one", "a.two", "a.three", "a.four", "a.five"}, false, true, true, false}, false, false},
         Kind::SettingsSetAside, "Your settings had lost part of your mix",
         "Your settings lacked the mix of 5 applications (a.one, a.two, a.three and 2 more), the strips' names and "
         "colours and the console's layout; Quellor took them from the current setup. No old recording is deleted "
         "until the recording cap is set again."},
        {"no usable pairing code", paired, {}, readable, {{}, true, false}, Kind::SettingsSetAside,
         "The companion must be paired again",
         "Your settings held no code Quellor could use. The companion must be paired again: its pairing code is new."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : QDir(folder()).entryList(QDir::Files)) QFile::remove(folder() + "/" + name);
        // Null fields write no file. settingsFile and setupsFile are the main files, and the other
        // two fields are their backups.
        if (!c.settingsFile.isNull()) write(settings, c.settingsFile);
        if (!c.settingsBackup.isNull()) write(settings + ".bak", c.settingsBackup);
        if (!c.setupsFile.isNull()) write(path(), c.setupsFile);
        if (!c.setupsBackup.isNull()) write(path() + ".bak", c.setupsBackup);
        // The settings are read before the setups manager starts.
        UserDefaults stored(settings, {{"companionPairingPIN", "oscControlPassword"}, {path()}});
        auto sessions = start();
        sessions->waitForWrites();
        UserNotices told;
        // Only tone-b has a name; every other id is shown as it stands, as the a.one list shows.
        told.setApplicationNames([](const QString& id) { return id == "com.example.tone-b" ? "Tone B" : id; });
        // The settings are followed first, with the findings, then the setups; together the two
        // reports end in one notice.
        told.follow(stored, c.findings);
        told.follow(*sessions);
        ASSERT_EQ(told.notices().size(), 1u);
        EXPECT_EQ(told.notices()[0].kind, c.kind);
        EXPECT_EQ(told.notices()[0].title, c.title);
        EXPECT_EQ(told.notices()[0].detail, c.detail);
    }
}

// Applications are named as the window names them, and named again once their names are known (the
// application starts after the notice was told, a strip is renamed): a notice still up says the new
// names; a dismissed one stays away.
TEST_F(UserNoticesTest, ApplicationsAreNamedAsTheWindowNamesThem) {
    // names is filled in as the test goes; until an id is in it, the lookup gives "Tone-b".
    std::map<QString, QString> names;
    notices.setApplicationNames([&](const QString& id) { return names.count(id) ? names.at(id) : "Tone-b"; });
    // Told directly, without any settings file; the findings list tone-b.
    notices.settingsAtStart({}, false, false, {{{"com.example.tone-b"}, false, false, false, false}, false, false});
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_TRUE(notices.notices()[0].detail.startsWith("Your settings lacked the mix of Tone-b;"));
    // Made after the first notice, so it counts only what the renames cause.
    QSignalSpy changed(&notices, &UserNotices::changed);
    names["com.example.tone-b"] = "Tone B";
    // The names are asked again and the notice still up is rewritten.
    notices.applicationNamesChanged();
    EXPECT_TRUE(notices.notices()[0].detail.startsWith("Your settings lacked the mix of Tone B;"));
    EXPECT_EQ(changed.size(), 1);
    // The same names as before: no rewrite and no signal.
    notices.applicationNamesChanged();  // nothing new
    EXPECT_EQ(changed.size(), 1);

    // After a dismissal, a rename brings nothing back.
    notices.dismiss(Kind::SettingsSetAside);
    names["com.example.tone-b"] = "Synth";
    notices.applicationNamesChanged();
    EXPECT_TRUE(notices.notices().empty());
}

// A settings or setups file that cannot be saved (a link to a folder that is gone, a folder that is
// a file) is told at start, in the log and on screen, not at the first save; a save that succeeds
// once the path is mended takes the notice down.
TEST_F(UserNoticesTest, SettingsAndSetupsThatCannotBeSavedAreToldAtStart) {
    // A folder that is never made: each file is a link into it.
    const QString gone = dir.filePath("gone/away");
    const QString settings = folder() + "/defaults.json";
    ASSERT_TRUE(QFile::link(gone + "/defaults.json", settings));
    ASSERT_TRUE(QFile::link(gone + "/sessions.json", path()));
    // Built from the path alone, without pairing keys or a setups path.
    UserDefaults stored(settings);
    auto sessions = start();
    sessions->waitForWrites();
    UserNotices told;
    told.follow(stored);
    // Both are followed before any save, so the failures are told at start.
    told.follow(*sessions);
    // Each file is told as a link to nothing, what the start did without it (in one notice), and
    // that it cannot be saved.
    ASSERT_EQ(told.notices().size(), 3u);
    EXPECT_EQ(told.notices()[0].kind, Kind::SettingsNotSaved);
    EXPECT_EQ(told.notices()[0].title, "Your settings cannot be saved");
    // The detail names the link's target, not the link, with the system's error text.
    EXPECT_EQ(told.notices()[0].detail, gone + "/defaults.json: No such file or directory. Quellor keeps them and "
                                                "saves them as soon as it can.");
    EXPECT_EQ(told.notices()[1].kind, Kind::SettingsAndSetupsSetAside);
    EXPECT_EQ(told.notices()[1].detail,
              settings + " is a link to " + gone + "/defaults.json, which does not exist. Quellor could not read your "
              "settings and started with default settings. " + path() + " is a link to " + gone +
              "/sessions.json, which does not exist. Quellor could not read your setups and started with a new setup. "
              "The companion must be paired again: its pairing code and control password are new. No old recording "
              "is deleted until the recording cap is set again.");
    EXPECT_EQ(told.notices()[2].kind, Kind::SetupsNotSaved);
    // The log says the same: the failed save of the settings and, for each file, the link to
    // nothing.
    EXPECT_TRUE(logs.containsText("Cannot save the user defaults: " + gone + "/defaults.json: "));
    EXPECT_TRUE(logs.containsText("The defaults file " + settings + " is a link to " + gone +
                                  "/defaults.json, which does not exist"));
    EXPECT_TRUE(logs.containsText("Setups file " + path() + " is a link to " + gone + "/sessions.json, which does not exist"));

    ASSERT_TRUE(QDir().mkpath(gone));  // mended: the next save goes through the link and the notice goes
    stored.setInteger("oscPort", 9100);
    // Saving now succeeds through the link.
    EXPECT_TRUE(stored.flush());
    // Only the settings' save notice goes. The combined notice stays, and the setups, still
    // unsaved, keep theirs at index 1.
    ASSERT_EQ(told.notices().size(), 2u);
    EXPECT_EQ(told.notices()[1].kind, Kind::SetupsNotSaved);
}

// A save that fails on every change (a folder that cannot take the file) is told once; a dismissed
// notice stays away while the failure lasts; a save that succeeds again takes the notice down, and
// the next failure is told again.
TEST_F(UserNoticesTest, ASaveFailingOnEveryChangeIsToldOnceUntilItRecovers) {
    auto sessions = start();
    notices.follow(*sessions);
    QSignalSpy changes(&notices, &UserNotices::changed);
    // Replaces the folder with a plain file of the same name, so nothing can be written inside it.
    auto blockFolder = [&] {
        // The setups are written on the writer's thread: none may be under way while the folder goes.
        sessions->waitForWrites();
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        write(folder(), "a file where the folder was");
    };
    // Five captures, each given time past kCaptureSaveDelay to be saved and waited for, so five
    // saves are tried in turn.
    auto saveMany = [&] {
        for (int i = 0; i < 5; ++i) {
            sessions->captureCurrent();
            advance(SessionManager::kCaptureSaveDelay + 0.1);
            sessions->waitForWrites();
        }
    };

    blockFolder();
    saveMany();
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_EQ(notices.notices()[0].kind, Kind::SetupsNotSaved);
    EXPECT_EQ(notices.notices()[0].title, "Your setups cannot be saved");
    EXPECT_TRUE(notices.notices()[0].detail.startsWith(path())) << qPrintable(notices.notices()[0].detail);
    EXPECT_TRUE(notices.notices()[0].detail.endsWith("Quellor keeps them and saves them as soon as it can."));
    // Five failed saves, one signal.
    EXPECT_EQ(changes.count(), 1);

    // The dismissal holds through five more failures.
    notices.dismiss(Kind::SetupsNotSaved);
    saveMany();
    notices.setupsSaveFailing(true, sessions->saveError());  // the same news again
    EXPECT_TRUE(notices.notices().empty());

    // Removing the file frees the folder's name for the next saves.
    ASSERT_TRUE(QFile::remove(folder()));
    saveMany();  // saved again: nothing to show, and the episode is over
    // A save that succeeds clears saveFailing.
    EXPECT_FALSE(sessions->saveFailing());
    // Blocked again after the recovery, so this is a new episode.
    blockFolder();
    saveMany();
    // Told again: the earlier dismissal does not hold for a new failure.
    EXPECT_EQ(notices.notices().size(), 1u);

    ASSERT_TRUE(QFile::remove(folder()));
    saveMany();
    EXPECT_TRUE(notices.notices().empty());  // recovered: the notice goes by itself
}

// A backup copy that cannot be written (a folder holds its name) is told once for each file, however
// many saves find it so; its notice goes once a backup is written again, and a new failure is told
// again.
TEST_F(UserNoticesTest, ABackupThatCannotBeWrittenIsToldOnceUntilOneIsWritten) {
    // The settings are saved once so a settings file exists, and the setups manager starts, before
    // the notices follow both.
    const QString settingsPath = folder() + "/defaults.json";
    UserDefaults settings(settingsPath);
    settings.setInteger("oscPort", 9100);
    ASSERT_TRUE(settings.flush());
    auto sessions = start();
    sessions->waitForWrites();
    notices.follow(settings);
    notices.follow(*sessions);
    // Nothing to tell before the backups are blocked.
    ASSERT_TRUE(notices.notices().empty());
    const QStringList backups = {settingsPath + ".bak", path() + ".bak"};
    // Each backup file is removed, and a folder with something in it takes its name.
    auto block = [&] {
        for (const QString& backup : backups) {
            QFile::remove(backup);
            ASSERT_TRUE(QDir().mkpath(backup + "/in the way"));
        }
    };
    // A different port each time, 9101, 9102 and so on, so every flush has a change to write; each
    // capture is then saved and waited for.
    auto saveBoth = [&](int times) {
        for (int i = 0; i < times; ++i) {
            settings.setInteger("oscPort", 9101 + i);
            ASSERT_TRUE(settings.flush());
            sessions->captureCurrent();
            advance(SessionManager::kCaptureSaveDelay + 0.1);
            sessions->waitForWrites();
        }
    };

    block();
    // Three rounds of saves, yet each backup failure is told and logged once.
    saveBoth(3);
    ASSERT_EQ(notices.notices().size(), 2u);
    EXPECT_EQ(notices.notices()[0].kind, Kind::SettingsBackupNotSaved);
    EXPECT_EQ(notices.notices()[0].title, "The backup copy of your settings cannot be saved");
    EXPECT_EQ(notices.notices()[0].detail, backups[0] + ": Is a directory. Your settings are saved; Quellor keeps no "
                                                        "backup copy of them while a folder has its name, and leaves "
                                                        "the folder as it is.");
    EXPECT_EQ(notices.notices()[1].kind, Kind::SetupsBackupNotSaved);
    EXPECT_EQ(notices.notices()[1].title, "The backup copy of your setups cannot be saved");
    EXPECT_EQ(notices.notices()[1].detail, backups[1] + ": Is a directory. Your setups are saved; Quellor keeps no "
                                                        "backup copy of them while a folder has its name, and leaves "
                                                        "the folder as it is.");
    EXPECT_EQ(logs.count("Cannot save the backup of the user defaults: " + backups[0] + ": Is a directory"), 1);
    EXPECT_EQ(logs.count("Cannot save the backup of the setups file: " + backups[1] + ": Is a directory"), 1);
    // The main files are still saved; only the backups fail.
    EXPECT_FALSE(settings.saveFailing());
    EXPECT_FALSE(sessions->saveFailing());

    // Both are dismissed, and two more failing rounds bring nothing back.
    notices.dismiss(Kind::SettingsBackupNotSaved);
    notices.dismiss(Kind::SetupsBackupNotSaved);
    saveBoth(2);
    EXPECT_TRUE(notices.notices().empty()) << "told once";

    // With the folders gone, the next round writes both backups, which clears the failures and
    // logs the recovery.
    for (const QString& backup : backups) ASSERT_TRUE(QDir(backup).removeRecursively());
    saveBoth(1);
    EXPECT_FALSE(settings.backupFailing());
    EXPECT_FALSE(sessions->backupFailing());
    EXPECT_TRUE(logs.containsText("Saved the backup of the user defaults again"));
    EXPECT_TRUE(logs.containsText("Saved the backup of the setups file again"));
    // Blocked again after a recovery, the failure counts as new.
    block();
    saveBoth(1);
    EXPECT_EQ(notices.notices().size(), 2u) << "a new failure is told again";
    for (const QString& backup : backups) ASSERT_TRUE(QDir(backup).removeRecursively());
    saveBoth(1);
    EXPECT_TRUE(notices.notices().empty()) << "written again: the notices go by themselves";
}

// A settings or setups folder that stays open to other users is told in the window, with what the
// user can do about it: another user's, or one on a read-only mount.
TEST_F(UserNoticesTest, AFolderThatStaysOpenToOthersIsToldWithWhatToDo) {
    // The second field picks between "The folder" and "The file" in the text, and the mode is
    // shown in octal. The first entry is told as another user's folder.
    const StillOpen theirs{"/home/ann/.config/Quellor", true, 0777, true, "Operation not permitted"};
    const StillOpen readOnly{"/mnt/dotfiles/quellor", true, 0775, false, "Read-only file system"};
    const StillOpen file{"/mnt/dotfiles/quellor/sessions.json", false, 0666, false, "Read-only file system"};
    const QString theirsSaid = "The folder /home/ann/.config/Quellor belongs to another user, who can read and replace "
                               "what Quellor keeps in it: move it away and Quellor makes one of your own at its next "
                               "start, or have its owner give it to you.";
    // Said only while the settings are among what is open.
    const QString stake = "Your settings hold the companion's pairing code and the control password.";
    // The settings alone: one notice.
    notices.settingsOpenToOthers({theirs});
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_EQ(notices.notices()[0].kind, Kind::OpenToOthers);
    EXPECT_EQ(notices.notices()[0].title, "Your settings are open to other users");
    EXPECT_EQ(notices.notices()[0].detail, theirsSaid + " " + stake);

    // The setups join the same notice. Their entries come after the settings', with chmod 700 for
    // the folder and 600 for the file, and the stake ends the detail.
    notices.setupsOpenToOthers({readOnly, file});
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_EQ(notices.notices()[0].title, "Your settings and setups are open to other users");
    EXPECT_EQ(notices.notices()[0].detail,
              theirsSaid +
                  " The folder /mnt/dotfiles/quellor is open to other users (mode 0775) and could not be made private "
                  "(Read-only file system): make it yours alone with chmod 700 where it can be changed (on a writable "
                  "mount), then start Quellor again. The file /mnt/dotfiles/quellor/sessions.json is open to other "
                  "users (mode 0666) and could not be made private (Read-only file system): make it yours alone with "
                  "chmod 600 where it can be changed (on a writable mount). " + stake);

    // Both folders lead to one: it is told once.
    notices.settingsOpenToOthers({readOnly});
    // The folder already told for the setups is not told a second time.
    EXPECT_EQ(notices.notices()[0].detail.count("The folder /mnt/dotfiles/quellor "), 1);

    // An empty list takes the settings out: the title turns to the setups alone and the stake
    // goes.
    notices.settingsOpenToOthers({});
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_EQ(notices.notices()[0].title, "Your setups are open to other users");
    EXPECT_FALSE(notices.notices()[0].detail.contains(stake));
    // With both lists empty, the notice goes.
    notices.setupsOpenToOthers({});
    EXPECT_TRUE(notices.notices().empty());
}

TEST_F(UserNoticesTest, ARecordingWhoseFolderVanishedIsToldWhereItWasKeptOrThatItWasLost) {
    // A path in a folder that is gone.
    const QString lost = "/music/gone/Quellor 2024-05-01 10-00-00.wav";
    struct Step {
        RecordingLane::Rescue report;
        const char* title;
        QString detail;
    };
    // Three reports for one recording: no file yet, then kept elsewhere, then lost. Each replaces
    // the notice before it.
    const Step steps[] = {
        {{1, lost, {}, false},
         "A recording's folder disappeared",
         "No file can be made to keep " + lost + " yet; Quellor keeps recording and saves the take as soon as it can."},
        {{1, lost, "/home/me/Quellor 2024-05-01 10-00-00.wav", false},
         "A recording's folder disappeared",
         "The take was kept in /home/me/Quellor 2024-05-01 10-00-00.wav."},
        {{2, lost, {}, true},
         "A recording was lost",
         "The folder of " + lost + " disappeared and no other file could be made to keep the take."},
    };
    QSignalSpy changes(&notices, &UserNotices::changed);
    for (const auto& step : steps) {
        notices.recordingRescued(step.report);
        notices.recordingRescued(step.report);  // the same news twice is told once
        ASSERT_EQ(notices.notices().size(), 1u);
        EXPECT_EQ(notices.notices()[0].kind, Kind::RecordingVanished);
        EXPECT_EQ(notices.notices()[0].title, step.title);
        EXPECT_EQ(notices.notices()[0].detail, step.detail);
    }
    // Six reports, three signals: a repeat changes nothing.
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(UserNoticesTest, ARecordingCutShortSaysHowMuchWasKeptAndWhere) {
    const QString path = "/music/Quellor 2024-05-01 10-00-00.wav";
    // Under a minute, one decimal is shown, so 1.84 becomes "1.8 s". 125.2 is 2 minutes and 5
    // seconds, shown with two second digits as "2 min 05 s".
    const std::pair<double, const char*> cases[] = {{1.84, "1.8 s"}, {125.2, "2 min 05 s"}};
    for (const auto& [seconds, shown] : cases) {
        // A second cut replaces the first, so there is still one notice.
        notices.recordingCutShort(path, seconds);
        ASSERT_EQ(notices.notices().size(), 1u);
        EXPECT_EQ(notices.notices()[0].kind, Kind::RecordingCutShort);
        EXPECT_EQ(notices.notices()[0].title, "A recording was cut short");
        EXPECT_EQ(notices.notices()[0].detail,
                  QString("The recording could not be written any further (is the disk full?). Its first %1 were kept "
                          "in %2.")
                      .arg(shown, path));
    }
}

TEST_F(UserNoticesTest, ASetupsOrSettingsFileDamagedWhileRunningIsToldWhereItWasKept) {
    // The setups manager starts first, then the settings are saved once.
    auto manager = start();
    UserDefaults settings(folder() + "/defaults.json");
    settings.setInteger("oscPort", 9100);
    ASSERT_TRUE(settings.flush());
    notices.follow(*manager);
    notices.follow(settings);
    manager->waitForWrites();
    // Ten bytes of each file are kept, and the expected notices show it no longer reads.
    ASSERT_TRUE(QFile(path()).resize(10));
    ASSERT_TRUE(QFile(settings.filePath()).resize(10));
    // The next save of each store is where it finds its file damaged.
    manager->persist();
    manager->waitForWrites();
    settings.setInteger("oscPort", 9200);
    ASSERT_TRUE(settings.flush());
    // The setups notice is at index 0 and the settings notice at 1.
    ASSERT_EQ(notices.notices().size(), 2u);
    const std::pair<const char*, QString> told[] = {{"setups", path()}, {"settings", settings.filePath()}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& [what, file] = told[i];
        EXPECT_EQ(notices.notices()[i].title, QString("Your %1 file was damaged").arg(what));
        EXPECT_EQ(notices.notices()[i].detail,
                  QDir::toNativeSeparators(file) + " no longer read; it was kept as " +
                      QDir::toNativeSeparators(file + ".unreadable") + " and Quellor saved your " + what +
                      " in its place. The backup copy was kept.");
    }
    EXPECT_EQ(notices.notices()[0].kind, Kind::SetupsSetAside);
    EXPECT_EQ(notices.notices()[1].kind, Kind::SettingsSetAside);

    // Damaged again, and the save that finds it fails (a full disk): nothing is in its place yet.
    ASSERT_TRUE(QFile(settings.filePath()).resize(10));
    settings.setInteger("oscPort", 9300);
    {
        // A size limit of 10 bytes holds inside this block, so the flush fails; leaving the block
        // lifts it.
        test::FileSizeLimit full(10);
        EXPECT_FALSE(settings.flush());
    }
    // The damaged file is kept as .unreadable.2, since .unreadable is taken, and the notice says
    // the save is still to come.
    EXPECT_EQ(notices.notices()[1].detail,
              QDir::toNativeSeparators(settings.filePath()) + " no longer read; it was kept as " +
                  QDir::toNativeSeparators(settings.filePath() + ".unreadable.2") +
                  " and Quellor saves your settings in its place as soon as it can. The backup copy was kept.");

    // Emptied: it reads, but holds no setups.
    write(path(), R"({"sessions": []})");
    manager->persist();
    manager->waitForWrites();
    // An emptied file has its own title, and its kept copy also takes the .2 name.
    EXPECT_EQ(notices.notices()[0].title, "Your setups file was emptied");
    EXPECT_EQ(notices.notices()[0].detail,
              QDir::toNativeSeparators(path()) + " had been emptied; it was kept as " +
                  QDir::toNativeSeparators(path() + ".unreadable.2") +
                  " and Quellor saved your setups in its place. The backup copy was kept.");
}

// A folder that has the name of a settings or setups file, or of its backup, is the user's: a start
// neither reads nor moves it, and tells what cannot be kept in its place (the backup from the start,
// as a backup that fails is told). A file that is a link round in a loop is told as such.
TEST_F(UserNoticesTest, AFolderWhereAFileBelongsIsLeftAsItIsAndALinkLoopIsToldAsOne) {
    const QString settingsPath = folder() + "/defaults.json";
    const QByteArray paired = R"({"companionPairingPIN": "482913", "oscControlPassword": "104729"})";
    MixSession good;
    good.name = "Evening";
    const QByteArray readable = *MixSessionStore::encode(MixSessionFile{good.id, {good}});
    // Each case starts from an empty Quellor folder.
    auto afresh = [&] {
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder()));
    };
    auto native = [](const QString& p) { return QDir::toNativeSeparators(p); };
    // Something of the user's in a folder of that name.
    auto makeFolder = [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p + "/the user's")); };
    // The user's content is still there, and nothing was moved aside as unreadable.
    auto leftAsItIs = [](const QString& p) {
        EXPECT_TRUE(QFileInfo::exists(p + "/the user's")) << p.toStdString();
        EXPECT_FALSE(QFileInfo::exists(p + ".unreadable")) << p.toStdString();
    };

    // The backups are folders: both files read, and both backups are told at once.
    afresh();
    // Both main files read; only their backups are folders.
    write(settingsPath, paired);
    write(path(), readable);
    const QStringList backups = {settingsPath + ".bak", path() + ".bak"};
    for (const QString& backup : backups) makeFolder(backup);
    {
        UserDefaults settings(settingsPath);
        auto sessions = start();
        sessions->waitForWrites();
        UserNotices told;
        told.follow(settings);
        told.follow(*sessions);
        ASSERT_EQ(told.notices().size(), 2u);
        EXPECT_EQ(told.notices()[0].kind, Kind::SettingsBackupNotSaved);
        EXPECT_EQ(told.notices()[0].detail, backups[0] + ": Is a directory. Your settings are saved; Quellor keeps no "
                                                         "backup copy of them while a folder has its name, and leaves "
                                                         "the folder as it is.");
        EXPECT_EQ(told.notices()[1].kind, Kind::SetupsBackupNotSaved);
        EXPECT_EQ(told.notices()[1].detail, backups[1] + ": Is a directory. Your setups are saved; Quellor keeps no "
                                                         "backup copy of them while a folder has its name, and leaves "
                                                         "the folder as it is.");
        // Saves go on beside them.
        settings.setInteger("oscPort", 9101);
        // The main saves still succeed with the backups blocked.
        EXPECT_TRUE(settings.flush());
        sessions->captureCurrent();
        sessions->flush();
        EXPECT_FALSE(sessions->saveFailing());
    }
    for (const QString& backup : backups) leftAsItIs(backup);
    // Each blocked backup is logged once.
    EXPECT_EQ(logs.count("The backup of the defaults file, " + backups[0] +
                         ", is a folder; it is left as it is, and no backup copy is kept while it is there"),
              1);
    EXPECT_EQ(logs.count("The backup of the setups file, " + backups[1] +
                         ", is a folder; it is left as it is, and no backup copy is kept while it is there"),
              1);

    // A file itself is a folder, or a link round in a loop (to a link back to it); its backup reads.
    struct Case {
        const char* name;
        bool settingsFile;  // else the setups file
        bool loop;          // else a folder
        Kind kind;
        QString detail;
    };
    // The second name in each loop: the file links to it and it links back to the file.
    const QString settingsLink = settingsPath + ".link", setupsLink = path() + ".link";
    const QString settingsOpened =
        "Quellor opened their backup copy and took your mix from the current setup. No old recording is deleted "
        "until the recording cap is set again.";
    const Case cases[] = {
        {"the settings file is a folder", true, false, Kind::SettingsSetAside,
         native(settingsPath) + " is a folder, not a file: Quellor left it as it is. " + settingsOpened},
        {"the settings file is a link loop", true, true, Kind::SettingsSetAside,
         native(settingsPath) + " is a link to " + native(settingsLink) +
             ", which links round in a loop and leads to no file. " + settingsOpened},
        {"the setups file is a folder", false, false, Kind::SetupsSetAside,
         native(path()) + " is a folder, not a file: Quellor left it as it is. Quellor opened their backup copy."},
        {"the setups file is a link loop", false, true, Kind::SetupsSetAside,
         native(path()) + " is a link to " + native(setupsLink) +
             ", which links round in a loop and leads to no file. Quellor opened their backup copy."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        afresh();
        logs.clear();
        const QString file = c.settingsFile ? settingsPath : path(), link = c.settingsFile ? settingsLink : setupsLink;
        // The file under test gets a readable backup, and the other file is itself written
        // readable, so only one file has trouble.
        write(c.settingsFile ? settingsPath + ".bak" : settingsPath, paired);
        write(c.settingsFile ? path() : path() + ".bak", readable);
        if (c.loop) {
            // QFile::link(target, name): the file points at the link name, and the link name
            // points back at the file.
            ASSERT_TRUE(QFile::link(link, file));
            ASSERT_TRUE(QFile::link(file, link));
        } else {
            makeFolder(file);
        }
        UserDefaults settings(settingsPath);
        auto sessions = start();
        sessions->waitForWrites();
        UserNotices told;
        told.follow(settings);
        told.follow(*sessions);
        // Other notices may come with it, so the one of the expected kind is looked up.
        const auto notice = std::find_if(told.notices().begin(), told.notices().end(),
                                         [&](const UserNotices::Notice& n) { return n.kind == c.kind; });
        ASSERT_NE(notice, told.notices().end());
        EXPECT_EQ(notice->detail, c.detail);
        // A loop is logged as a loop and not as a missing target.
        if (c.loop) {
            EXPECT_TRUE(logs.containsText(", which links round in a loop and leads to no file"));
            EXPECT_FALSE(logs.containsText("which does not exist"));
            continue;
        }
        // The folder is still the user's after the start.
        leftAsItIs(file);
        // Nothing can be saved in its place: told as a save that fails.
        EXPECT_EQ(c.settingsFile ? settings.saveError() : sessions->saveError(), file + ": Is a directory");
        EXPECT_TRUE(std::any_of(told.notices().begin(), told.notices().end(), [&](const UserNotices::Notice& n) {
            return n.kind == (c.settingsFile ? Kind::SettingsNotSaved : Kind::SetupsNotSaved);
        }));
    }
}

// Commands a remote control sent that could not wait are told with how many and why, added up while
// the notice is up.
TEST_F(UserNoticesTest, DroppedRemoteCommandsAreToldWithHowManyAndWhy) {
    // The first count is commands dropped while starting and the second those dropped while busy,
    // as the details show.
    notices.remoteCommandsDropped(1, 0);
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_EQ(notices.notices()[0].kind, Kind::RemoteCommandsDropped);
    EXPECT_EQ(notices.notices()[0].title, "Commands from a remote control were not carried out");
    EXPECT_EQ(notices.notices()[0].detail, "While Quellor was starting, a command from the companion or a control "
                                           "surface came beyond the 256 that can wait for the start to end, and was "
                                           "not carried out.");
    // Added to the notice still up: 1 + 3 gives 4 while starting, and the busy part is added.
    notices.remoteCommandsDropped(3, 2);
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_EQ(notices.notices()[0].detail,
              "While Quellor was starting, 4 commands from the companion or a control surface came beyond the 256 "
              "that can wait for the start to end, and were not carried out. While Quellor was busy, 2 commands from "
              "the companion or a control surface came beyond the 256 that can wait, and were not carried out.");
    // After a dismissal the counts start again from the next report.
    notices.dismiss(Kind::RemoteCommandsDropped);
    notices.remoteCommandsDropped(0, 1);
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_EQ(notices.notices()[0].detail, "While Quellor was busy, a command from the companion or a control surface "
                                           "came beyond the 256 that can wait, and was not carried out.");
}

}  // namespace
}  // namespace quellor
