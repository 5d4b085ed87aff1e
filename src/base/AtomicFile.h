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
// (for example a file left by a run as another user). A symbolic link is followed by default: the
// file it points to is replaced and the link stays (a settings file kept in a dotfiles folder). A
// copy the program keeps for itself (a backup, a cache) is written with LinkAtPath::Replace
// instead: whatever has its name (a link, a file of any mode) is replaced by a new file of that
// name, and nothing a link points to is ever written. A replaced file keeps its permission bits,
// unless it is written as private (FileAccess::Private): then it, its temporary and what replaces
// it are readable and writable by the owner alone (mode 0600), whatever they were before.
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
#include <vector>

#include "base/Logger.h"

namespace quellor {

enum class FileAccess { Keep, Private };
enum class LinkAtPath { Follow, Replace };

// True when `data` is now the whole content of `path`. On failure `error` (when given) receives
// "<path>: <reason>".
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr,
                         FileAccess access = FileAccess::Keep, LinkAtPath links = LinkAtPath::Follow);

// What the bytes a save is about to replace are: a version the program wrote (or one the user made
// with more in it), bytes that no longer read, or a file that reads but lost what the program last
// wrote (emptied by a sync tool or a hand edit: no setups, no codes).
enum class PreviousFile { Valid, Unreadable, Emptied };

// A file saved with its previous version kept beside it as a backup (the settings and the setups).
// The bytes being replaced become the backup once the new file is in place, and only when `check`
// finds them valid: a file damaged or emptied since it was read never replaces a good backup. Such a
// file is moved aside first (keepFileAside) so that the save does not destroy what the user may
// still recover from it. A failed save leaves the file and its backup as they were (a damaged file
// keeps its new name). The backup replaces only itself: a new file takes the backup's name
// (LinkAtPath::Replace), so a backup that is a link leaves what it points to untouched. A backup
// that cannot be written (its name taken by a folder, a folder that refuses the new file while the
// file itself is a link elsewhere) leaves the save done and says why. A folder in the file's own
// place is no damaged file: it stays as it is, and the save fails.
struct BackedUpSave {
    bool ok = false;
    QString error;         // why the save failed: "<path>: <reason>"
    bool backedUp = false; // the bytes replaced became the backup
    QString backupError;   // why the backup could not be written, when it was due and was not
    QString damaged;       // the damaged file found in the way, when there was one
    QString keptAside;     // where it was moved; empty when it could not be moved (it was then replaced)
    bool emptied = false;  // the damaged file read, but had lost what the program wrote
};
BackedUpSave saveWithBackup(const QString& path, const QString& backupPath, const QByteArray& data,
                            const std::function<PreviousFile(const QByteArray&)>& check,
                            FileAccess access = FileAccess::Keep);

// Removes the temporary files that interrupted writes of `path` left beside it: regular files
// named "<name>.tmp-" followed by the hexadecimal digits the writer uses, whose writer is gone (no
// lock held on them). Nothing else in the folder is touched. Returns how many were removed. A link
// at `path` is followed to the file it names (whose writes leave their temporaries beside it),
// unless the file is written with LinkAtPath::Replace.
int removeStaleTemporaries(const QString& path, LinkAtPath links = LinkAtPath::Follow);

// Why a save of `path` would fail before any byte is written, found by trying what the save does
// first: a link is followed to the file it names, the folder must take a new file (a read-only
// folder or file system does not, whoever runs the program), and an existing file must be writable.
// A folder that does not exist yet is made by the save, unless the path is a link that points into
// it (a dangling link: the save does not make folders elsewhere). Nothing when a save can start.
// The answer is "<path>: <reason>" as a failed save gives it.
std::optional<QString> whyCannotSave(const QString& path);
// The file a link names, when `path` is a link whose file does not exist (or that leads round in a
// loop of links to no file at all: linkLoops); nothing otherwise.
std::optional<QString> danglingLinkTarget(const QString& path);
// True when `path` is a link that leads round in a loop of links (the system gives up on it).
bool linkLoops(const QString& path);
// True when `path` itself is a folder (not a link to one).
bool isFolderAt(const QString& path);

// Makes `folder` and every missing folder above it, each one the owner's alone (0700) whatever the
// umask (a folder that holds the settings or the setups must not let others replace their files);
// folders that exist keep their permissions. True when `folder` is a folder afterwards.
bool makePrivateFolder(const QString& folder);

// Makes the program's own folder of `file` (the folder that holds it, never one above it) and the
// program's files in it (`file`, its backup, copies kept aside, temporaries: every regular file
// whose name is the file's or begins with it and a dot) the owner's alone when they are found open
// to others (any group or other permission bit): those bits are cleared, so 0777 becomes 0700 and
// 0666 becomes 0600, while a file its owner made read-only stays read-only. Each change is logged
// with the mode it replaced, as is a folder or file that stays open.
// A folder that is a link (a dotfiles folder) is judged by the folder it leads to. Of the files,
// only `file` itself is followed when it is a link, and only when the user owns both the link and
// the file it names (a settings file kept elsewhere); every other link is left as it is, and so
// are the user's other files and folders.
// What stays open (another user's folder, open or not, which only its owner may change and whose
// owner may replace what is in it; the user's folder or file on a read-only mount) is returned, so that the user can be told; another user's file in the
// folder is only logged, as its reader keeps it aside unread.
struct StillOpen {
    QString path;             // the folder or file as found (for a linked folder, where it leads)
    bool folder = false;
    unsigned mode = 0;        // its permission bits
    bool anotherUser = false; // it belongs to another user
    QString reason;           // why it could not be changed ("Read-only file system")
    friend bool operator==(const StillOpen&, const StillOpen&) = default;
};
std::vector<StillOpen> closeOpenPermissions(const QString& file, const Logger& log);

// True when `path` belongs to another user (for a link: the link, or the file it names): not a
// file the program keeps for the user who runs it, whoever put it there.
bool ownedByAnotherUser(const QString& path);

// Reads the whole file; false (with the reason in `error`) when it cannot be opened or read.
bool readWholeFile(const QString& path, QByteArray& data, QString* error = nullptr);

// Moves a file that cannot be used out of the way of the next save, keeping its bytes for the user:
// renames it to "<path>.unreadable" (or ".unreadable.2", ".3" ... when that is taken). Returns the
// new path, or nothing when the rename failed. A private file kept aside is made the owner's alone.
// A folder is the user's, whatever its name: it is never renamed (nothing is returned).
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
