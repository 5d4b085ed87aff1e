// When the update controller restarts into a staged update, what it asks, what it tells the user
// after a check, and the words of every update control.
#include <gtest/gtest.h>

#include "FakeUpdateBackend.h"
#include "TestEnvironment.h"
#include <QPushButton>
#include <QTest>

#include "app/UpdateBannerWidget.h"
#include "app/UpdateController.h"
#include "ui/style/ThemeController.h"
#include "app/UpdateWording.h"
#include "platform/SimulatedHardware.h"
#include "platform/StreamConfiguration.h"

using namespace quellor;

namespace {

// Fixture with two simulated output devices, "speakers" as the default and "interface", a fake
// update backend and host, and a count of DismissSheets notifications. restarted() checks that
// count, so a test that reuses the fixture in a loop must reset it along with the other counters.
class UpdateControllerTest : public test::QuellorTest {
protected:
    UpdateControllerTest() {
        // The hardware is installed before anything asks it for devices, and stays installed until
        // the destructor has run the last pending work.
        AudioHardware::install(&hardware);
        speakers = addDevice("speakers");
        interface = addDevice("interface");
        hardware.setDefaultOutputDevice(speakers);
        // Only DismissSheets is counted; any other notification the notifier posts is ignored.
        QObject::connect(&notifier, &AppNotifier::posted, [this](AppNotification n) {
            if (n == AppNotification::DismissSheets) ++dismissals;
        });
    }
    ~UpdateControllerTest() override {
        // The order matters: the controller is destroyed first, then work still queued on the
        // scheduler runs, and only after that is the hardware uninstalled, so that queued work
        // never finds it gone.
        controller_.reset();
        scheduler().runPending();
        AudioHardware::install(nullptr);
    }
    // Each device's uid is also its name, and every device gets the same output stream
    // configuration. The returned ID is what setRunning and setDefaultOutputDevice take.
    AudioObjectID addDevice(const QString& uid) {
        SimulatedDevice device;
        device.uid = uid;
        device.name = uid;
        device.output.streams = StreamConfiguration{{2}};
        return hardware.addDevice(device);
    }
    void setRunning(AudioObjectID device, bool running) {
        // Writes kDeviceIsRunningSomewhere as a 32-bit 0 or 1, the property these tests flip to
        // make a device playing or idle.
        hardware.setProperty(device, {hal::kDeviceIsRunningSomewhere}, std::uint32_t(running));
    }
    UpdateController& controller() {
        // Built on first use, so a test can set defaults, hardware and host.active before
        // construction. Resetting controller_ gives a new controller on the next call.
        if (!controller_) controller_ = std::make_unique<UpdateController>(backend, host, notifier, defaults());
        return *controller_;
    }
    // Stages `version` and lets the posted work run.
    void stage(const QString& version) {
        // Created before the backend stages, so the controller is already there when the staged
        // version is reported.
        controller();
        backend.stage(version);
        advance(0);
    }
    // Whether the controller has committed to restarting: quitting, sheets dismissed, and after the
    // relaunch delay the immediate install ran and the quit requests follow.
    bool restarted() {
        // A controller that is not quitting has not committed, and the expectations below are
        // skipped.
        if (!controller().isQuittingForUpdate()) return false;
        EXPECT_EQ(dismissals, 1);
        // Counts are compared with what they were before, so this works after earlier installs:
        // with two installs already made, three are expected after the delay.
        const int installs = backend.installNowCalls;
        // The immediate install is not called at once, only when kRelaunchDelay has passed.
        advance(UpdateController::kRelaunchDelay);
        EXPECT_EQ(backend.installNowCalls, installs + 1);
        // Termination is requested kRestartTerminateRequests times, kRestartTerminateInterval
        // apart, so advancing by their product delivers every request. The host's count is
        // absolute, so loops reset it first.
        advance(UpdateController::kRestartTerminateInterval * UpdateController::kRestartTerminateRequests);
        EXPECT_EQ(host.terminationRequests, UpdateController::kRestartTerminateRequests);
        return true;
    }

