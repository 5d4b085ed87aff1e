#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quellor {

namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool fail(QString* error, const QString& path, const QString& why) {
    if (error) *error = path + QStringLiteral(": ") + why;
    return false;
}

// Writes everything, resuming after interrupted or partial writes.
bool writeAll(int fd, const char* bytes, qint64 size, int& error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size_t(std::min<qint64>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes += n;
        size -= n;
    }
    return true;
}

// A link is followed to the file it names, so that the link stays a link.
QString resolvedTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString target = info.symLinkTarget();
    return target.isEmpty() ? path : target;
}

constexpr char kTemporaryInfix[] = ".tmp-";

// The names writeFileAtomically gives its temporaries: the target's name, ".tmp-", then 1 to 8
// lower-case hexadecimal digits (a 32-bit random number).
bool isTemporaryName(const QString& name, const QString& targetName) {
    const QString prefix = targetName + QString::fromLatin1(kTemporaryInfix);
    if (!name.startsWith(prefix)) return false;
    const QStringView digits = QStringView(name).mid(prefix.size());
    return !digits.isEmpty() && digits.size() <= 8 &&
           std::all_of(digits.begin(), digits.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

}  // namespace

int removeStaleTemporaries(const QString& requested, LinkAtPath links) {
    const QFileInfo target(links == LinkAtPath::Follow ? resolvedTarget(requested) : requested);
    const QDir folder = target.absoluteDir();
    const QString targetName = target.fileName();
    int removed = 0;
    // Every name is checked here rather than by a name filter, which would read wildcard
    // characters in the target's own name.
    const QStringList candidates = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : candidates) {
        if (!isTemporaryName(name, targetName)) continue;
        const QByteArray native = QFile::encodeName(folder.filePath(name));
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // A writer holds its temporary locked until it has renamed it: a lock that cannot be had
        // is a write in progress.
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(native.constData()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

bool writeFileAtomically(const QString& requested, const QByteArray& data, QString* error, FileAccess access,
                         LinkAtPath links) {
    const bool isPrivate = access == FileAccess::Private;
    const bool follow = links == LinkAtPath::Follow;
    const QString path = follow ? resolvedTarget(requested) : requested;
    const QByteArray native = QFile::encodeName(path);

    struct stat existing {};
    bool exists = false;
    if (follow) {
        exists = ::stat(native.constData(), &existing) == 0;
        if (exists && ::access(native.constData(), W_OK) != 0) return fail(error, path, reason(errno));
    } else {
        // The name gets a new file whatever holds it now: a link is replaced, never written
        // through, and only a regular file's permissions are kept.
        exists = ::lstat(native.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    }
    removeStaleTemporaries(path, LinkAtPath::Replace);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = native + kTemporaryInfix + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, isPrivate ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(error, path, reason(errno));
    // Held until the rename is done (through a second descriptor, as the first is closed before
    // it), so that removeStaleTemporaries elsewhere leaves this file alone.
    ::flock(fd, LOCK_EX);
    const int lockHolder = ::dup(fd);

    int failure = 0;
    auto step = [&failure](bool done) {
        if (!done && failure == 0) failure = errno ? errno : EIO;
        return done;
    };
    bool ok = writeAll(fd, data.constData(), data.size(), failure);
    // The new file takes the old one's permissions; a new file keeps what the umask gave it. A
    // private file is the owner's alone, even where an older one was readable by others.
    if (ok && isPrivate) ok = step(::fchmod(fd, 0600) == 0);
    else if (ok && exists) ok = step(::fchmod(fd, existing.st_mode & 07777) == 0);
    // Delayed allocation can report a full disk only here: the data must be on the disk before
    // the rename makes it the file.
    if (ok) ok = step(::fsync(fd) == 0);
    if (::close(fd) != 0) ok = step(false);
    if (ok) ok = step(::rename(temporary.constData(), native.constData()) == 0);
    if (!ok) ::unlink(temporary.constData());
    if (lockHolder >= 0) ::close(lockHolder);
    return ok || fail(error, path, reason(failure));
}

std::optional<QString> danglingLinkTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink() || info.exists()) return std::nullopt;
    return info.symLinkTarget();
}

bool linkLoops(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
    return ::stat(native.constData(), &info) != 0 && errno == ELOOP;
}

bool isFolderAt(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<QString> whyCannotSave(const QString& requested) {
    const QString path = resolvedTarget(requested);
    const QFileInfo target(path);
    // A folder in the file's place is the user's: the save's rename would fail on it.
    if (target.isDir()) return path + QStringLiteral(": ") + reason(EISDIR);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (QFileInfo::exists(folder)) return path + QStringLiteral(": ") + reason(ENOTDIR);
        if (QFileInfo(requested).isSymLink()) return path + QStringLiteral(": ") + reason(ENOENT);
        return std::nullopt;  // made by the save
    }
    const QByteArray native = QFile::encodeName(path);
    if (target.exists() && ::access(native.constData(), W_OK) != 0) return path + QStringLiteral(": ") + reason(errno);
    // The folder's permission bits do not stop root, and a read-only mount stops everyone: try.
    const QByteArray probe = native + kTemporaryInfix + "0";
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return std::nullopt;
        return path + QStringLiteral(": ") + reason(errno);
    }
    ::close(fd);
    ::unlink(probe.constData());
    return std::nullopt;
}

bool makePrivateFolder(const QString& requested) {
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(requested));
    if (QFileInfo(folder).isDir()) return true;
    // From the top down, each missing folder is made and then given exactly 0700: mkdir's mode is
    // narrowed by the umask, which may also take the owner's own bits.
    qsizetype at = 0;
    while (at >= 0) {
        at = folder.indexOf(QLatin1Char('/'), at + 1);
        const QString prefix = at < 0 ? folder : folder.left(at);
        const QByteArray native = QFile::encodeName(prefix);
        if (::mkdir(native.constData(), 0700) == 0) ::chmod(native.constData(), 0700);
    }
    return QFileInfo(folder).isDir();
}

