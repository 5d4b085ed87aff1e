#include "app/UserNotices.h"

#include <QDir>
#include <QPointer>
#include <algorithm>

#include "base/UserDefaults.h"
#include "recording/MixRecorder.h"
#include "setups/SessionManager.h"

namespace quellor {

void UserNotices::follow(SessionManager& sessions) {
    setupsSetAside(sessions.setAsideAtStart(), sessions.startedAfresh());
    setupsSaveFailing(sessions.saveFailing(), sessions.saveError());
    connect(&sessions, &SessionManager::saveFailingChanged, this,
            [this, &sessions] { setupsSaveFailing(sessions.saveFailing(), sessions.saveError()); });
    connect(&sessions, &SessionManager::fileSetAside, this,
            [this](const std::pair<QString, QString>& moved, bool saved) { setupsDamagedWhileRunning(moved, saved); });
}

void UserNotices::follow(UserDefaults& settings) {
    settingsSetAside(settings.setAsideAtStart(), settings.readFromBackup(), settings.storedValuesLost());
    settingsSaveFailing(settings.saveFailing(), settings.saveError());
    connect(&settings, &UserDefaults::saveFailingChanged, this,
            [this, &settings] { settingsSaveFailing(settings.saveFailing(), settings.saveError()); });
    connect(&settings, &UserDefaults::fileSetAside, this,
            [this](const std::pair<QString, QString>& moved, bool saved) { settingsDamagedWhileRunning(moved, saved); });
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
QStringList whereFilesWent(const std::vector<std::pair<QString, QString>>& setAside) {
    QStringList kept, notKept, sentences;
    for (const auto& [from, to] : setAside) {
        if (to.isEmpty()) notKept << QDir::toNativeSeparators(from);
        else kept << QDir::toNativeSeparators(to);
    }
    if (!kept.isEmpty()) sentences << UserNotices::tr("The unreadable files were kept as %1.").arg(kept.join(UserNotices::tr(" and ")));
    if (!notKept.isEmpty())
        sentences << UserNotices::tr("%1 could not be moved aside and will be replaced.").arg(notKept.join(UserNotices::tr(" and ")));
    return sentences;
}

}  // namespace

void UserNotices::settingsSetAside(const std::vector<std::pair<QString, QString>>& setAside, bool readFromBackup,
                                   bool lost) {
    if (!readFromBackup && !lost) return;
    QStringList detail;
    if (lost) {
        detail << tr("Quellor started with default settings and took your mix from the current setup.")
               << whereFilesWent(setAside)
               << tr("The companion must be paired again: its pairing code and control password are new.");
    } else if (setAside.empty()) {
        // The settings file itself was missing: its backup read.
        detail << tr("Quellor found no settings file, opened its backup copy and took your mix from the current setup.");
    } else {
        // Only the settings file itself was set aside: its backup read.
        detail << tr("Quellor opened their backup copy and took your mix from the current setup.")
               << whereFilesWent(setAside);
    }
    // The cap the user chose is lost, or may be newer than the backup's (RecordingRetention).
    detail << tr("No old recording is deleted until the recording cap is set again.");
    show({Kind::SettingsSetAside, tr("Your settings could not be read"), detail.join(QLatin1Char(' '))});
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

void UserNotices::setupsSetAside(const std::vector<std::pair<QString, QString>>& setAside, bool startedAfresh) {
    if (setAside.empty()) return;
    QStringList detail{startedAfresh ? tr("Quellor started with a new setup.") : tr("Quellor opened their backup copy.")};
    detail << whereFilesWent(setAside);
    show({Kind::SetupsSetAside, tr("Your setups could not be read"), detail.join(QLatin1Char(' '))});
}

void UserNotices::setupsDamagedWhileRunning(const std::pair<QString, QString>& moved, bool saved) {
    show({Kind::SetupsSetAside, tr("Your setups file was damaged"), damagedWhileRunning(moved, saved, tr("your setups"))});
}

void UserNotices::settingsDamagedWhileRunning(const std::pair<QString, QString>& moved, bool saved) {
    show({Kind::SettingsSetAside, tr("Your settings file was damaged"),
          damagedWhileRunning(moved, saved, tr("your settings"))});
}

QString UserNotices::damagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, const QString& what) {
    const auto& [from, to] = moved;
    const QString file = QDir::toNativeSeparators(from);
    // The save that found the file damaged may itself have failed (a full disk): then nothing is in
    // its place yet, and the notice of the failing save says so too.
    if (to.isEmpty())
        return saved ? tr("%1 no longer read and could not be moved aside; Quellor saved %2 over it.").arg(file, what)
                     : tr("%1 no longer read and could not be moved aside; Quellor saves %2 over it as soon as it can.")
                           .arg(file, what);
    const QString kept = QDir::toNativeSeparators(to);
    return saved ? tr("%1 no longer read; it was kept as %2 and Quellor saved %3 in its place. The backup copy was kept.")
                       .arg(file, kept, what)
                 : tr("%1 no longer read; it was kept as %2 and Quellor saves %3 in its place as soon as it can. The "
                      "backup copy was kept.")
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