    SimulatedHardware hardware;
    AudioObjectID speakers = 0;
    AudioObjectID interface = 0;
    test::FakeUpdateBackend backend;
    test::FakeUpdateHost host;
    AppNotifier notifier;
    int dismissals = 0;
    // Empty until controller() is first called; reset() tears it down between iterations.
    std::unique_ptr<UpdateController> controller_;
};

TEST_F(UpdateControllerTest, StartsTheFrameworkWithAutomaticChecksAndDownloadsUnlessTheUserChose) {
    struct Case {
        std::optional<bool> stored;
        bool downloads;
    };
    // Three cases. With no stored value, the controller turns downloads on. With a stored false or
    // true, the fresh backend keeps its own false, because the controller writes nothing to it.
    for (const Case c : {Case{std::nullopt, true}, Case{false, false}, Case{true, false}}) {
        // A new backend per case, so starts counts only this case's construction and no delegate
        // is left from the case before.
        test::FakeUpdateBackend fresh;
        if (c.stored) defaults().setBool(UpdateController::kAutomaticDownloadsKey, *c.stored);
        else defaults().remove(UpdateController::kAutomaticDownloadsKey);
        UpdateController updater(fresh, host, notifier, defaults());
        EXPECT_EQ(fresh.automaticChecks, true);
        // A stored choice is the framework's to read; the controller only fills in a missing one.
        EXPECT_EQ(fresh.automaticDownloads, c.downloads);
        EXPECT_EQ(fresh.starts, 1);
        EXPECT_NE(fresh.delegate, nullptr);
    }
    EXPECT_TRUE(logs.records("updates").empty()) << "a framework that cannot start is not reported";
}

TEST_F(UpdateControllerTest, InTheBackgroundWithTheOutputIdleItRestartsAtOnceWithoutAWord) {
    setRunning(speakers, false);
    // Taken before staging: an unchanged count after the restart means the controller added no
    // listener to wait for quiet output.
    const std::size_t listenersBefore = hardware.listenerCount();
    stage("2.1");
    EXPECT_TRUE(host.alerts.empty());
    EXPECT_EQ(controller().stagedVersion(), "2.1");
    EXPECT_EQ(hardware.listenerCount(), listenersBefore) << "no watcher for a restart already made";
    EXPECT_TRUE(restarted());
    EXPECT_TRUE(logs.contains("updates", LogLevel::Info, "update staged: 2.1"));
}

TEST_F(UpdateControllerTest, InTheBackgroundWhilePlayingItWaitsForTheFirstQuietMoment) {
    // Each way a silent restart becomes possible, and the user's own restart.
    enum class Trigger { OutputStops, DefaultChangesToIdle, RetryFindsIdle, UserRestarts };
    for (Trigger trigger : {Trigger::OutputStops, Trigger::DefaultChangesToIdle, Trigger::RetryFindsIdle, Trigger::UserRestarts}) {
        SCOPED_TRACE(int(trigger));
        // The fixture is shared by all four iterations, so the controller and every counter
        // restarted() checks are reset each time.
        controller_.reset();
        dismissals = 0;
        backend.installNowCalls = 0;
        host.terminationRequests = 0;
        hardware.clearFaults();
        hardware.setDefaultOutputDevice(speakers);
        setRunning(speakers, true);
        // The interface is idle only when the trigger switches the default to it; otherwise it
        // plays, so a default change alone would not allow a restart.
        setRunning(interface, trigger == Trigger::DefaultChangesToIdle ? false : true);
        stage("2.1");
        // Ten seconds pass while the default device plays, and the restart must still be waiting.
        advance(10);
        EXPECT_FALSE(controller().isQuittingForUpdate());
        EXPECT_TRUE(host.alerts.empty()) << "nobody is asked in the background";
        switch (trigger) {
        case Trigger::OutputStops:
            setRunning(speakers, false);
            break;
        case Trigger::DefaultChangesToIdle:
            hardware.setDefaultOutputDevice(interface);
            break;
        case Trigger::RetryFindsIdle:
            // The device goes quiet without telling anyone; only the retry notices.
            hardware.succeedWithoutWriting({SimulatedHardware::Call::Data, speakers, hal::kDeviceIsRunningSomewhere, hal::kScopeGlobal}, true);
            // After 4.5 s the retry has not yet come; the next 0.6 s, 5.1 s in all, brings it, and
            // it finds the output idle.
            advance(4.5);
            EXPECT_FALSE(controller().isQuittingForUpdate());
            advance(0.6);
            break;
        case Trigger::UserRestarts:
            host.active = true;  // even in front, even while playing
            controller().checkForUpdates();
            break;
        }
        // Lets the controller's reaction to each trigger run before restarted() checks it.
        advance(0);
        EXPECT_TRUE(restarted());
        EXPECT_TRUE(host.alerts.empty());
    }
}

TEST_F(UpdateControllerTest, InFrontItAsksOncePerVersion) {
    // Idle output, so only being in front keeps the restart from happening silently.
    setRunning(speakers, false);
    host.active = true;
    stage("2.1");
    ASSERT_EQ(host.messages(), QStringList{"Quellor 2.1 is ready"});
    EXPECT_EQ(host.alerts[0].alert.informativeText,
              "Restart now to finish updating, or restart later. The update also installs when you quit Quellor.");
    EXPECT_EQ(host.alerts[0].alert.buttons, (QStringList{"Restart Now", "Restart Later"}));
    EXPECT_FALSE(controller().isQuittingForUpdate());
    // The same version staged again asks nothing.
    backend.stage("2.1");
    advance(0);
    EXPECT_EQ(host.alerts.size(), 1u);

    // Button 0 is "Restart Now"; answering with it is what commits to the restart.
    host.alerts[0].answer(0);
    EXPECT_TRUE(restarted());
}

TEST_F(UpdateControllerTest, WhileHeldAStagedUpdateNeitherRestartsNorAsksUntilTheRelease) {
    // Staged while held, in the background (as at start) or in front: the release asks, once.
    for (bool activeWhenStaged : {false, true}) {
        SCOPED_TRACE(activeWhenStaged ? "in front" : "in the background");
        controller_.reset();
        host.alerts.clear();
        setRunning(speakers, false);
        host.active = activeWhenStaged;
        // Held before staging, so the staged version finds the restart already held.
        controller().holdRestart();
        stage("2.1");
        advance(UpdateController::kRetryInterval * 2);
        EXPECT_FALSE(controller().isQuittingForUpdate()) << "the output is idle, but the restart is held";
        EXPECT_TRUE(host.alerts.empty());
        host.active = true;
        // Releasing while in front asks; the second release asks nothing more, because 2.1 has
        // already been asked about.
        controller().releaseRestart();
        ASSERT_EQ(host.messages(), QStringList{"Quellor 2.1 is ready"});
        controller().releaseRestart();
        EXPECT_EQ(host.alerts.size(), 1u);
    }
    // Released in the background with the output idle: the restart that was held happens.
    controller_.reset();
    host.alerts.clear();
    host.active = false;
    // In the background with idle output, the held restart waits only for the release.
    controller().holdRestart();
    stage("2.2");
    controller().releaseRestart();
    EXPECT_TRUE(host.alerts.empty());
    EXPECT_TRUE(restarted());
}

TEST_F(UpdateControllerTest, AfterRestartLaterOnlyTheUserRestarts) {
    setRunning(speakers, true);
    host.active = true;
    stage("2.1");
    ASSERT_EQ(host.alerts.size(), 1u);
    // Button 1 is "Restart Later".
    host.alerts[0].answer(1);
    host.resignActive();
    setRunning(speakers, false);
    // Three retry intervals pass in the background with idle output, the conditions under which an
    // unanswered question leads to a restart at once.
    advance(UpdateController::kRetryInterval * 3);
    EXPECT_FALSE(controller().isQuittingForUpdate());
    EXPECT_EQ(controller().menuTitle(), "Restart to Update to 2.1");
    // With a version staged, checking for updates is how the user restarts.
    controller().checkForUpdates();
    EXPECT_TRUE(restarted());
}

TEST_F(UpdateControllerTest, LeavingTheApplicationRestartsWhenTheOutputIsIdle) {
    setRunning(speakers, false);
    host.active = true;
    stage("2.1");
    ASSERT_EQ(host.alerts.size(), 1u);  // unanswered
    host.resignActive();
    // Leaving the application with the question unanswered and the output idle is enough to
    // restart.
    advance(0);
    EXPECT_TRUE(restarted());
}

TEST_F(UpdateControllerTest, AUserCheckReportsInItsOwnAlertsOnlyWithAutomaticDownloads) {
    controller();
    // Decides what a user check does: a background check here, an interactive one further down.
    backend.automaticDownloads = true;
    controller().checkForUpdates();
    EXPECT_EQ(backend.calls, QStringList{"background check"});
    // Both reports of the same empty check arrive, and only one alert results.
    backend.delegate->updaterDidNotFindUpdate();
    backend.delegate->updaterDidAbort({kUpdateErrorDomain, kUpdateNoUpdateError, "none"});
    ASSERT_EQ(host.messages(), QStringList{"Quellor is up to date"});
    EXPECT_EQ(host.alerts[0].alert.informativeText, "You have the newest version.");
    EXPECT_EQ(host.alerts[0].alert.buttons, QStringList{"OK"});

    controller().checkForUpdates();
    backend.delegate->updaterDidFindValidUpdate("2.1");
    EXPECT_EQ(host.messages().last(), "Quellor 2.1 is downloading");
    EXPECT_EQ(host.alerts.back().alert.informativeText, "You will be asked when it is ready to install.");
    EXPECT_EQ(controller().availableVersion(), "2.1");
    // Later reports of scheduled checks say nothing.
    backend.delegate->updaterDidFindValidUpdate("2.1");
    // The not-found report also clears the available version, and neither report adds an alert.
    backend.delegate->updaterDidNotFindUpdate();
    EXPECT_EQ(host.alerts.size(), 2u);
    EXPECT_EQ(controller().availableVersion(), std::nullopt);

    // Without automatic downloads the framework's own windows take over.
    backend.automaticDownloads = false;
    controller().checkForUpdates();
    EXPECT_EQ(backend.calls.last(), "interactive check");
    // The controller still learns the version from the framework's own window, without showing an
    // alert of its own.
    backend.delegate->userDriverWillShowUpdate("2.2");
    EXPECT_EQ(controller().availableVersion(), "2.2");
    EXPECT_EQ(host.alerts.size(), 2u);
}

TEST_F(UpdateControllerTest, AFailedUserCheckStaysQuietAndTheNextReportIsShownOnce) {
    controller();
    backend.automaticDownloads = true;
    controller().checkForUpdates();
    // A feed error is logged, not shown, and the found update that follows is still answered with
    // an alert.
    backend.delegate->updaterDidAbort({kUpdateErrorDomain, kUpdateFeedError, "The update feed cannot be read"});
    EXPECT_TRUE(host.alerts.empty());
    EXPECT_TRUE(logs.contains("updates", LogLevel::Error, "update cycle failed: The update feed cannot be read"));
    backend.delegate->updaterDidFindValidUpdate("2.1");
    // Sent twice: the second report adds no alert.
    backend.delegate->updaterDidFindValidUpdate("2.1");
    EXPECT_EQ(host.messages(), QStringList{"Quellor 2.1 is downloading"});
}

TEST_F(UpdateControllerTest, OrdinaryEndingsOfACycleAreNotLogged) {
    struct Case {
        QString domain;
        int code;
        bool logged;
    };
    controller();
    // No update, a cancelled install and a deferred install end a cycle quietly. A download error
    // is logged, and so is the no-update code when it comes from another domain.
    for (const Case& c : {Case{kUpdateErrorDomain, kUpdateNoUpdateError, false},
                          Case{kUpdateErrorDomain, kUpdateInstallationCanceled, false},
                          Case{kUpdateErrorDomain, kUpdateInstallationAuthorizeLater, false},
                          Case{kUpdateErrorDomain, kUpdateDownloadError, true},
                          Case{"elsewhere", kUpdateNoUpdateError, true}}) {
        // Cleared per case, so a record from one case cannot satisfy the next.
        logs.clear();
        backend.delegate->updaterDidAbort({c.domain, c.code, "what went wrong"});
        EXPECT_EQ(logs.contains("updates", LogLevel::Error, "update cycle failed: what went wrong"), c.logged)
            << c.domain.toStdString() << " " << c.code;
    }
}

TEST_F(UpdateControllerTest, WhenTheFrameworkInstallsItQuitsAndEndsEverySheet) {
    for (bool relaunch : {false, true}) {
        controller_.reset();
        dismissals = 0;
        host.terminationRequests = 0;
        host.sheetsEnded = 0;
        controller();
        // Either callback leads to the same quitting, one dismissal and one ended sheet.
        if (relaunch) backend.delegate->updaterWillRelaunchApplication();
        else backend.delegate->updaterWillInstallUpdate();
        EXPECT_TRUE(controller().isQuittingForUpdate());
        EXPECT_EQ(dismissals, 1);
        EXPECT_EQ(host.sheetsEnded, 1);
        // Uses the install interval and count, which are separate from those a restart uses.
        advance(UpdateController::kInstallTerminateInterval * UpdateController::kInstallTerminateRequests);
        EXPECT_EQ(host.terminationRequests, UpdateController::kInstallTerminateRequests);
    }
}

TEST_F(UpdateControllerTest, TheBannerTurnsToRestartWhenStagedAndRestartsWithoutAQuestion) {
    // The banner takes a theme controller, built from the same defaults.
    ThemeController themes(defaults());
    setRunning(speakers, true);
    host.active = true;
    // With automatic downloads, the banner's Update runs a background check, as a user check does.
    backend.automaticDownloads = true;
    // The banner is made for 2.1 before anything is staged, so it starts with its "available"
    // wording.
    UpdateBannerWidget banner(controller(), themes, "2.1");
    EXPECT_EQ(banner.title(), "Quellor 2.1 is available");
    EXPECT_EQ(banner.buttonTitle(), "Update");
    QTest::mouseClick(banner.button(), Qt::LeftButton);
    EXPECT_EQ(backend.calls, QStringList{"background check"});

    stage("2.1");
    // Declining the question turns the banner to its restart wording.
    host.alerts[0].answer(1);  // "Restart Later"
    EXPECT_EQ(banner.title(), "Quellor 2.1 is ready to install");
    EXPECT_EQ(banner.buttonTitle(), "Restart");
    QTest::mouseClick(banner.button(), Qt::LeftButton);
    // Still the one alert answered above: the banner's Restart asks nothing.
    EXPECT_EQ(host.alerts.size(), 1u);
    EXPECT_TRUE(restarted());
}

TEST(UpdateWording, TitlesFollowTheVersionsAndAStagedVersionWins) {
    using V = std::optional<QString>;
    struct Case {
        V staged, available;
        QString menu;
        V startup, banner;
    };
    // A staged version decides the menu and banner whatever version is available. The startup
    // title follows only the available version and is empty when there is none.
    const Case cases[] = {
        {{}, {}, "Check for Updates…", {}, {}},
        {{}, "3.1", "Update to 3.1…", "Update to 3.1…", "3.1"},
        {"3.0", {}, "Restart to Update to 3.0", {}, "3.0"},
        {"3.0", "3.1", "Restart to Update to 3.0", "Update to 3.1…", "3.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(updateMenuTitle(c.staged, c.available), c.menu);
        EXPECT_EQ(startupUpdateTitle(c.available), c.startup);
        EXPECT_EQ(updateBannerVersion(c.staged, c.available), c.banner);
    }
    EXPECT_EQ(updateBannerWording("2.1", false), (UpdateBannerWording{"Quellor 2.1 is available", "Update"}));
    EXPECT_EQ(updateBannerWording("2.1", true), (UpdateBannerWording{"Quellor 2.1 is ready to install", "Restart"}));
}

}  // namespace
