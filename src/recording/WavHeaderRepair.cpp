#include "recording/WavHeaderRepair.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>

#include "base/Logger.h"
#include "recording/TakeFile.h"

namespace quellor {

namespace {

constexpr qint64 kMaxU32 = 0xFFFFFFFFLL;

void writeU32(QFile& file, qint64 offset, quint32 value) {
    uchar bytes[4];
    qToLittleEndian(value, bytes);
    if (file.seek(offset)) file.write(reinterpret_cast<const char*>(bytes), 4);
}

// Where the chunks of the header window lie: the "data" chunk header's offset (or -1 when it does
// not start within the window) and the frame size the "fmt " chunk before it gives (0 when none).
struct Layout {
    qint64 dataAt = -1;
    qint64 blockAlign = 0;
};

Layout walkChunks(const QByteArray& head) {
    Layout layout;
    qint64 offset = 12;
    for (;;) {
        if (offset + 8 > head.size()) return layout;
        const QByteArray id = head.mid(offset, 4);
        const qint64 size = TakeFile::u32At(head, offset + 4);
        if (id == "data") {
            layout.dataAt = offset;
            return layout;
        }
        if (id == "fmt " && size >= 16 && offset + 8 + 14 <= head.size())
            layout.blockAlign = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(head.constData()) + offset + 20);
        offset += 8 + size + (size % 2);
    }
}

// Cuts the file after `frames` frames of `frameBytes` of the data chunk at `dataAt` and writes both
// sizes; never makes the file longer and keeps both sizes within 32 bits.
void cutData(QFile& file, qint64 dataAt, qint64 frames, qint64 frameBytes) {
    qint64 dataBytes = 0;
    if (frameBytes > 0 && frames > 0) {
        // The RIFF size counts everything after its own field, so the data may be at most
        // 2^32 - 1 minus the bytes before it; keep whole frames within that.
        const qint64 limit = kMaxU32 - dataAt;
        dataBytes = std::min(frames, limit / frameBytes) * frameBytes;
    }
    if (frameBytes > 0) {
        const qint64 present = std::max<qint64>(file.size() - dataAt - 8, 0);
        dataBytes = std::min(dataBytes, present / frameBytes * frameBytes);
    }
    const qint64 newLength = dataAt + 8 + dataBytes;
    file.resize(newLength);
    writeU32(file, 4, quint32(newLength - 8));
    writeU32(file, dataAt + 4, quint32(dataBytes));
}

}  // namespace

void repairWavHeader(const QString& path, qint64 frames, int channels) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return;
    const QByteArray head = file.read(TakeFile::kHeaderWindow);
    if (head.size() < 13) return;
    const Layout layout = walkChunks(head);
    if (layout.dataAt < 0) return;
    cutData(file, layout.dataAt, frames, std::max(channels, 0) * 4LL);
}

namespace {

// True when the bytes from `from` to the end of the file are whole chunks (identifiers of printable
// ASCII, each with its size, ending with the file) rather than audio: a tag or another chunk that a
// program appended after the data, which must never be read as frames.
bool chunksFill(QFile& file, qint64 from, qint64 length) {
    qint64 at = from;
    while (at + 8 <= length) {
        if (!file.seek(at)) return false;
        const QByteArray header = file.read(8);
        if (header.size() != 8) return false;
        for (int i = 0; i < 4; ++i)
            if (header[i] < 0x20 || header[i] > 0x7e) return false;
        const qint64 size = TakeFile::u32At(header, 4);
        const qint64 end = at + 8 + size;
        if (end > length) return false;
        if (end == length || (end + 1 == length && size % 2)) return true;
        at = end + size % 2;
    }
    return false;
}

}  // namespace

std::optional<qint64> repairInterruptedTake(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return std::nullopt;
    const QByteArray head = file.read(TakeFile::kHeaderWindow);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return std::nullopt;
    const Layout layout = walkChunks(head);
    if (layout.dataAt < 0 || layout.blockAlign <= 0) return std::nullopt;

    const qint64 length = file.size();
    const qint64 dataStart = layout.dataAt + 8;
    // A file longer than 32-bit sizes can describe is no take of ours: cutting it would lose audio.
    if (length < dataStart || length - 8 > kMaxU32) return std::nullopt;
    const qint64 riffSize = TakeFile::u32At(head, 4);
    const qint64 dataSize = TakeFile::u32At(head, layout.dataAt + 4);
    // A closed take's header agrees with its length (the data may be followed by other chunks).
    if (riffSize == length - 8 && dataStart + dataSize <= length) return std::nullopt;
    // Only the sizes an interrupted recording leaves: its header was written while the data was the
    // last chunk, with the RIFF size of the file's length then, so the RIFF size counts nothing after
    // the data. A header whose RIFF size reaches past the data (a tag another program appended, with
    // a size a little off) is theirs to keep as it is.
    if (riffSize + 8 > dataStart + dataSize) return std::nullopt;
    // And what follows the data the header describes is frames, not chunks appended after it.
    const qint64 declaredEnd = dataStart + dataSize;
    if (declaredEnd < length && chunksFill(file, declaredEnd + dataSize % 2, length)) return std::nullopt;

    // The repair changes no date: the cap weighs a take by when it was recorded.
    struct stat before {};
    const bool dated = ::fstat(file.handle(), &before) == 0;
    const qint64 frames = (length - dataStart) / layout.blockAlign;
    cutData(file, layout.dataAt, frames, layout.blockAlign);
    file.flush();
    if (dated) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ::futimens(file.handle(), times);
    }
    return frames;
}

namespace {

// A header and not one whole frame after it: what a take holds when the program was killed before
// any sound reached it.
bool holdsNoFrame(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(TakeFile::kHeaderWindow);
    const Layout layout = walkChunks(head);
    return layout.dataAt >= 0 && layout.blockAlign > 0 && file.size() - (layout.dataAt + 8) < layout.blockAlign;
}

}  // namespace

QStringList repairInterruptedTakes(const QString& folder) {
    static const Logger log(QStringLiteral("Recording"));
    QStringList repaired;
    const QDir dir(folder);
    const auto names = dir.entryList({QStringLiteral("Quellor *")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        // Only a take of ours: a file of the user's with a chunk after its data, or a size field
        // another program wrote its own way, is theirs to keep as it is.
        if (!TakeFile::isOwnTake(path)) continue;
        if (holdsNoFrame(path)) {
            if (QFile::remove(path))
                log.notice("Removed the empty recording %s: the program stopped before any sound reached it",
                           qPrintable(path));
            continue;
        }
        if (const auto frames = repairInterruptedTake(path)) {
            log.notice("Repaired the header of the interrupted recording %s: %lld frames", qPrintable(path),
                       static_cast<long long>(*frames));
            repaired << path;
        }
    }
    return repaired;
}

}  // namespace quellor
