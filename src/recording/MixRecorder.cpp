#include "recording/MixRecorder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "recording/RecordingFolder.h"
#include "recording/RecordingRetention.h"
#include "recording/WavHeaderRepair.h"
#include "recording/WaveformPeakCache.h"

namespace quellor {

namespace {

// Whether two paths name one folder (through links too, where both exist).
bool sameFolder(const QString& a, const QString& b) {
    const QString first = QFileInfo(a).canonicalFilePath(), second = QFileInfo(b).canonicalFilePath();
    if (!first.isEmpty() && !second.isEmpty()) return first == second;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

}  // namespace

MixRecorder::MixRecorder(HostClock hostClock, qint64 sizeCeilingBytes)
    : hostClock_(std::move(hostClock)), mainLane_("MAIN", true, sizeCeilingBytes) {
    mainLane_.setSizeCeilingHandler([this](int serial) { onSizeCeiling(serial); });
    mainLane_.setCutShortHandler([this](int serial) { onSizeCeiling(serial); });
    mainLane_.setRescueHandler([this](const RecordingLane::Rescue& rescue) { onRescue(rescue); });
    mainLane_.setRescueFolder(rescueFolder());
}

QString MixRecorder::rescueFolder() { return QDir::homePath(); }

QStringList MixRecorder::repairInterruptedTakes() {
    // A take rescued from a vanished folder and then cut short by a crash lies in the rescue folder.
    QStringList repaired;
    QStringList seen;
    for (const QString& folder : {RecordingFolder::current(), rescueFolder()}) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical)) continue;
        seen << canonical;
        repaired << quellor::repairInterruptedTakes(folder);
    }
    return repaired;
}

void MixRecorder::startCapture(double sampleRate) {
    if (isCapturing_) return;
    sampleRate_ = sampleRate;
    startHostTime_ = hostClock_();
    isCapturing_ = true;
    signalSeenUpTo_ = -1;
    autoRetryAtFrame_ = 0;
    autoRetryDelay_ = kAutoTakeRetrySeconds;
    mainLane_.start(startHostTime_, sampleRate_);
    log_.info("Capture running @ %f Hz", sampleRate_);
}

void MixRecorder::stopCapture() {
    if (!isCapturing_) return;
    closeTake(0, true);
    isCapturing_ = false;
    mainLane_.stop();
    log_.info("Capture stopped");
}

QString MixRecorder::uniqueTakePath(const QString& folder, const QDateTime& when) {
    const QDir dir(folder);
    const QString stem = "Quellor " + when.toString("yyyy-MM-dd HH-mm-ss");
    QString path = dir.filePath(stem + ".wav");
    for (int n = 2; QFileInfo::exists(path); ++n) path = dir.filePath(QString("%1 %2.wav").arg(stem).arg(n));
    return path;
}

std::optional<QString> MixRecorder::openTake(const QString& folder, bool withPreRoll, QString* error) {
    if (!isCapturing_ || isTakeOpen_) return std::nullopt;
    errno = 0;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        // The system's reason for the folder that could not be made (a full disk, a read-only one).
        const int why = QFileInfo::exists(folder) ? ENOTDIR : errno;
        const QString reason = why ? QString::fromLocal8Bit(std::strerror(why)) : QStringLiteral("it cannot be made");
        log_.error("Could not make the recordings folder %s: %s", qPrintable(folder), qPrintable(reason));
        if (error) *error = reason;
        return std::nullopt;
    }
    const QString path = uniqueTakePath(folder, QDateTime::currentDateTime());
    if (!mainLane_.openTake(path, withPreRoll, error)) return std::nullopt;
    isTakeOpen_ = true;
    autoTake_ = false;
    recordingFile_ = path;
    log_.info("Recording to %s", qPrintable(path));
    return path;
}

std::optional<QString> MixRecorder::openTake() {
    if (isTakeOpen_ && autoTake_) {
        autoTake_ = false;  // silence no longer ends it
        return recordingFile_;
    }
    return openInRecordingFolder(false);
}

std::optional<QString> MixRecorder::openInRecordingFolder(bool withPreRoll) {
    if (!isCapturing_ || isTakeOpen_) return std::nullopt;
    const auto chosen = RecordingFolder::resolve();
    const QString folder = chosen.value_or(RecordingFolder::containerFolder());
    OpenFailure failure{QDir::cleanPath(folder), {}, {}, {}, {}};
    auto opened = openTake(folder, withPreRoll, &failure.reason);
    RecordingFolder::endAccess(chosen);
    if (opened) return opened;
    // The folder may not be written, or is on a full disk: the take goes where a take whose folder
    // vanished is kept, rather than nowhere, and the user is told why and where.
    const QString rescue = rescueFolder();
    if (!sameFolder(rescue, folder)) {
        failure.fallbackFolder = QDir::cleanPath(rescue);
        opened = openTake(rescue, withPreRoll, &failure.fallbackReason);
        if (opened) {
            failure.fallbackPath = *opened;
            log_.error("Recording in %s: the recordings folder %s cannot take it (%s)", qPrintable(*opened),
                       qPrintable(failure.folder), qPrintable(failure.reason));
        }
    }
    if (openFailureHandler_) openFailureHandler_(failure);
    return opened;
}

