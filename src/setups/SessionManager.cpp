#include "setups/SessionManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/AtomicFile.h"
#include "base/Observable.h"
#include "engine/ConsoleSlots.h"
#include "setups/SessionTransfer.h"

namespace quellor {

namespace {

// Spaces and tabs only: a line break is part of the name.
QString trimSpacesAndTabs(const QString& text) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

SessionManager::SessionManager(SessionEngine& engine, MixSessionStore store, Clock clock, QObject* parent)
    : QObject(parent),
      engine_(engine),
      store_(std::move(store)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      scheduler_(Scheduler::current()),
      writer_([store = store_, noSetupsRead = noSetupsRead_](const MixSessionFile& file,
                                                             SetupsFileWriter::Outcome& outcome) {
                  // Until the first save lands, a file without setups is the one read at start.
                  const BackedUpSave saved = store.saveWithOutcome(file, noSetupsRead->load());
                  if (saved.ok) noSetupsRead->store(false);
                  outcome.error = saved.error;
                  if (!saved.damaged.isEmpty()) outcome.damaged = {saved.damaged, saved.keptAside};
                  outcome.emptied = saved.emptied;
                  outcome.backedUp = saved.backedUp;
                  outcome.backupError = saved.backupError;
                  return saved.ok;
              },
              [this, alive = alive_.weak()] {
          // On the writer thread: the outcome is taken on the main thread.
          scheduler_.post([this, alive] {
              if (alive.lock()) collectWrites();
          });
      }) {
    loadAtStart();
}

SessionManager::~SessionManager() { flush(); }

void SessionManager::loadAtStart() {
    auto loaded = store_.load();
    openToOthers_ = loaded.openToOthers;
    // A file that cannot be read, or that was emptied, is kept aside even when its backup loaded:
    // the first save would otherwise replace it, and with it whatever the user can still recover
    // from it (and an emptied file would become the backup).
    setAside_ = MixSessionStore::keepAside(loaded.unreadable + loaded.emptied);
    emptiedAtStart_ = loaded.emptied;
    for (const auto& moved : setAside_) logSetAside(moved, emptiedAtStart_.contains(moved.first));
    for (const QString& folder : loaded.folders) {
        // The user's, whatever its name: neither read nor moved. The file cannot be saved in its
        // place (told below); its backup cannot be written, which is told from now as a failing
        // backup is.
        foldersAtStart_ << folder;
        if (folder == store_.path()) {
            log_.error("Setups file %s is a folder; it is left as it is", qPrintable(folder));
        } else {
            log_.error("The backup of the setups file, %s, is a folder; it is left as it is, and no backup copy is "
                       "kept while it is there",
                       qPrintable(folder));
            backupError_ = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EISDIR));
            backupFailures_.failed(backupError_);
        }
    }
    if (const auto target = danglingLinkTarget(store_.path())) {
        danglingLinkAtStart_ = target;
        linkLoopAtStart_ = linkLoops(store_.path());
        if (linkLoopAtStart_)
            log_.error("Setups file %s is a link to %s, which links round in a loop and leads to no file",
                       qPrintable(store_.path()), qPrintable(*target));
        else
            log_.error("Setups file %s is a link to %s, which does not exist", qPrintable(store_.path()),
                       qPrintable(*target));
    }
    readFromBackup_ = loaded.file && loaded.path != store_.path();
    if (readFromBackup_) log_.notice("Read the setups from the backup %s", qPrintable(loaded.path));
    // A file that cannot be saved is told now, not at the first change, whose save would fail.
    if (const auto why = whyCannotSave(store_.path())) {
        saveError_ = *why;
        saveFailures_.failed(*why);
    }
    heldNoSetups_ = loaded.file && loaded.file->sessions.empty();
    startedAfresh_ = !loaded.file || heldNoSetups_;
    noSetupsRead_->store(loaded.file && loaded.file->sessions.empty() && loaded.path == store_.path());
    MixSessionFile file = loaded.file.value_or(MixSessionFile{});
    sessions_ = std::move(file.sessions);
    currentID_ = file.currentID;

