#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <cstring>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TestEnvironment.h"
#include "base/JsonDefaults.h"

namespace quellor {
namespace {

class UserDefaultsTest : public test::QuellorTest {};

TEST_F(UserDefaultsTest, TypedReadersKeepTypesApart) {
    UserDefaults d;
    d.setString("oscPort", "9001");
    d.setInteger("count", 3);
    d.setDouble("level", 0.25);
    d.setBool("flag", true);
    d.setData("blob", QByteArray("\x00\x01", 2));

    EXPECT_EQ(d.integerOr("oscPort", 9000), 9000);  // a string is not an integer
    EXPECT_EQ(d.integerOr("count", 0), 3);
    EXPECT_DOUBLE_EQ(d.doubleOr("count", 0), 3.0);  // integers widen to double
    EXPECT_EQ(d.integerValue("level"), std::nullopt);
    EXPECT_EQ(d.boolValue("count"), std::nullopt);  // a number is not a bool
    EXPECT_EQ(d.boolOr("flag", false), true);
    EXPECT_EQ(d.stringValue("blob"), std::nullopt);
    EXPECT_EQ(d.dataValue("blob"), QByteArray("\x00\x01", 2));
    EXPECT_EQ(d.boolOr("absent", true), true);
}

TEST_F(UserDefaultsTest, AValueOfAnotherTypeReadsAsAbsentAndIsLoggedOnceWithItsKey) {
    UserDefaults d;
    d.setString("oscEnabled", "false");
    d.setDouble("oscPort", 9000.5);
    EXPECT_TRUE(d.boolOr("oscEnabled", true));
    EXPECT_TRUE(d.boolOr("oscEnabled", true));
    EXPECT_EQ(d.integerOr("oscPort", 9000), 9000);
    EXPECT_EQ(d.stringOr("absent", "x"), "x");  // absent is not of another type
    const auto lines = logs.records("UserDefaults");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Ignoring \"oscEnabled\": it holds text where a Boolean belongs");
    EXPECT_EQ(lines[1].text, "Ignoring \"oscPort\": it holds a number where a whole number belongs");

    d.setBool("oscEnabled", false);
    EXPECT_FALSE(d.boolOr("oscEnabled", true));
    d.setString("oscEnabled", "no");  // a new value of another type is told again
    d.boolOr("oscEnabled", true);
    EXPECT_EQ(logs.records("UserDefaults").size(), 3u);

    // The values kept as data (the mix, the strip styles, the MIDI mappings) say so too.
    d.setDictionary("appVolumes", QVariantMap{{"com.example.player", QVariantMap{{"volume", 0.5}}}});
    EXPECT_FALSE(JsonDefaults::loadValue("appVolumes", d));
    EXPECT_FALSE(JsonDefaults::loadValue("appVolumes", d));
    EXPECT_FALSE(JsonDefaults::loadValue("absent", d));
    ASSERT_EQ(logs.records("UserDefaults").size(), 4u);
    EXPECT_EQ(logs.records("UserDefaults")[3].text, "Ignoring \"appVolumes\": it holds a dictionary where data belongs");
}

TEST_F(UserDefaultsTest, PersistsAcrossARestartWithTypesIntact) {
    QTemporaryDir dir;
    QString path = dir.path() + "/Quellor/defaults.json";
    {
        UserDefaults d(path);
        d.setInteger("oscPort", 9100);
        d.setDouble("phonesBusVolume", 0.5);
        d.setBool("phonesBusMuted", true);
        d.setData("appVolumes", QByteArray("{\"a\":1}"));
        d.setStringArray("devicePriority", {"uid-1", "uid-2"});
        d.setDictionary("nested", QVariantMap{{"k", QVariantList{1, "x", false}}});
        scheduler().runPending();  // the write is posted promptly after the change
        EXPECT_TRUE(QFile::exists(path));
    }
    UserDefaults d(path);
    EXPECT_EQ(d.integerValue("oscPort"), 9100);
    EXPECT_EQ(d.doubleValue("phonesBusVolume"), 0.5);
    EXPECT_EQ(d.boolValue("phonesBusMuted"), true);
    EXPECT_EQ(d.dataValue("appVolumes"), QByteArray("{\"a\":1}"));
    EXPECT_EQ(d.stringArrayValue("devicePriority"), (QStringList{"uid-1", "uid-2"}));
    auto nested = d.dictionaryValue("nested");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->value("k").toList().size(), 3);
}

