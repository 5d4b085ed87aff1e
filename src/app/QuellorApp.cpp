#include "app/QuellorApp.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <array>

#include "app/AppActions.h"
#include "app/AppMenus.h"
#include "app/AppNotifier.h"
#include "app/AppVersion.h"
#include "app/EngineRemoteControl.h"
#include "app/MainWindowController.h"
#include "app/MainWindowView.h"
#include "app/UserNotices.h"
#include "app/MenuBarExportCard.h"
#include "app/PermissionBannerWidget.h"
#include "app/PermissionWindowController.h"
#include "app/RecordingStatusItem.h"
#include "app/RecordingTray.h"
#include "app/RemoteServices.h"
#include "app/SetupFilePanels.h"
#include "app/SingleInstance.h"
#include "app/SourcesColumnWidget.h"
#include "app/StatusBanners.h"
#include "app/StartupScreenController.h"
#include "app/QtUpdateHost.h"
#include "app/UpdateBannerWidget.h"
#include "app/UpdateController.h"
#include "app/UpdateWording.h"
#include "app/WindowActivation.h"
#include "audio/AudioProcessMonitor.h"
#include "base/Scheduler.h"
#include "platform/LaunchAtLogin.h"
#include "platform/LocalFeedUpdater.h"
#include "remote/MIDIMappingManager.h"
#include "engine/RouteID.h"
#include "platform/RunningApplications.h"
#include "remote/OSCControlPassword.h"
#include "remote/OSCListener.h"
#include "remote/PairingPIN.h"
#include "recording/MixRecorder.h"
#include "recording/RecordingRetention.h"
#include "setups/MixSessionStore.h"
#include "setups/MixerEngineSessionEngine.h"
#include "setups/SessionManager.h"
#include "ui/console/ConsolePaneWidget.h"
#include "ui/console/ConsoleTopBarWidget.h"
#include "ui/console/StripModelBuilder.h"
#include "ui/panels/DevicesPageView.h"
#include "ui/panels/PanelMetrics.h"
#include "ui/settings/AudioSettingsView.h"
#include "ui/settings/CompanionSettingsView.h"
#include "ui/settings/SettingsWindowView.h"
#include "ui/settings/LatestRecordingModel.h"
#include "ui/settings/MainRecordingCardWidget.h"
#include "ui/settings/MeterCardWidget.h"
#include "ui/settings/RecCardWidget.h"
#include "ui/settings/StripCountCardWidget.h"
#include "ui/panels/SourceGridView.h"
#include "ui/style/AppIcon.h"
#include "ui/style/Fonts.h"
#include "ui/style/ThemeController.h"