    if (sessions_.empty()) {
        MixSession first;
        first.name = QStringLiteral("Setup 1");
        first.createdAt = first.modifiedAt = now();
        first = captureSession(engine_, first, now());
        currentID_ = first.id;
        sessions_.push_back(std::move(first));
        persist();
    } else if (!currentSession()) {
        currentID_ = sessions_.front().id;
    }
}

void SessionManager::logSetAside(const std::pair<QString, QString>& moved, bool emptied) const {
    const auto& [from, to] = moved;
    if (emptied && to.isEmpty())
        log_.error("Setups file %s holds no setups where its backup does, and could not be kept aside", qPrintable(from));
    else if (emptied)
        log_.error("Setups file %s holds no setups where its backup does; kept as %s", qPrintable(from), qPrintable(to));
    else if (to.isEmpty())
        log_.error("Setups file %s cannot be read and could not be kept aside", qPrintable(from));
    else
        log_.error("Setups file %s cannot be read; kept as %s", qPrintable(from), qPrintable(to));
}

int SessionManager::currentIndex() const {
    if (!currentID_) return -1;
    for (std::size_t i = 0; i < sessions_.size(); ++i)
        if (sessions_[i].id == *currentID_) return int(i);
    return -1;
}

std::optional<MixSession> SessionManager::currentSession() const {
    const int index = currentIndex();
    if (index < 0) return std::nullopt;
    return sessions_[index];
}

std::vector<MixSession> SessionManager::recentSessions() const {
    auto sorted = sessions_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MixSession& a, const MixSession& b) { return a.modifiedAt > b.modifiedAt; });
    return sorted;
}

void SessionManager::setCurrentID(std::optional<QUuid> id) {
    if (assignIfChanged(currentID_, id)) emit currentIDChanged();
}

void SessionManager::persist() {
    captureSave_.cancel();
    writer_.write(MixSessionFile{currentID_, sessions_});
}

void SessionManager::collectWrites() {
    const bool wasFailing = saveFailures_.failing();
    const bool backupWasFailing = backupFailures_.failing();
    bool failedNow = false;
    for (const SetupsFileWriter::Outcome& outcome : writer_.takeOutcomes()) {
        if (!outcome.damaged.first.isEmpty()) {
            logSetAside(outcome.damaged, outcome.emptied);
            emit fileSetAside(outcome.damaged, outcome.ok, outcome.emptied);
        }
        if (!outcome.backupError.isEmpty()) {
            if (!backupFailures_.failing()) backupError_ = outcome.backupError;
            backupFailures_.failed(outcome.backupError);
        } else if (outcome.backedUp) {
            backupFailures_.succeeded();
        }
        if (outcome.ok) {
            unsaved_ = false;
            saveFailures_.succeeded();
        } else {
            // The setups stay in memory: the next change, or the flush at quit, writes them.
            unsaved_ = true;
            if (!saveFailures_.failing()) saveError_ = outcome.error;
            saveFailures_.failed(outcome.error);
            failedNow = true;
        }
    }
    // Saves as soon as it can: while saves fail, try again by itself after a growing delay (a full
    // disk that gets room back is written without waiting for the next change).
    if (failedNow && unsaved_) {
        retrySave_.set(scheduler_.after(saveFailures_.retryDelay(), alive_.guard([this] {
            retrySave_.clear();
            if (unsaved_ && !writer_.busy()) persist();
        })));
    } else if (!unsaved_) {
        retrySave_.cancel();
    }
    if (saveFailures_.failing() != wasFailing) emit saveFailingChanged();
    if (backupFailures_.failing() != backupWasFailing) emit backupFailingChanged();
}

void SessionManager::waitForWrites() {
    writer_.waitUntilIdle();
    collectWrites();
}

void SessionManager::flush() {
    waitForWrites();
    if (!captureSave_.pending() && !unsaved_) return;
    persist();
    waitForWrites();
}

