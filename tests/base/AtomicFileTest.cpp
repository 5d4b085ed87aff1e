/*
 * Checks what a save leaves on disk when it fails or meets something unexpected: a write cut short
 * by a size limit, a target reached through a link, whatever already holds a backup's name, a
 * folder where the file should be, and temporaries left by killed writes. Each test builds its
 * files in a fresh QTemporaryDir with the plain `write` helper. It then calls
 * `writeFileAtomically`, `saveWithBackup`, `keepFileAside` or `removeStaleTemporaries`, and reads
 * the results back with `contents` and directory listings.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestEnvironment.h"
#include "base/AtomicFile.h"

#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quellor {
namespace {

// A failed read yields "<missing>" rather than an empty array, so a file that vanished cannot pass
// a comparison with empty expected bytes.
QByteArray contents(const QString& path) {
    QByteArray data;
    return readWholeFile(path, data) ? data : QByteArray("<missing>");
}

// Sets up files without the atomic path; a failed ASSERT here returns only from this helper, not
// from the calling test.
void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

TEST(AtomicFile, AWriteThatRunsOutOfSpaceLeavesThePreviousFileWholeAndNoTemporaryFile) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("defaults.json"), fresh = dir.filePath("new.json");
    // 3000 bytes fit under the 4000-byte limit set below, while each 5000-byte write cannot.
    const QByteArray old(3000, 'o');
    write(existing, old);
    {
        // Smaller than the new bytes: the write stops part-way, as on a full disk.
        test::FileSizeLimit full(4000);
        QString error;
        EXPECT_FALSE(writeFileAtomically(existing, QByteArray(5000, 'n'), &error));
        EXPECT_TRUE(error.startsWith(existing + ": ")) << error.toStdString();
        // A name that did not exist before must also be left absent after a failed write.
        EXPECT_FALSE(writeFileAtomically(fresh, QByteArray(5000, 'n')));
    }
    EXPECT_EQ(contents(existing), old);
    EXPECT_FALSE(QFile::exists(fresh));
    // Listing hidden files too catches any temporary left beside the original.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"defaults.json"});

    // Once the limit's scope ends, a write to the same name succeeds, so the failed attempts left
    // nothing in its way.
    EXPECT_TRUE(writeFileAtomically(existing, "new"));
    EXPECT_EQ(contents(existing), "new");
}

TEST(AtomicFile, AReplacedFileKeepsItsPermissionsAndALinkStaysALink) {
    QTemporaryDir dir;
    const QString target = dir.filePath("real.json"), link = dir.filePath("link.json");
    write(target, "old");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QFile::link(target, link));

    // Writing through the link must change the target's bytes and leave the link itself in place.
    ASSERT_TRUE(writeFileAtomically(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(target), "new");
    const auto modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Only the nine rwx bits are compared, so the owner-only mode set before the replace must
    // survive it.
    EXPECT_EQ(QFile::permissions(target) & modeBits, QFile::ReadOwner | QFile::WriteOwner);
}

// The backup is the program's own copy: whatever holds its name is replaced by a new file of that
// name (the user's own link to another of their files, a backup made read-only, another user's),
// and what a link there points to stays byte for byte as it was. A backup that cannot be written
// (a folder in its place) leaves the save done and says why.
TEST(AtomicFile, ABackupReplacesOnlyItselfAndSaysWhenItCannotBeWritten) {
    // `make` builds whatever occupies the backup's name; `written` is the expected `backedUp`.
    struct Case {
        const char* name;
        std::function<void(const QString& backup, const QString& notes)> make;
        bool written;
    };
    const Case cases[] = {
        {"a link to the user's notes", [](const QString& backup, const QString& notes) { ASSERT_TRUE(QFile::link(notes, backup)); }, true},
        {"a link to a file that is gone", [](const QString& backup, const QString& notes) {
             ASSERT_TRUE(QFile::link(notes + ".gone", backup));
         }, true},
        {"made read-only", [](const QString& backup, const QString&) {
             write(backup, "older");
             ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), 0400), 0);
         }, true},
        {"another user's", [](const QString& backup, const QString&) {
             write(backup, "older");
             // Giving a file to uid 4321 needs root, hence the message.
             ASSERT_EQ(::chown(QFile::encodeName(backup).constData(), 4321, 4321), 0) << "the test runs as root, as CI does";
         }, true},
        {"a folder in its place", [](const QString& backup, const QString&) { ASSERT_TRUE(QDir().mkpath(backup + "/x")); }, false},
    };
    // Accepting any previous contents means each case gets a backup attempt of "first".
    const auto valid = [](const QByteArray&) { return PreviousFile::Valid; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("sessions.json"), backup = path + ".bak", notes = dir.filePath("notes.txt");
        write(notes, "the user's notes");
        // An explicit 0644 lets the check below tell whether the save made a link's target
        // private.
        ASSERT_EQ(::chmod(QFile::encodeName(notes).constData(), 0644), 0);
        write(path, "first");
        c.make(backup, notes);

        // Private access is why a written backup is expected to be 0600.
        const BackedUpSave saved = saveWithBackup(path, backup, "second", valid, FileAccess::Private);
        EXPECT_TRUE(saved.ok);
        EXPECT_EQ(contents(path), "second");
        EXPECT_EQ(contents(notes), "the user's notes");
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(notes).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u) << "what a link points to is not made private";
        // The dangling-link case must not create the file the link names.
        EXPECT_FALSE(QFile::exists(notes + ".gone"));
        EXPECT_EQ(saved.backedUp, c.written);
        if (c.written) {
            EXPECT_TRUE(saved.backupError.isEmpty()) << saved.backupError.toStdString();
            // lstat rather than stat, so a link left in the backup's place fails the regular-file
            // check.
            ASSERT_EQ(::lstat(QFile::encodeName(backup).constData(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0600u);
            // Owned by the effective user: a new file replaced another user's, rather than being
            // written into it.
            EXPECT_EQ(info.st_uid, ::geteuid());
            EXPECT_EQ(contents(backup), "first");
        } else {
            // The save still succeeds; only the backup fails, with an error prefixed by its path.
            EXPECT_TRUE(saved.backupError.startsWith(backup + ": ")) << saved.backupError.toStdString();
        }
    }
}

TEST(AtomicFile, AFileKeptAsideMovesOutOfTheWayUnderAFreeNameAndAFolderNever) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sessions.json");
    write(path + ".unreadable", "older");
    write(path, "damaged");
    // ".unreadable" is taken, so the next free name, ".unreadable.2", is used and the older file
    // keeps its bytes.
    EXPECT_EQ(keepFileAside(path), path + ".unreadable.2");
    EXPECT_EQ(contents(path + ".unreadable.2"), "damaged");
    EXPECT_EQ(contents(path + ".unreadable"), "older");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(keepFileAside(path), std::nullopt);  // nothing there any more

    // A folder is the user's, whatever its name: never moved, and a save in its place fails.
    ASSERT_TRUE(QDir().mkpath(path + "/x"));
    EXPECT_EQ(keepFileAside(path), std::nullopt);
    EXPECT_EQ(whyCannotSave(path), path + ": Is a directory");
    const BackedUpSave saved = saveWithBackup(path, path + ".bak", "new", [](const QByteArray&) { return PreviousFile::Valid; });
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, path + ": Is a directory");
    // No file was moved aside, as the missing ".unreadable.3" below confirms.
    EXPECT_TRUE(saved.damaged.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path + "/x"));
    EXPECT_FALSE(QFileInfo::exists(path + ".unreadable.3"));
}

TEST(AtomicFile, AWriteRemovesTheTemporariesThatKilledWritesOfItsFileLeftAndNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sessions.json");
    // Only these three are expected to go. Each name in `others` differs by one trait: an empty
    // suffix, capitals, nine digits, a non-hex letter, a different base name, or an extension
    // after the suffix.
    const QStringList stale = {"sessions.json.tmp-0", "sessions.json.tmp-1f", "sessions.json.tmp-deadbeef"};
    const QStringList others = {
        "sessions.json",          "sessions.json.bak",          "sessions.json.unreadable",
        "sessions.json.tmp-",     "sessions.json.tmp-DEADBEEF", "sessions.json.tmp-123456789",
        "sessions.json.tmp-12g4", "sessions.json.bak.tmp-1f",   "defaults.json.tmp-1f",
        "xsessions.json.tmp-1f",  "sessions.json.tmp-1f.txt",
    };
    for (const QString& name : stale + others) write(dir.filePath(name), "bytes");
    ASSERT_TRUE(QDir().mkdir(dir.filePath("sessions.json.tmp-2a")));                          // not a file
    ASSERT_TRUE(QFile::link(dir.filePath("defaults.json.tmp-1f"), dir.filePath("sessions.json.tmp-3b")));  // nor this
    QStringList kept = others;
    kept << "sessions.json.tmp-2a" << "sessions.json.tmp-3b";
    kept.sort();
    auto listing = [&] {
        // System and Hidden make links, folders and dot-named leftovers appear in the listing.
        auto names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    };

    ASSERT_TRUE(writeFileAtomically(path, "new"));
    EXPECT_EQ(listing(), kept);
    EXPECT_EQ(contents(path), "new");

    // A temporary whose write is still going on (its writer holds it locked) stays.
    for (const QString& name : stale) write(dir.filePath(name), "bytes");
    QFile busy(dir.filePath(stale[0]));
    ASSERT_TRUE(busy.open(QIODevice::ReadOnly));
    // An exclusive flock on the open handle stands in for a writer still working, so only the
    // other two stale files are removed.
    ASSERT_EQ(::flock(busy.handle(), LOCK_EX), 0);
    EXPECT_EQ(removeStaleTemporaries(path), 2);
    EXPECT_TRUE(QFile::exists(busy.fileName()));
    busy.close();
    // Closing releases the lock, leaving that one temporary as the single removal.
    EXPECT_EQ(removeStaleTemporaries(path), 1);
    EXPECT_EQ(listing(), kept);
}

}  // namespace
}  // namespace quellor
