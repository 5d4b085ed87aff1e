/*
 * Turns what the session store, the user defaults, the mix recorder and the remote inbox report
 * into a list of user-facing notices, with at most one notice per Kind. The follow() overloads
 * first read what each source found at start and its current save and backup state, then connect
 * to its change signals so later failures add notices and recoveries remove them. Start findings
 * for settings and setups are stored separately and turned into notices together by
 * startNotices(), which merges them into one notice when both files had trouble. The list notices_
 * changes only through show() and remove(), and each emits changed() only when the list really
 * changed.
 */
#include "app/UserNotices.h"

#include <QDir>
#include <QPointer>
#include <algorithm>

#include "base/UserDefaults.h"
#include "recording/MixRecorder.h"
#include "remote/OSCInbox.h"
#include "setups/SessionManager.h"

namespace quellor {

// Reports the store's start findings first, then its current save and backup state, then connects
// to later changes. The lambdas reach the manager through a reference; Qt drops these connections
// when either the manager or this object is destroyed.
void UserNotices::follow(SessionManager& sessions) {
    // The initializer must follow the field order of FilesAtStart. The last field is true when the
    // store's own path is among the folders found at start, that is, when a folder has the file's
    // name.
    setupsAtStart({sessions.setAsideAtStart(), sessions.emptiedAtStart(), sessions.readFromBackup(),
                   sessions.store().path(), sessions.danglingLinkAtStart(), sessions.linkLoopAtStart(),
                   sessions.foldersAtStart().contains(sessions.store().path())},
                  sessions.startedAfresh(), sessions.heldNoSetupsAtStart());
    // Called once directly so a failure already under way is shown before any signal arrives.
    // saveFailingNotice ignores a repeated state, so a later signal with the same state adds
    // nothing.
    setupsSaveFailing(sessions.saveFailing(), sessions.saveError());
    connect(&sessions, &SessionManager::saveFailingChanged, this,
            [this, &sessions] { setupsSaveFailing(sessions.saveFailing(), sessions.saveError()); });
    connect(&sessions, &SessionManager::fileSetAside, this,
            [this](const std::pair<QString, QString>& moved, bool saved, bool emptied) {
                setupsDamagedWhileRunning(moved, saved, emptied);
            });
    // Read only once: no signal is connected for files that stay open to others.
    setupsOpenToOthers(sessions.openToOthersAtStart());
    // One lambda serves both the first call and the slot, so both check at call time whether a
    // folder sits at the backup path.
    auto backupFailing = [this, &sessions] {
        setupsBackupFailing(sessions.backupFailing(), sessions.backupError(), isFolderAt(sessions.store().backupPath()));
    };
    backupFailing();
    connect(&sessions, &SessionManager::backupFailingChanged, this, backupFailing);
}

// Uses default findings, so only the defaults' own state can raise a start notice.
void UserNotices::follow(UserDefaults& settings) { follow(settings, SettingsFindings{}); }

// Same sequence as the session overload; the findings add what the caller learned elsewhere, such
// as mix parts taken from the current setup and codes that had to be made anew.
void UserNotices::follow(UserDefaults& settings, SettingsFindings findings) {
    settingsAtStart({settings.setAsideAtStart(), settings.emptiedAtStart(), settings.readFromBackup(),
                     settings.filePath(), settings.danglingLinkAtStart(), settings.linkLoopAtStart(),
                     settings.foldersAtStart().contains(settings.filePath())},
                    settings.storedValuesLost(), settings.foundIncomplete(), findings);
    settingsSaveFailing(settings.saveFailing(), settings.saveError());
    connect(&settings, &UserDefaults::saveFailingChanged, this,
            [this, &settings] { settingsSaveFailing(settings.saveFailing(), settings.saveError()); });
    connect(&settings, &UserDefaults::fileSetAside, this,
            [this](const std::pair<QString, QString>& moved, bool saved, bool emptied) {
                settingsDamagedWhileRunning(moved, saved, emptied);
            });
    settingsOpenToOthers(settings.openToOthersAtStart());
    auto backupFailing = [this, &settings] {
        settingsBackupFailing(settings.backupFailing(), settings.backupError(), isFolderAt(settings.backupFilePath()));
    };
    backupFailing();
    connect(&settings, &UserDefaults::backupFailingChanged, this, backupFailing);
}

void UserNotices::follow(MixRecorder& recorder) {
    // The recorder may outlive this object.
    recorder.setRescueHandler([notices = QPointer<UserNotices>(this)](const RecordingLane::Rescue& rescue) {
        // A null pointer means this object is gone, and the rescue is dropped without a notice.
        if (notices) notices->recordingRescued(rescue);
    });
    recorder.setCutShortHandler([notices = QPointer<UserNotices>(this)](const MixRecorder::CutShort& cut) {
        if (notices) notices->recordingCutShort(cut.path, cut.keptSeconds);
    });
    recorder.setOpenFailureHandler([notices = QPointer<UserNotices>(this)](const MixRecorder::OpenFailure& failure) {
        if (notices)
            notices->recordingNotStarted(failure.folder, failure.reason, failure.fallbackPath, failure.fallbackFolder,
                                         failure.fallbackReason);
    });
    recorder.setKeptOverCapHandler([notices = QPointer<UserNotices>(this)](const MixRecorder::KeptOverCap& kept) {
        // Only the number of kept takes reaches the notice, not the takes themselves.
        if (notices) notices->recordingsKeptOverCap(kept.folder, kept.takes.size(), kept.capBytes);
    });
}

namespace {

// "The unreadable files were kept as A and B." and the like, for files set aside at start.
QStringList whereFilesWent(const UserNotices::FilesAtStart& found) {
    // Sorts each set-aside pair: an empty destination means the move failed, and a source listed
    // in emptied means the file read but was empty. The sentences come in the order kept, emptied,
    // not moved.
    QStringList kept, emptiedKept, notKept, sentences;
    for (const auto& [from, to] : found.setAside) {
        // Emptied files are matched by their original path, but the destination is the one
        // reported.
        if (to.isEmpty()) notKept << QDir::toNativeSeparators(from);
        else if (found.emptied.contains(from)) emptiedKept << QDir::toNativeSeparators(to);
        else kept << QDir::toNativeSeparators(to);
    }
    // Singular or plural by count; an empty list gives no sentence. Two unreadable files kept as A
    // and B give "The unreadable files were kept as A and B."
    if (kept.size() == 1) sentences << UserNotices::tr("The unreadable file was kept as %1.").arg(kept.front());
    else if (!kept.isEmpty())
        sentences << UserNotices::tr("The unreadable files were kept as %1.").arg(kept.join(UserNotices::tr(" and ")));
    if (emptiedKept.size() == 1) sentences << UserNotices::tr("The emptied file was kept as %1.").arg(emptiedKept.front());
    else if (!emptiedKept.isEmpty())
        sentences << UserNotices::tr("The emptied files were kept as %1.").arg(emptiedKept.join(UserNotices::tr(" and ")));
    // Files that could not be moved share one sentence, whatever their number.
    if (!notKept.isEmpty())
        sentences << UserNotices::tr("%1 could not be moved aside and will be replaced.").arg(notKept.join(UserNotices::tr(" and ")));
    return sentences;
}

// "<file> is a link to <target>, which does not exist.", when it is; or that the link goes round in
// a loop, or that the file's name is a folder's.
QStringList danglingLink(const UserNotices::FilesAtStart& found) {
    // Returns at most one sentence, and none when the path is neither a folder nor a dangling
    // link.
    const QString file = QDir::toNativeSeparators(found.path);
    // A folder at the path is reported instead of any link finding.
    if (found.fileIsFolder) return {UserNotices::tr("%1 is a folder, not a file: Quellor left it as it is.").arg(file)};
    if (!found.danglingLink) return {};
    // The optional holds the link's target path; the loop flag only chooses between the two
    // wordings below.
    const QString target = QDir::toNativeSeparators(*found.danglingLink);
    return {found.linkLoop ? UserNotices::tr("%1 is a link to %2, which links round in a loop and leads to no file.")
                                 .arg(file, target)
                           : UserNotices::tr("%1 is a link to %2, which does not exist.").arg(file, target)};
}

// Every file set aside at start read but had been emptied.
bool onlyEmptied(const UserNotices::FilesAtStart& found) {
    // Compares counts rather than checking each path. The non-empty test keeps "nothing set aside"
    // from counting as emptied: two set aside and two emptied gives true, two set aside and one
    // emptied gives false.
    return !found.emptied.isEmpty() && found.emptied.size() == qsizetype(found.setAside.size());
}

}  // namespace

// Builds a noun phrase from at most three application names followed by the flagged extras, joined
// as one English list.
QString UserNotices::MixTaken::description(const std::function<QString(const QString&)>& nameOf) const {
    // A few applications by name, each on one line and of a readable length (an identifier or a
    // strip's name comes from a file that anyone may have edited); beyond that how many, so that the
    // sentence stays one.
    constexpr qsizetype kNamed = 3, kLongest = 60;
    QStringList names;
    for (const QString& id : applications.mid(0, kNamed)) {
        // Without a name lookup the identifier itself is used; simplified() folds newlines and
        // runs of spaces so each name stays on one line.
        QString name = (nameOf ? nameOf(id) : id).simplified();
        // A name that simplifies to nothing falls back to the identifier.
        if (name.isEmpty()) name = id.simplified();
        // Names over 60 characters are cut to 59 and an ellipsis is added, so a 75-character name
        // comes out 60 long.
        names << (name.size() > kLongest ? name.left(kLongest - 1) + QChar(0x2026) : name);
    }
    QStringList parts;
    // One application gives "the mix of A"; two or three give "the mix of A, B and C"; more, say
    // five, give "the mix of 5 applications (A, B, C and 2 more)". An empty list adds no part.
    if (applications.size() == 1) {
        parts << tr("the mix of %1").arg(names.front());
    } else if (applications.size() <= kNamed && !applications.isEmpty()) {
        parts << tr("the mix of %1 and %2").arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.back());
    } else if (!applications.isEmpty()) {
        // One arg() for all three: a name holding "%3" is not filled in.
        parts << tr("the mix of %1 applications (%2 and %3 more)")
                     .arg(QString::number(applications.size()), names.join(QStringLiteral(", ")),
                          QString::number(applications.size() - kNamed));
    }
    if (phonesLevel) parts << tr("the PHONES level");
    if (styles) parts << tr("the strips' names and colours");
    if (consoleSlots) parts << tr("the console's layout");
    // No part gives an empty string and one part stands alone.
    if (parts.size() < 2) return parts.join(QString());
    // Three parts become "X, Y and Z".
    return tr("%1 and %2").arg(parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")), parts.back());
}

// settingsSaveFailing_ remembers whether the settings' failing save is currently told.
void UserNotices::settingsSaveFailing(bool failing, const QString& error) {
    saveFailingNotice(settingsSaveFailing_, failing, {Kind::SettingsNotSaved, tr("Your settings cannot be saved"), error});
}

// Acts only on a change of state: while the save keeps failing, further calls return here even if
// the error text differs.
void UserNotices::saveFailingNotice(bool& told, bool failing, Notice notice) {
    if (failing == told) return;
    told = failing;
    // Recovery removes the notice of this kind.
    if (!failing) return remove(notice.kind);
    // The error becomes the detail's first sentence: "Disk full" turns into "Disk full. Quellor
    // keeps them and saves them as soon as it can."
    notice.detail = tr("%1. Quellor keeps them and saves them as soon as it can.").arg(notice.detail);
    show(std::move(notice));
}

// Stores the findings and rebuilds every start notice from both stored findings, so the second
// source to report can replace or merge what the first one showed.
void UserNotices::settingsAtStart(const FilesAtStart& found, bool lost, bool incomplete, SettingsFindings findings) {
    settingsStart_ = SettingsStart{found, lost, incomplete, findings};
    tellStart();
}

void UserNotices::setupsAtStart(const FilesAtStart& found, bool startedAfresh, bool heldNoSetups) {
    setupsStart_ = SetupsStart{found, startedAfresh, heldNoSetups};
    tellStart();
}

namespace {

// The sentence of the companion's codes, when some are new.
QString newCodes(bool pin, bool password) {
    // Callers pass lost settings as both codes being new.
    if (pin && password)
        return UserNotices::tr("The companion must be paired again: its pairing code and control password are new.");
    if (pin) return UserNotices::tr("The companion must be paired again: its pairing code is new.");
    if (password) return UserNotices::tr("Control surfaces must be given the control password again: it is new.");
    return {};
}

// The file was missing: it was neither set aside nor a link to nothing.
bool missing(const UserNotices::FilesAtStart& found) {
    // readFromBackup is not considered here; each caller combines it as it needs.
    return found.setAside.empty() && !found.danglingLink && !found.fileIsFolder;
}

}  // namespace

// Returns nothing only when no stored value is in doubt and no code is new. combined picks
// wordings that name the settings, for use inside the joint notice.
std::optional<UserNotices::Told> UserNotices::settingsTold(const SettingsStart& start, bool combined) const {
    const FilesAtStart& found = start.files;
    const SettingsFindings& more = start.findings;
    // Lost settings take precedence, so they never also count as read from their backup.
    const bool fromBackup = found.readFromBackup && !start.lost;
    // The values are not all the user's last: the cap they hold deletes nothing.
    const bool inDoubt =
        start.lost || fromBackup || start.incomplete || more.lackedMix.any() || more.lackedWithoutSetups.any();
    if (!inDoubt && !more.newPairingCode && !more.newControlPassword) return std::nullopt;
    // The mix came from the current setup only when there was one to take it from.
    const bool mixFromSetup = !(setupsStart_ && setupsStart_->startedAfresh);
    const bool none = missing(found);
    Told told;
    // The link or folder sentence, if any, leads the notice.
    told.said = danglingLink(found);
    // The branches run in precedence order: lost, read from backup, whole mix lacked, part lacked,
    // mix lacked with no setup to take it from, new codes, and otherwise values lost.
    if (start.lost) {
        told.title = tr("Your settings could not be read");
        if (none && mixFromSetup)
            told.said << tr("Quellor found no settings file although it has your setups, started with default "
                            "settings and took your mix from the current setup.");
        else if (none)
            told.said << tr("Quellor found no settings file and started with default settings.");
        else if (mixFromSetup)
            told.said << tr("Quellor started with default settings and took your mix from the current setup.");
        else
            told.said << (combined ? tr("Quellor could not read your settings and started with default settings.")
                                   : tr("Quellor started with default settings."));
    } else if (fromBackup) {
        told.title = tr("Your settings could not be read");
        if (none && mixFromSetup)
            told.said << tr("Quellor found no settings file, opened its backup copy and took your mix from the "
                            "current setup.");
        else if (none)
            told.said << tr("Quellor found no settings file and opened its backup copy.");
        else if (mixFromSetup)
            told.said << (combined ? tr("Quellor opened the backup copy of your settings and took your mix from the "
                                        "current setup.")
                                   : tr("Quellor opened their backup copy and took your mix from the current setup."));
        else
            told.said << (combined ? tr("Quellor opened the backup copy of your settings.")
                                   : tr("Quellor opened their backup copy."));
    } else if (more.lackedMix.all) {
        // The whole mix came from the setup, so no parts are named.
        told.title = tr("Your settings had lost your mix");
        told.said << tr("Quellor took your mix from the current setup, which holds more of it than your settings did.");
    } else if (more.lackedMix.any()) {
        // Only what was taken is named: the rest of the mix is the settings' own.
        const MixTaken& taken = more.lackedMix;
        told.title = tr("Your settings had lost part of your mix");
        // One part takes "it", several take "them"; parts() counts the same parts description()
        // names.
        told.said << (taken.parts() == 1 ? tr("Your settings lacked %1; Quellor took it from the current setup.")
                                         : tr("Your settings lacked %1; Quellor took them from the current setup."))
                         .arg(taken.description(nameOf_));
    } else if (more.lackedWithoutSetups.any()) {
        told.title = tr("Your mix may be incomplete");
        // Gone without a trace, the setups have no notice of their own to say so.
        if (setupsStart_ && !setupsTold(*setupsStart_, false))
            told.said << tr("Quellor found no setups file and started with a new setup.");
    } else if (more.newPairingCode || more.newControlPassword) {
        told.title = tr("The companion must be paired again");
        told.said << tr("Your settings held no code Quellor could use.");
    } else {
        told.title = tr("Your settings had lost values");
        told.said << tr("Your settings file lacks what Quellor saved in it.");
    }
    // Added after whichever branch ran, so lost settings that also lacked mix parts with no setup
    // still name those parts.
    if (const MixTaken& lacking = more.lackedWithoutSetups; lacking.any())
        told.said << (lacking.parts() == 1 ? tr("Your settings may lack %1, and no setup was left to take it from.")
                                           : tr("Your settings may lack %1, and no setup was left to take them from."))
                         .arg(lacking.description(nameOf_));
    // Overrides the branch's title when every file set aside had only been emptied.
    if (onlyEmptied(found)) told.title = tr("Your settings file was emptied");
    told.kept = whereFilesWent(found);
    // Lost settings make both codes new, giving the sentence that the pairing code and the control
    // password are both new.
    if (const QString codes = newCodes(start.lost || more.newPairingCode, start.lost || more.newControlPassword);
        !codes.isEmpty())
        told.follows << codes;
    // The cap the user chose is lost, or may be newer than the backup's (RecordingRetention).
    if (inDoubt) told.follows << tr("No old recording is deleted until the recording cap is set again.");
    return told;
}

// Returns nothing only when the file was simply missing, no backup was read and no file held zero
// setups.
std::optional<UserNotices::Told> UserNotices::setupsTold(const SetupsStart& start, bool combined) const {
    const FilesAtStart& found = start.files;
    if (missing(found) && !found.readFromBackup && !start.heldNoSetups) return std::nullopt;
    Told told;
    // A file that read but held no setups was emptied as much as one kept aside for it.
    told.title = onlyEmptied(found) || (start.heldNoSetups && found.setAside.empty()) ? tr("Your setups file was emptied")
                                                                                       : tr("Your setups could not be read");
    told.said = danglingLink(found);
    // The cases run in order: a file holding no setups, a fresh start, a missing file whose backup
    // was opened, and otherwise a backup opened in the damaged file's place.
    if (start.heldNoSetups)
        told.said << tr("%1 held no setups; Quellor started with a new setup.").arg(QDir::toNativeSeparators(found.path));
    else if (start.startedAfresh)
        told.said << (combined ? tr("Quellor could not read your setups and started with a new setup.")
                               : tr("Quellor started with a new setup."));
    else if (missing(found))
        told.said << tr("Quellor found no setups file and opened its backup copy.");
    else
        told.said << (combined ? tr("Quellor opened the backup copy of your setups.")
                               : tr("Quellor opened their backup copy."));
    // Filled even when nothing was set aside, in which case it is empty.
    told.kept = whereFilesWent(found);
    return told;
}

// Builds the told parts with separate wording first; if either is absent, up to two separate
// notices come back.
std::vector<UserNotices::Notice> UserNotices::startNotices() const {
    const std::optional<Told> settings = settingsStart_ ? settingsTold(*settingsStart_, false) : std::nullopt;
    const std::optional<Told> setups = setupsStart_ ? setupsTold(*setupsStart_, false) : std::nullopt;
    auto detailOf = [](const Told& told) { return (told.said + told.kept + told.follows).join(QLatin1Char(' ')); };
    if (!settings || !setups) {
        std::vector<Notice> told;
        if (settings) told.push_back({Kind::SettingsSetAside, settings->title, detailOf(*settings)});
        if (setups) told.push_back({Kind::SetupsSetAside, setups->title, detailOf(*setups)});
        return told;
    }
    // Both files had trouble: one notice says what became of each (the file its title names first),
    // then which files were kept aside, then what follows. Its title says what could not be read: the
    // settings only when they were not read (lost, or read from their backup); what settings that
    // read lacked is said in their sentences.
    const Told settingsPart = *settingsTold(*settingsStart_, true);
    const Told setupsPart = *setupsTold(*setupsStart_, true);
    // Starts from the settings' findings and appends the setups' set-aside and emptied lists, so
    // whereFilesWent and onlyEmptied cover both files at once; the other fields stay the
    // settings'.
    FilesAtStart both = settingsStart_->files;
    both.setAside.insert(both.setAside.end(), setupsStart_->files.setAside.begin(), setupsStart_->files.setAside.end());
    both.emptied << setupsStart_->files.emptied;
    const bool settingsUnread = settingsStart_->lost || settingsStart_->files.readFromBackup;
    // When the settings were read, only the setups failed to read, so their title stands.
    const QString title = !settingsUnread     ? setupsPart.title
                          : onlyEmptied(both) ? tr("Your settings and setups files were emptied")
                                              : tr("Your settings and setups could not be read");
    // The file that could not be read leads the sentences.
    const QStringList said = settingsUnread ? settingsPart.said + setupsPart.said : setupsPart.said + settingsPart.said;
    // Each part's own kept sentences are replaced by one set for both files; only the settings'
    // follows are added, since setupsTold never fills follows.
    return {{Kind::SettingsAndSetupsSetAside, title,
             (said + whereFilesWent(both) + settingsPart.follows).join(QLatin1Char(' '))}};
}

// When the notices merge, the separate ones shown earlier are removed so that only the joint
// notice stays.
void UserNotices::tellStart() {
    std::vector<Notice> told = startNotices();
    if (told.size() == 1 && told.front().kind == Kind::SettingsAndSetupsSetAside) {
        remove(Kind::SettingsSetAside);
        remove(Kind::SetupsSetAside);
    }
    // Copied before the loop moves the notices out, for later comparison in
    // applicationNamesChanged.
    startTold_ = told;
    for (Notice& notice : told) show(std::move(notice));
}

// Names feed MixTaken::description through nameOf_, so the start texts may change with them.
void UserNotices::applicationNamesChanged() {
    // Only a start notice still up as it was told: a dismissed one stays away, and one a later
    // notice of its kind replaced (a file damaged while running) stays replaced.
    std::vector<Notice> told = startNotices();
    for (Notice& notice : told) {
        const auto shown = std::find_if(notices_.begin(), notices_.end(), [&](auto& n) { return n.kind == notice.kind; });
        const auto before = std::find_if(startTold_.begin(), startTold_.end(), [&](auto& n) { return n.kind == notice.kind; });
        // A shown notice equal to the one last told is still as it was told, so the new text
        // replaces it.
        if (shown != notices_.end() && before != startTold_.end() && *shown == *before) show(notice);
    }
    // Every rebuilt notice is recorded, shown or not, so the next change of names compares against
    // the latest text.
    startTold_ = std::move(told);
}

// Uses the kind of the setups' start notice, so it replaces any separate one still up.
void UserNotices::setupsDamagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied) {
    show({Kind::SetupsSetAside, emptied ? tr("Your setups file was emptied") : tr("Your setups file was damaged"),
          damagedWhileRunning(moved, saved, emptied, tr("your setups"))});
}

