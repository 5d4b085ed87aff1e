#include "app/UserNotices.h"

#include <QDir>
#include <QPointer>
#include <algorithm>

#include "base/UserDefaults.h"
#include "recording/MixRecorder.h"
#include "setups/SessionManager.h"

namespace quellor {

void UserNotices::follow(SessionManager& sessions) {
    setupsAtStart({sessions.setAsideAtStart(), sessions.emptiedAtStart(), sessions.readFromBackup(),
                   sessions.store().path(), sessions.danglingLinkAtStart()},
                  sessions.startedAfresh());
    setupsSaveFailing(sessions.saveFailing(), sessions.saveError());
    connect(&sessions, &SessionManager::saveFailingChanged, this,
            [this, &sessions] { setupsSaveFailing(sessions.saveFailing(), sessions.saveError()); });
    connect(&sessions, &SessionManager::fileSetAside, this,
            [this](const std::pair<QString, QString>& moved, bool saved, bool emptied) {
                setupsDamagedWhileRunning(moved, saved, emptied);
            });
}

void UserNotices::follow(UserDefaults& settings) {
    settingsAtStart({settings.setAsideAtStart(), settings.emptiedAtStart(), settings.readFromBackup(),
                     settings.filePath(), settings.danglingLinkAtStart()},
                    settings.storedValuesLost());
    settingsSaveFailing(settings.saveFailing(), settings.saveError());
    connect(&settings, &UserDefaults::saveFailingChanged, this,
            [this, &settings] { settingsSaveFailing(settings.saveFailing(), settings.saveError()); });
    connect(&settings, &UserDefaults::fileSetAside, this,
            [this](const std::pair<QString, QString>& moved, bool saved, bool emptied) {
                settingsDamagedWhileRunning(moved, saved, emptied);
            });
}

void UserNotices::follow(MixRecorder& recorder) {
    // The recorder may outlive this object.
    recorder.setRescueHandler([notices = QPointer<UserNotices>(this)](const RecordingLane::Rescue& rescue) {
        if (notices) notices->recordingRescued(rescue);
    });
    recorder.setCutShortHandler([notices = QPointer<UserNotices>(this)](const MixRecorder::CutShort& cut) {
        if (notices) notices->recordingCutShort(cut.path, cut.keptSeconds);
    });
}

namespace {

// "The unreadable files were kept as A and B." and the like, for files set aside at start.
QStringList whereFilesWent(const UserNotices::FilesAtStart& found) {
    QStringList kept, emptiedKept, notKept, sentences;
    for (const auto& [from, to] : found.setAside) {
        if (to.isEmpty()) notKept << QDir::toNativeSeparators(from);
        else if (found.emptied.contains(from)) emptiedKept << QDir::toNativeSeparators(to);
        else kept << QDir::toNativeSeparators(to);
    }
    if (!kept.isEmpty()) sentences << UserNotices::tr("The unreadable files were kept as %1.").arg(kept.join(UserNotices::tr(" and ")));
    if (!emptiedKept.isEmpty())
        sentences << UserNotices::tr("The emptied file was kept as %1.").arg(emptiedKept.join(UserNotices::tr(" and ")));
    if (!notKept.isEmpty())
        sentences << UserNotices::tr("%1 could not be moved aside and will be replaced.").arg(notKept.join(UserNotices::tr(" and ")));
    return sentences;
}

// "<file> is a link to <target>, which does not exist.", when it is.
QStringList danglingLink(const UserNotices::FilesAtStart& found) {
    if (!found.danglingLink) return {};
    return {UserNotices::tr("%1 is a link to %2, which does not exist.")
                .arg(QDir::toNativeSeparators(found.path), QDir::toNativeSeparators(*found.danglingLink))};
}

// Every file set aside at start read but had been emptied.
bool onlyEmptied(const UserNotices::FilesAtStart& found) {
    return !found.emptied.isEmpty() && found.emptied.size() == qsizetype(found.setAside.size());
}

}  // namespace

void UserNotices::settingsAtStart(const FilesAtStart& found, bool lost) {
    if (!found.readFromBackup && !lost) return;
    QStringList detail = danglingLink(found);
    const bool missing = found.setAside.empty() && !found.danglingLink;
    if (lost) {
        detail << (missing ? tr("Quellor found no settings file although it has your setups, started with default "
                                "settings and took your mix from the current setup.")
                           : tr("Quellor started with default settings and took your mix from the current setup."))
               << whereFilesWent(found)
               << tr("The companion must be paired again: its pairing code and control password are new.");
    } else if (missing) {
        // The settings file itself was missing: its backup read.
        detail << tr("Quellor found no settings file, opened its backup copy and took your mix from the current setup.");
    } else {
        // Only the settings file itself was set aside (or is a link to nothing): its backup read.
        detail << tr("Quellor opened their backup copy and took your mix from the current setup.")
               << whereFilesWent(found);
    }
    // The cap the user chose is lost, or may be newer than the backup's (RecordingRetention).
    detail << tr("No old recording is deleted until the recording cap is set again.");
    show({Kind::SettingsSetAside,
          onlyEmptied(found) ? tr("Your settings file was emptied") : tr("Your settings could not be read"),
          detail.join(QLatin1Char(' '))});
}

void UserNotices::settingsSaveFailing(bool failing, const QString& error) {
    saveFailingNotice(settingsSaveFailing_, failing, {Kind::SettingsNotSaved, tr("Your settings cannot be saved"), error});
}

void UserNotices::saveFailingNotice(bool& told, bool failing, Notice notice) {
    if (failing == told) return;
    told = failing;
    if (!failing) return remove(notice.kind);
    notice.detail = tr("%1. Quellor keeps them and saves them as soon as it can.").arg(notice.detail);
    show(std::move(notice));
}

void UserNotices::setupsAtStart(const FilesAtStart& found, bool startedAfresh) {
    if (found.setAside.empty() && !found.readFromBackup && !found.danglingLink) return;
    QStringList detail = danglingLink(found);
    if (startedAfresh) detail << tr("Quellor started with a new setup.");
    else if (found.setAside.empty() && !found.danglingLink) detail << tr("Quellor found no setups file and opened its backup copy.");
    else detail << tr("Quellor opened their backup copy.");
    detail << whereFilesWent(found);
    show({Kind::SetupsSetAside,
          onlyEmptied(found) ? tr("Your setups file was emptied") : tr("Your setups could not be read"),
          detail.join(QLatin1Char(' '))});
}

void UserNotices::setupsDamagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied) {
    show({Kind::SetupsSetAside, emptied ? tr("Your setups file was emptied") : tr("Your setups file was damaged"),
          damagedWhileRunning(moved, saved, emptied, tr("your setups"))});
}

