/*
 * Sits between the update framework and the program's UI. It acts as the framework's delegate,
 * publishes the available and staged versions with change signals, and answers user-started checks
 * with an alert. When an update is staged, it first tries to restart silently. If it cannot, it
 * arms watchers (host losing focus, default output device changing or starting and stopping, a
 * periodic retry) that each try again, and asks the user once per version while the host is
 * active. restartNow() and prepareForUpdateTermination() both end in repeated termination requests
 * to the host.
 */
#include "app/UpdateController.h"

#include <QPointer>
#include <utility>

#include "app/UpdateWording.h"
#include "audio/HALListener.h"
#include "audio/HALProperties.h"

namespace quellor {

UpdateController::UpdateController(UpdateBackend& backend, UpdateHost& host, AppNotifier& notifier,
                                   UserDefaults& defaults, QObject* parent)
    : QObject(parent), backend_(backend), host_(host), notifier_(notifier) {
    // The framework's reports arrive as the delegate methods below. The destructor clears the
    // delegate so no report reaches a destroyed controller.
    backend_.setDelegate(this);
    backend_.setAutomaticallyChecksForUpdates(true);
    // Downloads are automatic until the user chooses otherwise; a stored choice is theirs.
    if (!defaults.boolValue(kAutomaticDownloadsKey)) backend_.setAutomaticallyDownloadsUpdates(true);
    // A framework that cannot start only means no updates this run.
    (void)backend_.start();
}

UpdateController::~UpdateController() {
    backend_.setDelegate(nullptr);
    disarmStagedInstall();
}

QString UpdateController::menuTitle() const { return updateMenuTitle(stagedVersion_, availableVersion_); }

// Runs `work` on a later turn of the scheduler, wrapped by alive_ like every deferred callback
// here.
void UpdateController::later(std::function<void()> work) { Scheduler::current().post(alive_.guard(std::move(work))); }

// Emits only on a real change, so listeners such as StatusBanners refresh only then.
// setStagedVersion() below works the same way.
void UpdateController::setAvailableVersion(std::optional<QString> version) {
    if (availableVersion_ == version) return;
    availableVersion_ = std::move(version);
    emit availableVersionChanged();
}

void UpdateController::setStagedVersion(std::optional<QString> version) {
    if (stagedVersion_ == version) return;
    stagedVersion_ = std::move(version);
    emit stagedVersionChanged();
}

// Once an update is staged and its relaunch handler kept, this call is the banner's and menu's
// "Restart": it restarts at once.
void UpdateController::checkForUpdates() {
    if (relaunchHandler_) {
        restartNow();
        return;
    }
    // Resetting promptedVersion_ lets the restart question come again, and clearing
    // restartDeferred_ lifts an earlier "Restart Later" block on silent restarts.
    if (backend_.automaticallyDownloadsUpdates()) {
        // The user asked: the next report gets an alert, and a new version may be asked about anew.
        manualCheck_ = true;
        promptedVersion_.reset();
        restartDeferred_ = false;
        backend_.checkForUpdatesInBackground();
        return;
    }
    backend_.checkForUpdates();
}

// --- The framework's reports ---------------------------------------------------------------

void UpdateController::updaterDidFindValidUpdate(const QString& version) { updateFound(version); }

void UpdateController::userDriverWillShowUpdate(const QString& version) { updateFound(version); }

void UpdateController::updaterDidNotFindUpdate() { upToDate(); }

void UpdateController::updaterDidAbort(const UpdateError& error) {
    // No update, a cancelled install and "authorize later" end a cycle normally, so only other
    // failures are logged.
    const bool ordinaryEnding = error.domain == kUpdateErrorDomain &&
                                (error.code == kUpdateNoUpdateError || error.code == kUpdateInstallationCanceled ||
                                 error.code == kUpdateInstallationAuthorizeLater);
    if (ordinaryEnding) return;
    log_.error("update cycle failed: %s", qPrintable(error.description));
}

void UpdateController::updaterWillInstallUpdateOnQuit(const QString& version, std::function<void()> installNow) {
    updateStaged(version, std::move(installNow));
}

void UpdateController::updaterWillInstallUpdate() { prepareForUpdateTermination(); }

void UpdateController::updaterWillRelaunchApplication() { prepareForUpdateTermination(); }

void UpdateController::updateFound(const QString& version) {
    log_.info("update available: %s", qPrintable(version));
    setAvailableVersion(version);
    // The flag is cleared on the first report, so later automatic reports stay silent.
    if (manualCheck_) {
        manualCheck_ = false;
        showInfoAlert(QStringLiteral("Quellor ") + version + QStringLiteral(" is downloading"),
                      QStringLiteral("You will be asked when it is ready to install."));
    }
}

void UpdateController::upToDate() {
    log_.info("up to date");
    setAvailableVersion(std::nullopt);
    if (manualCheck_) {
        manualCheck_ = false;
        showInfoAlert(QStringLiteral("Quellor is up to date"), QStringLiteral("You have the newest version."));
    }
}

// --- Staged updates ---------------------------------------------------------------------------

void UpdateController::updateStaged(const QString& version, std::function<void()> installNow) {
    log_.info("update staged: %s", qPrintable(version));
    // The handler is stored before the staged signal fires, so a slot reacting to it that calls
    // checkForUpdates() already finds it and restarts.
    relaunchHandler_ = std::move(installNow);
    setStagedVersion(version);
    // A silent restart that succeeds needs neither watchers nor a question.
    if (tryRestartSilently()) return;
    armStagedInstall();
    // In the background nobody is asked, then or later: the menu item and the banner offer it.
    // While the startup screen greets, the question waits for it to close.
    if (restartHeld_) heldPrompt_ = version;
    else if (host_.isActive()) promptRestart(version);
}

void UpdateController::holdRestart() { restartHeld_ = true; }

// If the handler is gone, a quit is under way, or a silent restart now happens, nothing is asked.
void UpdateController::releaseRestart() {
    if (!restartHeld_) return;
    restartHeld_ = false;
    const std::optional<QString> asked = std::exchange(heldPrompt_, std::nullopt);
    if (!relaunchHandler_ || quittingForUpdate_ || tryRestartSilently()) return;
    // The held question is asked only if its version is still the staged one. For example, a held
    // "2.1" with "2.2" now staged is dropped.
    if (asked && asked == stagedVersion_ && host_.isActive()) promptRestart(*asked);
}

// Every condition must hold: a handler, no quit under way, no "Restart Later", no hold, the host
// in the background, and the default output idle.
bool UpdateController::tryRestartSilently() {
    if (!relaunchHandler_ || quittingForUpdate_ || restartDeferred_ || restartHeld_ || host_.isActive() ||
        isDefaultOutputRunning())
        return false;
    restartNow();
    return true;
}

// A failed read of the default device, or of its running flag, counts as not running, which lets
// the restart go ahead.
bool UpdateController::isDefaultOutputRunning() {
    std::uint32_t device = 0;
    try {
        readHALProperty32(hal::kDefaultOutputDevice, hal::kScopeGlobal, device, hal::kSystemObject);
    } catch (const HALError&) {
        return false;
    }
    std::uint32_t running = 0;
    try {
        readHALProperty32(hal::kDeviceIsRunningSomewhere, hal::kScopeGlobal, running, device);
    } catch (const HALError&) {
        running = 0;
    }
    return running != 0;
}

void UpdateController::armStagedInstall() {
    // Connected only once across re-arming; the check is deferred so it runs after the signal
    // returns.
    if (!resignObserver_) {
        resignObserver_ = connect(&host_, &UpdateHost::didResignActive, this, [this] { later([this] { tryRestartSilently(); }); });
    }
    watchOutputRunning();
    // Replaced on each arm. On a change of default device it moves the running watcher to the new
    // device before trying again.
    defaultDeviceListener_ = std::make_unique<HALListener>(
        hal::kSystemObject, PropertyAddress{hal::kDefaultOutputDevice, hal::kScopeGlobal, 0},
        [this, weak = alive_.weak()](std::uint32_t, const PropertyAddress*) {
            // Drops callbacks once the controller is gone.
            if (!weak.lock()) return;
            later([this] {
                watchOutputRunning();
                tryRestartSilently();
            });
        });
    // Started only once. The periodic retry covers cases that no listener reports.
    if (!retryTask_.pending()) {
        retryTask_.set(Scheduler::current().every(kRetryInterval, alive_.guard([this] { tryRestartSilently(); })));
    }
}

// Follows the current default device only. If it cannot be read, no running watcher is kept.
void UpdateController::watchOutputRunning() {
    std::uint32_t device = 0;
    try {
        readHALProperty32(hal::kDefaultOutputDevice, hal::kScopeGlobal, device, hal::kSystemObject);
    } catch (const HALError&) {
        runningListener_.reset();
        return;
    }
    runningListener_ = std::make_unique<HALListener>(
        device, PropertyAddress{hal::kDeviceIsRunningSomewhere, hal::kScopeGlobal, 0},
        [this, weak = alive_.weak()](std::uint32_t, const PropertyAddress*) {
            if (!weak.lock()) return;
            later([this] { tryRestartSilently(); });
        });
}

void UpdateController::promptRestart(const QString& version) {
    // Once per version: only a check the user starts (with automatic downloads) asks anew.
    if (promptedVersion_ == version) return;
    promptedVersion_ = version;
    UpdateHost::Alert alert{QStringLiteral("Quellor ") + version + QStringLiteral(" is ready"),
                            QStringLiteral("Restart now to finish updating, or restart later. The update also "
                                           "installs when you quit Quellor."),
                            {QStringLiteral("Restart Now"), QStringLiteral("Restart Later")}};
    // Button 0 is "Restart Now", the first label. Any other answer sets restartDeferred_, which
    // blocks silent restarts until the user starts a check.
    host_.presentAlert(alert, alive_.guard([this](int button) {
        if (button == 0) restartNow();
        else restartDeferred_ = true;
    }));
}

void UpdateController::showInfoAlert(const QString& message, const QString& informativeText) {
    // An empty callback: "OK" needs no action.
    host_.presentAlert({message, informativeText, {QStringLiteral("OK")}}, {});
}

void UpdateController::disarmStagedInstall() {
    // The handle is cleared so a later armStagedInstall() connects afresh.
    if (resignObserver_) disconnect(resignObserver_);
    resignObserver_ = {};
    runningListener_.reset();
    defaultDeviceListener_.reset();
    retryTask_.cancel();
}

void UpdateController::restartNow() {
    // Set first, so tryRestartSilently() and releaseRestart() refuse a second attempt.
    quittingForUpdate_ = true;
    disarmStagedInstall();
    notifier_.post(AppNotification::DismissSheets);
    // A QPointer, so termination requests that outlive the host do nothing.
    QPointer<UpdateHost> host(&host_);
    Scheduler::current().after(kRelaunchDelay, [this, weak = alive_.weak(), host] {
        if (weak.lock() && relaunchHandler_) relaunchHandler_();
        // However the relaunch went, the program now quits; repeated requests outlast anything
        // that turns one down (an open modal dialog).
        for (int i = 1; i <= kRestartTerminateRequests; ++i) {
            // The requests fall at 1, 2, … kRestartTerminateRequests intervals after the delayed
            // task runs.
            Scheduler::current().after(i * kRestartTerminateInterval, [host] {
                if (host) host->requestTermination();
            });
        }
    });
}

void UpdateController::prepareForUpdateTermination() {
    // The framework installs now and needs the program gone; the watchers stay, but every silent
    // restart is refused from here on.
    quittingForUpdate_ = true;
    // Open sheets are dismissed in the app and ended on the host, so none holds up the quit.
    notifier_.post(AppNotification::DismissSheets);
    host_.endAttachedSheets();
    QPointer<UpdateHost> host(&host_);
    // Spaced i × kInstallTerminateInterval apart, counted from now, for i from 1 to
    // kInstallTerminateRequests.
    for (int i = 1; i <= kInstallTerminateRequests; ++i) {
        Scheduler::current().after(i * kInstallTerminateInterval, [host] {
            if (host) host->requestTermination();
        });
    }
}

}  // namespace quellor