void SessionManager::captureCurrent() {
    const int index = currentIndex();
    // An engine that has not loaded its mix yet holds a blank one: never the user's.
    if (index < 0 || !engine_.holdsMix()) return;
    sessions_[index] = captureSession(engine_, sessions_[index], now());
    emit sessionsChanged();
    // Mix changes come in bursts (a remote surface can send hundreds of slot changes a second):
    // the first one schedules a save and the rest join it, so the file is written a few times a
    // second at most and never falls further behind than kCaptureSaveDelay.
    captureSave_.request(alive_.guard([this] { persist(); }));
}

void SessionManager::appendAndApply(MixSession session) {
    const MixSession applied = session;
    sessions_.push_back(std::move(session));
    emit sessionsChanged();
    // Current first, so the mix changes that applying reports are captured into the new setup.
    setCurrentID(applied.id);
    applySession(engine_, applied);
    persist();
}

void SessionManager::switchTo(const QUuid& id) {
    if (currentID_ == id) return;
    auto found = std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s.id == id; });
    if (found == sessions_.end()) return;
    const MixSession target = *found;
    captureCurrent();
    setCurrentID(id);
    applySession(engine_, target);
    persist();
}

void SessionManager::newSetup(const QString& name) {
    captureCurrent();
    MixSession session;
    session.name = uniqueName(name, sessions_);
    session.createdAt = session.modifiedAt = now();
    auto device = engine_.currentOutputDevice();
    if (device) session.mainDeviceUID = device->uid;
    session.stripSlots = defaultConsoleSlots();
    appendAndApply(std::move(session));
}

bool SessionManager::importSetup(const QString& path) {
    // Whoever asked (a menu, the startup screen) shows nothing more: the log says why.
    QByteArray data;
    QString reason;
    if (!readWholeFile(path, data, &reason)) {
        log_.error("Setup %s cannot be imported: %s", qPrintable(path), qPrintable(reason));
        return false;
    }
    auto imported = json::decode<MixSession>(data);
    if (!imported) {
        log_.error("Setup %s cannot be imported: it holds no setup this version can read", qPrintable(path));
        return false;
    }
    captureCurrent();
    imported->id = QUuid::createUuid();
    imported->name = uniqueName(imported->name, sessions_);
    imported->modifiedAt = now();
    appendAndApply(std::move(*imported));
    return true;
}

bool SessionManager::exportSetup(const QString& path) {
    captureCurrent();
    auto current = currentSession();
    if (!current) return false;
    auto data = MixSessionStore::encode(*current);
    return data && MixSessionStore::writeAtomically(path, *data);
}

void SessionManager::duplicateSetup() {
    captureCurrent();
    auto current = currentSession();
    if (!current) return;
    MixSession copy = *current;
    copy.id = QUuid::createUuid();
    copy.name = uniqueName(current->name + QStringLiteral(" copy"), sessions_);
    copy.createdAt = now();
    sessions_.push_back(copy);
    emit sessionsChanged();
    setCurrentID(copy.id);
    persist();
}

void SessionManager::renameSetup(const QString& name) {
    const QString trimmed = trimSpacesAndTabs(name);
    if (trimmed.isEmpty()) return;
    const int index = currentIndex();
    if (index < 0) return;
    sessions_[index].name = trimmed;
    emit sessionsChanged();
    persist();
}

void SessionManager::deleteSetup() {
    if (sessions_.size() < 2 || !currentID_) return;
    const QUuid id = *currentID_;
    const auto remaining = std::count_if(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s.id != id; });
    // A hand-edited file can give several setups one id: never delete them all.
    if (remaining == 0) return;
    std::erase_if(sessions_, [&](const MixSession& s) { return s.id == id; });
    emit sessionsChanged();
    const MixSession next = recentSessions().front();
    setCurrentID(next.id);
    applySession(engine_, next);
    persist();
}

QString SessionManager::uniqueName(const QString& base, const std::vector<MixSession>& sessions) {
    QString trimmed = trimSpacesAndTabs(base);
    if (trimmed.isEmpty()) trimmed = QStringLiteral("Session");
    auto taken = [&](const QString& name) {
        return std::any_of(sessions.begin(), sessions.end(), [&](const auto& s) { return s.name == name; });
    };
    if (!taken(trimmed)) return trimmed;
    for (int n = 2;; ++n) {
        QString candidate = trimmed + u' ' + QString::number(n);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace quellor