namespace quellor {

namespace {
// What every settings file a run of the program saved holds: the companion's codes.
constexpr std::array<const char*, 2> kCodeKeys{PairingPIN::kKey, OSCControlPassword::kKey};
}  // namespace

QuellorApp::QuellorApp(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

UserDefaults::Safeguards QuellorApp::settingsSafeguards(const QString& setupsPath) {
    return {{QLatin1String(kCodeKeys[0]), QLatin1String(kCodeKeys[1])},
            {setupsPath, MixSessionStore(setupsPath).backupPath()},
            MixerEngine::mixKeys() << QLatin1String(RecordingRetention::kCapKey)};
}

QuellorApp::~QuellorApp() {
    // Windows go before the objects they show; the setups and the remote wiring before the engine
    // they drive.
    recordingTray_.reset();
    permissionWindow_.reset();
    startup_.reset();
    mainWindow_.reset();
    userNotices_.reset();
    recordings_.reset();
    sessions_.reset();
    sessionEngine_.reset();
    remoteControl_.reset();
    engine_.reset();
}

bool QuellorApp::claimSingleInstance() {
    recordingIndicator_ = std::make_unique<RecordingStatusItem>();
    // The type and the theme are in force before anything exists that could paint.
    installApplicationFont();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setWindowIcon(appIcon());
    themes_ = std::make_unique<ThemeController>(services_.defaults);
    instance_ = services_.claimedInstance ? std::move(services_.claimedInstance)
                                          : std::make_unique<SingleInstance>(services_.instanceFolder);
    return instance_->acquire();
}

void QuellorApp::publishKnownRoutes() {
    RemoteServices* remote = services_.remote;
    if (!remote) return;
    QStringList routes{RouteID::kSystemOutput, RouteID::kSystemInput, RouteID::kMainBus, RouteID::kPhonesBus};
    for (const RunningApplication& app : services_.enginePlatform.runningApplications.runningApplications())
        if (app.bundleIdentifier) routes << *app.bundleIdentifier;
    remote->oscListener().setKnownRoutes(routes);
}

void QuellorApp::build() {
    UserDefaults& defaults = services_.defaults;
    // Before anything that may keep the start long (the setups file is read below): the companion's
    // levels for what runs find room while the start lasts.
    publishKnownRoutes();
    seedStatusItemPositions(defaults);
    notifier_ = std::make_unique<AppNotifier>();
    engine_ = std::make_unique<MixerEngine>(services_.enginePlatform, defaults);
    engine_->setRecorder(&services_.recorder);
    connect(&engine_->processMonitor(), &AudioProcessMonitor::appsChanged, this, &QuellorApp::publishKnownRoutes);
    updateHost_ = std::make_unique<QtUpdateHost>();
    UpdateBackend* updates = services_.updateBackend;
    if (!updates) {
        // The update framework's own windows, for a check the user starts without automatic
        // downloads.
        LocalFeedUpdater::Windows windows{
            [host = updateHost_.get()](const QString& version, std::function<void(bool)> reply) {
                host->presentAlert({QStringLiteral("A new version of Quellor is available"),
                                    QStringLiteral("Quellor %1 is available; you have %2. Quellor quits to install it "
                                                   "and opens again.")
                                        .arg(version, appShortVersion()),
                                    {QStringLiteral("Install and Relaunch"), QStringLiteral("Not Now")}},
                                   [reply](int button) { reply(button == 0); });
            },
            [host = updateHost_.get()] {
                host->presentAlert({QStringLiteral("You're up to date"),
                                    QStringLiteral("Quellor %1 is the newest version available.").arg(appShortVersion()),
                                    {QStringLiteral("OK")}},
                                   {});
            },
            [host = updateHost_.get()](const QString& text) {
                host->presentAlert({QStringLiteral("Update error"), text, {QStringLiteral("OK")}}, {});
            }};
        feedUpdater_ = std::make_unique<LocalFeedUpdater>(
            defaults, LocalFeedUpdater::Options{appShortVersion(), LocalFeedUpdater::standardStagingRoot(), windows, {}, {}});
        updates = feedUpdater_.get();
    }
    updater_ = std::make_unique<UpdateController>(*updates, *updateHost_, *notifier_, defaults);
    // An update staged by an earlier run is reported on the first turn, before the startup screen:
    // its button shows it, and the question waits until the screen has closed.
    updater_->holdRestart();
    const QString entry = services_.launchAtLoginEntry.isEmpty()
                              ? LaunchAtLogin::standardEntryPath(QStringLiteral("com.larchfen.quellor"))
                              : services_.launchAtLoginEntry;
    launchAtLogin_ = std::make_unique<LaunchAtLogin>(entry, QCoreApplication::applicationFilePath());
    actions_ = std::make_unique<AppActions>(
        *updater_, engine_.get(),
        AppActions::Platform{*launchAtLogin_,
                             [remote = services_.remote] { return remote ? int(remote->midiMapping().count()) : 0; },
                             {}, {}, {}, [this] { quit(); }, {}});
    // The setups load before the engine starts; from then on the current setup follows every
    // reported mix change. The hook holds the manager weakly.
    sessionEngine_ = std::make_unique<MixerEngineSessionEngine>(*engine_);
    sessions_ = std::make_unique<SessionManager>(*sessionEngine_, MixSessionStore(services_.setupsPath));
    // Each capture leaves its stamp in the settings, in the save of the change it captured, so that
    // a start tells settings the setups file had not caught up with from settings that lost the mix.
    engine_->onMixChanged = [&defaults, manager = QPointer<SessionManager>(sessions_.get())] {
        if (!manager) return;
        manager->captureCurrent();
        MixAtStart::noteCapture(defaults, *manager);
    };
    // The mix comes from the settings, or from the current setup where they lack it; settings that
    // lack what the setup holds are not the program's, and their cap deletes nothing. Nor is the
    // cap of settings that seem to lack part of the mix while the setups that could tell were lost:
    // one was there but did not read, or the settings hold the codes only a run of the program
    // saves.
    const bool savedByARun = std::all_of(kCodeKeys.begin(), kCodeKeys.end(), [&](const char* key) {
        return defaults.contains(QLatin1String(key)) && !defaults.changedSinceLoad(QLatin1String(key));
    });
    const bool setupsLost = sessions_->startedAfresh() && (defaults.ranBefore() || !sessions_->setAsideAtStart().empty() ||
                                                           sessions_->danglingLinkAtStart() || savedByARun);
    mixAtStart_ = MixAtStart::choose(defaults, sessions_->currentSession(), sessions_->startedAfresh(), setupsLost);
    const Logger startLog(QStringLiteral("QuellorApp"));
    if (mixAtStart_.taken.any()) {
        startLog.notice("The settings lack part of the mix the current setup holds; taken from the setup: %s",
                        qPrintable(mixAtStart_.taken.description()));
    } else if (mixAtStart_.lacking.any()) {
        startLog.notice("The setups were lost and the settings may lack part of the mix: %s",
                        qPrintable(mixAtStart_.lacking.description()));
    } else if (mixAtStart_.settingsNewer) {
        startLog.notice("The settings are newer than the current setup, which had not caught up with their last "
                        "save; the mix is the settings'");
    } else if (mixAtStart_.mix && (defaults.storedValuesLost() || defaults.readFromBackup())) {
        startLog.notice("The settings were lost or read from their backup; the mix is the current setup's");
    }
    if (mixAtStart_.settingsLackedMix()) defaults.noteIncomplete();
    // A doubt about the recording cap holds at every start until the user sets the cap.
    RecordingRetention::holdAtStart(defaults);
    connect(&defaults, &UserDefaults::changed, this, [&defaults](const QString& key) {
        if (key == QLatin1String(RecordingRetention::kCapKey)) RecordingRetention::capSetAgain(defaults);
    });
    // What the user is told about work that could not be kept where it belongs. Codes made new on a
    // first start pair nothing; after an earlier run the companion must be paired again.
    RemoteServices* remote = services_.remote;
    const bool ranBefore = defaults.ranBefore();
    userNotices_ = std::make_unique<UserNotices>();
    // Applications are named as the console names them, once their names are known.
    userNotices_->setApplicationNames([engine = QPointer<MixerEngine>(engine_.get()), &defaults](const QString& id) {
        return engine ? StripModelBuilder(*engine, defaults).model(id).name : id;
    });
    connect(&engine_->processMonitor(), &AudioProcessMonitor::appsChanged, userNotices_.get(),
            &UserNotices::applicationNamesChanged);
    connect(engine_.get(), &MixerEngine::stripStylesChanged, userNotices_.get(), &UserNotices::applicationNamesChanged);
    userNotices_->follow(defaults, {mixAtStart_.taken, ranBefore && remote && remote->pairingPINMadeAtLoad(),
                                    ranBefore && remote && remote->controlPasswordMadeAtLoad(), mixAtStart_.lacking});
    userNotices_->follow(*sessions_);
    userNotices_->follow(services_.recorder);
    // Commands a remote control sent that could not wait (the start held more than can): its
    // protocol has no reply to say so, the window does.
    if (remote)
        remote->oscListener().setCommandsDroppedHandler(
            [notices = QPointer<UserNotices>(userNotices_.get())](const OSCListener::DroppedCommands& dropped) {
                if (notices) notices->remoteCommandsDropped(dropped.whileStarting, dropped.whileBusy);
            });
    // The newest recordings, listed now and again whenever a take ends or the folder changes.
    recordings_ = std::make_unique<LatestRecordingModel>();
    recordings_->follow(*engine_, defaults);
    recordings_->refresh();
    mainWindow_ = std::make_unique<MainWindowController>(
        defaults, MainWindowController::Builders{[this] {
                                                     view_ = new MainWindowView(*sessions_, services_.defaults, *themes_, *notifier_, actions_.get());
                                                     RemoteServices* remote = services_.remote;
                                                     view_->setConsoleContent(
                                                         consoleTopBar(),
                                                         new ConsolePaneWidget(*engine_,
                                                                               remote ? &remote->midiMapping() : nullptr,
                                                                               services_.defaults, *themes_));
                                                     auto* sources = new SourcesColumnWidget(
                                                         new SourceGridView(*engine_, services_.defaults, *themes_));
                                                     new StatusBanners(*engine_, *updater_, *themes_, *sources);
                                                     view_->setSourcesContent(sources);
                                                     view_->setNotices(*userNotices_);
                                                     installSettingsPages();
                                                     return static_cast<QWidget*>(view_);
                                                 },
                                                 [this](QMenuBar& bar) { installMenus(bar); }});
    recordingIndicator_->setEngine(engine_.get());
    recordingTray_ = std::make_unique<RecordingTray>(*recordingIndicator_, *engine_, services_.recorder, *recordings_,
                                                     [this] { bringForward(); });
    connect(instance_.get(), &SingleInstance::showRequested, this, &QuellorApp::bringForward);

    startup_ = std::make_unique<StartupScreenController>(StartupScreenController::Environment{
        defaults, *themes_, [&defaults](QWidget* parent) { return openSetupFilePanel(parent, defaults); },
        [this] { quit(); }, userNotices_.get()});
    startupScreenTask_.set(Scheduler::current().after(kStartupScreenDelay, [this] {
        startupScreenTask_.clear();
        presentStartupScreen();
    }));
    permissionWindow_ = std::make_unique<PermissionWindowController>(*engine_, *themes_);

    // The engine starts once the start-up has returned and the event loop turns; from then on what
    // the remote side receives reaches it. The engine belongs to this object: while it lives, so
    // does this.
    Scheduler::current().post([this, engine = QPointer<MixerEngine>(engine_.get())] {
        if (!engine) return;
        engine->start(mixAtStart_.mix);
        // The setups file catches up with the newer settings now, not at the next change.
        if (mixAtStart_.settingsNewer && engine->onMixChanged) engine->onMixChanged();
        if (RemoteServices* remote = services_.remote) {
            remoteControl_ = std::make_unique<EngineRemoteControl>(*engine, remote->midiMapping());
            remoteControl_->install(remote->oscListener(), &remote->midiManager());
        }
    });
    // Whatever closes over a window (a file panel, a menu), that window is left active with its
    // focus.
    new WindowActivation(this);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->setQuitOnLastWindowClosed(false);
        connect(app, &QCoreApplication::aboutToQuit, this, &QuellorApp::shutdown);
    }
}

QWidget* QuellorApp::consoleTopBar() {
    auto* bar = new ConsoleTopBarWidget(*engine_, services_.defaults, *themes_,
                                        [notifier = notifier_.get()] { notifier->post(AppNotification::ShowSettings); });
    UserDefaults& defaults = services_.defaults;
    bar->setCards(new StripCountCardWidget(defaults, *themes_), new MeterCardWidget(defaults, *themes_));
    MIDIMappingManager* midi = services_.remote ? &services_.remote->midiMapping() : nullptr;
    bar->setRecordingCards(new RecCardWidget(*engine_, midi, defaults, *recordings_, *themes_, false),
                           new RecCardWidget(*engine_, midi, defaults, *recordings_, *themes_, true),
                           new MainRecordingCardWidget(*engine_, &services_.recorder, *recordings_, *themes_));
    return bar;
}

void QuellorApp::shutdown() {
    if (shutDown_ || !engine_) return;
    shutDown_ = true;
    // Quitting for an update leaves the taps as they are for the installer.
    if (!updater_ || !updater_->isQuittingForUpdate()) {
        if (services_.prepareToReleaseTaps) services_.prepareToReleaseTaps();
        engine_->shutdown();
        if (services_.releaseTaps) services_.releaseTaps();
    }
    // On every quit the last mix changes (and a fader move the engine saved at its shutdown) reach
    // the setups file now, before an installer may start the next copy.
    if (sessions_) sessions_->flush();
    // A staged update installs once this process is gone.
    if (feedUpdater_) feedUpdater_->finishAtQuit();
}

void QuellorApp::quit() {
    shutdown();
    QCoreApplication::quit();
}

void QuellorApp::presentStartupScreen() {
    startup_->show(*sessions_, startupUpdateTitle(updater_->availableVersion()), [this] { updater_->checkForUpdates(); },
                   [this] {
                       showMainWindow();
                       updater_->releaseRestart();
                   });
    // A permission window that came up first stays in front: it asks for something the screen needs.
    permissionWindow_->bringToFront();
}

void QuellorApp::showMainWindow() {
    if (!mainWindow_) return;
    mainWindow_->show();
    permissionWindow_->bringToFront();
}

void QuellorApp::bringForward() {
    // The main window opened now would only stand behind the screen that is to choose its setup.
    if (startupScreenTask_.pending()) {
        startupScreenTask_.cancel();
        presentStartupScreen();
        return;
    }
    if (startup_ && startup_->bringForward()) {
        permissionWindow_->bringToFront();
        return;
    }
    showMainWindow();
}

void QuellorApp::postAfterShowingMainWindow(AppNotification notification) {
    showMainWindow();
    notifier_->post(notification);
}

QWidget* QuellorApp::makeMixerView(MIDIMappingManager& mappings) {
    UpdateController* updater = updater_.get();
    DevicesPageShell shell{
        [this](QWidget* parent) -> QWidget* { return new PermissionBannerWidget(*themes_, parent); },
        [this, updater](const QString& version, QWidget* parent) -> QWidget* {
            return new UpdateBannerWidget(*updater, *themes_, version, parent);
        },
        [updater] { return updater->stagedVersion(); },
        [updater] { return updater->availableVersion(); },
    };
    auto* view = new DevicesPageView(DevicesPageView::Mode::Devices, *engine_, mappings, *themes_, std::move(shell));
    connect(updater, &UpdateController::availableVersionChanged, view, &DevicesPageView::requestRebuild);
    connect(updater, &UpdateController::stagedVersionChanged, view, &DevicesPageView::requestRebuild);
    return view;
}

void QuellorApp::installSettingsPages() {
    SettingsWindowView* settings = view_->settingsWindow();
    // The panel is a window of its own, where the main window's Quit item does not reach.
    auto* quitShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), settings);
    connect(quitShortcut, &QShortcut::activated, this, [this] { quit(); });
    if (RemoteServices* remote = services_.remote)
        settings->setPage(SettingsTab::Devices, makeMixerView(remote->midiMapping()), PanelMetrics::Page::kListOutset);
    settings->setPage(SettingsTab::Audio, new AudioSettingsView(*engine_, services_.defaults, *themes_));
    settings->setPage(SettingsTab::IPhone, new CompanionSettingsView(*engine_, services_.defaults, *themes_));
}

