#pragma once
// Typed user-defaults store. Values keep their type (bool, integer, double, string, data, array,
// dictionary); the typed readers return nothing when a value is absent or of another type, so a
// caller falls back to its default ("oscPort" holding a string reads as absent). The one widening
// is integer -> double, because a JSON file cannot tell 1.0 from 1.
//
// The standard store is a JSON file ($XDG_CONFIG_HOME/Quellor/defaults.json) written atomically
// soon after each change and on flush()/destruction. A write that fails (a full disk, a file that may
// not be written) leaves the previous file whole, is logged once until a write succeeds again, and
// keeps the values in memory for the next attempt, which comes by itself after a growing delay.
// Data values are written as {"$data": base64}.
// A store with no file is in memory only (tests). The file holds the pairing PIN and the control
// password: it, its backup, its temporaries and a damaged copy kept aside are the user's alone (0600).
//
// The previous version of the file is kept beside it as "defaults.json.bak", made the way the
// setups file makes its backup: once the new file is in place, the bytes it replaced are written
// (atomically) to the backup. Loading reads the file, else the backup; a file that exists but
// cannot be read or is not a JSON object is renamed to "<name>.unreadable" and logged, so that no
// save overwrites it. A folder of either name is the user's: it is neither read nor moved, and what
// cannot be saved in its place is told (the file's save fails; the backup fails from the start). So is a file that reads but lost a key that a saved file keeps once it holds
// it (Safeguards: the companion's codes, the mix, the recording cap) while its backup holds it:
// emptied by a sync tool or a hand edit, it is not the user's choice, and the backup is read. A file
// found so while the program runs is kept aside rather than made the backup. When no candidate
// reads, or there is none although the program ran before (its setups file exists), the store
// starts empty and says so (storedValuesLost), so that nothing takes that emptiness for what the user
// chose. A file that reads but lacks a key every file the program saved holds (the codes) although
// the program ran before is read, but found incomplete: whatever it lacks is not the user's choice.
//
// The folder the file is written into is made the owner's alone (0700) when it is made, whatever the
// umask, as the files in it are. One found open to others at start (an earlier version's, made under
// a umask of 000) is closed again, with the files the program keeps in it, and logged; a folder that
// is a link is judged by the folder it leads to. What cannot be closed (another user's, a read-only
// mount) is kept for the user to be told (openToOthersAtStart). A settings file in the folder that
// belongs to another user is not read (it is kept aside as an unreadable one is).
//
// The backup is written as a new file of its name, never through a link there. A backup that
// cannot be written while the file itself is saved is logged once until one is written again
// (backupFailing).
//
// Threads: main thread only (the file write is posted through the Scheduler).

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <utility>
#include <vector>

#include "base/AtomicFile.h"
#include "base/Scheduler.h"

namespace quellor {

// What tells a file the program saved from one that lost its values.
struct UserDefaultsSafeguards {
    // Keys every file the program saves holds once it has run (the companion's codes): a file
    // without one that its backup holds was emptied, and one without one after an earlier run
    // is not the program's.
    QStringList vitalKeys;
    // Files that exist only once the program has run (the setups file and its backup): with one
    // of them there, no settings file means lost settings, not a first start.
    QStringList earlierRunFiles;
    // Keys a saved file keeps once it holds them (the mix, the recording cap): a file without
    // one that its backup holds was emptied.
    QStringList keptKeys = {};
};

class UserDefaults : public QObject {
    Q_OBJECT
public:
    using Safeguards = UserDefaultsSafeguards;

    // In memory only.
    UserDefaults();
    // Backed by a JSON file; loads it now (a missing or unreadable file gives an empty store).
    explicit UserDefaults(QString filePath, Safeguards safeguards = {});
    ~UserDefaults() override;

