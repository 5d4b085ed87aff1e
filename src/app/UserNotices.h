#pragma once
// What the main window (and at start the startup screen) tells the user about their work that could
// not be kept where it belongs: setups and settings files that could not be read at start (and where
// they were set aside), settings that had lost the mix or the companion's codes, setups and settings
// that cannot be saved, a recording whose folder vanished (where the take was kept, or that it was
// lost), a recording that could not be started in its folder (why, and where it went instead), and a
// recording cut short because its writes failed (how much was kept, and where).
// The log has the details; a notice says in a sentence what happened and where the user's files are.
//
// What the start found of the settings and of the setups is told together: when both had trouble, in
// one notice that says what was lost and what was kept, so that no sentence about one file contradicts
// what is said of the other (the mix comes from the current setup only when the setups were read).
//
// Each failure is told once: a notice stays until the user dismisses it, and a failure that repeats
// (a save failing on every change while the disk is full) adds nothing while its notice is up or
// after it was dismissed, until it recovers. A recovered save takes its notice down. A later state of
// the same recording replaces its notice (found gone, then kept). A backup copy that cannot be
// written is told the same way. A settings or setups folder that stays open to other users is told
// with what to do about it. Commands from the companion or a control surface that were dropped (more
// arrived while the program started, or while it was busy, than can wait) are told with how many and
// why, added up while the notice is up.
//
// Applications are named as the window names them (their strip's name), through the naming the
// application sets; a notice that names some says them again when the names change (an application
// starts, a strip is renamed).
//
// Threads: main thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/AtomicFile.h"
#include "recording/RecordingLane.h"

namespace quellor {

class SessionManager;
class MixRecorder;
class UserDefaults;

class UserNotices : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        SetupsSetAside,
        SetupsNotSaved,
        SettingsSetAside,
        SettingsNotSaved,
        SettingsAndSetupsSetAside,
        RecordingVanished,
        RecordingNotStarted,
        RecordingCutShort,
        RecordingsKept,
        OpenToOthers,
        SettingsBackupNotSaved,
        SetupsBackupNotSaved,
        RemoteCommandsDropped
    };
    struct Notice {
        Kind kind;
        QString title;
        QString detail;
        friend bool operator==(const Notice&, const Notice&) = default;
    };

    // What the start found of a settings or setups file: the files set aside (old path, new path;
    // empty when the rename failed), those of them that read but had been emptied, whether the
    // backup was read, and the missing file a link named in the file's place.
    struct FilesAtStart {
        std::vector<std::pair<QString, QString>> setAside;
        QStringList emptied;
        bool readFromBackup = false;
        QString path;                       // the file itself
        std::optional<QString> danglingLink;
        bool linkLoop = false;              // the link leads round in a loop rather than to a missing file
        bool fileIsFolder = false;          // a folder has the file's name: left as it is
    };

    // The parts of the mix that the settings lacked and that were taken from the current setup:
    // the applications whose records came from it (bundle identifiers), the PHONES level, strip
    // styles, the console's strips; `all` when the settings held none of the mix the setup holds.
    struct MixTaken {
        QStringList applications;
        bool phonesLevel = false;
        bool styles = false;
        bool consoleSlots = false;
        bool all = false;
        bool any() const { return !applications.isEmpty() || phonesLevel || styles || consoleSlots; }
        int parts() const { return int(applications.size()) + phonesLevel + styles + consoleSlots; }
        // "the mix of A, the PHONES level and the strips' names and colours": what was taken, the
        // applications named by `nameOf` (by identifier without it).
        QString description(const std::function<QString(const QString&)>& nameOf = {}) const;
    };

    // What the start found of the settings beyond their files: the mix they lacked (taken from the
    // current setup instead), which of the companion's codes were made new although the program ran
    // before, and what they seem to lack of the mix while the setups were lost (nothing gave it back).
    struct SettingsFindings {
        MixTaken lackedMix;
        bool newPairingCode = false;
        bool newControlPassword = false;
        MixTaken lackedWithoutSetups = {};
    };

    using QObject::QObject;

    // Follows the manager's save failures and tells what it set aside at start.
    void follow(SessionManager& sessions);
    // The same for the settings file.
    void follow(UserDefaults& settings);
    void follow(UserDefaults& settings, SettingsFindings findings);
    // Follows what becomes of takes whose file vanished, that could not be made where they belong, or
    // whose writes failed.
    void follow(MixRecorder& recorder);

    // How the window names the application of a bundle identifier; the notices that name
    // applications say them again at applicationNamesChanged().
    void setApplicationNames(std::function<QString(const QString&)> nameOf) { nameOf_ = std::move(nameOf); }
    void applicationNamesChanged();

    // The notices to show, oldest first.
    const std::vector<Notice>& notices() const { return notices_; }
    void dismiss(Kind kind);

    // The decisions, fed by follow() and by tests.
    // The setups at start. `startedAfresh`: no setups file read (or it held no setups,
    // `heldNoSetups`), so a new setup was made.
    void setupsAtStart(const FilesAtStart& found, bool startedAfresh, bool heldNoSetups = false);
    // The settings at start: the files set aside, whether the backup was read (the settings file
    // damaged, emptied or missing), every value was lost or the values read lack some the program
    // saved, and what else was found. Either way the mix came from the current setup (when the
    // setups were read) and no old recording is deleted until the recording cap is set again; when
    // lost, the companion's codes are new.
    void settingsAtStart(const FilesAtStart& found, bool lost, bool incomplete, SettingsFindings findings);
    // A save found the setups file damaged (or emptied, `emptied`) and kept it aside (its path, where
    // it was kept or empty); `saved` when the setups were then written in its place.
    void setupsDamagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied = false);
    // The same for the settings file.
    void settingsDamagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied = false);
    void setupsSaveFailing(bool failing, const QString& error);
    void settingsSaveFailing(bool failing, const QString& error);
    void recordingRescued(const RecordingLane::Rescue& rescue);
    // A take that its folder could not take: where it went instead, or that none could be made.
    void recordingNotStarted(const QString& folder, const QString& reason, const QString& fallbackPath,
                             const QString& fallbackFolder = {}, const QString& fallbackReason = {});
    void recordingCutShort(const QString& path, double keptSeconds);
    // A prune kept `takes` old recordings in `folder` that the cap (in bytes) would have deleted,
    // because it may not be the user's.
    void recordingsKeptOverCap(const QString& folder, qsizetype takes, qint64 capBytes);
    // The settings or setups folder and files the start found open to other users and could not
    // make private (another user's, a read-only mount): what each is and what to do, in one notice
    // for both.
    void settingsOpenToOthers(const std::vector<StillOpen>& found);
    void setupsOpenToOthers(const std::vector<StillOpen>& found);
    // A save whose backup copy could not be written (or a folder found with the backup's name at
    // start, `folder`): told once, taken down when one is written.
    void settingsBackupFailing(bool failing, const QString& error, bool folder = false);
    void setupsBackupFailing(bool failing, const QString& error, bool folder = false);
    // Commands from a remote control that found no room to wait and were dropped: while the program
    // was starting, and while it was busy.
    void remoteCommandsDropped(long whileStarting, long whileBusy);

