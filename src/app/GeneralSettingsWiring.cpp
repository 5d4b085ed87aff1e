/*
 * Builds the General settings view from a bundle of callbacks that forward to AppActions and its
 * UpdateController. It then connects the controller's two version signals to the view's update
 * retitling. The callbacks hold raw pointers, so actions and its updater must outlive the view.
 */
#include "app/GeneralSettingsWiring.h"

#include "app/AppActions.h"
#include "app/AppVersion.h"
#include "app/UpdateController.h"
#include "ui/settings/GeneralSettingsView.h"

namespace quellor {

GeneralSettingsView* makeGeneralSettingsSection(AppActions& actions, UserDefaults& defaults,
                                                ThemeController& themes, QWidget* parent) {
    AppActions* a = &actions;
    UpdateController* updater = &actions.updater();
    // The initialisers are positional and must follow GeneralSettingsActions' member order;
    // swapping two callbacks of the same signature would still compile.
    GeneralSettingsActions wired{
        appShortVersion(),
        [a] { return a->launchAtLoginEnabled(); },
        [a](bool on) { a->setLaunchAtLogin(on); },
        [a] { return a->updateMenuTitle(); },
        [updater] { updater->checkForUpdates(); },
        [updater] { return updater->automaticallyDownloadsUpdates(); },
        [updater](bool on) { updater->setAutomaticallyDownloadsUpdates(on); },
        [a] { a->openSupportPage(); },
        [a] { a->copyDiagnostics(); },
        [a] { a->showAbout(); },
        [a] { a->openTermsPage(); },
        [a] { a->quit(); },
    };
    auto* section = new GeneralSettingsView(std::move(wired), defaults, themes, parent);
    // With section as the receiver, Qt drops these connections when the view is deleted.
    QObject::connect(updater, &UpdateController::availableVersionChanged, section,
                     &GeneralSettingsView::retitleUpdate);
    QObject::connect(updater, &UpdateController::stagedVersionChanged, section,
                     &GeneralSettingsView::retitleUpdate);
    return section;
}

}  // namespace quellor
