#include "recording/WaveformPeakCache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "base/AtomicFile.h"
#include "recording/LatestRecording.h"

namespace quellor {

namespace {

// The takes whose peaks this process computed, and those being read now.
class TakeReads {
public:
    static TakeReads& shared() {
        static TakeReads reads;
        return reads;
    }

    // Which version of a take peaks belong to: a take that grew or was written again is another.
    struct Version {
        qint64 bytes = -1;
        qint64 modified = 0;  // milliseconds since the epoch
        bool operator==(const Version&) const = default;
    };
    static Version versionOf(const QString& path) {
        const QFileInfo info(path);
        return {info.exists() ? info.size() : -1, info.lastModified().toMSecsSinceEpoch()};
    }

    std::optional<std::vector<std::uint8_t>> known(const QString& path, const Version& version) const {
        const auto it = known_.constFind(path);
        if (it == known_.constEnd() || !(it->version == version)) return std::nullopt;
        return it->peaks;
    }
    void remember(const QString& path, const Version& version, const std::vector<std::uint8_t>& peaks) {
        if (!known_.contains(path)) order_.push_back(path);
        known_.insert(path, {version, peaks});
        // Bounded: the oldest takes listed are forgotten first (their caches still hold them).
        while (order_.size() > kRemembered) {
            known_.remove(order_.front());
            order_.pop_front();
        }
    }

    // A read stopped part-way (for a newer take, or a quit) is kept, so that the next read of the
    // same version goes on from there; a few at most, each holding its file open.
    std::optional<LatestRecording::PeakScan> resume(const QString& path, const Version& version) {
        const auto it = paused_.find(path);
        if (it == paused_.end()) return std::nullopt;
        Paused found = std::move(it->second);
        paused_.erase(it);
        pausedOrder_.removeOne(path);
        if (!(found.version == version)) return std::nullopt;
        return std::move(found.scan);
    }
    void pause(const QString& path, const Version& version, LatestRecording::PeakScan scan) {
        pausedOrder_.removeOne(path);
        pausedOrder_.push_back(path);
        paused_.insert_or_assign(path, Paused{version, std::move(scan)});
        while (pausedOrder_.size() > kPaused) paused_.erase(pausedOrder_.takeFirst());
    }

    std::mutex mutex;
    std::condition_variable_any readEnded;
    QSet<QString> reading;

private:
    static constexpr std::size_t kRemembered = 1024;
    static constexpr qsizetype kPaused = 4;
    struct Paused {
        Version version;
        LatestRecording::PeakScan scan;
    };
    std::map<QString, Paused> paused_;
    QStringList pausedOrder_;  // oldest first
    struct Known {
        Version version;
        std::vector<std::uint8_t> peaks;
    };
    QHash<QString, Known> known_;
    std::deque<QString> order_;
};

}  // namespace

QString WaveformPeakCache::cachePath(const QString& recording) {
    const QFileInfo info(recording);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf('.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(QString(".%1.%2avg.peaks").arg(stem).arg(kBins));
}

std::optional<std::vector<std::uint8_t>> WaveformPeakCache::load(const QString& recording) {
    const QFileInfo source(recording);
    const QFileInfo cache(cachePath(recording));
    const QDateTime sourceDate = source.lastModified();
    const QDateTime cacheDate = cache.lastModified();
    if (!sourceDate.isValid() || !cacheDate.isValid() || cacheDate < sourceDate) return std::nullopt;
    QFile file(cache.filePath());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(kBins + 1);
    if (bytes.size() != kBins) return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool WaveformPeakCache::store(const QString& recording, const std::vector<std::uint8_t>& peaks) {
    // The recording may go while its peaks are computed (a silent take discarded at its close): no
    // cache is left behind for a file that is gone.
    if (!QFileInfo::exists(recording)) return false;
    const QString cache = cachePath(recording);
    // The cache is the program's own file: whatever has its name is replaced, never a file a link
    // there points to.
    if (!writeFileAtomically(cache, QByteArray(reinterpret_cast<const char*>(peaks.data()), qsizetype(peaks.size())),
                             nullptr, FileAccess::Keep, LinkAtPath::Replace))
        return false;
    if (QFileInfo::exists(recording)) return true;
    QFile::remove(cache);
    return false;
}

std::optional<std::vector<std::uint8_t>> WaveformPeakCache::known(const QString& recording) {
    const QString path = QFileInfo(recording).absoluteFilePath();
    if (auto cached = load(path)) return cached;
    TakeReads& reads = TakeReads::shared();
    std::lock_guard lock(reads.mutex);
    return reads.known(path, TakeReads::versionOf(path));
}

std::vector<std::uint8_t> WaveformPeakCache::peaks(const QString& recording, std::stop_token stop) {
    TakeReads& reads = TakeReads::shared();
    const QString path = QFileInfo(recording).absoluteFilePath();
    TakeReads::Version version;
    std::optional<LatestRecording::PeakScan> scan;
    {
        std::unique_lock lock(reads.mutex);
        // Another thread reading this take finishes it for both (or gives it up, and this one reads).
        if (!reads.readEnded.wait(lock, stop, [&] { return !reads.reading.contains(path); })) return {};
        if (auto cached = load(path)) return *cached;
        version = TakeReads::versionOf(path);
        if (auto peaks = reads.known(path, version)) {
            store(path, *peaks);  // the cache beside it was lost or spoilt: written again, not the take read
            return *peaks;
        }
        reads.reading.insert(path);
        scan = reads.resume(path, version);
    }
    if (!scan) scan.emplace(path, kBins, true);
    const bool whole = scan->read(stop);
    const auto computed = whole ? scan->result() : std::vector<std::uint8_t>();
    if (!computed.empty()) store(path, computed);
    std::lock_guard lock(reads.mutex);
    reads.reading.remove(path);
    if (!whole) reads.pause(path, version, std::move(*scan));
    // Known only for the version it was read from: a take still being written is read again.
    if (!computed.empty() && TakeReads::versionOf(path) == version) reads.remember(path, version, computed);
    reads.readEnded.notify_all();
    return computed;
}

}  // namespace quellor