TEST_F(UserDefaultsTest, UnreadableFileStartsEmptyAndChangedSignalFires) {
    QTemporaryDir dir;
    QString path = dir.path() + "/defaults.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    f.close();
    UserDefaults d(path);
    EXPECT_FALSE(d.contains("x"));
    // Kept for the user: the first write would otherwise replace it.
    QFile kept(path + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{not json");
    EXPECT_TRUE(logs.containsText("Ignoring unreadable defaults file " + path));
    EXPECT_TRUE(d.storedValuesLost()) << "no backup to read";
    QSignalSpy spy(&d, &UserDefaults::changed);
    d.setInteger("x", 1);
    d.remove("x");
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "x");
}

TEST_F(UserDefaultsTest, ASaveOnAFullDiskKeepsThePreviousFileLogsOnceAndALaterSaveWritesEverything) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/defaults.json";
    auto onDisk = [&] { return UserDefaults(path).stringValue("companionPairingPIN"); };
    UserDefaults d(path);
    d.setString("companionPairingPIN", "482913");
    d.setData("appVolumes", QByteArray(2000, 'v'));
    ASSERT_TRUE(d.flush());
    const auto size = QFileInfo(path).size();
    {
        test::FileSizeLimit full(size);  // the old file fits, nothing larger does
        d.setData("consoleSlots", QByteArray(100, 's'));
        scheduler().runPending();
        d.setString("companionPairingPIN", "111111");
        EXPECT_FALSE(d.flush());
    }
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_EQ(onDisk(), "482913");
    EXPECT_EQ(logs.records("UserDefaults").size(), 1u);
    EXPECT_TRUE(logs.containsText("Cannot save the user defaults: " + path + ": "));

    EXPECT_TRUE(d.flush());  // the quit's flush, with room again
    EXPECT_EQ(onDisk(), "111111");
    EXPECT_EQ(UserDefaults(path).dataValue("consoleSlots"), QByteArray(100, 's'));
    EXPECT_TRUE(logs.contains("UserDefaults", LogLevel::Info, "Saved the user defaults again"));
}