void UserNotices::settingsDamagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied) {
    show({Kind::SettingsSetAside, emptied ? tr("Your settings file was emptied") : tr("Your settings file was damaged"),
          damagedWhileRunning(moved, saved, emptied, tr("your settings"))});
}

QString UserNotices::damagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied,
                                         const QString& what) {
    const auto& [from, to] = moved;
    // "<file> no longer read" or "<file> had been emptied" (it read, but had lost what Quellor wrote).
    const QString file = (emptied ? tr("%1 had been emptied") : tr("%1 no longer read")).arg(QDir::toNativeSeparators(from));
    // The save that found the file damaged may itself have failed (a full disk): then nothing is in
    // its place yet, and the notice of the failing save says so too.
    if (to.isEmpty())
        return saved ? tr("%1 and could not be moved aside; Quellor saved %2 over it.").arg(file, what)
                     : tr("%1 and could not be moved aside; Quellor saves %2 over it as soon as it can.").arg(file, what);
    const QString kept = QDir::toNativeSeparators(to);
    return saved ? tr("%1; it was kept as %2 and Quellor saved %3 in its place. The backup copy was kept.")
                       .arg(file, kept, what)
                 : tr("%1; it was kept as %2 and Quellor saves %3 in its place as soon as it can. The backup copy "
                      "was kept.")
                       .arg(file, kept, what);
}

void UserNotices::setupsSaveFailing(bool failing, const QString& error) {
    saveFailingNotice(saveFailing_, failing, {Kind::SetupsNotSaved, tr("Your setups cannot be saved"), error});
}

void UserNotices::recordingRescued(const RecordingLane::Rescue& rescue) {
    const QString lost = QDir::toNativeSeparators(rescue.vanishedPath);
    if (rescue.lost) {
        show({Kind::RecordingVanished, tr("A recording was lost"),
              tr("The folder of %1 disappeared and no other file could be made to keep the take.").arg(lost)});
    } else if (rescue.keptPath.isEmpty()) {
        show({Kind::RecordingVanished, tr("A recording's folder disappeared"),
              tr("No file can be made to keep %1 yet; Quellor keeps recording and saves the take as soon as it "
                 "can.")
                  .arg(lost)});
    } else {
        show({Kind::RecordingVanished, tr("A recording's folder disappeared"),
              tr("The take was kept in %1.").arg(QDir::toNativeSeparators(rescue.keptPath))});
    }
}

void UserNotices::recordingCutShort(const QString& path, double keptSeconds) {
    const int seconds = int(keptSeconds);
    const QString kept = seconds >= 60 ? tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                       : tr("%1 s").arg(QString::number(keptSeconds, 'f', 1));
    show({Kind::RecordingCutShort, tr("A recording was cut short"),
          tr("The recording could not be written any further (is the disk full?). Its first %1 were kept in %2.")
              .arg(kept, QDir::toNativeSeparators(path))});
}

void UserNotices::dismiss(Kind kind) { remove(kind); }

void UserNotices::show(Notice notice) {
    const auto same = std::find_if(notices_.begin(), notices_.end(), [&](auto& n) { return n.kind == notice.kind; });
    if (same != notices_.end()) {
        if (*same == notice) return;
        *same = std::move(notice);
    } else {
        notices_.push_back(std::move(notice));
    }
    emit changed();
}

void UserNotices::remove(Kind kind) {
    const auto end = std::remove_if(notices_.begin(), notices_.end(), [&](auto& n) { return n.kind == kind; });
    if (end == notices_.end()) return;
    notices_.erase(end, notices_.end());
    emit changed();
}

}  // namespace quellor