void MixRecorder::pruneRecordings(const QString& folder) {
    // A take made in the rescue folder is no reason to delete what the user keeps there.
    if (sameFolder(folder, rescueFolder()) && !sameFolder(folder, RecordingFolder::current())) return;
    // The take whose stop asks for this is the newest the user has: however large, it stays.
    const auto pruned = RecordingRetention::prune(folder, recordingFile_.value_or(QString()));
    if (!pruned.kept.isEmpty() && keptOverCapHandler_) keptOverCapHandler_({folder, pruned.kept, pruned.capBytes});
}

void MixRecorder::closeTake(qint64 endFrame, bool keepAll) {
    if (!isTakeOpen_) return;
    isTakeOpen_ = false;
    autoTake_ = false;
    mainLane_.close(endFrame, keepAll);
    // A take whose file vanished lives on in the file that kept it; a lost one (logged by the lane)
    // has no file, and its old path may name someone else's.
    const QString path = mainLane_.takePath();
    if (!path.isEmpty()) recordingFile_ = path;
    const RecordingLane::State closed = mainLane_.state();
    if (closed.cutShort && !path.isEmpty()) {
        // Not a plain close: the user must learn that the take ended early, and what it kept.
        const double seconds = double(closed.keptFrames) / std::max(sampleRate_, 1.0);
        log_.error("Recording cut short: the take's writes failed; %.1f s kept in %s", seconds, qPrintable(path));
        if (cutShortHandler_) cutShortHandler_({path, seconds});
        return;
    }
    // A discarded take takes its waveform cache with it (the recent list may have drawn the take
    // while it was open).
    if (mainLane_.discardIfSilent()) QFile::remove(WaveformPeakCache::cachePath(path));  // the lane logs it
    // A file of no more than a header holds no audio, whatever the lane heard (a take cut back to
    // its start, say).
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (info.exists() && (info.size() <= 128 || closed.keptFrames == 0)) {
            QFile::remove(path);
            QFile::remove(WaveformPeakCache::cachePath(path));
            log_.info("Recording closed, nothing was heard: file removed");
            return;
        }
    }
    log_.info("Recording closed");
}

void MixRecorder::autoRecordTick() {
    if (!isCapturing_) return;
    const qint64 now = mainLane_.highWater();
    const qint64 lastSignal = mainLane_.lastSignalFrame();
    const bool freshSignal = lastSignal > signalSeenUpTo_;
    signalSeenUpTo_ = std::max(signalSeenUpTo_, lastSignal);
    const double rate = std::max(sampleRate_, 1.0);

    if (!isTakeOpen_) {
        if (!freshSignal || now < autoRetryAtFrame_) return;
        if (openInRecordingFolder(true)) {
            autoTake_ = true;
            autoRetryDelay_ = kAutoTakeRetrySeconds;
        } else {
            autoRetryAtFrame_ = now + qint64(autoRetryDelay_ * rate);
            autoRetryDelay_ = std::min(2 * autoRetryDelay_, kAutoTakeRetryMaxSeconds);
        }
        return;
    }
    if (!autoTake_) return;
    const qint64 silentSince = std::max(lastSignal + 1, mainLane_.takeStartFrame());
    if (now - silentSince >= qint64(kAutoTakeSilenceSeconds * rate)) {
        closeTake(silentSince + qint64(kAutoTakeTailSeconds * rate), false);
    }
}

void MixRecorder::onRescue(const RecordingLane::Rescue& rescue) {
    if (!rescue.keptPath.isEmpty() && rescue.takeSerial == mainLane_.takeSerial()) recordingFile_ = rescue.keptPath;
    if (rescueHandler_) rescueHandler_(rescue);
}

void MixRecorder::onSizeCeiling(int takeSerial) {
    if (!isTakeOpen_ || takeSerial != mainLane_.takeSerial()) return;  // already closed
    if (requestStopRecording_) requestStopRecording_();
    if (isTakeOpen_ && takeSerial == mainLane_.takeSerial()) closeTake(0, true);
}

}  // namespace quellor
