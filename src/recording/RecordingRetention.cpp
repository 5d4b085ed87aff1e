#include "recording/RecordingRetention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#include "base/Logger.h"
#include "base/UserDefaults.h"
#include "recording/RetentionPolicy.h"
#include "recording/TakeFile.h"
#include "recording/WaveformPeakCache.h"

namespace quellor {

bool RecordingRetention::isRecordingName(const QString& fileName) {
    return fileName.startsWith("Quellor ") && isWavName(fileName);
}

bool RecordingRetention::isWavName(const QString& fileName) {
    return QFileInfo(fileName).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0;
}

std::vector<RecordingRetention::Recording> RecordingRetention::list(const QString& folder, NameRule isListed) {
    std::vector<Recording> result;
    const QDir dir(folder);
    // Not sorted: ties keep the directory's own order.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // Hidden files (the waveform caches among them) are not in the listing at all.
        if (!isListed(entry.fileName())) continue;
        if (entry.isSymLink() || !entry.isFile()) continue;
        result.push_back({entry.absoluteFilePath(), entry.lastModified(), entry.size()});
    }
    std::stable_sort(result.begin(), result.end(), [](const Recording& a, const Recording& b) {
        return RetentionPolicy::sortKey(a.date) > RetentionPolicy::sortKey(b.date);
    });
    return result;
}

qint64 RecordingRetention::capBytes() {
    constexpr qint64 kGB = 1'000'000'000;
    const UserDefaults& defaults = UserDefaults::standard();
    // Deleting is for good: a cap that was stored but cannot be read (text, a Boolean, a fraction),
    // one lost with the settings, or one read from their backup (a save behind: the user may have
    // raised it since) deletes nothing rather than taking the default or an older value for the
    // user's, until the cap is chosen again in this run.
    if (defaults.contains(kCapKey) && !defaults.integerValue(kCapKey)) {
        defaults.noteValueOfAnotherType(kCapKey, "a whole number");
        return 0;
    }
    if (!defaults.changedSinceLoad(kCapKey) && defaults.valuesInDoubt()) {
        static const Logger log("Retention");
        log.notice(defaults.storedValuesLost() ? "Keeping every recording: the recording cap was lost with the settings"
                   : defaults.readFromBackup()
                       ? "Keeping every recording: the recording cap was read from the settings' backup, which may be older"
                       : "Keeping every recording: the settings had lost values the program saved, and may have lost "
                         "the recording cap with them");
        return 0;
    }
    const qint64 gb = defaults.integerOr(kCapKey, kDefaultCapGB);
    if (gb > std::numeric_limits<qint64>::max() / kGB) return std::numeric_limits<qint64>::max();
    if (gb < std::numeric_limits<qint64>::min() / kGB) return 0;
    return gb * kGB;
}

void RecordingRetention::prune(const QString& folder, const QString& keep) {
    const qint64 cap = capBytes();
    if (cap <= 0) return;
    // Only the program's own takes count and go: a file of the user's beside them (an edit, an
    // export, another program's recording) is neither deleted nor made to push a take out.
    std::vector<RetentionPolicy::Take> takes;
    for (const Recording& r : list(folder, TakeFile::hasTakeName))
        if (TakeFile::isOwnTake(r.path)) takes.push_back({QFileInfo(r.path).fileName(), r.bytes, r.date});
    static const Logger log("Retention");
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).fileName();
    const bool keepIsHere = !keep.isEmpty() && QFileInfo(QFileInfo(keep).absolutePath()) == QFileInfo(folder);
    for (const QString& id : RetentionPolicy::takesToDelete(std::move(takes), cap, keepIsHere ? kept : QString())) {
        const QString path = QDir(folder).filePath(id);
        QFile::remove(path);
        QFile::remove(WaveformPeakCache::cachePath(path));  // its waveform goes with it
        log.notice("Pruned old recording: %s", qPrintable(id));
    }
}

}  // namespace quellor