// Under any umask the settings, which hold the pairing code, are the user's alone: the folders made
// for them 0700, the file and its backup 0600.
TEST_F(UserDefaultsTest, UnderAnyUmaskTheSettingsAreTheOwnersAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("config/Quellor/defaults.json");
    const mode_t previous = ::umask(0);
    {
        UserDefaults d(path);
        d.setString("companionPairingPIN", "482913");
        EXPECT_TRUE(d.flush());
        d.setInteger("oscPort", 9100);
        EXPECT_TRUE(d.flush());
    }
    ::umask(previous);
    auto mode = [](const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    for (const QString& folder : {dir.filePath("config"), dir.filePath("config/Quellor")})
        EXPECT_EQ(mode(folder), 0700) << folder.toStdString();
    for (const QString& file : {path, path + ".bak"}) EXPECT_EQ(mode(file), 0600) << file.toStdString();
}

// A settings folder an earlier version left open to everyone (made under a umask of 000) is the
// user's alone again at the next start, with its files, and each change is logged; the user's
// folder above it and their other files keep their modes. A settings file that another user put
// there while it was open (one holding codes of their choosing) is not read but kept aside.
TEST_F(UserDefaultsTest, AFolderFoundOpenIsClosedAtStartAndAnotherUsersFileIsNotRead) {
    QTemporaryDir dir;
    const QString parent = dir.filePath("config"), folder = parent + "/Quellor", path = folder + "/defaults.json";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto setMode = [](const QString& file, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0) << file.toStdString();
    };
    const auto mode = [](const QString& file) {
        struct stat info {};
        return ::lstat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    const auto writeFile = [](const QString& file, const QByteArray& data) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    };
    writeFile(path, R"({"companionPairingPIN": "482913", "oscPort": 9100})");
    writeFile(path + ".bak", R"({"companionPairingPIN": "482913"})");
    writeFile(folder + "/notes.txt", "the user's");
    ASSERT_TRUE(QFile::link(folder + "/notes.txt", folder + "/defaults.json.link"));
    setMode(parent, 0777);
    setMode(folder, 0777);
    setMode(path, 0666);
    setMode(path + ".bak", 0444);  // made read-only by its owner
    setMode(folder + "/notes.txt", 0666);
    {
        UserDefaults d(path);
        EXPECT_EQ(d.stringValue("companionPairingPIN"), "482913");
    }
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(path + ".bak"), 0400) << "closed to others, and still read-only";
    EXPECT_EQ(mode(parent), 0777) << "the user's own folder";
    EXPECT_EQ(mode(folder + "/notes.txt"), 0666) << "not one of the program's files";
    EXPECT_TRUE(logs.contains("UserDefaults", LogLevel::Default,
                              "The folder " + folder + " was open to other users (mode 0777); made it 0700"));
    EXPECT_TRUE(logs.contains("UserDefaults", LogLevel::Default,
                              "The file " + path + " was open to other users (mode 0666); made it 0600"));
    logs.clear();
    UserDefaults again(path);
    EXPECT_EQ(again.stringValue("companionPairingPIN"), "482913");
    EXPECT_FALSE(logs.containsText("was open to other users")) << "closed once, nothing more to do";

    // Another user's file in the program's folder: not the user's codes, whatever they say. The
    // backup (the user's) is read in its place and the intruder's file is kept aside.
    writeFile(path, R"({"companionPairingPIN": "111111", "oscControlPassword": "222222"})");
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 4321), 0) << "the test runs as root, as CI does";
    UserDefaults intruded(path);
    EXPECT_EQ(intruded.stringValue("companionPairingPIN"), "482913");
    EXPECT_TRUE(intruded.readFromBackup());
    ASSERT_EQ(intruded.setAsideAtStart().size(), 1u);
    EXPECT_EQ(intruded.setAsideAtStart()[0].second, path + ".unreadable");
    EXPECT_TRUE(logs.containsText(path + ": it belongs to another user"));
}

