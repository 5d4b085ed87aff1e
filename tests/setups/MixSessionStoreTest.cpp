#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "SetupPrinting.h"
#include "TestEnvironment.h"
#include "setups/MixSessionStore.h"

namespace quellor {
namespace {

QByteArray contents(const QString& path) { return MixSessionStore::readAll(path).value_or("<missing>"); }

void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

MixSessionFile fileNamed(const QString& name) {
    MixSession s;
    s.name = name;
    return MixSessionFile{s.id, {s}};
}

class MixSessionStoreTest : public test::QuellorTest {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("data/Quellor/sessions.json");
    MixSessionStore store{path};
};

TEST_F(MixSessionStoreTest, FirstSaveMakesTheFolderAndFileSecondKeepsTheFirstBytesAsBackup) {
    EXPECT_EQ(store.backupPath(), path + ".bak");
    const auto a = fileNamed("A");
    store.save(a);
    const QByteArray first = contents(path);
    EXPECT_EQ(first, *MixSessionStore::encode(a));
    EXPECT_FALSE(QFileInfo::exists(store.backupPath()));

    // A reader holding the old file (here a second link to it) keeps a whole old file: the new
    // bytes go to a new file that is renamed into place, never over the old one.
    ASSERT_EQ(::link(qPrintable(path), qPrintable(dir.filePath("reader.json"))), 0);
    store.save(fileNamed("B"));
    EXPECT_EQ(contents(store.backupPath()), first);
    EXPECT_EQ(json::decode<MixSessionFile>(contents(path))->sessions[0].name, "B");
    EXPECT_EQ(contents(dir.filePath("reader.json")), first);

    const QByteArray second = contents(path);
    store.save(fileNamed("C"));
    EXPECT_EQ(contents(store.backupPath()), second);
    EXPECT_EQ(QDir(dir.filePath("data/Quellor")).entryList(QDir::Files), QStringList({"sessions.json", "sessions.json.bak"}));
}

// Under any umask the setups are the user's alone: the folders made for them 0700, the file, its
// backup and a damaged file kept aside 0600, so that nobody else can replace a setup.
TEST_F(MixSessionStoreTest, UnderAnyUmaskTheSetupsAreTheOwnersAlone) {
    const mode_t previous = ::umask(0);
    store.save(fileNamed("A"));
    store.save(fileNamed("B"));
    write(path, "{ damaged");
    store.save(fileNamed("C"));
    ::umask(previous);
    auto mode = [](const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    for (const QString& folder : {dir.filePath("data"), dir.filePath("data/Quellor")}) EXPECT_EQ(mode(folder), 0700) << folder.toStdString();
    for (const QString& file : {path, path + ".bak", path + ".unreadable"}) EXPECT_EQ(mode(file), 0600) << file.toStdString();
}

// A setups folder an earlier version left open to everyone is the user's alone again when the
// setups are read, with the setups file and its backup; the folder above is the user's and keeps its
// mode. A setups file that another user put there while it was open is none of the user's setups.
TEST_F(MixSessionStoreTest, AFolderFoundOpenIsClosedWhenReadAndAnotherUsersFileIsNotRead) {
    const QString folder = QFileInfo(path).absolutePath(), parent = dir.filePath("data");
    ASSERT_TRUE(QDir().mkpath(folder));
    write(path, *MixSessionStore::encode(fileNamed("A")));
    write(store.backupPath(), *MixSessionStore::encode(fileNamed("B")));
    for (const auto& [file, mode] : {std::pair{parent, 0777}, {folder, 0777}, {path, 0666}, {store.backupPath(), 0644}})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
    auto mode = [](const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    EXPECT_EQ(store.load().file->sessions[0].name, "A");
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(store.backupPath()), 0600);
    EXPECT_EQ(mode(parent), 0777) << "the user's own folder";
    EXPECT_TRUE(logs.contains("SessionManager", LogLevel::Default,
                              "The folder " + folder + " was open to other users (mode 0777); made it 0700"));

    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 4321), 0) << "the test runs as root, as CI does";
    const auto loaded = store.load();
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(loaded.file->sessions[0].name, "B");
    EXPECT_EQ(loaded.unreadable, QStringList{path});
    EXPECT_TRUE(logs.contains("SessionManager", LogLevel::Error, "Setups file " + path + " belongs to another user; it is not read"));
}

// Thousands of setups are rewritten after every change: the file is written compactly (one setup a
// line, levels as their shortest text), so that rewriting it changes its size by nothing; the
// indented files earlier versions wrote read as before.
TEST_F(MixSessionStoreTest, TheSetupsFileIsWrittenCompactlyAndAnIndentedOneStillReads) {
    MixSessionFile file;
    for (int i = 0; i < 3; ++i) {
        MixSession setup;
        setup.name = QString("Venue %1").arg(i);
        setup.createdAt = setup.modifiedAt = QDateTime::fromSecsSinceEpoch(1767225600 + i, Qt::UTC);
        setup.volumes = {{"com.example.tone-a", AppVolume{0.3f, false, {}, false, 0.7f}}};
        setup.phonesLevel = 0.85f;
        setup.stripSlots = QStringList(16, QString());
        file.sessions.push_back(setup);
    }
    file.currentID = file.sessions[1].id;
    store.save(file);
    const QByteArray written = contents(path);
    EXPECT_FALSE(written.contains("  ")) << written.toStdString();
    EXPECT_EQ(written.count('\n'), 5) << "the opening line, a line a setup, the closing line";
    EXPECT_TRUE(written.contains(R"("phonesLevel":0.85)")) << written.toStdString();
    EXPECT_TRUE(written.contains(R"("volume":0.3)")) << written.toStdString();

    // Read and written again without a change: the same bytes. The indented form of earlier
    // versions reads to the same setups.
    const auto reread = store.load().file;
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, file);
    store.save(*reread);
    EXPECT_EQ(contents(path), written);
    write(path, QJsonDocument(json::toJson(file).toObject()).toJson(QJsonDocument::Indented));
    EXPECT_EQ(store.load().file, std::optional<MixSessionFile>(file));
}