    // The standard store of the application (installed at start-up; tests install their own).
    static UserDefaults& standard();
    static void installStandard(UserDefaults* defaults);
    // "$XDG_CONFIG_HOME/Quellor/defaults.json" (or ~/.config/...).
    static QString standardFilePath();
    QString backupFilePath() const { return filePath_ + QStringLiteral(".bak"); }
    // True when a settings file existed but neither it nor its backup could be read, or when there
    // was none although the program ran before: every value is missing although the user had set
    // them.
    bool storedValuesLost() const { return storedValuesLost_; }
    // True when the settings file could not be read and its backup was: the values are those of the
    // save before the last, so whatever is kept newer elsewhere (the current setup's mix) wins.
    bool readFromBackup() const { return readFromBackup_; }
    // True when the start found a file that an earlier run left (the setups): not the program's
    // first start, so codes made new unpair a companion.
    bool ranBefore() const { return ranBefore_; }
    // The values read lack some the program saved: the file lacked the codes after an earlier run,
    // or a caller that knows more found it lacks the mix the current setup holds. Like lost values,
    // what they lack is not taken for the user's choice.
    void noteIncomplete() { incomplete_ = true; }
    bool foundIncomplete() const { return incomplete_; }
    // The values are not all the user's last: lost, read from the backup, or found incomplete.
    bool valuesInDoubt() const { return storedValuesLost_ || readFromBackup_ || incomplete_; }
    // Whether `key` was set or removed since the store was loaded: a value the user chose in this
    // run, not one read from an older file.
    bool changedSinceLoad(const QString& key) const { return changedSinceLoad_.contains(key); }
    // The files that could not be read at start and were set aside (old path, new path; the new
    // path is empty when the rename failed), so that the user can be told where they are.
    const std::vector<std::pair<QString, QString>>& setAsideAtStart() const { return setAside_; }
    // Of those, the ones that read but had been emptied (their old paths).
    const QStringList& emptiedAtStart() const { return emptied_; }
    // The file the settings file links to, when that file does not exist (read at start), and
    // whether the link leads round in a loop rather than to a missing file.
    const std::optional<QString>& danglingLinkAtStart() const { return danglingLink_; }
    bool linkLoopAtStart() const { return linkLoop_; }
    // The settings file and its backup, of those found to be folders at start: left as they are.
    const QStringList& foldersAtStart() const { return foldersAtStart_; }
    // The values of the backup as read at start, when the file itself was read beside it (the save
    // before the last); empty otherwise. What the file lacks of them may have been lost with it.
    const QVariantMap& backupValuesAtStart() const { return backupValues_; }
    // True from a failed save (or a start that found the file cannot be saved: a dangling link, a
    // read-only folder) until a save succeeds; saveError() says why the first failed.
    // saveFailingChanged() marks the start and the end of such an episode.
    bool saveFailing() const { return saveFailures_.failing(); }
    const QString& saveError() const { return saveError_; }
    // True from a save whose backup could not be written until a backup is written again;
    // backupError() says why the first failed. backupFailingChanged() marks the start and the end.
    bool backupFailing() const { return backupFailures_.failing(); }
    const QString& backupError() const { return backupError_; }
    // The settings folder and files the start found open to other users and could not close.
    const std::vector<StillOpen>& openToOthersAtStart() const { return openToOthers_; }

    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;  // invalid QVariant when absent

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;  // integers widen
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QVariantList> arrayValue(const QString& key) const;
    std::optional<QVariantMap> dictionaryValue(const QString& key) const;
    std::optional<QStringList> stringArrayValue(const QString& key) const;  // every element a string
    // The kind of the stored value as log lines name it: "a number", "text", "a Boolean", "data",
    // "a list", "a dictionary", "null" (a file's null is kept as a value of no type); "nothing" when
    // absent.
    QString kindOf(const QString& key) const;
    // The stored value as the file spells it (JSON text: "-1", "\"yes\"", "[20]", "null"), cut to
    // `longest` characters, for a log line that says what was read; empty when absent.
    QString shownValue(const QString& key, qsizetype longest = 80) const;