void UserNotices::settingsDamagedWhileRunning(const std::pair<QString, QString>& moved, bool saved, bool emptied) {
    show({Kind::SettingsSetAside, emptied ? tr("Your settings file was emptied") : tr("Your settings file was damaged"),
          damagedWhileRunning(moved, saved, emptied, tr("your settings"))});
}

// With S moved to K and the save done, this gives "S no longer read; it was kept as K and Quellor
// saved your setups in its place. The backup copy was kept."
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
    // Reached only when the move succeeded.
    const QString kept = QDir::toNativeSeparators(to);
    return saved ? tr("%1; it was kept as %2 and Quellor saved %3 in its place. The backup copy was kept.")
                       .arg(file, kept, what)
                 : tr("%1; it was kept as %2 and Quellor saves %3 in its place as soon as it can. The backup copy "
                      "was kept.")
                       .arg(file, kept, what);
}

// saveFailing_ is the told flag for the setups' failing save.
void UserNotices::setupsSaveFailing(bool failing, const QString& error) {
    saveFailingNotice(saveFailing_, failing, {Kind::SetupsNotSaved, tr("Your setups cannot be saved"), error});
}

// All three outcomes share one kind, so a later outcome replaces an earlier one.
void UserNotices::recordingRescued(const RecordingLane::Rescue& rescue) {
    const QString lost = QDir::toNativeSeparators(rescue.vanishedPath);
    // A lost take wins over the other cases; an empty kept path means no file could be made yet.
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

void UserNotices::recordingNotStarted(const QString& folder, const QString& reason, const QString& fallbackPath,
                                      const QString& fallbackFolder, const QString& fallbackReason) {
    const QString where = QDir::toNativeSeparators(folder);
    // A fallback path means the take did start, in another place.
    if (!fallbackPath.isEmpty()) {
        show({Kind::RecordingNotStarted, tr("The recording went to another folder"),
              tr("%1 cannot take a new recording (%2). The take is recorded in %3.")
                  .arg(where, reason, QDir::toNativeSeparators(fallbackPath))});
        return;
    }
    // A fallback folder names a second place that was tried and also failed.
    show({Kind::RecordingNotStarted, tr("The recording could not be started"),
          fallbackFolder.isEmpty()
              ? tr("No file could be made in %1 (%2).").arg(where, reason)
              : tr("No file could be made in %1 (%2), nor in %3 (%4).")
                    .arg(where, reason, QDir::toNativeSeparators(fallbackFolder), fallbackReason)});
}

void UserNotices::recordingCutShort(const QString& path, double keptSeconds) {
    // Under a minute the double is shown with one decimal; from 60 s on, whole minutes and
    // two-digit seconds come from the truncated value. 125.7 gives "2 min 05 s" and 42.37 gives
    // "42.4 s".
    const int seconds = int(keptSeconds);
    const QString kept = seconds >= 60 ? tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                       : tr("%1 s").arg(QString::number(keptSeconds, 'f', 1));
    show({Kind::RecordingCutShort, tr("A recording was cut short"),
          tr("The recording could not be written any further (is the disk full?). Its first %1 were kept in %2.")
              .arg(kept, QDir::toNativeSeparators(path))});
}

void UserNotices::recordingsKeptOverCap(const QString& folder, qsizetype takes, qint64 capBytes) {
    // Decimal gigabytes with truncating division: 2,500,000,000 bytes shows as 2, and a cap under
    // 1 GB shows as 0.
    constexpr qint64 kGB = 1'000'000'000;
    const QString where = QDir::toNativeSeparators(folder), cap = QString::number(capBytes / kGB);
    QStringList detail;
    detail << (takes == 1 ? tr("%1 holds more than the %2 GB the recording cap in your settings allows, but that cap may "
                               "not be the one you chose: Quellor kept the old recording it would have deleted.")
                                .arg(where, cap)
                          : tr("%1 holds more than the %2 GB the recording cap in your settings allows, but that cap may "
                               "not be the one you chose: Quellor kept the %3 old recordings it would have deleted.")
                                .arg(where, cap, QString::number(takes)));
    detail << tr("No old recording is deleted until the recording cap is set again.");
    // The hint on how to set the cap needs a known settings path.
    if (settingsStart_ && !settingsStart_->files.path.isEmpty())
        detail << tr("To set it, change \"recordingCapGB\" in %1 while Quellor is not running, or remove "
                     "\"recordingCapInDoubt\" there to keep the cap it names.")
                      .arg(QDir::toNativeSeparators(settingsStart_->files.path));
    show({Kind::RecordingsKept, tr("Old recordings were kept"), detail.join(QLatin1Char(' '))});
}

// Stored apart from the setups' list so one notice can cover both.
void UserNotices::settingsOpenToOthers(const std::vector<StillOpen>& found) {
    settingsOpen_ = found;
    tellOpenToOthers();
}

void UserNotices::setupsOpenToOthers(const std::vector<StillOpen>& found) {
    setupsOpen_ = found;
    tellOpenToOthers();
}

namespace {

// What one folder or file that stays open to others is, and what the user can do about it.
QString stillOpen(const StillOpen& open) {
    const QString path = QDir::toNativeSeparators(open.path);
    // A folder owned by another user is told before its mode.
    if (open.anotherUser)
        return UserNotices::tr("The folder %1 belongs to another user, who can read and replace what Quellor keeps "
                               "in it: move it away and Quellor makes one of your own at its next start, or have its "
                               "owner give it to you.")
            .arg(path);
    // The mode is shown as four zero-padded octal digits: 493 gives "0755".
    const QString mode = QStringLiteral("%1").arg(open.mode, 4, 8, QLatin1Char('0'));
    if (open.folder)
        return UserNotices::tr("The folder %1 is open to other users (mode %2) and could not be made private (%3): "
                               "make it yours alone with chmod 700 where it can be changed (on a writable mount), "
                               "then start Quellor again.")
            .arg(path, mode, open.reason);
    return UserNotices::tr("The file %1 is open to other users (mode %2) and could not be made private (%3): make it "
                           "yours alone with chmod 600 where it can be changed (on a writable mount).")
        .arg(path, mode, open.reason);
}

}  // namespace

// With nothing open to others, the notice is removed.
void UserNotices::tellOpenToOthers() {
    if (settingsOpen_.empty() && setupsOpen_.empty()) return remove(Kind::OpenToOthers);
    // The title names whichever of the two lists is non-empty, or both.
    const QString title = setupsOpen_.empty()   ? tr("Your settings are open to other users")
                          : settingsOpen_.empty() ? tr("Your setups are open to other users")
                                                  : tr("Your settings and setups are open to other users");
    QStringList said;
    // One folder may hold both (both folders lead to one in a dotfiles folder): told once.
    for (const auto* found : {&settingsOpen_, &setupsOpen_})
        for (const StillOpen& open : *found)
            if (const QString sentence = stillOpen(open); !said.contains(sentence)) said << sentence;
    // What is at stake in the settings.
    if (!settingsOpen_.empty())
        said << tr("Your settings hold the companion's pairing code and the control password.");
    // Replaces any earlier notice of this kind, so each call tells both lists as they now stand.
    show({Kind::OpenToOthers, title, said.join(QLatin1Char(' '))});
}

void UserNotices::settingsBackupFailing(bool failing, const QString& error, bool folder) {
    // A folder with the backup's name holds no older version: it is the user's, and stays.
    backupFailingNotice(settingsBackupFailing_, failing,
                        {Kind::SettingsBackupNotSaved, tr("The backup copy of your settings cannot be saved"),
                         (folder ? tr("%1. Your settings are saved; Quellor keeps no backup copy of them while a "
                                      "folder has its name, and leaves the folder as it is.")
                                 : tr("%1. Your settings are saved; their backup copy keeps an older version until "
                                      "Quellor can write it."))
                             .arg(error)});
}

// folder is true when a folder occupies the backup's path.
void UserNotices::setupsBackupFailing(bool failing, const QString& error, bool folder) {
    backupFailingNotice(setupsBackupFailing_, failing,
                        {Kind::SetupsBackupNotSaved, tr("The backup copy of your setups cannot be saved"),
                         (folder ? tr("%1. Your setups are saved; Quellor keeps no backup copy of them while a "
                                      "folder has its name, and leaves the folder as it is.")
                                 : tr("%1. Your setups are saved; their backup copy keeps an older version until "
                                      "Quellor can write it."))
                             .arg(error)});
}

void UserNotices::remoteCommandsDropped(long whileStarting, long whileBusy) {
    // Added to what the notice still up says; a notice dismissed starts again.
    const bool up = std::any_of(notices_.begin(), notices_.end(),
                                [](const Notice& n) { return n.kind == Kind::RemoteCommandsDropped; });
    // Totals reset only when no such notice is up.
    if (!up) commandsDroppedStarting_ = commandsDroppedBusy_ = 0;
    commandsDroppedStarting_ += whileStarting;
    commandsDroppedBusy_ += whileBusy;
    QStringList said;
    auto count = [&said](long n, const QString& one, const QString& many) {
        // The inbox capacity fills the count of commands that can wait.
        const QString waiting = QString::number(OSCInbox::kCapacity);
        // A total of zero or less adds no sentence.
        if (n == 1) said << one.arg(waiting);
        else if (n > 1) said << many.arg(QString::number(n), waiting);
    };
    // Three dropped while starting and none while busy give one sentence that counts 3.
    count(commandsDroppedStarting_,
          tr("While Quellor was starting, a command from the companion or a control surface came beyond the %1 that "
             "can wait for the start to end, and was not carried out."),
          tr("While Quellor was starting, %1 commands from the companion or a control surface came beyond the %2 that "
             "can wait for the start to end, and were not carried out."));
    count(commandsDroppedBusy_,
          tr("While Quellor was busy, a command from the companion or a control surface came beyond the %1 that can "
             "wait, and was not carried out."),
          tr("While Quellor was busy, %1 commands from the companion or a control surface came beyond the %2 that can "
             "wait, and were not carried out."));
    // Only when neither total is positive; a notice already up is left as it is.
    if (said.isEmpty()) return;
    show({Kind::RemoteCommandsDropped, tr("Commands from a remote control were not carried out"),
          said.join(QLatin1Char(' '))});
}

// Same state-change rule as saveFailingNotice, but the caller builds the whole detail.
void UserNotices::backupFailingNotice(bool& told, bool failing, Notice notice) {
    if (failing == told) return;
    told = failing;
    if (failing) show(std::move(notice));
    else remove(notice.kind);
}

// The told flags stay as they are, so a failure still under way is not shown again until it stops
// and starts once more.
void UserNotices::dismiss(Kind kind) { remove(kind); }

// A notice of a kind already listed replaces it in place and keeps its position.
void UserNotices::show(Notice notice) {
    const auto same = std::find_if(notices_.begin(), notices_.end(), [&](auto& n) { return n.kind == notice.kind; });
    if (same != notices_.end()) {
        // An identical notice emits nothing.
        if (*same == notice) return;
        *same = std::move(notice);
    } else {
        notices_.push_back(std::move(notice));
    }
    emit changed();
}

void UserNotices::remove(Kind kind) {
    // Removes every notice of the kind; with no match the list is unchanged and no signal is
    // emitted.
    const auto end = std::remove_if(notices_.begin(), notices_.end(), [&](auto& n) { return n.kind == kind; });
    if (end == notices_.end()) return;
    notices_.erase(end, notices_.end());
    emit changed();
}

}  // namespace quellor
