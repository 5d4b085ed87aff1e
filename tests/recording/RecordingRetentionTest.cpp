#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestEnvironment.h"
#include "recording/RecordingRetention.h"
#include "recording/RetentionPolicy.h"

namespace quellor {
namespace {

constexpr qint64 kGB = 1'000'000'000;
const QDateTime kDay(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class RecordingRetentionTest : public test::QuellorTest {
protected:
    // A sparse file of `bytes` modified `day` days after kDay.
    void make(const QString& name, qint64 bytes, int day) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(bytes));
        ASSERT_TRUE(file.setFileTime(kDay.addDays(day), QFileDevice::FileModificationTime));
    }
    QStringList remaining() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
};

TEST(RetentionPolicyTest, DeletesOldestFirstUntilTheRestFitsTheCap) {
    using Take = RetentionPolicy::Take;
    struct Case {
        const char* name;
        std::vector<Take> takes;
        qint64 cap;
        QStringList expected;
    };
    const Case cases[] = {
        {"three of 4 GB, cap 10 GB", {{"b", 4 * kGB, kDay.addDays(2)}, {"a", 4 * kGB, kDay}, {"c", 4 * kGB, kDay.addDays(3)}},
         10 * kGB, {"a"}},
        {"exactly at the cap", {{"a", 6 * kGB, kDay}, {"b", 4 * kGB, kDay.addDays(1)}}, 10 * kGB, {}},
        {"one larger than the cap", {{"a", 11 * kGB, kDay}}, 10 * kGB, {"a"}},
        {"equal dates keep their order", {{"y", 4 * kGB, kDay}, {"x", 4 * kGB, kDay}, {"z", 4 * kGB, kDay}}, 5 * kGB,
         {"y", "x"}},
        {"unknown date counts as oldest", {{"new", 4 * kGB, kDay}, {"old", 4 * kGB, QDateTime()}}, 5 * kGB, {"old"}},
        {"cap off", {{"a", 11 * kGB, kDay}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RetentionPolicy::takesToDelete(c.takes, c.cap), c.expected);
    }
}

TEST_F(RecordingRetentionTest, ListsOnlyRecordingsNewestFirst) {
    make("Quellor 1.wav", 10, 1);
    make("Quellor 3.WAV", 10, 3);
    make("Quellor 2.wav", 10, 2);
    make("quellor 4.wav", 10, 4);   // prefix in lower case
    make("Quellor5.wav", 10, 5);    // no blank after the word
    make("Quellor 6.aiff", 10, 6);
    make(".Quellor 7.80avg.peaks", 10, 7);
    make(".Quellor 8.wav", 10, 8);  // hidden
    QDir(dir.path()).mkdir("Quellor 9.wav");

    QStringList names;
    for (const auto& r : RecordingRetention::list(dir.path())) names << QFileInfo(r.path).fileName();
    EXPECT_EQ(names, (QStringList{"Quellor 3.WAV", "Quellor 2.wav", "Quellor 1.wav"}));
    EXPECT_TRUE(RecordingRetention::list(dir.filePath("missing")).empty());
}

TEST_F(RecordingRetentionTest, PruneDeletesTheOldestBeyondTheCapAndLogsEach) {
    make("Quellor a.wav", 4 * kGB, 1);
    make("Quellor b.wav", 4 * kGB, 2);
    make("Quellor c.wav", 4 * kGB, 3);
    make(".Quellor a.80avg.peaks", 80, 0);
    make(".Quellor c.80avg.peaks", 80, 0);
    RecordingRetention::prune(dir.path());  // cap absent: 10 GB
    // A pruned recording's waveform cache goes with it.
    EXPECT_EQ(remaining(), (QStringList{".Quellor c.80avg.peaks", "Quellor b.wav", "Quellor c.wav"}));
    EXPECT_TRUE(logs.contains("Retention", LogLevel::Info, "Pruned old recording: Quellor a.wav"));

    defaults().setInteger(RecordingRetention::kCapKey, 5);
    RecordingRetention::prune(dir.path());
    EXPECT_EQ(remaining(), (QStringList{".Quellor c.80avg.peaks", "Quellor c.wav"}));
    EXPECT_EQ(logs.records("Retention").size(), 2u);
}

TEST_F(RecordingRetentionTest, CapOfZeroNegativeOrWrongTypeIsHandled) {
    make("Quellor a.wav", 11 * kGB, 1);
    for (qint64 cap : {qint64(0), qint64(-3)}) {
        defaults().setInteger(RecordingRetention::kCapKey, cap);
        RecordingRetention::prune(dir.path());
        EXPECT_EQ(remaining().size(), 1);
    }
    defaults().setInteger(RecordingRetention::kCapKey, std::numeric_limits<qint64>::max());
    EXPECT_EQ(RecordingRetention::capBytes(), std::numeric_limits<qint64>::max());
    RecordingRetention::prune(dir.path());
    EXPECT_EQ(remaining().size(), 1);

    defaults().remove(RecordingRetention::kCapKey);  // absent: the default 10 GB
    EXPECT_EQ(RecordingRetention::capBytes(), 10 * kGB);
}

TEST_F(RecordingRetentionTest, ACapThatCannotBeReadOrWasLostWithTheSettingsDeletesNothing) {
    // A 3 GB take from long ago, and a folder over the 10 GB default.
    make("Quellor 2020.wav", 3 * kGB, -1800);
    make("Quellor new.wav", 9 * kGB, 1);
    const QStringList all = remaining();
    const std::pair<const char*, QVariant> unreadable[] = {
        {"zero as text", QVariant("0")}, {"false", QVariant(false)}, {"a fraction", QVariant(2.5)},
        {"a list", QVariant(QVariantList{1})}};
    for (const auto& [name, value] : unreadable) {
        SCOPED_TRACE(name);
        logs.clear();
        defaults().setValue(RecordingRetention::kCapKey, value);
        RecordingRetention::prune(dir.path());
        RecordingRetention::prune(dir.path());
        EXPECT_EQ(remaining(), all);
        const auto lines = logs.records("UserDefaults");
        ASSERT_EQ(lines.size(), 1u) << "logged once, with its key";
        EXPECT_TRUE(lines[0].text.startsWith("Ignoring \"recordingCapGB\": it holds ")) << lines[0].text.toStdString();
    }

    // The settings file and its backup could not be read, or only the backup could, which is a save
    // behind (here it holds a smaller cap the user has since raised): the cap the user chose is
    // unknown until it is chosen again in this run.
    struct Start {
        const char* name;
        QByteArray file;    // empty: a folder in its place
        QByteArray backup;  // empty: none
        const char* logged;
    };
    const Start starts[] = {
        {"both lost", {}, {}, "Keeping every recording: the recording cap was lost with the settings"},
        {"backup read", "{\"recordingCapGB\": 20", "{\"recordingCapGB\": 1}",
         "Keeping every recording: the recording cap was read from the settings' backup, which may be older"},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        QTemporaryDir settingsDir;
        const QString settingsPath = settingsDir.filePath("defaults.json");
        if (start.file.isEmpty()) ASSERT_TRUE(QDir().mkdir(settingsPath));
        else writeFile(settingsPath, start.file);
        if (!start.backup.isEmpty()) writeFile(settingsPath + ".bak", start.backup);
        UserDefaults settings(settingsPath);
        ASSERT_TRUE(settings.storedValuesLost() || settings.readFromBackup());
        UserDefaults::installStandard(&settings);
        logs.clear();
        RecordingRetention::prune(dir.path());
        EXPECT_EQ(remaining(), all);
        EXPECT_TRUE(logs.containsText(start.logged));
        settings.setInteger(RecordingRetention::kCapKey, 10);  // chosen again in this run: it holds
        RecordingRetention::prune(dir.path());
        EXPECT_EQ(remaining(), QStringList{"Quellor new.wav"});
        UserDefaults::installStandard(&defaults());
        make("Quellor 2020.wav", 3 * kGB, -1800);
    }
    UserDefaults::installStandard(&defaults());
}

}  // namespace
}  // namespace quellor