std::vector<StillOpen> closeOpenPermissions(const QString& file, const Logger& log) {
    const QFileInfo target(QDir::cleanPath(QDir::current().absoluteFilePath(file)));
    QString folder = target.absolutePath();
    const QString name = target.fileName();
    constexpr mode_t kOpen = S_IRWXG | S_IRWXO;
    const uid_t user = ::geteuid();
    std::vector<StillOpen> stillOpen;
    // The owner's own bits are kept (a file the user made read-only stays so); logged whether or
    // not it could be done.
    auto narrow = [&](const QByteArray& native, const struct stat& info, bool isFolder) {
        const char* what = isFolder ? "folder" : "file";
        const unsigned before = unsigned(info.st_mode & 07777);
        const mode_t wanted = info.st_mode & S_IRWXU;
        if (::chmod(native.constData(), wanted) == 0) {
            log.notice("The %s %s was open to other users (mode %04o); made it %04o", what, native.constData(), before,
                       unsigned(wanted));
            return;
        }
        const int error = errno;
        log.error("The %s %s is open to other users (mode %04o) and could not be made private: %s", what,
                  native.constData(), before, std::strerror(error));
        // Another user's file in the folder is none of the user's: its reader keeps it aside unread.
        if (isFolder || info.st_uid == user)
            stillOpen.push_back({QFile::decodeName(native), isFolder, before, info.st_uid != user, reason(error)});
    };
    QByteArray nativeFolder = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(nativeFolder.constData(), &info) != 0) return stillOpen;
    if (S_ISLNK(info.st_mode)) {
        // A folder kept elsewhere (a dotfiles folder) holds the same files: it is the one to close.
        folder = QFileInfo(folder).canonicalFilePath();
        nativeFolder = QFile::encodeName(folder);
        if (folder.isEmpty() || ::lstat(nativeFolder.constData(), &info) != 0) return stillOpen;
    }
    if (!S_ISDIR(info.st_mode)) return stillOpen;
    if (info.st_mode & kOpen) {
        narrow(nativeFolder, info, true);
    } else if (info.st_uid != user) {
        // Closed to others, but its owner may still read and replace whatever is kept in it.
        log.error("The folder %s belongs to another user (mode %04o)", nativeFolder.constData(),
                  unsigned(info.st_mode & 07777));
        stillOpen.push_back({folder, true, unsigned(info.st_mode & 07777), true, reason(EPERM)});
    }
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : names) {
        if (entry != name && !entry.startsWith(name + QLatin1Char('.'))) continue;
        QByteArray native = QFile::encodeName(QDir(folder).filePath(entry));
        if (::lstat(native.constData(), &info) != 0) continue;
        if (S_ISLNK(info.st_mode)) {
            // The file itself may live elsewhere (a dotfiles folder) when the user put the link
            // there and owns what it names; any other link is not the program's to follow.
            if (entry != name || info.st_uid != user) continue;
            const QString linked = QFileInfo(QFile::decodeName(native)).canonicalFilePath();
            native = QFile::encodeName(linked);
            if (linked.isEmpty() || ::lstat(native.constData(), &info) != 0 || info.st_uid != user) continue;
        }
        if (!S_ISREG(info.st_mode)) continue;
        if (info.st_mode & kOpen) narrow(native, info, false);
    }
    return stillOpen;
}