// A settings folder kept among the user's dotfiles (the program's folder is a link) is judged by the
// folder it leads to: found open, it is made the user's alone with the program's files in it, and a
// settings file that is itself the user's link to their own file elsewhere is closed too. No other
// link is followed. A folder that cannot be closed (only its owner may change it) is kept for the
// window to tell.
TEST_F(UserDefaultsTest, ALinkedSettingsFolderIsClosedAtStartAndWhatStaysOpenIsKeptToBeTold) {
    QTemporaryDir home;
    const QString dotfiles = home.filePath("dotfiles/quellor"), shared = home.filePath("dotfiles/shared");
    const QString config = home.filePath("config"), path = config + "/Quellor/defaults.json";
    for (const QString& folder : {dotfiles, shared, config}) ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(dotfiles, config + "/Quellor"));
    const auto writeFile = [](const QString& file, const QByteArray& data, mode_t mode) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
    };
    const auto mode = [](const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    writeFile(shared + "/defaults.json", R"({"companionPairingPIN": "482913"})", 0644);
    ASSERT_TRUE(QFile::link(shared + "/defaults.json", dotfiles + "/defaults.json"));
    writeFile(dotfiles + "/defaults.json.bak", R"({"companionPairingPIN": "482913"})", 0666);
    writeFile(home.filePath("notes.txt"), "the user's", 0666);
    ASSERT_TRUE(QFile::link(home.filePath("notes.txt"), dotfiles + "/defaults.json.unreadable"));
    ASSERT_EQ(::chmod(QFile::encodeName(dotfiles).constData(), 0777), 0);
    {
        UserDefaults d(path);
        EXPECT_EQ(d.stringValue("companionPairingPIN"), "482913");
        EXPECT_TRUE(d.openToOthersAtStart().empty());
    }
    EXPECT_TRUE(QFileInfo(config + "/Quellor").isSymLink());
    EXPECT_EQ(mode(dotfiles), 0700);
    EXPECT_EQ(mode(dotfiles + "/defaults.json.bak"), 0600);
    EXPECT_EQ(mode(shared + "/defaults.json"), 0600) << "the settings file itself, where it lives";
    EXPECT_EQ(mode(shared), 0755) << "the user's own folder";
    EXPECT_EQ(mode(home.filePath("notes.txt")), 0666) << "not followed: no file of the program's";
    EXPECT_TRUE(logs.contains("UserDefaults", LogLevel::Default,
                              "The folder " + QDir(dotfiles).canonicalPath() +
                                  " was open to other users (mode 0777); made it 0700"));

    // A folder of another user's: only its owner may change it (the start runs with an ordinary
    // user's identity for files here, as root may change any).
    ASSERT_EQ(::chown(QFile::encodeName(dotfiles).constData(), 4321, 4321), 0) << "the test runs as root, as CI does";
    ASSERT_EQ(::chmod(QFile::encodeName(dotfiles).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);  // reached by that user
    uid_t previous = ::setfsuid(65534);
    std::vector<StillOpen> open;
    {
        UserDefaults d(path);
        open = d.openToOthersAtStart();
    }
    ::setfsuid(previous);
    EXPECT_EQ(mode(dotfiles), 0777);
    EXPECT_EQ(open, (std::vector<StillOpen>{{QDir(dotfiles).canonicalPath(), true, 0777, true,
                                             QString::fromLocal8Bit(std::strerror(EPERM))}}));
    // Closed to others, it is still its owner's, who may replace what is in it: told all the same.
    ASSERT_EQ(::chmod(QFile::encodeName(dotfiles).constData(), 0755), 0);
    previous = ::setfsuid(65534);
    {
        UserDefaults d(path);
        open = d.openToOthersAtStart();
    }
    ::setfsuid(previous);
    EXPECT_EQ(open, (std::vector<StillOpen>{{QDir(dotfiles).canonicalPath(), true, 0755, true,
                                             QString::fromLocal8Bit(std::strerror(EPERM))}}));
}

TEST_F(UserDefaultsTest, AfterAFullDiskTheValuesAreSavedByThemselvesOnceThereIsRoom) {
    test::SmallDisk disk;
    const QString path = disk.filePath("defaults.json");
    UserDefaults d(path);
    d.setString("companionPairingPIN", "482913");
    ASSERT_TRUE(d.flush());
    disk.fill();
    d.setString("oscControlPassword", "secret");
    scheduler().runPending();  // the save after the change fails
    EXPECT_EQ(logs.records("UserDefaults").size(), 1u);
    advance(FailureEpisode::kFirstRetry);  // the first retry fails too; the next waits twice as long
    disk.free();
    advance(2 * FailureEpisode::kFirstRetry - 0.01);
    EXPECT_FALSE(UserDefaults(path).contains("oscControlPassword"));
    advance(0.01);  // no change and no flush: the retry saves it
    EXPECT_EQ(UserDefaults(path).stringValue("oscControlPassword"), "secret");
    EXPECT_TRUE(logs.contains("UserDefaults", LogLevel::Info, "Saved the user defaults again"));
    const auto lines = logs.records("UserDefaults").size();
    advance(10 * FailureEpisode::kLongestRetry);
    EXPECT_EQ(logs.records("UserDefaults").size(), lines) << "no retries once saved";
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A settings file damaged in each of the ways found on real disks, or one that cannot be read at all.
using Damage = std::function<void(const QString& path)>;
std::vector<std::pair<const char*, Damage>> damages() {
    auto overwrite = [](QByteArray bytes) {
        return [bytes](const QString& path) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(bytes), bytes.size());
        };
    };
    return {
        {"truncated", [](const QString& path) { ASSERT_TRUE(QFile(path).resize(QFileInfo(path).size() / 2)); }},
        {"invalid UTF-8", overwrite("{\"companionPairingPIN\": \"48\xff\xfe" "13\"}")},
        {"a top-level array", overwrite("[{\"companionPairingPIN\": \"482913\"}]")},
        {"50 MB of junk", overwrite(QByteArray(50 << 20, '\x01'))},
        {"unreadable",
         [](const QString& path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(test::makeUnreadableFile(path));
         }},
    };
}

