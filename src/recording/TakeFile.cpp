/*
 * Reads a file's first bytes as a RIFF/WAVE header and walks its chunks up to the data. The "fmt "
 * chunk must be 32-bit float stereo, and an INFO list's software and title entries decide between
 * Marked and Untitled; without them, the exact chunk order of an earlier version decides Unmarked.
 * isOwnTake joins that verdict with the file's name, so a take counts only under the name its
 * header allows.
 */
#include "recording/TakeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <cstring>

namespace quellor {

namespace {

constexpr quint16 kIeeeFloat = 3;

quint16 u16At(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

// The "fmt " chunk of a take: IEEE float, two channels of 32 bits, frames of 8 bytes.
bool isTakeFormat(const QByteArray& bytes, qint64 body, qint64 size) {
    // A format chunk shorter than 16 bytes lacks the fields read below.
    if (size < 16) return false;
    const quint16 format = u16At(bytes, body);
    const quint16 channels = u16At(bytes, body + 2);
    const quint32 rate = TakeFile::u32At(bytes, body + 4);
    const quint32 byteRate = TakeFile::u32At(bytes, body + 8);
    const quint16 blockAlign = u16At(bytes, body + 12);
    const quint16 bits = u16At(bytes, body + 14);
    // The byte rate must be exactly the rate times the 8-byte frame: 48,000 Hz gives 384,000. The
    // 64-bit product cannot overflow.
    return format == kIeeeFloat && channels == 2 && bits == 32 && blockAlign == 8 && rate > 0 &&
           quint64(byteRate) == quint64(rate) * 8;
}

// The software and title entries of the INFO list at `body` (after the LIST header).
struct InfoEntries {
    bool namesThisProgram = false;
    QString title;
};

InfoEntries readInfo(const QByteArray& bytes, qint64 body, qint64 size) {
    InfoEntries info;
    if (size < 4 || bytes.mid(body, 4) != "INFO") return info;
    const qint64 end = body + size;
    for (qint64 at = body + 4; at + 8 <= end;) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 length = TakeFile::u32At(bytes, at + 4);
        if (at + 8 + length > end) break;
        // libsndfile writes its strings NUL-terminated.
        QByteArray text = bytes.mid(at + 8, length);
        if (const qsizetype nul = text.indexOf('\0'); nul >= 0) text.truncate(nul);
        if (id == "ISFT") {
            // "<ours> (libsndfile-<version>)".
            const QByteArray mark(TakeFile::kSoftwareMark);
            info.namesThisProgram = text == mark || text.startsWith(mark + " (");
        } else if (id == "INAM") {
            info.title = QString::fromUtf8(text);
        }
        // Entries are padded to an even length, so an entry of 7 bytes advances 8 + 7 + 1 = 16
        // bytes.
        at += 8 + length + (length % 2);
    }
    return info;
}

// The plain name of a first take: "Quellor yyyy-MM-dd HH-mm-ss.wav", as every version wrote it.
bool hasFirstTakeName(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral(R"(^Quellor \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}\.wav$)"));
    return pattern.match(fileName).hasMatch();
}

}  // namespace

quint32 TakeFile::u32At(const QByteArray& header, qint64 at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(header.constData()) + at);
}

bool TakeFile::hasTakeName(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^Quellor \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}( [1-9]\d{0,8})*\.[wW][aA][vV]$)"));
    return pattern.match(fileName).hasMatch();
}

QString TakeFile::titleFor(const QString& fileName) {
    // Only a lower-case ".wav" is chopped. A "x.WAV" file would need a title equal to its whole
    // name, and isOwnTake then compares it with "x.WAV.wav", so it never matches.
    return fileName.endsWith(QLatin1String(".wav")) ? fileName.chopped(4) : fileName;
}

TakeFile::Mark TakeFile::mark(const QByteArray& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return {};
    // The chunks before the data, in order.
    QList<QByteArray> ids;
    bool format = false;
    InfoEntries info;
    for (qint64 at = 12;;) {
        if (at + 8 > bytes.size()) return {};  // no data chunk in the window
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = u32At(bytes, at + 4);
        if (id == "data") break;
        if (at + 8 + size > bytes.size()) return {};
        if (id == "fmt ") format = isTakeFormat(bytes, at + 8, size);
        // Once a LIST names this program, later LIST chunks are not read, so they cannot replace
        // its title.
        if (id == "LIST" && !info.namesThisProgram) info = readInfo(bytes, at + 8, size);
        ids << id;
        at += 8 + size + (size % 2);
    }
    if (!format) return {};
    if (info.namesThisProgram) {
        if (info.title.isEmpty()) return {Header::Untitled, {}};
        return {Header::Marked, info.title};
    }
    // An earlier version's take: exactly what the recorder wrote before it marked its takes.
    const bool unmarkedLayout = (ids == QList<QByteArray>{"fmt ", "fact"} || ids == QList<QByteArray>{"fmt ", "fact", "PAD "}) &&
                                u32At(bytes, 16) == 16 && u32At(bytes, 40) == 4;
    // Offsets 16 and 40 hold the sizes of the "fmt " and "fact" chunks because "fmt " sits first.
    // Sizes 16 and 4 pin that exact layout; any other header that passed the format test is
    // Foreign.
    return {unmarkedLayout ? Header::Unmarked : Header::Foreign, {}};
}

bool TakeFile::isOwnTake(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Symbolic links and non-regular files are never takes, whatever they point at or are named.
    if (!hasTakeName(name) || info.isSymLink() || !info.isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const Mark found = mark(file.read(kHeaderWindow));
    switch (found.header) {
    // A Marked take counts only under the exact name its title records, so a copy or a rename is
    // the user's.
    case Header::Marked: return name == found.title + QLatin1String(".wav");
    case Header::Untitled:
    // Headers without a title count only under the plain first-take name: a lower-case ".wav" and
    // no number.
    case Header::Unmarked: return hasFirstTakeName(name);
    case Header::Foreign: return false;
    }
    return false;
}

}  // namespace quellor
