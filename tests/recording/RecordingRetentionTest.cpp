#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestEnvironment.h"
#include "WavFiles.h"
#include "recording/RecordingRetention.h"
#include "recording/RetentionPolicy.h"
#include "recording/TakeFile.h"

namespace quellor {
namespace {

constexpr qint64 kGB = 1'000'000'000;
const QDateTime kDay(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// What a file of the recordings folder holds: a take as this version marks it (with the name it was
// written as), a take of an earlier version (marked without a name, or unmarked), or something of
// the user's.
enum class Kind { Take, Untitled, Unmarked, Pcm16Mono, NoHeader };

class RecordingRetentionTest : public test::QuellorTest {
protected:
    // A file of `bytes` (sparse past its header) modified `day` days after kDay; a take's header names
    // `writtenAs` (by default its own name) as the file it was recorded as.
    void make(const QString& name, qint64 bytes, int day, Kind kind = Kind::Take, const QString& writtenAs = {}) {
        const QString path = dir.filePath(name);
        const std::vector<float> frames(8, 0.5f);
        const QString title = TakeFile::titleFor(writtenAs.isEmpty() ? name : writtenAs);
        switch (kind) {
        case Kind::Take:
            ASSERT_TRUE(test::writeWav(path, frames, 2, 48000, TakeFile::kSoftwareMark, SF_FORMAT_FLOAT, title));
            break;
        case Kind::Untitled: ASSERT_TRUE(test::writeWav(path, frames, 2, 48000, TakeFile::kSoftwareMark)); break;
        case Kind::Unmarked: ASSERT_TRUE(test::writeWav(path, frames)); break;
        case Kind::Pcm16Mono: ASSERT_TRUE(test::writeWav(path, frames, 1, 44100, nullptr, SF_FORMAT_PCM_16)); break;
        case Kind::NoHeader: break;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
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
        QString keep = {};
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
        // The take just made counts, but stays: the others go until the rest fit, or all of them.
        {"the kept take stays", {{"new", 8 * kGB, kDay.addDays(1)}, {"old", 4 * kGB, kDay}}, 10 * kGB, {"old"}, "new"},
        {"the kept take is the oldest", {{"new", 4 * kGB, kDay.addDays(1)}, {"old", 8 * kGB, kDay}}, 10 * kGB, {"new"}, "old"},
        {"kept alone over the cap", {{"new", 11 * kGB, kDay.addDays(1)}, {"old", 1 * kGB, kDay}}, 10 * kGB, {"old"}, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RetentionPolicy::takesToDelete(c.takes, c.cap, c.keep), c.expected);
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

const QString kTakeA = "Quellor 2025-01-02 10-00-00.wav";
const QString kTakeB = "Quellor 2025-01-03 10-00-00.wav";
const QString kTakeC = "Quellor 2025-01-04 10-00-00.wav";

TEST_F(RecordingRetentionTest, PruneDeletesTheOldestBeyondTheCapAndLogsEach) {
    make(kTakeA, 4 * kGB, 1);
    make(kTakeB, 4 * kGB, 2);
    make(kTakeC, 4 * kGB, 3);
    make(".Quellor 2025-01-02 10-00-00.80avg.peaks", 80, 0, Kind::NoHeader);
    make(".Quellor 2025-01-04 10-00-00.80avg.peaks", 80, 0, Kind::NoHeader);
    RecordingRetention::prune(dir.path());  // cap absent: 10 GB
    // A pruned recording's waveform cache goes with it.
    EXPECT_EQ(remaining(), (QStringList{".Quellor 2025-01-04 10-00-00.80avg.peaks", kTakeB, kTakeC}));
    EXPECT_TRUE(logs.contains("Retention", LogLevel::Default, "Pruned old recording: " + kTakeA));

    defaults().setInteger(RecordingRetention::kCapKey, 5);
    RecordingRetention::prune(dir.path());
    EXPECT_EQ(remaining(), (QStringList{".Quellor 2025-01-04 10-00-00.80avg.peaks", kTakeC}));
    EXPECT_EQ(logs.records("Retention").size(), 2u);
}

// Every file a prune may meet in a recordings folder, and whether it may go: only the program's own
// takes, never the take whose stop runs the prune.
TEST_F(RecordingRetentionTest, PruneTouchesOnlyTheProgramsOwnTakes) {
    struct File {
        QString name;
        Kind kind;
        qint64 bytes;
        int day;
        bool pruned;
        QString writtenAs = {};
    };
    const File files[] = {
        // The user's own recording with a name that begins like a take's, the oldest of all.
        {"Quellor interview (mine).wav", Kind::Pcm16Mono, kGB / 10 * 3, -400, false},
        {"Quellor interview (float).wav", Kind::Untitled, kGB / 10 * 3, -399, false},
        // An edit saved beside a take.
        {"Quellor 2024-05-01 10-00-00 (edit).wav", Kind::Untitled, kGB / 10 * 2, -300, false},
        // A take's name on a file another program wrote.
        {"Quellor 2024-05-01 11-00-00.wav", Kind::Pcm16Mono, kGB / 10 * 2, -290, false},
        {"Quellor 2024-05-01 12-00-00.wav", Kind::NoHeader, kGB / 10 * 2, -280, false},
        // Copies and renames of takes, the header kept: a trimmed copy saved beside its take under the
        // name the recorder gives a second take of the same second, a take renamed to another take's
        // name or to its extension in capitals, and an earlier version's take (no name in its mark)
        // under a second take's name.
        {"Quellor 2024-07-01 10-00-00 2.wav", Kind::Take, kGB / 10 * 3, -270, false, "Quellor 2024-07-01 10-00-00.wav"},
        {"Quellor 2024-06-02 10-00-00.wav", Kind::Take, kGB / 10 * 3, -265, false, "Quellor 2024-06-01 10-00-00 2.wav"},
        {"Quellor 2024-06-03 10-00-00.WAV", Kind::Take, kGB / 10 * 3, -260, false, "Quellor 2024-06-03 10-00-00.wav"},
        {"Quellor 2024-06-01 10-00-00 3.wav", Kind::Untitled, kGB / 10 * 3, -250, false},
        // Takes of earlier versions under a first take's name (unmarked, and marked without a name)
        // and of this one, with and without a number.
        {"Quellor 2024-06-01 10-00-00.wav", Kind::Unmarked, kGB / 10 * 3, -200, true},
        {"Quellor 2024-06-01 10-00-00 2.wav", Kind::Take, kGB / 10 * 3, -199, true},
        {"Quellor 2024-07-01 10-00-00.wav", Kind::Untitled, kGB / 10 * 3, -100, false},
        // The take just made.
        {"Quellor 2025-01-01 12-00-00.wav", Kind::Take, kGB / 10 * 26, 0, false},
    };
    for (const File& f : files) make(f.name, f.bytes, f.day, f.kind, f.writtenAs);
    defaults().setInteger(RecordingRetention::kCapKey, 3);
    logs.clear();
    RecordingRetention::prune(dir.path(), dir.filePath("Quellor 2025-01-01 12-00-00.wav"));
    for (const File& f : files) EXPECT_EQ(!remaining().contains(f.name), f.pruned) << f.name.toStdString();
    EXPECT_EQ(logs.records("Retention").size(), 2u);

    // The stop of the next take lets the last one go, but not itself, larger than the cap as it is;
    // the user's files stay whatever the cap.
    defaults().setInteger(RecordingRetention::kCapKey, 1);
    make("Quellor 2025-01-02 12-00-00.wav", kGB / 10 * 15, 1);
    RecordingRetention::prune(dir.path(), dir.filePath("Quellor 2025-01-02 12-00-00.wav"));
    QStringList left;
    for (const File& f : files)
        if (!f.pruned) left << f.name;
    left.removeAll("Quellor 2024-07-01 10-00-00.wav");
    left.removeAll("Quellor 2025-01-01 12-00-00.wav");
    left << "Quellor 2025-01-02 12-00-00.wav";
    left.sort();
    EXPECT_EQ(remaining(), left);
}

TEST_F(RecordingRetentionTest, CapOfZeroNegativeOrWrongTypeIsHandled) {
    make(kTakeA, 11 * kGB, 1);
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
    make("Quellor 2020-01-01 10-00-00.wav", 3 * kGB, -1800);
    make("Quellor 2025-01-02 10-00-00.wav", 9 * kGB, 1);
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

    // A null in the settings file, as a hand edit leaves it: no cap, not the default.
    {
        QTemporaryDir settingsDir;
        const QString settingsPath = settingsDir.filePath("defaults.json");
        writeFile(settingsPath, R"({"recordingCapGB": null})");
        UserDefaults settings(settingsPath);
        UserDefaults::installStandard(&settings);
        logs.clear();
        RecordingRetention::prune(dir.path());
        EXPECT_EQ(remaining(), all);
        EXPECT_TRUE(logs.containsText("Ignoring \"recordingCapGB\": it holds null where a whole number belongs"));
        UserDefaults::installStandard(&defaults());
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
        if (start.file.isEmpty()) ASSERT_TRUE(test::makeUnreadableFile(settingsPath));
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
        EXPECT_EQ(remaining(), QStringList{"Quellor 2025-01-02 10-00-00.wav"});
        UserDefaults::installStandard(&defaults());
        make("Quellor 2020-01-01 10-00-00.wav", 3 * kGB, -1800);
    }
    UserDefaults::installStandard(&defaults());
}

// A doubt about the cap kept in the settings by an earlier start holds at every later start while the
// cap stands as it was kept, and ends when the user has set it (in the file between two runs, or in
// this run); a start whose settings are in doubt keeps it with the cap as it stands. A prune held by
// it keeps what the cap would have deleted, and says which.
TEST_F(RecordingRetentionTest, ADoubtKeptInTheSettingsHoldsUntilTheCapIsSetAgain) {
    make(kTakeA, 4 * kGB, 1);
    make(kTakeB, 4 * kGB, 2);
    make(kTakeC, 4 * kGB, 3);
    struct Case {
        const char* name;
        QByteArray file;
        bool held;
        qint64 capGB;  // the settings name
    };
    const Case cases[] = {
        {"no cap, as kept", R"({"recordingCapInDoubt": {}})", true, 10},
        {"a cap, as kept", R"({"recordingCapGB": 20, "recordingCapInDoubt": {"cap": 20}})", true, 20},
        {"a cap set where none was", R"({"recordingCapGB": 50, "recordingCapInDoubt": {}})", false, 50},
        {"another cap", R"({"recordingCapGB": 5, "recordingCapInDoubt": {"cap": 20}})", false, 5},
        {"the cap removed", R"({"recordingCapInDoubt": {"cap": 20}})", false, 10},
        {"no doubt", R"({"recordingCapGB": 20})", false, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir settingsDir;
        const QString settingsPath = settingsDir.filePath("defaults.json");
        writeFile(settingsPath, c.file);
        {
            UserDefaults settings(settingsPath);
            UserDefaults::installStandard(&settings);
            EXPECT_EQ(RecordingRetention::holdAtStart(settings), c.held);
            EXPECT_EQ(RecordingRetention::capBytes(), c.held ? 0 : c.capGB * kGB);
            EXPECT_EQ(settings.contains(RecordingRetention::kCapInDoubtKey), c.held);
            if (c.held) {
                const auto pruned = RecordingRetention::prune(dir.path());
                // 12 GB of takes: the default cap would have deleted the oldest, 20 GB nothing.
                EXPECT_EQ(pruned.kept, c.capGB == 10 ? QStringList{kTakeA} : QStringList{});
                EXPECT_EQ(pruned.capBytes, c.capGB * kGB);
                EXPECT_EQ(remaining().size(), 3);
                // Set in this run: it holds at once.
                settings.setInteger(RecordingRetention::kCapKey, 9);
                RecordingRetention::capSetAgain(settings);
                EXPECT_EQ(RecordingRetention::capBytes(), 9 * kGB);
                EXPECT_FALSE(settings.contains(RecordingRetention::kCapInDoubtKey));
            }
            UserDefaults::installStandard(&defaults());
        }
        // The next start keeps what this one decided.
        UserDefaults next(settingsPath);
        EXPECT_FALSE(RecordingRetention::holdAtStart(next));
    }

    // Settings in doubt keep the doubt with the cap as it stands.
    QTemporaryDir settingsDir;
    const QString settingsPath = settingsDir.filePath("defaults.json");
    writeFile(settingsPath, R"({"recordingCapGB": 20})");
    {
        UserDefaults settings(settingsPath);
        settings.noteIncomplete();
        EXPECT_TRUE(RecordingRetention::holdAtStart(settings));
    }
    UserDefaults next(settingsPath);
    EXPECT_EQ(next.dictionaryValue(RecordingRetention::kCapInDoubtKey), (QVariantMap{{"cap", qint64(20)}}));
    EXPECT_TRUE(RecordingRetention::holdAtStart(next));
}

// A doubt edited by hand into something Quellor does not write names no cap it was kept for: it
// stays a doubt (the default cap deletes nothing), the log says what it held, and it is kept again
// as Quellor writes it, with the cap as it stands, so that the next start holds it too.
TEST_F(RecordingRetentionTest, ADoubtThatCannotBeReadStaysADoubtAndTheLogSaysWhatItHeld) {
    make(kTakeA, 4 * kGB, 1);
    make(kTakeB, 4 * kGB, 2);
    make(kTakeC, 4 * kGB, 3);
    struct Case {
        QByteArray doubt;  // as written in the file
        QString held;      // as the log says it
    };
    const Case cases[] = {
        {R"("yes")", R"(text ("yes"))"},
        {"-1", "a number (-1)"},
        {"1e308", "a number (1e+308)"},
        {"null", "null"},
        {"[20]", "a list ([20])"},
        {"false", "a Boolean (false)"},
        {"true", "a Boolean (true)"},
        {R"({"capGB": 20})", R"(a dictionary ({"capGB":20}))"},
        {R"({"cap": 20, "note": "mine"})", R"(a dictionary ({"cap":20,"note":"mine"}))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doubt.toStdString());
        QTemporaryDir settingsDir;
        const QString settingsPath = settingsDir.filePath("defaults.json");
        writeFile(settingsPath, R"({"recordingCapInDoubt": )" + c.doubt + "}");
        logs.clear();
        {
            UserDefaults settings(settingsPath);
            UserDefaults::installStandard(&settings);
            EXPECT_TRUE(RecordingRetention::holdAtStart(settings));
            EXPECT_EQ(RecordingRetention::capBytes(), 0);
            // 12 GB of takes: the default cap would have deleted the oldest.
            const auto pruned = RecordingRetention::prune(dir.path());
            EXPECT_EQ(pruned.kept, QStringList{kTakeA});
            EXPECT_EQ(remaining().size(), 3);
            EXPECT_EQ(settings.dictionaryValue(RecordingRetention::kCapInDoubtKey), QVariantMap{});
            UserDefaults::installStandard(&defaults());
        }
        EXPECT_TRUE(logs.containsText(
            "Keeping every recording: \"recordingCapInDoubt\" in the settings holds " + c.held +
            ", not the doubt about the recording cap that the program keeps; it is kept again with the cap as it "
            "stands (the default 10 GB) until the cap is set again"))
            << [&] {
                   QStringList lines;
                   for (const LogRecord& record : logs.records()) lines << record.text;
                   return lines.join('\n').toStdString();
               }();
        EXPECT_FALSE(logs.containsText("The recording cap was set again"));
        // The next start holds it as any doubt Quellor kept.
        logs.clear();
        UserDefaults next(settingsPath);
        EXPECT_TRUE(RecordingRetention::holdAtStart(next));
        EXPECT_FALSE(logs.containsText("in the settings holds"));
    }
}

}  // namespace
}  // namespace quellor