TEST_F(UserDefaultsTest, EachSaveKeepsThePreviousFileAsTheBackupAndADamagedFileIsReadFromIt) {
    for (const auto& [name, damage] : damages()) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.path() + "/defaults.json", backup = path + ".bak";
        {
            UserDefaults d(path);
            d.setString("companionPairingPIN", "482913");
            d.setInteger("oscPort", 9100);
            ASSERT_TRUE(d.flush());
            EXPECT_FALSE(QFile::exists(backup)) << "the first save has nothing to keep";
            d.setDouble("phonesBusVolume", 0.5);
            ASSERT_TRUE(d.flush());
        }
        const QByteArray previous = contents(backup);
        EXPECT_EQ(UserDefaults(backup).stringValue("companionPairingPIN"), "482913");
        EXPECT_FALSE(UserDefaults(backup).contains("phonesBusVolume")) << "the backup is the version before the last save";

        damage(path);
        const QByteArray damaged = contents(path);
        UserDefaults d(path);
        EXPECT_FALSE(d.storedValuesLost());
        EXPECT_EQ(d.stringValue("companionPairingPIN"), "482913");
        EXPECT_EQ(d.integerValue("oscPort"), 9100);
        EXPECT_TRUE(logs.containsText("Ignoring unreadable defaults file " + path));
        EXPECT_TRUE(logs.containsText("Read the defaults from the backup " + backup));
        EXPECT_FALSE(QFileInfo::exists(path)) << "kept aside";
        EXPECT_EQ(contents(path + ".unreadable"), damaged) << "kept for the user as it was";

        // The next save puts the file back and leaves the backup alone: it is still the last
        // version that read.
        d.setBool("oscEnabled", true);
        ASSERT_TRUE(d.flush());
        EXPECT_EQ(UserDefaults(path).stringValue("companionPairingPIN"), "482913");
        EXPECT_EQ(contents(backup), previous);

        // Damaged again while the program runs: the save keeps it aside too, and the backup stays.
        ASSERT_TRUE(QFile::remove(path + ".unreadable") || QDir(path + ".unreadable").removeRecursively());
        damage(path);
        const QByteArray damagedWhileRunning = contents(path);
        d.setBool("oscEnabled", false);
        ASSERT_TRUE(d.flush());
        EXPECT_EQ(contents(backup), previous);
        EXPECT_EQ(contents(path + ".unreadable"), damagedWhileRunning);
        EXPECT_EQ(UserDefaults(path).boolValue("oscEnabled"), false);
    }
}

TEST_F(UserDefaultsTest, TheFileItsBackupAndADamagedCopyAreReadableByTheOwnerAlone) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/defaults.json", backup = path + ".bak";
    auto mode = [](const QString& p) { return QFileInfo(p).permissions(); };
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    // An earlier version wrote the file readable by everyone.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("{\"companionPairingPIN\": \"482913\"}");
    old.close();
    ASSERT_TRUE(old.setPermissions(ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    const mode_t mask = ::umask(0);  // the widest umask: nothing but the code keeps others out
    {
        UserDefaults d(path);
        d.setString("oscControlPassword", "secret");
        EXPECT_TRUE(d.flush());
        d.setInteger("oscPort", 9100);
        EXPECT_TRUE(d.flush());
    }
    EXPECT_EQ(mode(path), ownerOnly);
    EXPECT_EQ(mode(backup), ownerOnly);
    // Damaged and readable by everyone: kept aside for the user alone.
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"companionPairingPIN\": \"48");
    damaged.close();
    ASSERT_TRUE(damaged.setPermissions(ownerOnly | QFile::ReadOther));
    { UserDefaults d(path); }
    ::umask(mask);
    EXPECT_EQ(mode(path + ".unreadable"), ownerOnly);
}

TEST_F(UserDefaultsTest, LoadingRemovesWhatSavesCutShortLeftOfTheFileAndItsBackup) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    for (const char* name : {"defaults.json.tmp-1f", "defaults.json.bak.tmp-0", "defaults.json.tmp-1F", "other.json.tmp-1f"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile main(path);  // read, so the backup is not: its leftovers go all the same
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    main.write("{}");
    main.close();
    UserDefaults d(path);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"defaults.json", "defaults.json.tmp-1F", "other.json.tmp-1f"}));
}

