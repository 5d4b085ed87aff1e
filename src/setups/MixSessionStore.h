#pragma once
// Where the setups file lives and how it is read and written.
//
// The file is "$XDG_DATA_HOME/Quellor/sessions.json" (~/.local/share when XDG_DATA_HOME is unset
// or not absolute), with the previous version kept beside it as "sessions.json.bak". Setups files
// and single-setup files are UTF-8 JSON with the members of every object sorted by name; floats as
// their shortest text, dates as seconds since 2001-01-01 UTC, UUIDs upper-case. A setups file
// holds thousands of setups: it is written compactly, one setup a line, so that rewriting it
// unchanged keeps its size; a single-setup file is indented for reading. Either reads in any
// layout (files written indented by earlier versions too).
//
// The setups file, its backup and the copies kept aside are the user's alone (0600), and a folder
// made for them is too (0700), whatever the umask: nobody else may replace a setup. A folder found
// open to others at start (an earlier version's under a umask of 000) is closed again with its
// files (a folder that is a link: the folder it leads to), what cannot be closed is listed for the
// user, and a file in it that belongs to another user is not read.
//
// save() rewrites the whole file: it makes the folder, encodes (a value that cannot be encoded
// leaves everything on disk as it was), writes the new bytes aside and renames them into place, so
// a reader never sees half a file, and then makes the previous bytes the backup. A failed write
// (a full disk, a file that may not be written) changes neither file and is reported to the caller;
// a file that no longer reads (damaged while the program ran) never becomes the backup: it is kept
// aside as at start, and the backup stays. After a failed save the setups in memory stay and the
// next save tries again.
//
// load() tries the file, then its backup; the first that reads and decodes wins, even when it
// holds no setups, unless the backup holds some: then the file was emptied (by a sync tool, a hand
// edit; the program always keeps a setup) and the backup wins. Files that exist but cannot be read
// or decoded, and an emptied file, are listed, so that the caller can keep them aside before its
// first save (the save would otherwise overwrite them). It also removes the temporaries that writes
// of either file cut short by a kill left behind. A file found emptied by a save is kept aside as a
// damaged one is.
//
// Threads: any; a store is its path and nothing else (the setup manager reads on the main thread and
// saves on its writer thread). Holds no open file.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "base/AtomicFile.h"
#include "setups/MixSessionFile.h"

namespace quellor {

class MixSessionStore {
public:
    explicit MixSessionStore(QString path = defaultPath()) : path_(std::move(path)) {}

    static QString defaultPath();
    const QString& path() const { return path_; }
    QString backupPath() const { return path_ + QStringLiteral(".bak"); }

    // True when the file now holds `file`; otherwise `error` says why. A file found damaged or
    // emptied in the way is kept aside, not made the backup: `damaged` receives (its path, where it
    // was kept; empty when it could not be moved), `emptied` whether it read but held no setup.
    // `mayReplaceNoSetups`: a file with no setups is what was read at start (and no backup had
    // any), not one emptied since.
    bool save(const MixSessionFile& file, QString* error = nullptr, std::pair<QString, QString>* damaged = nullptr,
              bool* emptied = nullptr, bool mayReplaceNoSetups = false) const;
    // The same save, with all it found: also whether the backup was written (as a new file of its
    // name, never through a link there) or why it could not be.
    BackedUpSave saveWithOutcome(const MixSessionFile& file, bool mayReplaceNoSetups = false) const;

    struct Loaded {
        std::optional<MixSessionFile> file;  // nothing when no candidate decoded
        QString path;                        // the candidate it came from
        QStringList unreadable;              // candidates that exist but did not read or decode
        QStringList emptied;                 // the file, when it read with no setups and the backup had some
        QStringList folders;                 // candidates that are folders: the user's, never read or moved
        std::vector<StillOpen> openToOthers; // the folder and files found open to others that stay so
    };
    Loaded load() const;

    // Renames each file to "<name>.unreadable" (or ".unreadable.2", ".3" ... when that exists).
    // Returns the pairs (old path, new path); the new path is empty when the rename failed.
    static std::vector<std::pair<QString, QString>> keepAside(const QStringList& paths);

    // The file formatting of a setups file and of a single setup; nothing when not encodable.
    static std::optional<QByteArray> encode(const MixSessionFile& file);
    static std::optional<QByteArray> encode(const MixSession& session);
    // Writes aside and renames into place; no folder is made. False on any failure.
    static bool writeAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);
    // The whole file, or nothing when it cannot be opened or read.
    static std::optional<QByteArray> readAll(const QString& path);

private:
    QString path_;
};

}  // namespace quellor
