#pragma once
// Keeps the recordings folder under the size cap of the user default "recordingCapGB" (an integer
// number of gigabytes of 1,000,000,000 bytes; 10 when absent; 0 or less turns pruning off). A cap
// that is stored but not an integer, or one read from settings in doubt (lost, read from their
// backup, or found without the codes or the mix the program saved), turns pruning off until the cap is set
// again (logged): a misread cap never deletes a recording. Each pruned take is logged at the default
// level, which the terminal always shows: a deleted recording is never silent.
//
// The doubt outlives the start that found it: the settings are saved whole again at once, so the
// next start could not tell their cap from the user's. holdAtStart() keeps it in the settings
// themselves, under "recordingCapInDoubt" with the cap as it stood then ({"cap": 50}; {} when there
// was none), and every later start keeps every take until the cap is set again: in this run, or in
// the file between two runs, where a cap other than the one kept means the user chose it. A doubt
// edited into anything else (text, a number, a list, another dictionary) names no cap to compare:
// it stays a doubt, logged with what it held, and is kept again with the cap as it stands.
//
// Recordings are the regular, not hidden files directly in the folder whose name begins with
// "Quellor " and whose extension is "wav" in any case; the hidden waveform caches beside them are
// never listed. Of these, pruning weighs and deletes only the program's own takes (TakeFile).
// Failures never propagate: an unreadable folder counts as empty.
//
// Threads: list() on any thread; prune() on the main thread (it reads the standard user defaults).

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace quellor {

class UserDefaults;

class RecordingRetention {
public:
    static constexpr const char* kCapKey = "recordingCapGB";
    static constexpr const char* kCapInDoubtKey = "recordingCapInDoubt";
    static constexpr qint64 kDefaultCapGB = 10;

    struct Recording {
        QString path;
        QDateTime date;  // modification date; invalid when unknown
        qint64 bytes = 0;
        bool operator==(const Recording&) const = default;
    };

    static bool isRecordingName(const QString& fileName);
    // Any WAV file by its extension, whatever its name: what the user may have renamed or copied in.
    static bool isWavName(const QString& fileName);
    // The folder's recordings (by default the takes of this program), newest first; equal dates keep
    // the directory's order.
    using NameRule = bool (*)(const QString& fileName);
    static std::vector<Recording> list(const QString& folder, NameRule isListed = isRecordingName);
    // What a prune did: the takes it deleted (file names), or, while the cap is in doubt, those the
    // cap the settings name would have deleted and that were kept; and that cap in bytes.
    struct Pruned {
        QStringList deleted;
        QStringList kept;
        qint64 capBytes = 0;
    };
    // Deletes the oldest of the program's own takes (TakeFile::isOwnTake) while their total is above
    // the cap, logging "Pruned old recording: <name>" for each; no other file counts or goes. A
    // deleted take's waveform cache goes with it. `keep` (the take whose stop runs the pruning)
    // counts but never goes, however large it is.
    static Pruned prune(const QString& folder, const QString& keep = {});
    // The cap in bytes from the user defaults; a cap too large for 64 bits is clamped; 0 while the
    // cap cannot be read or is in doubt.
    static qint64 capBytes();

    // Run once at start, after the settings were judged (UserDefaults::valuesInDoubt): keeps the
    // doubt in `settings` when they are in doubt, ends one kept by an earlier start when the cap
    // was set since (one that cannot be read holds), and tells whether the cap is in doubt now.
    static bool holdAtStart(UserDefaults& settings);
    // The user set the cap: whatever doubt was kept ends.
    static void capSetAgain(UserDefaults& settings);
};

}  // namespace quellor