TEST_F(UserDefaultsTest, WithNeitherFileReadableTheStoreSaysItsValuesAreLostAndKeepsBothFiles) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/defaults.json", backup = path + ".bak";
    EXPECT_FALSE(UserDefaults(path).storedValuesLost()) << "a first start has lost nothing";
    for (const auto& [name, damage] : damages()) {
        SCOPED_TRACE(name);
        for (const QString& file : {path, backup}) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{\"companionPairingPIN\": \"482913\"}");
            f.close();
            damage(file);
        }
        UserDefaults d(path);
        EXPECT_TRUE(d.storedValuesLost());
        EXPECT_FALSE(d.contains("companionPairingPIN"));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(backup)) << "a later save would replace it";
        for (const QString& entry : QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            QFileInfo info(dir.filePath(entry));
            if (info.isDir()) QDir(info.filePath()).removeRecursively();
            else QFile::remove(info.filePath());
        }
    }
}

// What a settings file the program saved always holds, and what shows that it ran before.
UserDefaults::Safeguards safeguards(const QString& setupsFile) {
    return {{"companionPairingPIN", "oscControlPassword"}, {setupsFile}, {"appVolumes", "recordingCapGB"}};
}

// Written as the program writes its settings: the user's alone.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that reads but lost what every saved file holds (emptied by a sync tool or a hand edit),
// and no file at all although the program ran before, are not taken for the user's choice.
TEST_F(UserDefaultsTest, AnEmptiedOrMissingFileIsNotTakenForTheUsersChoice) {
    const QByteArray saved = R"({"companionPairingPIN": "482913", "oscControlPassword": "104729", "oscPort": 9100})";
    struct Case {
        const char* name;
        QByteArray file, backup;  // null: none
        bool setupsExist;
        bool fromBackup, lost, emptied;
        std::optional<qint64> port;  // "oscPort" as read
        const char* logged;          // empty: no line
        bool incomplete = false;
    };
    const Case cases[] = {
        {"emptied, the backup holds the codes", "{}", saved, true, true, false, true, 9100,
         "Ignoring emptied defaults file %1: it lacks \"companionPairingPIN\", \"oscControlPassword\", which its "
         "backup holds; kept as %1.unreadable"},
        {"only the password lost", R"({"companionPairingPIN": "482913", "oscPort": 9200})", saved, true, true, false,
         true, 9100, "Ignoring emptied defaults file %1: it lacks \"oscControlPassword\""},
        // The codes kept, the mix and the cap gone: the backup holds what the file lost.
        {"the mix lost, the backup holds it",
         R"({"companionPairingPIN": "482913", "oscControlPassword": "104729", "oscPort": 9200})",
         R"({"companionPairingPIN": "482913", "oscControlPassword": "104729", "oscPort": 9100, "appVolumes": {}, "recordingCapGB": 50})",
         true, true, false, true, 9100,
         "Ignoring emptied defaults file %1: it lacks \"appVolumes\", \"recordingCapGB\", which its backup holds"},
        // No copy holds the codes that every file the program saved holds: what the file holds is
        // read, but it is not what the program left.
        {"no codes anywhere", R"({"oscPort": 9200})", "{}", true, false, false, false, 9200,
         "The defaults file %1 lacks \"companionPairingPIN\", \"oscControlPassword\" although %2 exists: values "
         "the program saved were lost", true},
        {"emptied, no backup", "{}", {}, true, false, false, false, std::nullopt,
         "The defaults file %1 lacks \"companionPairingPIN\", \"oscControlPassword\" although %2 exists", true},
        {"no codes on a first start: the file is the user's", R"({"oscPort": 9200})", {}, false, false, false, false,
         9200, ""},
        {"missing, the setups exist", {}, {}, true, false, true, false, std::nullopt,
         "No defaults file at %1 although %2 exists: the settings were lost"},
        {"a first start", {}, {}, false, false, false, false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json"), setups = dir.filePath("sessions.json");
        if (!c.file.isNull()) write(path, c.file);
        if (!c.backup.isNull()) write(path + ".bak", c.backup);
        if (c.setupsExist) write(setups, "{}");
        logs.clear();
        UserDefaults d(path, safeguards(setups));
        EXPECT_EQ(d.readFromBackup(), c.fromBackup);
        EXPECT_EQ(d.storedValuesLost(), c.lost);
        EXPECT_EQ(d.foundIncomplete(), c.incomplete);
        EXPECT_EQ(d.emptiedAtStart(), c.emptied ? QStringList{path} : QStringList{});
        EXPECT_EQ(d.integerValue("oscPort"), c.port);
        if (*c.logged)
            EXPECT_TRUE(logs.containsText(QString(c.logged).replace("%1", path).replace("%2", setups))) << c.logged;
        else EXPECT_TRUE(logs.records("UserDefaults").empty());
        if (c.emptied) {
            EXPECT_EQ(contents(path + ".unreadable"), c.file) << "kept for the user";
            // The next save writes the file and leaves the good backup as it is.
            d.setBool("oscEnabled", true);
            ASSERT_TRUE(d.flush());
            EXPECT_EQ(contents(path + ".bak"), c.backup);
            EXPECT_EQ(UserDefaults(path).stringValue("companionPairingPIN"), "482913");
        }
    }
}

// Emptied before a start on a full disk: the codes come from the backup all the same, the emptied
// file is kept, and the good backup is not replaced when the values are saved once there is room.
TEST_F(UserDefaultsTest, OnAFullDiskAnEmptiedFileStillGivesWayToItsBackup) {
    test::SmallDisk disk;
    const QString path = disk.filePath("defaults.json"), backup = path + ".bak";
    const QByteArray saved = R"({"companionPairingPIN": "482913", "oscControlPassword": "104729", "oscPort": 9100})";
    write(backup, saved);
    write(path, "{}");
    disk.fill();
    UserDefaults d(path, safeguards(disk.filePath("sessions.json")));
    EXPECT_TRUE(d.readFromBackup());
    EXPECT_EQ(d.stringValue("companionPairingPIN"), "482913");
    EXPECT_EQ(contents(path + ".unreadable"), "{}");
    d.setString("oscControlPassword", QString(200, 'p'));  // more than any file holds: the disk is full
    EXPECT_FALSE(d.flush());
    EXPECT_EQ(contents(backup), saved);
    disk.free();
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(contents(backup), saved) << "nothing was there to back up";
    EXPECT_EQ(UserDefaults(path).stringValue("companionPairingPIN"), "482913");
}

TEST_F(UserDefaultsTest, AFileEmptiedWhileRunningIsKeptAsideAndNeverBecomesTheBackup) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json"), backup = path + ".bak";
    UserDefaults d(path, safeguards(dir.filePath("sessions.json")));
    QSignalSpy setAside(&d, &UserDefaults::fileSetAside);
    d.setString("companionPairingPIN", "482913");
    d.setString("oscControlPassword", "104729");
    ASSERT_TRUE(d.flush());
    d.setInteger("oscPort", 9100);
    ASSERT_TRUE(d.flush());
    const QByteArray goodBackup = contents(backup);

    write(path, "{}");
    d.setInteger("oscPort", 9200);
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(contents(backup), goodBackup);
    EXPECT_EQ(contents(path + ".unreadable"), "{}");
    EXPECT_TRUE(logs.containsText("Ignoring emptied defaults file " + path + "; kept as " + path + ".unreadable"));
    ASSERT_EQ(setAside.count(), 1);
    EXPECT_TRUE(setAside.at(0).at(2).toBool()) << "told as emptied";

    // What it wrote in its place is the program's: the next save makes it the backup.
    const QByteArray written = contents(path);
    d.setInteger("oscPort", 9300);
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(contents(backup), written);
}

// A null in the file is a value of no type: a typed reader finds it of another type and says so,
// rather than taking the default in silence.
TEST_F(UserDefaultsTest, ANullReadsAsAbsentAndIsLoggedOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    write(path, R"({"oscPort": null})");
    UserDefaults d(path);
    EXPECT_TRUE(d.contains("oscPort"));
    EXPECT_EQ(d.kindOf("oscPort"), "null");
    EXPECT_EQ(d.integerOr("oscPort", 9000), 9000);
    EXPECT_EQ(d.integerOr("oscPort", 9000), 9000);
    EXPECT_EQ(logs.count("Ignoring \"oscPort\": it holds null where a whole number belongs"), 1);
}

}  // namespace
}  // namespace quellor