    // Readers with a default, the common case. A stored value of another type reads as absent, and
    // is logged once with its key (until the key is set again), so that a hand-edited
    // "oscEnabled": "false" does not silently leave the default in force.
    bool boolOr(const QString& key, bool fallback) const;
    qint64 integerOr(const QString& key, qint64 fallback) const;
    double doubleOr(const QString& key, double fallback) const;
    QString stringOr(const QString& key, const QString& fallback) const;
    // Logs once that the value under `key`, when present, is not `expected` ("a whole number") and
    // so reads as absent. The readers with a default call it; so may callers of the typed readers.
    void noteValueOfAnotherType(const QString& key, const char* expected) const;

    void setBool(const QString& key, bool v) { setValue(key, QVariant(v)); }
    void setInteger(const QString& key, qint64 v) { setValue(key, QVariant(v)); }
    void setDouble(const QString& key, double v) { setValue(key, QVariant(v)); }
    void setString(const QString& key, const QString& v) { setValue(key, QVariant(v)); }
    void setData(const QString& key, const QByteArray& v) { setValue(key, QVariant(v)); }
    void setStringArray(const QString& key, const QStringList& v);
    void setDictionary(const QString& key, const QVariantMap& v) { setValue(key, QVariant(v)); }
    // Accepts bool, integer types, float/double, QString, QByteArray, QVariantList, QVariantMap
    // (nested likewise). Emits changed(key) on every set.
    void setValue(const QString& key, const QVariant& v);
    void remove(const QString& key);

    // Writes the file now if anything changed since the last write.
    bool flush();
    QString filePath() const { return filePath_; }

signals:
    void changed(const QString& key);
    void saveFailingChanged();
    void backupFailingChanged();
    // A save found the file damaged (changed by something else since it was written) and kept it
    // aside before writing: (its path, where it was kept; empty when it could not be kept), whether
    // the values were then saved in its place, and whether it read but had been emptied.
    void fileSetAside(const std::pair<QString, QString>& moved, bool saved, bool emptied);

private:
    void load();
    // The object in the file, or nothing (with the reason in `error`) when it cannot be used.
    std::optional<QJsonObject> readObject(const QString& path, QString& error) const;
    // The vital and kept keys `object` holds.
    QStringList vitalKeysIn(const QJsonObject& object) const;
    // The first of the files an earlier run leaves that exists (Safeguards::earlierRunFiles), or
    // nothing on a first start.
    QString earlierRunFile() const;
    // Those of `held` that `object` lacks.
    static QStringList vitalKeysLost(const QJsonObject& object, const QStringList& held);
    // What the bytes a save replaces are, against the vital keys the file held when last read or written.
    PreviousFile checkPrevious(const QByteArray& bytes) const;
    void scheduleWrite();
    void noteDamagedWhileRunning(const BackedUpSave& saved);
    void saveFailed(const QString& error);
    void noteBackup(const BackedUpSave& saved);

    QString filePath_;
    Safeguards safeguards_;
    QVariantMap values_;
    QVariantMap backupValues_;
    bool dirty_ = false;
    bool storedValuesLost_ = false;
    bool readFromBackup_ = false;
    bool incomplete_ = false;
    bool ranBefore_ = false;
    std::vector<std::pair<QString, QString>> setAside_;
    QStringList emptied_;
    std::optional<QString> danglingLink_;
    bool linkLoop_ = false;
    QStringList foldersAtStart_;
    QStringList vitalOnDisk_;  // the vital keys the file held when last read or written
    QString saveError_;
    mutable QSet<QString> reportedOfAnotherType_;
    QSet<QString> changedSinceLoad_;
    FailureEpisode saveFailures_{Logger(QStringLiteral("UserDefaults")), QStringLiteral("the user defaults")};
    QString backupError_;
    FailureEpisode backupFailures_{Logger(QStringLiteral("UserDefaults")),
                                   QStringLiteral("the backup of the user defaults")};
    std::vector<StillOpen> openToOthers_;
    TaskSlot writeTask_;
    TaskSlot retryTask_;  // while saves fail
    Liveness alive_;
};

}  // namespace quellor
