#pragma once
// The newest recordings of the recordings folder with their waveforms, for the views that show the
// latest take. A listing reads at most 40 recordings and keeps 80 averaged waveform bins per
// recording, taken from the hidden cache file beside it when that is valid, else computed and
// cached (WaveformPeakCache).
//
// What is shown as "the latest" is the picked take while one is picked and still listed, else the
// newest recording. Every refresh carries a number; a listing that finishes after a newer refresh
// began is dropped.
//
// One listing runs at a time, so no take is ever read by two listings at once. A listing first
// takes every waveform that needs no take read (cached beside its take, or read earlier in the run),
// then reads the newest take's and shows it, and only then reads the older ones: a take just ended
// is shown while old takes of hours are still being read. A refresh while a listing runs stops it
// at once (the take it was reading is read on from there by the next listing, WaveformPeakCache)
// and lists once more after it, however many refreshes came meanwhile, so that a new take never
// waits for old ones. A listing still running when the model goes (the program quits) is abandoned
// at once: a take of hours is not read to its end first.
//
// Refresh moments: whoever shows the model calls refresh() once at start and after a folder choice;
// follow() adds the end of each recording the engine makes, a change of the chosen folder, and
// changes on disk: files added to or removed from the listed folder, and a newest recording that
// stops changing (a take that auto-record closed), each after the folder has been quiet for a
// moment, so that a take being written is not listed again and again.
//
// Threads: main thread only. Listings run through the background runner and report back through
// the scheduler current at construction; both must outlive every listing handed to them (the
// application finishes its thread pool before the scheduler goes). A listing whose model is gone
// changes nothing.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "base/Scheduler.h"
#include "recording/LatestRecording.h"

namespace quellor {

class MixerEngine;
class UserDefaults;

class LatestRecordingModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kLimit = 40;
    static constexpr int kBins = 80;
    // How long the folder must stay unchanged before a change on disk lists it again.
    static constexpr double kQuietSeconds = 1.0;

    struct Entry {
        LatestRecording::Info info;
        std::vector<std::uint8_t> peaks;  // kBins levels, or empty when the waveform cannot be read
        bool operator==(const Entry&) const = default;
    };

    // Where recordings are: the chosen folder (its access held until the next refresh), else the
    // default folder.
    struct Folders {
        std::function<std::optional<QString>()> resolveChosen;
        std::function<QString()> container;
        std::function<void(const std::optional<QString>&)> endAccess;
        static Folders standard();
    };
    using BackgroundRunner = std::function<void(std::function<void()> job)>;
    static BackgroundRunner threadPool();
    // What a listing shows before it has read every take: the entries in their order, the newest's
    // waveform among them (the older ones' when they needed no take read). Called on its thread.
    using Shown = std::function<void(const std::vector<Entry>& entries)>;
    // The listing of a folder (list(), unless a test gives another), to end early once `stop` is
    // requested.
    using Lister = std::function<std::vector<Entry>(const QString& folder, std::stop_token stop, const Shown& shown)>;

    explicit LatestRecordingModel(Folders folders = Folders::standard(), BackgroundRunner background = threadPool(),
                                  Lister lister = &LatestRecordingModel::list, QObject* parent = nullptr);
    ~LatestRecordingModel() override;

    const std::optional<LatestRecording::Info>& info() const { return info_; }
    const std::vector<std::uint8_t>& peaks() const { return peaks_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::optional<QString>& selectedFile() const { return selectedFile_; }
    int generation() const { return generation_; }
    // The folder of the most recent refresh; empty before the first.
    const QString& folder() const { return folder_; }

    // Starts a new listing; the fields change later, on the main thread.
    void refresh();
    // Shows `entry` as the latest until a refresh no longer lists its file.
    void select(const Entry& entry);

    // Refreshes when a recording of `engine` ends, when the chosen folder in `defaults` changes and
    // when the listed folder changes on disk (see above). Both must outlive the model.
    void follow(MixerEngine& engine, UserDefaults& defaults);
    // What is watched on disk: the listed folder and its newest recording.
    QStringList watchedPaths() const;
    // A change on disk was seen: a refresh follows once the folder has been quiet for kQuietSeconds.
    void folderContentsChanged();

    // The listing itself, in the order it gives (newest first). Any thread; reads and writes files.
    // Once `stop` is requested it reads no further take and gives what it has. When older takes
    // remain to be read once the newest's waveform is known, `shown` is given the entries first.
    static std::vector<Entry> list(const QString& folder, std::stop_token stop = {}, const Shown& shown = {});
    // True while a listing is running in the background.
    bool isListing() const { return running_.has_value(); }

signals:
    void infoChanged();
    void peaksChanged();
    void selectedFileChanged();

private:
    void startListing();
    void listingEnded(int generation, std::vector<Entry> entries);
    void apply(int generation, std::vector<Entry> entries);
    void show(const std::optional<LatestRecording::Info>& info, std::vector<std::uint8_t> peaks);
    void watch(const QString& folder, const QString& newest);

    Folders folders_;
    BackgroundRunner background_;
    Lister lister_;
    Scheduler* scheduler_;
    // The listing running now: its folder and the means to abandon it. `listAgain_`: a refresh came
    // while it ran.
    struct Running {
        QString folder;
        std::stop_source stop;
    };
    std::optional<Running> running_;
    bool listAgain_ = false;
    std::optional<LatestRecording::Info> info_;
    std::vector<std::uint8_t> peaks_;
    std::vector<Entry> entries_;
    std::optional<QString> selectedFile_;
    int generation_ = 0;
    std::optional<QString> scoped_;
    QString folder_;
    QFileSystemWatcher watcher_;
    TaskSlot quietTask_;
    Liveness alive_;
};

}  // namespace quellor