bool ownedByAnotherUser(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const uid_t user = ::geteuid();
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) return false;
    if (info.st_uid != user) return true;
    return S_ISLNK(info.st_mode) && ::stat(native.constData(), &info) == 0 && info.st_uid != user;
}

bool readWholeFile(const QString& path, QByteArray& data, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(error, path, file.errorString());
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) return fail(error, path, file.errorString());
    return true;
}

std::optional<QString> keepFileAside(const QString& path, FileAccess access) {
    if (isFolderAt(path)) return std::nullopt;
    QString target = path + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + QStringLiteral(".unreadable.") + QString::number(n);
    if (!QFile::rename(path, target)) return std::nullopt;
    if (access == FileAccess::Private) {
        const QByteArray native = QFile::encodeName(target);
        struct stat info {};
        if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode)) ::chmod(native.constData(), 0600);
    }
    return target;
}

BackedUpSave saveWithBackup(const QString& path, const QString& backupPath, const QByteArray& data,
                            const std::function<PreviousFile(const QByteArray&)>& check, FileAccess access) {
    BackedUpSave result;
    QByteArray previous;
    bool hadPrevious = false;
    if ((QFileInfo::exists(path) || QFileInfo(path).isSymLink()) && !QFileInfo(path).isDir()) {
        const bool read = QFileInfo(path).isFile() && readWholeFile(path, previous);
        const PreviousFile found = read ? check(previous) : PreviousFile::Unreadable;
        hadPrevious = found == PreviousFile::Valid;
        if (!hadPrevious && QFileInfo::exists(path)) {
            result.emptied = found == PreviousFile::Emptied;
            // Damaged since it was read (or never read): the backup stays the last good version, and
            // the damaged bytes are kept for the user rather than written over.
            result.damaged = path;
            result.keptAside = keepFileAside(path, access).value_or(QString());
        }
    }
    result.ok = writeFileAtomically(path, data, &result.error, access);
    // The backup is the program's own copy: it replaces whatever has its name, never what a link
    // there points to.
    if (result.ok && hadPrevious)
        result.backedUp = writeFileAtomically(backupPath, previous, &result.backupError, access, LinkAtPath::Replace);
    return result;
}

void FailureEpisode::failed(const QString& why) {
    if (!failing_) log_.error("Cannot save %s: %s", qPrintable(what_), qPrintable(why));
    failing_ = true;
    ++failures_;
}

double FailureEpisode::retryDelay() const {
    double delay = kFirstRetry;
    for (int i = 1; i < failures_ && delay < kLongestRetry; ++i) delay *= 2;
    return std::min(delay, kLongestRetry);
}

void FailureEpisode::succeeded() {
    if (failing_) log_.info("Saved %s again", qPrintable(what_));
    failing_ = false;
    failures_ = 0;
}

}  // namespace quellor
