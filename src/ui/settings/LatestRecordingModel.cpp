#include "ui/settings/LatestRecordingModel.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include "base/Observable.h"
#include "base/UserDefaults.h"
#include "engine/MixerEngine.h"
#include "recording/RecordingFolder.h"
#include "recording/WaveformPeakCache.h"

namespace quellor {

static_assert(LatestRecordingModel::kBins == WaveformPeakCache::kBins, "the cache holds the model's bins");

LatestRecordingModel::Folders LatestRecordingModel::Folders::standard() {
    return {[] { return RecordingFolder::resolve(); }, [] { return RecordingFolder::containerFolder(); },
            [](const std::optional<QString>& folder) { RecordingFolder::endAccess(folder); }};
}

LatestRecordingModel::BackgroundRunner LatestRecordingModel::threadPool() {
    return [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); };
}

LatestRecordingModel::LatestRecordingModel(Folders folders, BackgroundRunner background, Lister lister, QObject* parent)
    : QObject(parent), folders_(std::move(folders)), background_(std::move(background)), lister_(std::move(lister)),
      scheduler_(&Scheduler::current()) {
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LatestRecordingModel::folderContentsChanged);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LatestRecordingModel::folderContentsChanged);
}

LatestRecordingModel::~LatestRecordingModel() {
    // The quit does not wait for a take of hours to be read to its end.
    if (running_) running_->stop.request_stop();
    if (scoped_) folders_.endAccess(scoped_);
}

std::vector<LatestRecordingModel::Entry> LatestRecordingModel::list(const QString& folder, std::stop_token stop,
                                                                    const Shown& shown) {
    std::vector<Entry> entries;
    std::vector<std::size_t> unread;
    for (auto& info : LatestRecording::recordings(folder, kLimit)) {
        auto known = WaveformPeakCache::known(info.file);
        if (!known) unread.push_back(entries.size());
        entries.push_back({std::move(info), known.value_or(std::vector<std::uint8_t>())});
    }
    // The newest take (one just ended) is read first and shown before any older take is read: a
    // take of hours read for the first time takes seconds.
    auto next = unread.begin();
    if (next != unread.end() && *next == 0 && !stop.stop_requested()) {
        entries[0].peaks = WaveformPeakCache::peaks(entries[0].info.file, stop);
        ++next;
    }
    if (next != unread.end() && shown && !stop.stop_requested()) shown(entries);
    for (; next != unread.end() && !stop.stop_requested(); ++next)
        entries[*next].peaks = WaveformPeakCache::peaks(entries[*next].info.file, stop);
    return entries;
}

void LatestRecordingModel::refresh() {
    ++generation_;
    if (scoped_) {
        folders_.endAccess(scoped_);
        scoped_.reset();
    }
    scoped_ = folders_.resolveChosen();
    folder_ = scoped_.value_or(folders_.container());
    watch(folder_, entries_.empty() ? QString() : entries_.front().info.file);
    if (!running_) return startListing();
    // The listing running now is dropped when it reports; one more follows it at once, so that a
    // take just ended is not shown only after old takes of hours have been read. A take it was
    // reading is read on from there by the next listing of its folder.
    listAgain_ = true;
    running_->stop.request_stop();
}

void LatestRecordingModel::startListing() {
    listAgain_ = false;
    running_ = Running{folder_, {}};
    background_([this, generation = generation_, folder = folder_, stop = running_->stop.get_token(),
                 lister = lister_, scheduler = scheduler_, alive = alive_.weak()] {
        auto entries = lister(folder, stop, [&](const std::vector<Entry>& shown) {
            scheduler->post([this, generation, alive, shown] {
                if (alive.lock()) apply(generation, shown);
            });
        });
        scheduler->post([this, generation, alive, entries = std::move(entries)]() mutable {
            if (alive.lock()) listingEnded(generation, std::move(entries));
        });
    });
}

void LatestRecordingModel::listingEnded(int generation, std::vector<Entry> entries) {
    running_.reset();
    apply(generation, std::move(entries));
    if (listAgain_) startListing();
}

void LatestRecordingModel::apply(int generation, std::vector<Entry> entries) {
    if (generation != generation_) return;
    entries_ = std::move(entries);
    watch(folder_, entries_.empty() ? QString() : entries_.front().info.file);
    if (selectedFile_) {
        for (const Entry& entry : entries_) {
            if (entry.info.file != *selectedFile_) continue;
            show(entry.info, entry.peaks);
            return;
        }
        selectedFile_.reset();
        emit selectedFileChanged();
    }
    if (entries_.empty()) {
        show(std::nullopt, {});
    } else {
        show(entries_.front().info, entries_.front().peaks);
    }
}

void LatestRecordingModel::select(const Entry& entry) {
    if (assignIfChanged(selectedFile_, std::optional<QString>(entry.info.file))) emit selectedFileChanged();
    show(entry.info, entry.peaks);
}

void LatestRecordingModel::show(const std::optional<LatestRecording::Info>& info, std::vector<std::uint8_t> peaks) {
    if (assignIfChanged(info_, info)) emit infoChanged();
    if (assignIfChanged(peaks_, std::move(peaks))) emit peaksChanged();
}

void LatestRecordingModel::follow(MixerEngine& engine, UserDefaults& defaults) {
    // The take is closed (its file complete) by the time the engine reports the end of a recording.
    connect(&engine, &MixerEngine::isRecordingChanged, this, [this, engine = &engine] {
        if (!engine->isRecording()) refresh();
    });
    connect(&defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(RecordingFolder::kBookmarkKey)) refresh();
    });
}

void LatestRecordingModel::watch(const QString& folder, const QString& newest) {
    QStringList wanted;
    if (QFileInfo(folder).isDir()) wanted << QDir(folder).absolutePath();
    if (!newest.isEmpty() && QFileInfo::exists(newest)) wanted << newest;
    const QStringList now = watchedPaths();
    if (now == wanted) return;
    if (!now.isEmpty()) watcher_.removePaths(now);
    if (!wanted.isEmpty()) watcher_.addPaths(wanted);
}

QStringList LatestRecordingModel::watchedPaths() const { return watcher_.directories() + watcher_.files(); }

void LatestRecordingModel::folderContentsChanged() {
    // Each change starts the quiet period again: a take being written (its header is rewritten
    // several times a second) is listed once it has stopped changing.
    quietTask_.set(scheduler_->after(kQuietSeconds, [this, alive = alive_.weak()] {
        if (!alive.lock()) return;
        quietTask_.clear();
        refresh();
    }));
}

}  // namespace quellor