void QuellorApp::installMenus(QMenuBar& bar) {
    auto context = std::make_shared<AppMenuContext>(AppMenuContext{
        *sessions_, *updater_, [this](AppNotification n) { postAfterShowingMainWindow(n); },
        [this]() -> std::optional<QString> { return view_ ? view_->openSetupPanel() : std::nullopt; },
        [this](const QString& name) -> std::optional<QString> { return view_ ? view_->exportSetupPanel(name) : std::nullopt; },
        [this] {
            if (mainWindow_->window()) mainWindow_->window()->close();
        },
        [this] { quit(); }});
    // Alt and the underlined letter open a menu, as F10 opens the first one.
    QMenu* appMenu = bar.addMenu(QStringLiteral("&Quellor"));
    appMenu->setObjectName(QStringLiteral("menu-quellor"));
    bindMenu(*appMenu, [context] { return applicationMenu(*context); });
    QMenu* fileMenuWidget = bar.addMenu(QStringLiteral("&File"));
    fileMenuWidget->setObjectName(QStringLiteral("menu-file"));
    bindMenu(*fileMenuWidget, [context] { return fileMenu(*context); });
    keepMenusOpenThroughTheirAlt(bar);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &bar);
    f10->setObjectName(QStringLiteral("menu-bar-shortcut"));
    connect(f10, &QShortcut::activated, &bar, [&bar, appMenu] { bar.setActiveAction(appMenu->menuAction()); });
}

}  // namespace quellor