TEST_F(MixSessionStoreTest, AFileThatCannotBeEncodedChangesNothingOnDisk) {
    store.save(fileNamed("A"));
    store.save(fileNamed("B"));
    const QByteArray file = contents(path), backup = contents(store.backupPath());
    auto bad = fileNamed("C");
    bad.sessions[0].phonesLevel = std::numeric_limits<float>::infinity();
    store.save(bad);
    EXPECT_EQ(contents(path), file);
    EXPECT_EQ(contents(store.backupPath()), backup);
}

TEST_F(MixSessionStoreTest, SaveFailuresAreSilent) {
    // A file where the folder should be: no folder, no file, no crash.
    write(dir.filePath("data"), "x");
    store.save(fileNamed("A"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(MixSessionStore::writeAtomically(path, "{}"));
}

TEST_F(MixSessionStoreTest, LoadTriesTheFileThenTheBackup) {
    const QByteArray a = *MixSessionStore::encode(fileNamed("A"));
    const QByteArray b = *MixSessionStore::encode(fileNamed("B"));
    const QByteArray empty = R"({"sessions":[]})";
    const QByteArray damaged = R"({"sessions":[{"name":"half)";
    const QByteArray newer = R"({"format":2,"setups":[]})";
    const QByteArray none;  // no file
    struct Case {
        QByteArray main, backup;
        std::optional<QString> winner;  // name of the first setup, "" for an empty list
        QStringList unreadable;         // file names
        QStringList emptied = {};       // file names
    };
    const Case cases[] = {
        {none, none, std::nullopt, {}},
        {a, b, "A", {}},
        {none, b, "B", {}},
        {damaged, b, "B", {"sessions.json"}},
        // A readable file wins even with no setups, unless the backup holds some: then it was emptied.
        {empty, b, "B", {}, {"sessions.json"}},
        {empty, none, "", {}},
        {empty, empty, "", {}},
        {empty, damaged, "", {"sessions.json.bak"}},
        {a, damaged, "A", {}},
        {damaged, none, std::nullopt, {"sessions.json"}},
        {none, newer, std::nullopt, {"sessions.json.bak"}},
        {newer, damaged, std::nullopt, {"sessions.json", "sessions.json.bak"}},
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    for (const auto& c : cases) {
        QFile::remove(path);
        QFile::remove(store.backupPath());
        if (!c.main.isNull()) write(path, c.main);
        if (!c.backup.isNull()) write(store.backupPath(), c.backup);
        auto loaded = store.load();
        const std::string what = (c.main + " | " + c.backup).toStdString();
        ASSERT_EQ(loaded.file.has_value(), c.winner.has_value()) << what;
        if (loaded.file) {
            EXPECT_EQ(loaded.file->sessions.empty() ? QString() : loaded.file->sessions[0].name, *c.winner) << what;
        }
        QStringList names;
        for (const auto& p : loaded.unreadable) names << QFileInfo(p).fileName();
        EXPECT_EQ(names.join(","), c.unreadable.join(",")) << what;
        names.clear();
        for (const auto& p : loaded.emptied) names << QFileInfo(p).fileName();
        EXPECT_EQ(names.join(","), c.emptied.join(",")) << what;
    }
    // A folder at the file's place is no file that cannot be read, to be kept aside: it is the user's.
    QFile::remove(path);
    QFile::remove(store.backupPath());
    QDir().mkpath(path);
    const auto loaded = store.load();
    EXPECT_TRUE(loaded.unreadable.isEmpty());
    EXPECT_EQ(loaded.folders, QStringList{path});
}

TEST_F(MixSessionStoreTest, LoadRemovesWhatSavesCutShortLeftOfBothFilesAndNothingElse) {
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    write(path, *MixSessionStore::encode(fileNamed("A")));
    for (const char* name : {"sessions.json.tmp-1f", "sessions.json.bak.tmp-deadbeef", "sessions.json.tmp-x",
                             "recording.wav.tmp-1f"})
        write(folder + "/" + name, "half");
    ASSERT_TRUE(store.load().file.has_value());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"recording.wav.tmp-1f", "sessions.json", "sessions.json.tmp-x"}));
}

TEST_F(MixSessionStoreTest, KeepAsideNeverReplacesAnEarlierKeptFile) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second"), QByteArray("third")}) {
        write(path, bytes);
        MixSessionStore::keepAside({path});
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(contents(path + ".unreadable"), "first");
    EXPECT_EQ(contents(path + ".unreadable.2"), "second");
    EXPECT_EQ(contents(path + ".unreadable.3"), "third");
    auto moved = MixSessionStore::keepAside({dir.filePath("nothing-here")});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved[0].second.isEmpty());
}

TEST(MixSessionStorePath, FollowsXdgDataHome) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(MixSessionStore::defaultPath(), "/srv/data/Quellor/sessions.json");
    qputenv("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(MixSessionStore::defaultPath(), QDir::homePath() + "/.local/share/Quellor/sessions.json");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(MixSessionStore().path(), QDir::homePath() + "/.local/share/Quellor/sessions.json");
    if (!saved.isNull()) qputenv("XDG_DATA_HOME", saved);
}

}  // namespace
}  // namespace quellor
