/*
 * Tests the setups manager by running it over a fake engine, a store in a temporary folder and a
 * clock that only the tests move. start() wires the engine's mix-change hook to captureCurrent, as
 * the application does, so engine edits reach the manager through the same path. Saves are delayed
 * by kCaptureSaveDelay and done on a writer thread, so contents() waits for handed-over writes
 * before it reads the disk. The cases cover choosing between the main file and its backup at
 * start-up, delayed capture saves, damaged or emptied files, full-disk failure and retry, and
 * switching, creating, duplicating, renaming, deleting, exporting and importing setups.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "FakeSessionEngine.h"
#include "SetupPrinting.h"
#include "StripSlots.h"
#include "TestEnvironment.h"
#include "base/AtomicFile.h"
#include "setups/SessionManager.h"

namespace quellor {
namespace {

using test::FakeSessionEngine;

using test::stripSlots;

// Builds a stored setup with one app at the given volume and a main level that matches it, so
// setups made with different volumes differ in more than one field; the id is whatever MixSession
// gives by default, and the tests treat two results as distinct setups.
MixSession setup(const QString& name, const QDateTime& modified, float volume = 1.0f) {
    MixSession s;
    s.name = name;
    // Created and modified start equal, so a later check can tell that a capture moved modifiedAt
    // and kept createdAt.
    s.createdAt = s.modifiedAt = modified;
    s.volumes = {{"com.example.player", AppVolume{volume, false, {}, false, 1.0f}}};
    s.mainLevel = volume;
    s.stripSlots = stripSlots({"com.example.player"});
    return s;
}

class SessionManagerTest : public test::QuellorTest {
protected:
    // Device 7 is the default, so a capture records "USB-1"; the live volume of 0.4 differs from a
    // stored setup's 1.0, so a test can tell a captured setup from a stored one.
    SessionManagerTest() {
        engine.devices = {{7, "USB-1"}, {9, "HDMI"}};
        engine.defaultDeviceID = 7;
        engine.volumeMap = {{"com.example.player", AppVolume{0.4f, false, {}, false, 1.0f}}};
        // The folder exists before any manager runs, so its first write never has to create it.
        makePrivateFolder(QFileInfo(path).absolutePath());  // as the program makes it
    }

    // Builds the manager as the application does, with its mix-change hook wired.
    // Like a restart: the running manager finishes its writes and goes before the next one reads the file.
    SessionManager& start() {
        stop();
        // The clock lambda reads the fixture's member, so tick() changes what the running manager
        // takes as now.
        manager = std::make_unique<SessionManager>(engine, MixSessionStore(path), [this] { return clock; });
        // Every engine mix change then calls captureCurrent, which is the path the delayed-save
        // tests drive.
        engine.onMixChanged = [m = manager.get()] { m->captureCurrent(); };
        // Calls made while the manager starts are dropped, so a later empty list means no setup
        // was applied after start-up.
        engine.calls.clear();
        return *manager;
    }
    SessionManager& startWith(const std::vector<MixSession>& sessions, std::optional<QUuid> current) {
        stop();  // its last writes must not land over the file written here
        // The file is written only after stop(), so the old manager's pending writes cannot land
        // on top of it.
        writeFile(path, *MixSessionStore::encode(MixSessionFile{current, sessions}));
        return start();
    }
    void stop() { manager.reset(); }
    // The default is one minute; one tick() from 09:00 gives 09:01, which is why a capture made
    // after it keeps a createdAt 60 seconds earlier.
    void tick(int seconds = 60) { clock = clock.addSecs(seconds); }

    // Written as the program writes its setups: the user's alone.
    static void writeFile(const QString& p, const QByteArray& data) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Owner-only permissions match the files the program writes; a failed ASSERT here only
        // leaves this helper.
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        f.write(data);
    }
    // What is on disk once the writes handed over so far are over.
    QByteArray contents(const QString& p) const {
        // Without this wait a read could see the file before a queued write lands; a missing file
        // reads as "<missing>", which the tests compare against directly.
        if (manager) manager->waitForWrites();
        return MixSessionStore::readAll(p).value_or("<missing>");
    }
    // Bytes that do not decode give an empty file, so the comparison fails instead of the test
    // stopping.
    MixSessionFile onDisk() const { return json::decode<MixSessionFile>(contents(path)).value_or(MixSessionFile{}); }
    QStringList names() const {
        QStringList list;
        for (const auto& s : manager->sessions()) list << s.name;
        return list;
    }

    QTemporaryDir dir;
    // The file sits in a subfolder, so a test can remove and recreate the whole folder between
    // cases.
    QString path = dir.filePath("Quellor/sessions.json");
    QString backup = path + ".bak";
    // A fixed UTC time keeps every timestamp comparison exact.
    QDateTime clock = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    FakeSessionEngine engine;
    std::unique_ptr<SessionManager> manager;
};

// ---- start-up ----

TEST_F(SessionManagerTest, StartsWithACapturedFirstSetupWhenThereIsNoFile) {
    // With no file on disk, the first setup is captured from the live engine and saved; no backup
    // exists because nothing was replaced, and nothing is sent to the engine.
    auto& m = start();
    ASSERT_EQ(m.sessions().size(), 1u);
    const MixSession& first = m.sessions()[0];
    EXPECT_EQ(first.name, "Setup 1");
    EXPECT_EQ(first.volumes, engine.volumeMap);
    EXPECT_EQ(first.mainDeviceUID, "USB-1");
    EXPECT_EQ(first.createdAt, clock);
    EXPECT_EQ(m.currentID(), first.id);
    EXPECT_EQ(onDisk(), (MixSessionFile{first.id, {first}}));
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(engine.calls.isEmpty());  // nothing applied
    EXPECT_TRUE(logs.records("SessionManager").empty());
}

// Each row places one kind of main file and one kind of backup, then checks which setup is current
// after start-up, what was kept aside and what was logged.
TEST_F(SessionManagerTest, StartUpFallbackTable) {
    const MixSession a = setup("A", clock), b = setup("B", clock);
    const QByteArray fileA = *MixSessionStore::encode(MixSessionFile{a.id, {a}});
    const QByteArray fileB = *MixSessionStore::encode(MixSessionFile{b.id, {b}});
    const QByteArray noSetups = R"({"sessions":[]})";
    const QByteArray damaged = "{\"sessions\":[";
    const QByteArray newer = R"({"version":3,"setups":[{"title":"Band"}]})";
    const QByteArray none;
    struct Case {
        QByteArray main, backup;
        QString name;       // the current setup after start-up
        bool written;       // start-up wrote the setups file
        QStringList keptAside;
        bool emptied = false;  // the main file was kept aside for holding no setups where the backup has some
    };
    // Reading one row: a newer-format main with a damaged backup cannot be read at all, so both
    // files are kept aside and a fresh "Setup 1" is captured and written.
    const Case cases[] = {
        {fileA, fileB, "A", false, {}},
        {damaged, fileB, "B", false, {"sessions.json"}},
        {none, fileB, "B", false, {}},
        // Emptied by a sync tool or a hand edit: the backup's setups win, the emptied file is kept.
        {noSetups, fileB, "B", false, {"sessions.json"}, true},
        {noSetups, none, "Setup 1", true, {}},
        {noSetups, damaged, "Setup 1", true, {"sessions.json.bak"}},
        {damaged, none, "Setup 1", true, {"sessions.json"}},
        {none, damaged, "Setup 1", true, {"sessions.json.bak"}},
        {newer, damaged, "Setup 1", true, {"sessions.json", "sessions.json.bak"}},
    };
    for (const auto& c : cases) {
        stop();
        // Each row starts from an empty folder, so no .unreadable or .bak file left by an earlier
        // row is counted.
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        makePrivateFolder(QFileInfo(path).absolutePath());
        if (!c.main.isNull()) writeFile(path, c.main);
        if (!c.backup.isNull()) writeFile(backup, c.backup);
        logs.clear();
        auto& m = start();
        // The first 20 bytes of each file label a failing row.
        const std::string what = (c.main.left(20) + " | " + c.backup.left(20)).toStdString();
        ASSERT_TRUE(m.currentSession()) << what;
        EXPECT_EQ(m.currentSession()->name, c.name) << what;
        const QByteArray written = contents(path);
        // A row counts as written only when the main file exists and its bytes differ from what
        // the row put there; a file that loads as it is stays byte-identical.
        EXPECT_EQ(QFileInfo::exists(path) && written != c.main, c.written) << what;
        for (const QString& name : c.keptAside) {
            const QString original = QFileInfo(path).absolutePath() + "/" + name;
            // The emptied wording applies only to the main file, never to the backup.
            const bool emptied = c.emptied && !name.endsWith(".bak");
            // A file kept aside is renamed with a ".unreadable" suffix and keeps its bytes.
            EXPECT_EQ(contents(original + ".unreadable"), name.endsWith(".bak") ? c.backup : c.main) << what;
            EXPECT_TRUE(logs.contains("SessionManager", LogLevel::Error,
                                      "Setups file " + original +
                                          (emptied ? " holds no setups where its backup does; kept as "
                                                   : " cannot be read; kept as ") +
                                          original + ".unreadable"))
                << what;
        }
        EXPECT_EQ(m.emptiedAtStart(), c.emptied ? QStringList{path} : QStringList{}) << what;
        // Setups read from the backup say so; a clean start says nothing.
        const bool fromBackup = c.name == "B";
        EXPECT_EQ(m.readFromBackup(), fromBackup) << what;
        EXPECT_EQ(logs.contains("SessionManager", LogLevel::Default, "Read the setups from the backup " + backup),
                  fromBackup)
            << what;
        // A clean start logs nothing; otherwise the backup's state depends on whether start-up
        // wrote the file.
        if (c.keptAside.isEmpty() && !fromBackup) {
            EXPECT_TRUE(logs.records("SessionManager").empty()) << what;
        } else if (c.written) {
            // The first save backs up the file it replaces, when it read as the setups it was taken for.
            const bool mainRead = !c.main.isNull() && !c.keptAside.contains("sessions.json");
            EXPECT_EQ(contents(backup), mainRead ? c.main : QByteArray("<missing>")) << what;
        } else {
            EXPECT_EQ(contents(backup), c.backup) << what;  // the copy that loaded stays as it is
        }
    }
}

// A current id that names no stored setup falls back to the first setup and leaves the file
// untouched; B, modified five seconds later, heads the recent list.
TEST_F(SessionManagerTest, ACurrentIdNamingNoSetupFallsToTheFirstWithoutWriting) {
    const MixSession a = setup("A", clock), b = setup("B", clock.addSecs(5));
    auto& m = startWith({a, b}, QUuid::createUuid());
    const QByteArray before = contents(path);
    EXPECT_EQ(m.currentID(), a.id);
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(m.recentSessions()[0].name, "B");
}

// ---- following the live mix ----

TEST_F(SessionManagerTest, MixChangesRewriteTheFileWithTheCurrentSetupAndKeepThePreviousBytes) {
    auto& m = start();
    const QByteArray first = contents(path);
    tick();
    engine.setStripStyles({{"bus:main", StripStyle{"Out", 3, std::nullopt}}});
    // The capture is delayed, so right after the change the disk still holds the first bytes.
    EXPECT_EQ(contents(path), first);  // written a moment later, with the rest of the burst
    advance(SessionManager::kCaptureSaveDelay);
    // The save moves the bytes it replaces into the backup.
    EXPECT_EQ(contents(backup), first);
    const MixSession current = onDisk().sessions.at(0);
    EXPECT_EQ(current.styles, engine.styles);
    EXPECT_EQ(current.modifiedAt, clock);
    // createdAt stays at start-up time, one tick before now.
    EXPECT_EQ(current.createdAt, clock.addSecs(-60));
    EXPECT_EQ(*m.currentSession(), current);

    tick();
    // These are the bytes the next save should move into the backup.
    const QByteArray second = contents(path);
    engine.setSlot("system_input", 3);
    advance(SessionManager::kCaptureSaveDelay);
    EXPECT_EQ(onDisk().sessions.at(0).stripSlots.at(3), "system_input");
    EXPECT_EQ(contents(backup), second);
}

// Before the engine holds its mix (it has not started), its mix is blank: captured, it would write
// full levels over the user's setup. Nothing is captured or written until it holds one.
TEST_F(SessionManagerTest, ABlankMixIsNeverCapturedOverTheCurrentSetup) {
    const MixSession venue = setup("Venue", clock, 0.3f);
    auto& m = startWith({venue}, venue.id);
    const QByteArray before = contents(path);
    // These lines make the engine look as it does before it holds a mix: nothing held, no volumes
    // and no strips.
    engine.mixHeld = false;
    engine.volumeMap.clear();
    engine.strips = QStringList();
    m.captureCurrent();
    advance(SessionManager::kCaptureSaveDelay);
    m.waitForWrites();
    // Neither the setup in memory nor the file changed while the mix was blank.
    EXPECT_EQ(*m.currentSession(), venue);
    EXPECT_EQ(contents(path), before);

    engine.mixHeld = true;
    engine.volumeMap = venue.volumes;
    tick();
    m.captureCurrent();
    advance(SessionManager::kCaptureSaveDelay);
    m.waitForWrites();
    // Once the engine holds the mix again, the same call captures it and saves.
    EXPECT_EQ(onDisk().sessions.at(0).modifiedAt, clock) << "captured once the engine holds its mix";
}

TEST_F(SessionManagerTest, ABurstOfMixChangesIsWrittenOnce) {
    start();
    const QByteArray before = contents(path);
    // The loop makes 200 changes inside one delay window.
    for (int i = 0; i < 200; ++i) engine.setSlot(QString("com.example.app%1").arg(i), i % 16);
    EXPECT_EQ(contents(path), before);
    advance(SessionManager::kCaptureSaveDelay);
    EXPECT_EQ(onDisk().sessions.at(0).stripSlots, engine.strips);
    // If each change had saved, the backup would hold an in-between file instead of the file from
    // before the burst.
    EXPECT_EQ(contents(backup), before);  // one save: the backup is the file before the burst
}

TEST_F(SessionManagerTest, AFileDamagedOrEmptiedWhileRunningIsKeptAsideAndNeverReplacesTheBackup) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> harm;
        bool emptied;
    };
    const Case cases[] = {
        // Something truncates the file while the program runs.
        {"truncated", [](const QString& p) { ASSERT_TRUE(QFile(p).resize(QFileInfo(p).size() / 2)); }, false},
        // A sync tool or a hand edit leaves a file that reads but holds no setups.
        {"emptied", [](const QString& p) { writeFile(p, R"({"sessions": []})"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The leftover file from the previous row is removed because its contents are compared
        // below.
        QFile::remove(path + ".unreadable");
        // Sixteen empty strips give the indices 3 and 4 used by setSlot.
        engine.strips = QStringList(16, QString());
        logs.clear();
        const MixSession a = setup("A", clock), b = setup("B", clock);
        auto& m = startWith({a, b}, b.id);
        QSignalSpy setAside(&m, &SessionManager::fileSetAside);
        engine.setSlot("system_input", 3);
        advance(SessionManager::kCaptureSaveDelay);
        // After one save, the backup is the file startWith wrote, and it decodes.
        const QByteArray goodBackup = contents(backup);
        ASSERT_TRUE(json::decode<MixSessionFile>(goodBackup));

        // The next save must not make the harmed file the backup.
        c.harm(path);
        const QByteArray harmed = contents(path);
        engine.setSlot("bus:phones", 4);
        advance(SessionManager::kCaptureSaveDelay);
        EXPECT_EQ(contents(backup), goodBackup);
        EXPECT_EQ(contents(path + ".unreadable"), harmed) << "kept for the user";
        // Index 1 is B, the current setup, which now holds both slot changes.
        EXPECT_EQ(onDisk().sessions.at(1).stripSlots.mid(3, 2), (QStringList{"system_input", "bus:phones"}));
        EXPECT_TRUE(logs.containsText("Setups file " + path +
                                      (c.emptied ? " holds no setups where its backup does; kept as " : " cannot be read; kept as ") +
                                      path + ".unreadable"));
        ASSERT_EQ(setAside.count(), 1);
        // The first argument's second member is the path the file was kept as; the third argument
        // says whether the file was emptied rather than unreadable.
        EXPECT_EQ((setAside.at(0).at(0).value<std::pair<QString, QString>>().second), path + ".unreadable");
        EXPECT_EQ(setAside.at(0).at(2).toBool(), c.emptied);

        // The file written in its place reads again: the next save makes it the backup as usual.
        const QByteArray repaired = contents(path);
        engine.setSlot("system_input", 5);
        advance(SessionManager::kCaptureSaveDelay);
        EXPECT_EQ(contents(backup), repaired);
    }
}

// On a full disk a file emptied while the program runs is still kept aside (a rename needs no room)
// and never becomes the backup; the setups are written in its place once there is room.
TEST_F(SessionManagerTest, OnAFullDiskAnEmptiedFileIsKeptAsideAndTheGoodBackupStays) {
    test::SmallDisk disk;
    // Only this test's paths move to the small disk; the fixture's folder stays as it is.
    path = disk.filePath("sessions.json");
    backup = path + ".bak";
    const MixSession a = setup("A", clock), b = setup("B", clock);
    auto& m = startWith({a, b}, b.id);
    engine.setSlot("system_input", 3);
    advance(SessionManager::kCaptureSaveDelay);
    const QByteArray goodBackup = contents(backup);
    ASSERT_EQ(json::decode<MixSessionFile>(goodBackup).value_or(MixSessionFile{}).sessions.size(), 2u);

    const QByteArray emptied = R"({"sessions": []})";
    writeFile(path, emptied);
    // The disk is filled only after the emptied file is in place, so the next save has no room.
    disk.fill();
    engine.setSlot("bus:phones", 4);
    advance(SessionManager::kCaptureSaveDelay);
    m.waitForWrites();
    EXPECT_TRUE(m.saveFailing());
    EXPECT_EQ(contents(path + ".unreadable"), emptied) << "kept for the user";
    EXPECT_EQ(contents(backup), goodBackup);
    // The emptied file was moved aside and nothing could be written in its place.
    EXPECT_FALSE(QFileInfo::exists(path)) << "a start now reads the good backup";

    disk.free();
    // After the disk is freed, the first retry writes without any new change.
    advance(FailureEpisode::kFirstRetry);
    m.waitForWrites();
    EXPECT_FALSE(m.saveFailing());
    ASSERT_EQ(onDisk().sessions.size(), 2u);
    EXPECT_EQ(onDisk().sessions.at(1).stripSlots.mid(3, 2), (QStringList{"system_input", "bus:phones"}));
    // The backup still holds the file from before the emptying, because the main file was missing
    // when the retry saved.
    EXPECT_EQ(contents(backup), goodBackup) << "nothing was there to back up";
    stop();
}

TEST_F(SessionManagerTest, ASaveOnAFullDiskKeepsEveryFileAndLogsOnceAndTheFlushAtQuitWritesTheLiveSetups) {
    const MixSession a = setup("A", clock), b = setup("B", clock), c = setup("C", clock);
    auto& m = startWith({a, b, c}, c.id);
    const QByteArray original = contents(path);
    {
        // Within this scope, no file larger than the original can be written, so both saves fail.
        test::FileSizeLimit full(original.size());  // the file as it is fits, nothing larger does
        engine.setSlot("system_input", 3);
        advance(SessionManager::kCaptureSaveDelay);
        engine.setSlot("bus:phones", 4);
        advance(SessionManager::kCaptureSaveDelay);
        m.waitForWrites();  // the writer thread meets the limit too
    }
    EXPECT_EQ(contents(path), original);
    // startWith wrote the file directly and each save failed, so no backup was ever made.
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(m.hasUnsavedChanges());
    const auto records = logs.records("SessionManager");
    // Two failed saves give a single log record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].text.startsWith("Cannot save the setups file: " + path + ": ")) << records[0].text.toStdString();

    // Destroying the manager flushes the live setups, now that there is room again.
    manager.reset();  // quitting, with room again
    const MixSessionFile saved = onDisk();
    ASSERT_EQ(saved.sessions.size(), 3u);
    EXPECT_EQ(saved.sessions.at(2).stripSlots.mid(3, 2), (QStringList{"system_input", "bus:phones"}));
    EXPECT_EQ(contents(backup), original);
    EXPECT_TRUE(logs.contains("SessionManager", LogLevel::Info, "Saved the setups file again"));
}

// The manager is built by hand on the small disk instead of through start(), whose store uses the
// fixture's path.
TEST_F(SessionManagerTest, AfterAFullDiskTheSetupsAreSavedByThemselvesOnceThereIsRoom) {
    test::SmallDisk disk;
    const QString small = disk.filePath("sessions.json");
    stop();
    manager = std::make_unique<SessionManager>(engine, MixSessionStore(small), [this] { return clock; });
    engine.onMixChanged = [m = manager.get()] { m->captureCurrent(); };
    SessionManager& m = *manager;
    // The first setups file is written while the disk still has room.
    m.waitForWrites();
    QSignalSpy failing(&m, &SessionManager::saveFailingChanged);
    disk.fill();
    engine.setSlot("system_input", 3);
    advance(SessionManager::kCaptureSaveDelay);
    m.waitForWrites();
    ASSERT_TRUE(m.saveFailing());
    // The retry delay doubles after each failure: the next retry comes 2 × kFirstRetry after this
    // one, so 0.01 seconds short of that it is still failing.
    advance(FailureEpisode::kFirstRetry);  // the first retry fails too; the next waits twice as long
    m.waitForWrites();
    disk.free();
    advance(2 * FailureEpisode::kFirstRetry - 0.01);
    m.waitForWrites();
    EXPECT_TRUE(m.saveFailing());
    advance(0.01);  // no change and no flush: the retry saves the setups
    m.waitForWrites();
    EXPECT_FALSE(m.saveFailing());
    EXPECT_FALSE(m.hasUnsavedChanges());
    // saveFailingChanged fires once when saving starts to fail and once when it recovers.
    EXPECT_EQ(failing.count(), 2) << "the banner comes once and goes with the save";
    const auto onSmallDisk = json::decode<MixSessionFile>(MixSessionStore::readAll(small).value_or(""));
    ASSERT_TRUE(onSmallDisk);
    EXPECT_EQ(onSmallDisk->sessions.at(0).stripSlots.value(3), "system_input");
    stop();
}

// ---- switching and creating ----

TEST_F(SessionManagerTest, SwitchToCapturesTheLeftSetupThenAppliesTheOther) {
    const MixSession a = setup("A", clock, 0.3f), b = setup("B", clock, 0.9f);
    auto& m = startWith({a, b}, a.id);
    QSignalSpy currentChanged(&m, &SessionManager::currentIDChanged);

    const QByteArray before = contents(path);
    // Switching to the current setup or to an unknown id does nothing: no engine calls, no write
    // and no signal.
    m.switchTo(a.id);  // already current
    m.switchTo(QUuid::createUuid());
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(currentChanged.count(), 0);

    tick();
    // The mix is changed after start-up so the test can see that leaving A captures it.
    engine.volumeMap["com.example.player"].volume = 0.5f;  // the live mix moved since start-up
    m.switchTo(b.id);
    EXPECT_EQ(m.currentID(), b.id);
    EXPECT_EQ(currentChanged.count(), 1);
    EXPECT_EQ(engine.volumeMap, b.volumes);
    const MixSessionFile file = onDisk();
    EXPECT_EQ(file.currentID, b.id);
    // The left setup holds the mix it was left with, not what applying B reported on the way.
    EXPECT_EQ(file.sessions[0].volumes.at("com.example.player").volume, 0.5f);
    // The left setup's modifiedAt is the time of the switch.
    EXPECT_EQ(file.sessions[0].modifiedAt, clock);
    EXPECT_EQ(file.sessions[1].volumes, b.volumes);
}

TEST_F(SessionManagerTest, NewSetupIsEmptyWithTheBusesOnTheFirstStrips) {
    engine.styles = {{"x", StripStyle{}}};
    auto& m = start();
    // An empty or blank name becomes "Session", then "Session 2"; the new setup clears apps and
    // styles and puts the two buses on the first strips.
    m.newSetup("");
    m.newSetup("  ");
    ASSERT_EQ(names(), (QStringList{"Setup 1", "Session", "Session 2"}));
    const MixSession made = *m.currentSession();
    EXPECT_EQ(made.name, "Session 2");
    EXPECT_EQ(made.volumes, AppVolumeMap{});
    EXPECT_EQ(made.mainDeviceUID, "USB-1");
    EXPECT_EQ(made.stripSlots, stripSlots({"bus:main", "bus:phones"}));
    EXPECT_EQ(engine.volumeMap, AppVolumeMap{});
    EXPECT_EQ(engine.styles, StripStyleMap{});
    EXPECT_EQ(engine.strips, stripSlots({"bus:main", "bus:phones"}));
    EXPECT_EQ(engine.main, 0.5f);  // levels stay as they are
    EXPECT_EQ(onDisk().sessions.size(), 3u);
    EXPECT_EQ(onDisk().currentID, made.id);
}

// uniqueName trims the base, compares names exactly and case-sensitively, and takes the lowest
// free number from 2 upward ("Mix 3" taken still gives "Mix 2"); a blank base becomes "Session",
// and an inner newline is kept.
TEST(SessionManagerNames, UniqueNameTable) {
    auto named = [](QStringList list) {
        std::vector<MixSession> sessions;
        for (const auto& n : list) sessions.push_back(setup(n, QDateTime::currentDateTimeUtc()));
        return sessions;
    };
    struct Case {
        QString base;
        QStringList existing;
        QString expected;
    };
    const Case cases[] = {
        {"Mix", {}, "Mix"},
        {"Mix", {"Mix", "Mix 2"}, "Mix 3"},
        {" Mix\t", {"Mix"}, "Mix 2"},
        {"Mix", {"mix", "Mix "}, "Mix"},  // exact comparison
        {"Mix", {"Mix", "Mix 3"}, "Mix 2"},
        {"", {}, "Session"},
        {" \t ", {"Session"}, "Session 2"},
        {"Two\nlines ", {"Two\nlines"}, "Two\nlines 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionManager::uniqueName(c.base, named(c.existing)), c.expected) << c.base.toStdString();
}

// ---- duplicate, rename, delete ----

TEST_F(SessionManagerTest, DuplicateCopiesTheCapturedSetupWithoutTouchingTheEngine) {
    // With no current id given, the first setup becomes current; duplicating captures the live mix
    // into a copy named with " copy", and a second copy becomes "Live copy 2".
    auto& m = startWith({setup("Live", clock)}, std::nullopt);
    const QUuid live = m.sessions()[0].id;
    tick();
    m.duplicateSetup();
    const MixSession copy = m.sessions().at(1);
    EXPECT_EQ(copy.name, "Live copy");
    EXPECT_NE(copy.id, live);
    EXPECT_EQ(copy.volumes, engine.volumeMap);
    EXPECT_EQ(copy.createdAt, clock);
    EXPECT_EQ(copy.modifiedAt, clock);
    EXPECT_EQ(m.currentID(), copy.id);
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_EQ(onDisk().sessions.size(), 2u);
    EXPECT_EQ(onDisk().currentID, copy.id);

    m.switchTo(live);
    m.duplicateSetup();
    EXPECT_EQ(names(), (QStringList{"Live", "Live copy", "Live copy 2"}));
}

TEST_F(SessionManagerTest, RenameTrimsAndAllowsADuplicateName) {
    const MixSession a = setup("A", clock), b = setup("B", clock);
    auto& m = startWith({a, b}, b.id);
    const QByteArray before = contents(path);
    // A blank name is ignored with no write; surrounding spaces and tabs are trimmed, a duplicate
    // name is allowed and modifiedAt does not move.
    m.renameSetup(" \t ");
    EXPECT_EQ(contents(path), before);
    m.renameSetup("  A\t");
    EXPECT_EQ(names(), (QStringList{"A", "A"}));
    EXPECT_EQ(m.sessions()[1].modifiedAt, b.modifiedAt);
    m.renameSetup("Night\n");
    // The trailing newline survives the rename.
    EXPECT_EQ(onDisk().sessions[1].name, "Night\n");
}

TEST_F(SessionManagerTest, DeleteKeepsTheLastSetupAndOtherwiseOpensTheMostRecent) {
    auto& m = start();
    // The only setup is never deleted.
    m.deleteSetup();
    EXPECT_EQ(m.sessions().size(), 1u);

    const MixSession old = setup("Old", clock.addDays(-2), 0.1f), recent = setup("Recent", clock.addDays(-1), 0.2f),
                     current = setup("Current", clock, 0.3f);
    auto& three = startWith({old, recent, current}, current.id);
    three.deleteSetup();
    EXPECT_EQ(names(), (QStringList{"Old", "Recent"}));
    // After a delete, the most recently modified remaining setup becomes current and is applied to
    // the engine.
    EXPECT_EQ(three.currentID(), recent.id);
    EXPECT_EQ(engine.volumeMap, recent.volumes);
    EXPECT_EQ(onDisk().sessions.size(), 2u);
    EXPECT_EQ(onDisk().currentID, recent.id);
}

TEST_F(SessionManagerTest, DeleteNeverEmptiesTheListWhenSetupsShareTheCurrentId) {
    MixSession a = setup("A", clock), b = setup("B", clock);
    // Both setups share one id; a delete then must not remove both.
    b.id = a.id;
    auto& m = startWith({a, b}, a.id);
    m.deleteSetup();
    EXPECT_EQ(m.sessions().size(), 2u);
}

// ---- export and import ----

TEST_F(SessionManagerTest, ExportThenImportAddsACopyWithANewIdAndName) {
    const MixSession live = setup("Live", clock.addDays(-7));
    auto& m = startWith({live}, live.id);
    tick();
    const QString file = dir.filePath("Live.quellorsetup");
    ASSERT_TRUE(m.exportSetup(file));
    const auto exported = json::decode<MixSession>(contents(file));
    ASSERT_TRUE(exported);
    // Exporting captures first, so the exported setup carries the current time as modifiedAt.
    EXPECT_EQ(*exported, *m.currentSession());  // the setup as just captured
    EXPECT_EQ(exported->modifiedAt, clock);

    tick();
    engine.volumeMap.clear();
    ASSERT_TRUE(m.importSetup(file));
    // An import gets a unique name, a new id and a fresh modifiedAt, keeps its createdAt and is
    // applied.
    EXPECT_EQ(names(), (QStringList{"Live", "Live 2"}));
    const MixSession imported = *m.currentSession();
    EXPECT_NE(imported.id, live.id);
    EXPECT_EQ(imported.createdAt, live.createdAt);
    EXPECT_EQ(imported.modifiedAt, clock);
    EXPECT_EQ(imported.volumes, exported->volumes);
    EXPECT_EQ(engine.volumeMap, exported->volumes);  // applied
    EXPECT_EQ(onDisk().currentID, imported.id);
}

TEST_F(SessionManagerTest, FailedImportsAndExportsChangeNothing) {
    auto& m = start();
    const QString wholeFile = dir.filePath("all.quellorsetup");
    // A whole setups file is not a single setup, so importing it must fail.
    writeFile(wholeFile, contents(path));  // a setups file, not a single setup
    const QByteArray before = contents(path);
    EXPECT_FALSE(m.importSetup(wholeFile));
    EXPECT_FALSE(m.importSetup(dir.filePath("missing.quellorsetup")));
    // Each failure says which file and why; nothing else tells the user.
    EXPECT_TRUE(logs.contains("SessionManager", LogLevel::Error,
                              "Setup " + wholeFile + " cannot be imported: it holds no setup this version can read"));
    bool missingLogged = false;
    for (const LogRecord& r : logs.records("SessionManager"))
        missingLogged |= r.level == LogLevel::Error && r.text.startsWith("Setup " + dir.filePath("missing.quellorsetup") + " cannot be imported: ");
    EXPECT_TRUE(missingLogged);
    EXPECT_EQ(contents(path), before);
    EXPECT_TRUE(engine.calls.isEmpty());
    EXPECT_EQ(m.sessions().size(), 1u);

    EXPECT_FALSE(m.exportSetup(dir.filePath("no/such/folder/x.quellorsetup")));
    // A failed export does not create the missing folders.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));
}

}  // namespace
}  // namespace quellor
