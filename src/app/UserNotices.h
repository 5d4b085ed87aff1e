#pragma once
// What the main window tells the user about their work that could not be kept where it belongs:
// setups and settings files that could not be read at start (and where they were set aside), setups
// and settings that cannot be saved, a recording whose folder vanished (where the take was kept, or that it was lost), and a
// recording cut short because its writes failed (how much was kept, and where).
// The log has the details; a notice says in a sentence what happened and where the user's files are.
//
// Each failure is told once: a notice stays until the user dismisses it, and a failure that repeats
// (a save failing on every change while the disk is full) adds nothing while its notice is up or
// after it was dismissed, until it recovers. A recovered save takes its notice down. A later state of
// the same recording replaces its notice (found gone, then kept).
//
// Threads: main thread only.
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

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
        RecordingVanished,
        RecordingCutShort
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
    };

    using QObject::QObject;

    // Follows the manager's save failures and tells what it set aside at start.
    void follow(SessionManager& sessions);
    // The same for the settings file.
    void follow(UserDefaults& settings);
    // Follows what becomes of takes whose file vanished or whose writes failed.
    void follow(MixRecorder& recorder);

    // The notices to show, oldest first.
    const std::vector<Notice>& notices() const { return notices_; }
    void dismiss(Kind kind);

    // The decisions, fed by follow() and by tests.
    // The setups at start. `startedAfresh`: no setups file read, so a new setup was made.
    void setupsAtStart(const FilesAtStart& found, bool startedAfresh);
    // A save found the setups file damaged (or emptied, `emptied`) and kept it aside (its path, where
    // it was kept or empty); `saved` when the setups were then written in its place.
    void setupsDamagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied = false);
    // The same for the settings file.
    void settingsDamagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied = false);
    void setupsSaveFailing(bool failing, const QString& error);
    // The settings at start: the files set aside, whether the backup was read (the settings file
    // damaged, emptied or missing) or every value was lost. Either way the mix came from the current
    // setup and no old recording is deleted until the recording cap is set again; when lost, the
    // companion's codes are new.
    void settingsAtStart(const FilesAtStart& found, bool lost);
    void settingsSaveFailing(bool failing, const QString& error);
    void recordingRescued(const RecordingLane::Rescue& rescue);
    void recordingCutShort(const QString& path, double keptSeconds);

signals:
    void changed();

private:
    void show(Notice notice);
    void remove(Kind kind);
    // Where a file found damaged by a save went; `what` names what was (or is to be) saved in its place.
    static QString damagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied,
                                       const QString& what);
    // Shows `notice` (its detail the reason) when a save starts failing, removes it when it recovers.
    void saveFailingNotice(bool& told, bool failing, Notice notice);

    std::vector<Notice> notices_;
    bool saveFailing_ = false;
    bool settingsSaveFailing_ = false;
};

}  // namespace quellor
