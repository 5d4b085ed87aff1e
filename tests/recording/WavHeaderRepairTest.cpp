#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include "WavFiles.h"
#include "base/Logger.h"
#include "recording/RecordingLane.h"
#include "recording/TakeFile.h"
#include "recording/WavHeaderRepair.h"

namespace quellor {
namespace {

QByteArray u32(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const QByteArray& id, const QByteArray& body) {
    QByteArray c = id + u32(quint32(body.size())) + body;
    if (body.size() % 2) c.append('\0');
    return c;
}

// RIFF/WAVE with the given chunks before a data chunk of `dataBytes` bytes.
QByteArray wav(const QByteArray& chunksBefore, qint64 dataBytes) {
    QByteArray body = "WAVE" + chunksBefore + chunk("data", QByteArray(dataBytes, '\x11'));
    return "RIFF" + u32(quint32(body.size())) + body;
}

quint32 u32At(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

class WavHeaderRepairTest : public ::testing::Test {
protected:
    QByteArray repaired(const QByteArray& original, qint64 frames) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
        file.close();
        repairWavHeader(path, frames, 2);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir dir;
    QString path = dir.filePath("take.wav");
    LogCapture logs;
};

TEST_F(WavHeaderRepairTest, CutsTheDataAndRewritesBothSizes) {
    const QByteArray format = chunk("fmt ", QByteArray(16, '\x01'));
    struct Case {
        const char* name;
        QByteArray before;
        qint64 frames;
        qint64 dataAt;
    };
    const Case cases[] = {
        {"canonical header", format, 1000, 36},
        {"odd chunk before the data", format + chunk("LIST", QByteArray(5, 'x')), 1000, 50},
        {"no frames", format, 0, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = wav(c.before, 2000 * 8);
        const QByteArray out = repaired(original, c.frames);
        const qint64 dataBytes = c.frames * 8;
        EXPECT_EQ(out.size(), c.dataAt + 8 + dataBytes);
        EXPECT_EQ(u32At(out, 4), quint32(out.size() - 8));
        EXPECT_EQ(out.mid(c.dataAt, 4), "data");
        EXPECT_EQ(u32At(out, c.dataAt + 4), quint32(dataBytes));
        // Everything but the two sizes is unchanged.
        QByteArray expected = original.left(out.size());
        expected.replace(4, 4, u32(quint32(out.size() - 8)));
        expected.replace(c.dataAt + 4, 4, u32(quint32(dataBytes)));
        EXPECT_EQ(out, expected);
    }
}

TEST_F(WavHeaderRepairTest, ShortFileIsNeverMadeLonger) {
    // 100 frames and a torn frame of 3 bytes, where the header was asked to describe 1,000.
    const QByteArray format = chunk("fmt ", QByteArray(16, '\x01'));
    QByteArray original = wav(format, 100 * 8);
    original.append("\x22\x22\x22", 3);
    const QByteArray out = repaired(original, 1000);
    EXPECT_EQ(out.size(), 36 + 8 + 800);
    EXPECT_EQ(u32At(out, 4), quint32(36 + 800));
    EXPECT_EQ(u32At(out, 40), 800u);
    EXPECT_EQ(out.mid(44), original.mid(44, 800));
}

TEST_F(WavHeaderRepairTest, LeavesFilesWithoutAReachableDataChunkAlone) {
    const QByteArray cases[] = {
        QByteArray("RIFF\x04\0\0\0WAVE", 12),                                    // shorter than 13 bytes
        wav(chunk("junk", QByteArray(5000, 'j')), 800),                            // data header beyond 4,096 bytes
        "RIFF" + u32(100) + "WAVE" + chunk("fmt ", QByteArray(16, '\x01')),     // no data chunk at all
    };
    for (const QByteArray& original : cases) EXPECT_EQ(repaired(original, 10), original);
}

TEST_F(WavHeaderRepairTest, TakeWithWrongSizesReadsBackAfterRepair) {
    std::vector<float> samples(2 * 4800);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 97) / 97.0f;
    ASSERT_TRUE(test::writeWav(path, samples));

    // What a crash leaves behind: the header still says "empty", with stray bytes after the audio.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qint64 dataAt = bytes.indexOf("data");
    ASSERT_GT(dataAt, 0);
    bytes.replace(4, 4, u32(0));
    bytes.replace(dataAt + 4, 4, u32(0));
    bytes.append("garbage");
    file.seek(0);
    file.write(bytes);
    file.close();

    repairWavHeader(path, 4800, 2);
    const auto content = test::readWav(path);
    EXPECT_EQ(content.sampleRate, 48000);
    EXPECT_EQ(content.samples, samples);
}

// ---- takes cut short ----

class InterruptedTakes : public WavHeaderRepairTest {
protected:
    // A closed take of `frames` frames of stereo float, as the recorder writes it.
    QByteArray closedTake(qint64 frames) {
        std::vector<float> samples(size_t(2 * frames));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 89) / 89.0f;
        EXPECT_TRUE(test::writeWav(path, samples));
        return readBytes(path);
    }
    static QByteArray readBytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeBytes(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(InterruptedTakes, AHeaderThatDisagreesWithTheLengthIsMadeToDescribeTheWholeFramesPresent) {
    const QByteArray closed = closedTake(4800);
    const qint64 dataAt = closed.indexOf("data");
    const qint64 header = dataAt + 8;
    auto withSizes = [&](quint32 riff, quint32 data, const QByteArray& tail) {
        QByteArray b = closed;
        b.replace(4, 4, u32(riff));
        b.replace(dataAt + 4, 4, u32(data));
        return b + tail;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 frames;  // what the header describes afterwards
    };
    const Case cases[] = {
        // Killed right after it opened: the header still says "empty", a torn frame at the end.
        {"empty header, torn frame", withSizes(quint32(header - 8), 0, "\x01\x02\x03"), 4800},
        // Killed a while after the last header update.
        {"stale header", withSizes(quint32(header - 8 + 8 * 1000), 8 * 1000, {}), 4800},
        // Cut short on disk: the header promises more than is there.
        {"header longer than the file", withSizes(quint32(closed.size() - 8 + 800), 8 * 4900, {}), 4800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.bytes);
        EXPECT_EQ(repairInterruptedTake(path), c.frames);
        EXPECT_EQ(readBytes(path), closed);  // exactly what a clean close writes
        EXPECT_EQ(repairInterruptedTake(path), std::nullopt);  // agrees now
    }
}

TEST_F(InterruptedTakes, OnlyTakesOfTheFolderWhoseHeaderDisagreesAreTouched) {
    // An unmarked take of an earlier version, and a marked one, each with the RIFF size of a kill.
    const QByteArray closed = closedTake(1000);
    QByteArray stale = closed;
    stale.replace(4, 4, u32(0));
    std::vector<float> frames(2000, 0.25f);
    ASSERT_TRUE(test::writeWav(path, frames, 2, 48000, TakeFile::kSoftwareMark));
    const QByteArray marked = readBytes(path);
    ASSERT_EQ(TakeFile::mark(marked).header, TakeFile::Header::Untitled);
    QByteArray markedStale = marked;
    markedStale.replace(4, 4, u32(0));
    const QByteArray notWav = "RIFX" + closed.mid(4);
    // The user's own recording: 16-bit mono with a LIST chunk after its data and a RIFF size two
    // bytes short, as some tools write it. Repairing it would turn its LIST chunk into a click.
    ASSERT_TRUE(test::writeWav(path, std::vector<float>(4800, 0.1f), 1, 44100, nullptr, SF_FORMAT_PCM_16));
    QByteArray usersOwn = readBytes(path) + chunk("LIST", "INFOICMT" + u32(6) + "mine!\0");
    usersOwn.replace(4, 4, u32(quint32(usersOwn.size() - 8 - 2)));
    // A take's name on a float stereo file another program saved (an editor's chunk before the data).
    QByteArray edited = closed;
    const qint64 dataAt = edited.indexOf("data");
    edited.insert(dataAt, chunk("bext", QByteArray(16, 'e')));
    edited.replace(4, 4, u32(0));
    struct File {
        QString name;
        QByteArray bytes;
        QByteArray repairedTo;  // empty: left as it is
    };
    // A take of this version, recorded as the second take of its second, and a copy of it beside it:
    // the copy's header names the take, not the copy.
    ASSERT_TRUE(test::writeWav(path, frames, 2, 48000, TakeFile::kSoftwareMark, SF_FORMAT_FLOAT,
                               "Quellor 2026-12-10 17-00-00 2"));
    const QByteArray titled = readBytes(path);
    ASSERT_EQ(TakeFile::mark(titled).header, TakeFile::Header::Marked);
    QByteArray titledStale = titled;
    titledStale.replace(4, 4, u32(0));
    const File files[] = {
        {"Quellor 2026-12-10 10-00-00.wav", stale, closed},
        // An earlier version's take under a second take's name: nothing says it is not a copy.
        {"Quellor 2026-12-10 11-00-00 2.WAV", stale, {}},
        {"Quellor 2026-12-10 12-00-00.wav", markedStale, marked},
        {"Quellor 2026-12-10 17-00-00 2.wav", titledStale, titled},
        {"Quellor 2026-12-10 17-00-00 3.wav", titledStale, {}},
        {"Quellor closed.wav", closed, {}},
        {"Quellor 2026-12-10 13-00-00.wav", notWav, {}},
        {"Quellor interview (mine).wav", usersOwn, {}},
        {"Quellor 2026-12-10 14-00-00.wav", usersOwn, {}},
        {"Quellor 2026-12-10 15-00-00.wav", edited, {}},
        {"Quellor 2026-12-10 16-00-00 (edit).wav", stale, {}},
        {"Other.wav", stale, {}},
        {"Quellor notes.txt", stale, {}},
    };
    for (const File& f : files) writeBytes(dir.filePath(f.name), f.bytes);
    QFile::remove(path);
    logs.clear();
    const QStringList repaired = repairInterruptedTakes(dir.path());
    for (const File& f : files) {
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_EQ(repaired.contains(dir.filePath(f.name)), !f.repairedTo.isEmpty());
        EXPECT_EQ(readBytes(dir.filePath(f.name)), f.repairedTo.isEmpty() ? f.bytes : f.repairedTo);
    }
    EXPECT_EQ(repaired.size(), 3);
    EXPECT_TRUE(logs.contains("Recording", LogLevel::Default,
                              "Repaired the header of the interrupted recording " +
                                  dir.filePath("Quellor 2026-12-10 10-00-00.wav") + ": 1000 frames"));
}

// The sizes an interrupted recording leaves are the only ones repaired. libsndfile writes the
// header of an open take at its first frames (with the RIFF size of the file before them) and at
// every update, always while the data is the last chunk; a file another program wrote keeps its
// chunks after the data, whatever sizes it gave them.
TEST_F(InterruptedTakes, OnlyTheSizesAnInterruptedRecordingLeavesAreRepaired) {
    // A take as libsndfile leaves it when the process dies: `updated` frames written and the header
    // brought up to date, then `more` frames written.
    auto killedWhileRecording = [&](sf_count_t updated, sf_count_t more) {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        EXPECT_TRUE(file);
        if (!file) return QByteArray();
        sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        sf_set_string(file, SF_STR_SOFTWARE, TakeFile::kSoftwareMark);
        std::vector<float> samples(size_t(2 * (updated + more)));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 83) / 83.0f;
        sf_writef_float(file, samples.data(), updated);
        if (updated > 0) sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        sf_writef_float(file, samples.data() + 2 * updated, more);
        const QByteArray left = readBytes(path);
        sf_close(file);
        return left;
    };
    const QByteArray closed = closedTake(1000);
    const qint64 dataAt = closed.indexOf("data");
    const QByteArray tag = chunk("LIST", "INFOICMT" + u32(10) + QByteArray("edited it\0", 10));
    // A tag an editor appended after the data, with the RIFF size two bytes short of the file, or
    // left where it was.
    QByteArray tagShort = closed + tag;
    tagShort.replace(4, 4, u32(quint32(tagShort.size() - 8 - 2)));
    QByteArray tagUncounted = closed + tag;
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<qint64> frames;  // nothing: left byte for byte as it was
    };
    const Case cases[] = {
        {"killed before the first update", killedWhileRecording(0, 700), 700},
        {"killed after an update", killedWhileRecording(400, 300), 700},
        {"killed after an update, a torn frame", killedWhileRecording(400, 300) + "\x05\x06\x07", 700},
        {"tagged by an editor, the RIFF size short", tagShort, std::nullopt},
        {"tagged by an editor, the RIFF size left at the data", tagUncounted, std::nullopt},
        {"tagged by an editor, the RIFF size left at the data, a pad byte", closed + chunk("id3 ", "abc"), std::nullopt},
        {"the RIFF size past the end", [&] {
             QByteArray b = closed;
             b.replace(4, 4, u32(quint32(closed.size())));
             return b;
         }(), std::nullopt},
    };
    ASSERT_GT(dataAt, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, c.bytes);
        EXPECT_EQ(repairInterruptedTake(path), c.frames);
        const QByteArray after = readBytes(path);
        if (!c.frames) {
            EXPECT_EQ(after, c.bytes);
            continue;
        }
        EXPECT_EQ(u32At(after, 4), quint32(after.size() - 8));
        EXPECT_EQ(test::readWav(path).frames(), *c.frames);
    }
}

// A repaired take keeps the date it was recorded: the cap weighs takes by it, and a take repaired at
// start would otherwise count as the newest of all.
TEST_F(InterruptedTakes, RepairedTakesKeepTheirDates) {
    const QByteArray closed = closedTake(1000);
    QByteArray stale = closed;
    const qint64 dataAt = closed.indexOf("data");
    stale.replace(dataAt + 4, 4, u32(8 * 400));
    stale.replace(4, 4, u32(quint32(dataAt + 8 * 400)));
    const QDateTime december(QDate(2025, 12, 1), QTime(21, 30, 15, 250), Qt::UTC);
    QStringList takes;
    for (int day = 0; day < 3; ++day) {
        const QString take = dir.filePath(QString("Quellor 2025-12-0%1 21-30-15.wav").arg(day + 1));
        writeBytes(take, stale);
        ASSERT_TRUE(test::touch(take, december.addDays(day)));
        takes << take;
    }
    EXPECT_EQ(repairInterruptedTakes(dir.path()).size(), 3);
    for (int day = 0; day < 3; ++day) {
        SCOPED_TRACE(day);
        EXPECT_EQ(readBytes(takes[day]), closed);
        EXPECT_EQ(QFileInfo(takes[day]).lastModified().toUTC(), december.addDays(day));
    }
}

// A take the program was killed in before any sound reached it holds its header and nothing else:
// the next start removes it, logged, whatever number its name has, as a take of this version is
// marked from its first byte. A header-only file nothing marks as ours under a name a copy may
// have, and a take that holds frames, stay.
TEST_F(InterruptedTakes, AnEmptyTakeLeftByAKillBeforeAnySoundIsRemovedAtTheNextStart) {
    RecordingLane lane("MAIN", true);
    lane.start(0, 48000);
    const QString numbered = dir.filePath("Quellor 2026-12-10 18-00-00 2.wav");
    ASSERT_TRUE(lane.openTake(numbered, false));
    const QByteArray atOpen = readBytes(numbered);
    EXPECT_EQ(TakeFile::mark(atOpen).header, TakeFile::Header::Marked) << "ours from the first byte on disk";
    lane.stop();
    // What earlier versions left: libsndfile's header at open, without the PEAK chunk, unmarked.
    const QByteArray unmarked = [&] {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr);
        sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        const QByteArray bytes = readBytes(path);
        sf_close(file);
        return bytes;
    }();
    EXPECT_EQ(unmarked.size(), 88);
    struct File {
        QString name;
        QByteArray bytes;
        bool removed;
    };
    const File files[] = {
        {"Quellor 2026-12-10 18-00-00 2.wav", atOpen, true},
        {"Quellor 2026-12-10 19-00-00.wav", unmarked, true},
        {"Quellor 2026-12-10 20-00-00 2.wav", unmarked, false},  // nothing tells it from a user's copy
        {"Quellor 2026-12-10 21-00-00.wav", closedTake(10), false},
    };
    for (const File& f : files) writeBytes(dir.filePath(f.name), f.bytes);
    logs.clear();
    EXPECT_TRUE(repairInterruptedTakes(dir.path()).isEmpty());
    for (const File& f : files) {
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_EQ(QFileInfo::exists(dir.filePath(f.name)), !f.removed);
        EXPECT_EQ(logs.contains("Recording", LogLevel::Default,
                                "Removed the empty recording " + dir.filePath(f.name) +
                                    ": the program stopped before any sound reached it"),
                  f.removed);
    }
}

}  // namespace
}  // namespace quellor
