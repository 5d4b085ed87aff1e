#pragma once
// Files that are replaced whole or not at all.
//
// writeFileAtomically() writes the new bytes to a temporary file beside the target, checks every
// write, flushes the file to the disk and closes it, and only then renames it over the target. On
// any failure (the folder cannot take a new file, a short write, a full disk, a file-size limit, a
// failed flush or close, a failed rename) the temporary file is removed and the target keeps its
// previous bytes: a full disk never leaves an empty or half-written file in place.
//
// A write that is cut short by a kill leaves its temporary file ("<name>.tmp-<hex>") behind:
// every write first removes the stale temporaries of its own target (removeStaleTemporaries), and
// the readers of the settings and setups files do so at start. A temporary being written is held
// under a lock until it is in place, so a write of the same file in progress elsewhere keeps its
// own.
//
// A target that exists but may not be written by this user is refused, as its owner made it so
// (for example a file left by a run as another user). A symbolic link is followed: the file it
// points to is replaced and the link stays. A replaced file keeps its permission bits, unless it is
// written as private (FileAccess::Private): then it, its temporary and what replaces it are readable
// and writable by the owner alone (mode 0600), whatever they were before.
//
// FailureEpisode turns a failure that repeats on every attempt into one log line: the first failure
// after a success is logged, the following ones are only counted, and the next success ends the
// episode (logged at info level, so that the log says the data is safe again). While an episode
// runs, its owner tries again by itself after retryDelay() (growing with each failure), so that what
// waits is saved soon after room comes back, not only at the next change.
//
// Threads: any; the functions hold no state. A FailureEpisode belongs to its owner's thread.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "base/Logger.h"

namespace quellor {

enum class FileAccess { Keep, Private };

// True when `data` is now the whole content of `path`. On failure `error` (when given) receives
// "<path>: <reason>".
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr,
                         FileAccess access = FileAccess::Keep);

// What the bytes a save is about to replace are: a version the program wrote (or one the user made
// with more in it), bytes that no longer read, or a file that reads but lost what the program last
// wrote (emptied by a sync tool or a hand edit: no setups, no codes).
enum class PreviousFile { Valid, Unreadable, Emptied };

// A file saved with its previous version kept beside it as a backup (the settings and the setups).
// The bytes being replaced become the backup once the new file is in place, and only when `check`
// finds them valid: a file damaged or emptied since it was read never replaces a good backup. Such a
// file is moved aside first (keepFileAside) so that the save does not destroy what the user may
// still recover from it. A failed save leaves the file and its backup as they were (a damaged file
// keeps its new name).
struct BackedUpSave {
    bool ok = false;
    QString error;         // why the save failed: "<path>: <reason>"
    QString damaged;       // the damaged file found in the way, when there was one
    QString keptAside;     // where it was moved; empty when it could not be moved (it was then replaced)
    bool emptied = false;  // the damaged file read, but had lost what the program wrote
};
BackedUpSave saveWithBackup(const QString& path, const QString& backupPath, const QByteArray& data,
                            const std::function<PreviousFile(const QByteArray&)>& check,
                            FileAccess access = FileAccess::Keep);

// Removes the temporary files that interrupted writes of `path` left beside it: regular files
// named "<name>.tmp-" followed by the hexadecimal digits the writer uses, whose writer is gone (no
// lock held on them). Nothing else in the folder is touched. Returns how many were removed.
int removeStaleTemporaries(const QString& path);

// Why a save of `path` would fail before any byte is written, found by trying what the save does
// first: a link is followed to the file it names, the folder must take a new file (a read-only
// folder or file system does not, whoever runs the program), and an existing file must be writable.
// A folder that does not exist yet is made by the save, unless the path is a link that points into
// it (a dangling link: the save does not make folders elsewhere). Nothing when a save can start.
// The answer is "<path>: <reason>" as a failed save gives it.
std::optional<QString> whyCannotSave(const QString& path);
// The file a link names, when `path` is a link whose file does not exist; nothing otherwise.
std::optional<QString> danglingLinkTarget(const QString& path);

// Makes `folder` and every missing folder above it, each one the owner's alone (0700) whatever the
// umask (a folder that holds the settings or the setups must not let others replace their files);
// folders that exist keep their permissions. True when `folder` is a folder afterwards.
bool makePrivateFolder(const QString& folder);

// Makes the program's own folder of `file` (the folder that holds it, never one above it) and the
// program's files in it (`file`, its backup, copies kept aside, temporaries: every regular file
// whose name is the file's or begins with it and a dot) the owner's alone when they are found open
// to others (any group or other permission bit): those bits are cleared, so 0777 becomes 0700 and
// 0666 becomes 0600, while a file its owner made read-only stays read-only. Each change is logged
// with the mode it replaced, as is a folder or file that stays open (another user's, which only its
// owner may change). Links are not followed; the user's other files and folders are not touched.
void closeOpenPermissions(const QString& file, const Logger& log);

// True when `path` belongs to another user (for a link: the link, or the file it names): not a
// file the program keeps for the user who runs it, whoever put it there.
bool ownedByAnotherUser(const QString& path);

// Reads the whole file; false (with the reason in `error`) when it cannot be opened or read.
bool readWholeFile(const QString& path, QByteArray& data, QString* error = nullptr);

// Moves a file that cannot be used out of the way of the next save, keeping its bytes for the user:
// renames it to "<path>.unreadable" (or ".unreadable.2", ".3" ... when that is taken). Returns the
// new path, or nothing when the rename failed. A private file kept aside is made the owner's alone.
std::optional<QString> keepFileAside(const QString& path, FileAccess access = FileAccess::Keep);

class FailureEpisode {
public:
    // `what` names what is saved in the log lines: "Cannot save <what>: <reason>".
    FailureEpisode(Logger log, QString what) : log_(std::move(log)), what_(std::move(what)) {}

    // Logs "Cannot save <what>: <reason>" when this failure starts an episode.
    void failed(const QString& reason);
    // Ends an episode: logs "Saved <what> again" when one was running.
    void succeeded();
    bool failing() const { return failing_; }
    // Failures since the episode began (the logged one included).
    int failures() const { return failures_; }
    // Seconds from the latest failure to the next attempt: kFirstRetry after the first failure,
    // doubling after each further one up to kLongestRetry.
    static constexpr double kFirstRetry = 2.0;
    static constexpr double kLongestRetry = 60.0;
    double retryDelay() const;

private:
    Logger log_;
    QString what_;
    bool failing_ = false;
    int failures_ = 0;
};

}  // namespace quellor