signals:
    void changed();

private:
    struct SettingsStart {
        FilesAtStart files;
        bool lost = false;
        bool incomplete = false;  // read, but lacking what the program saved
        SettingsFindings findings;
    };
    struct SetupsStart {
        FilesAtStart files;
        bool startedAfresh = false;
        bool heldNoSetups = false;
    };
    // What a notice about a file at start says: its title, what was done, which files were kept
    // aside, and what follows (new codes, no pruning).
    struct Told {
        QString title;
        QStringList said;
        QStringList kept;
        QStringList follows;
    };
    // Nothing when there is nothing to tell. `combined`: told beside the other file's trouble, naming
    // its own file where the notice alone says "their".
    std::optional<Told> settingsTold(const SettingsStart& start, bool combined) const;
    std::optional<Told> setupsTold(const SetupsStart& start, bool combined) const;
    // What the start found of the settings and the setups: one notice, or one each, or none.
    std::vector<Notice> startNotices() const;
    // Tells them, in one notice when both had trouble.
    void tellStart();

    void show(Notice notice);
    void remove(Kind kind);
    // Where a file found damaged by a save went; `what` names what was (or is to be) saved in its place.
    static QString damagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied,
                                       const QString& what);
    // Shows `notice` (its detail the reason) when a save starts failing, removes it when it recovers.
    void saveFailingNotice(bool& told, bool failing, Notice notice);

    void tellOpenToOthers();
    void backupFailingNotice(bool& told, bool failing, Notice notice);

    std::vector<Notice> notices_;
    std::vector<StillOpen> settingsOpen_;
    std::vector<StillOpen> setupsOpen_;
    bool settingsBackupFailing_ = false;
    bool setupsBackupFailing_ = false;
    long commandsDroppedStarting_ = 0;  // told in the notice that is up
    long commandsDroppedBusy_ = 0;
    std::optional<SettingsStart> settingsStart_;
    std::optional<SetupsStart> setupsStart_;
    std::vector<Notice> startTold_;  // as last told
    std::function<QString(const QString&)> nameOf_;
    bool saveFailing_ = false;
    bool settingsSaveFailing_ = false;
};

}  // namespace quellor
