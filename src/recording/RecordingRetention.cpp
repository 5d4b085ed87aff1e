#include "recording/RecordingRetention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>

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

namespace {

const Logger& retentionLog() {
    static const Logger log("Retention");
    return log;
}

// The cap the settings name, in bytes (0 or less: none), and whether it deletes nothing now because
// it may not be the user's.
struct CapReading {
    qint64 bytes = 0;
    bool inDoubt = false;
};

CapReading readCap() {
    constexpr qint64 kGB = 1'000'000'000;
    const UserDefaults& defaults = UserDefaults::standard();
    // Deleting is for good: a cap that was stored but cannot be read (text, a Boolean, a fraction)
    // deletes nothing rather than taking the default for the user's.
    if (defaults.contains(RecordingRetention::kCapKey) && !defaults.integerValue(RecordingRetention::kCapKey)) {
        defaults.noteValueOfAnotherType(RecordingRetention::kCapKey, "a whole number");
        return {};
    }
    const qint64 gb = defaults.integerOr(RecordingRetention::kCapKey, RecordingRetention::kDefaultCapGB);
    CapReading cap;
    if (gb > std::numeric_limits<qint64>::max() / kGB) cap.bytes = std::numeric_limits<qint64>::max();
    else if (gb > 0) cap.bytes = gb * kGB;
    // A cap lost with the settings, read from their backup (a save behind: the user may have raised it
    // since), or held by settings in doubt at an earlier start, may not be the user's until it is
    // chosen again.
    if (defaults.changedSinceLoad(RecordingRetention::kCapKey)) return cap;
    if (defaults.valuesInDoubt()) {
        retentionLog().notice(
            defaults.storedValuesLost() ? "Keeping every recording: the recording cap was lost with the settings"
            : defaults.readFromBackup()
                ? "Keeping every recording: the recording cap was read from the settings' backup, which may be older"
                : "Keeping every recording: the settings had lost values the program saved, and may have lost "
                  "the recording cap with them");
        cap.inDoubt = true;
    } else if (defaults.contains(RecordingRetention::kCapInDoubtKey)) {
        // Whatever it holds: one that cannot be read is still a doubt (holdAtStart).
        retentionLog().notice("Keeping every recording: the recording cap has not been set again since the settings "
                              "were found in doubt");
        cap.inDoubt = true;
    }
    return cap;
}

}  // namespace

qint64 RecordingRetention::capBytes() {
    const CapReading cap = readCap();
    return cap.inDoubt ? 0 : std::max<qint64>(cap.bytes, 0);
}

namespace {

// The cap a doubt kept in the settings names, as holdAtStart() writes it: {"cap": <the cap>}, or {}
// when there was none (an invalid QVariant). Nothing when it is not such a dictionary (edited by
// hand): the cap it was kept for cannot be known.
std::optional<QVariant> keptCap(const UserDefaults& settings) {
    const auto kept = settings.dictionaryValue(RecordingRetention::kCapInDoubtKey);
    if (!kept || kept->size() > 1 || (kept->size() == 1 && !kept->contains(QStringLiteral("cap")))) return std::nullopt;
    return kept->value(QStringLiteral("cap"));
}

// "20 GB", the kind of a cap that is no whole number, or `absent`.
QString capText(const UserDefaults& settings, const QString& absent) {
    if (const auto gb = settings.integerValue(RecordingRetention::kCapKey)) return QStringLiteral("%1 GB").arg(*gb);
    return settings.contains(RecordingRetention::kCapKey) ? settings.kindOf(RecordingRetention::kCapKey) : absent;
}

}  // namespace

bool RecordingRetention::holdAtStart(UserDefaults& settings) {
    // The cap as it stands, as the settings keep it with the doubt.
    QVariantMap now;
    if (settings.contains(kCapKey)) now.insert(QStringLiteral("cap"), settings.value(kCapKey));
    if (settings.changedSinceLoad(kCapKey)) {
        capSetAgain(settings);
        return false;
    }
    if (settings.valuesInDoubt()) {
        settings.setDictionary(kCapInDoubtKey, now);
        return true;
    }
    if (!settings.contains(kCapInDoubtKey)) return false;
    const auto kept = keptCap(settings);
    if (!kept) {
        // Edited by hand into something else (text, a number, a list, another dictionary): the doubt
        // holds, since deleting is for good, and is kept again as it is written, with the cap as it
        // stands, so that a cap set in the file between two runs ends it as it ends any other.
        const QString held = settings.shownValue(kCapInDoubtKey);
        retentionLog().notice(
            "Keeping every recording: \"%s\" in the settings holds %s%s, not the doubt about the recording cap "
            "that the program keeps; it is kept again with the cap as it stands (%s) until the cap is set again",
            kCapInDoubtKey, qPrintable(settings.kindOf(kCapInDoubtKey)),
            qPrintable(held == QLatin1String("null") ? QString() : QStringLiteral(" (%1)").arg(held)),
            qPrintable(capText(settings, QStringLiteral("the default %1 GB").arg(kDefaultCapGB))));
        settings.setDictionary(kCapInDoubtKey, now);
        return true;
    }
    if (*kept == now.value(QStringLiteral("cap"))) return true;
    // Another cap than the one kept: the user set it between two runs.
    retentionLog().notice("The recording cap was set again (%s): old recordings are deleted beyond it again",
                          qPrintable(capText(settings, QStringLiteral("removed"))));
    settings.remove(kCapInDoubtKey);
    return false;
}

void RecordingRetention::capSetAgain(UserDefaults& settings) {
    if (settings.contains(kCapInDoubtKey)) settings.remove(kCapInDoubtKey);
}

RecordingRetention::Pruned RecordingRetention::prune(const QString& folder, const QString& keep) {
    const CapReading cap = readCap();
    Pruned pruned;
    pruned.capBytes = cap.bytes;
    if (cap.bytes <= 0) return pruned;
    // Only the program's own takes count and go: a file of the user's beside them (an edit, an
    // export, another program's recording) is neither deleted nor made to push a take out.
    std::vector<RetentionPolicy::Take> takes;
    for (const Recording& r : list(folder, TakeFile::hasTakeName))
        if (TakeFile::isOwnTake(r.path)) takes.push_back({QFileInfo(r.path).fileName(), r.bytes, r.date});
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).fileName();
    const bool keepIsHere = !keep.isEmpty() && QFileInfo(QFileInfo(keep).absolutePath()) == QFileInfo(folder);
    const QStringList over = RetentionPolicy::takesToDelete(std::move(takes), cap.bytes, keepIsHere ? kept : QString());
    if (cap.inDoubt) {
        pruned.kept = over;
        if (!over.isEmpty())
            retentionLog().notice("Kept old recordings that the recording cap would have deleted: %s",
                                  qPrintable(over.join(QStringLiteral(", "))));
        return pruned;
    }
    for (const QString& id : over) {
        const QString path = QDir(folder).filePath(id);
        QFile::remove(path);
        QFile::remove(WaveformPeakCache::cachePath(path));  // its waveform goes with it
        retentionLog().notice("Pruned old recording: %s", qPrintable(id));
        pruned.deleted << id;
    }
    return pruned;
}

}  // namespace quellor
