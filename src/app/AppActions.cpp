/*
 * Turns the settings panel's general commands into calls on a Platform bundle of functions. The
 * constructor fills each empty function with one that works on the running application, so later
 * methods call them unchecked; midiMappingCount is the only one that may stay empty. Opening a
 * page checks the address first. openURL then reports whether a browser took the page, and on
 * failure the not-opened alert is posted to the scheduler behind a weak pointer.
 */
#include "app/AppActions.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>

#include "app/AppVersion.h"
#include "app/PageOpener.h"
#include "app/UpdateController.h"
#include "base/Scheduler.h"
#include "platform/LaunchAtLogin.h"

namespace quellor {

AppActions::AppActions(UpdateController& updater, MixerEngine* engine, Platform platform, QObject* parent)
    : QObject(parent), updater_(updater), engine_(engine), platform_(std::move(platform)) {
    if (!platform_.openURL) {
        platform_.openURL = [this](const QUrl& url, std::function<void(bool)> done) {
            openPageInBrowser(url, this, std::move(done), standardPageOpener());
        };
    }
    if (!platform_.copyText) {
        platform_.copyText = [](const QString& text) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(text);
        };
    }
    if (!platform_.showAboutPanel) {
        platform_.showAboutPanel = [] {
            QMessageBox::about(nullptr, QStringLiteral("About Quellor"),
                               QStringLiteral("Quellor %1 (%2)").arg(appShortVersion(), appBuildNumber()));
        };
    }
    if (!platform_.showPageNotOpened) {
        // Captures copyText by value after it was filled in above, so the Copy Address button uses
        // the same clipboard function as Copy Diagnostics; moving this default above the copyText
        // one would capture an empty function.
        platform_.showPageNotOpened = [copy = platform_.copyText](const QString& address) {
            QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kPageNotOpenedTitle), pageNotOpenedText(address),
                            QMessageBox::Ok, QApplication::activeWindow());
            box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            QPushButton* copyButton = box.addButton(QString::fromLatin1(kCopyAddressTitle), QMessageBox::ActionRole);
            box.setDefaultButton(QMessageBox::Ok);
            box.exec();
            // exec() is modal and returns once a button is pressed; only the Copy Address button
            // copies, Ok just closes the alert.
            if (box.clickedButton() == copyButton) copy(address);
        };
    }
    if (!platform_.quit) platform_.quit = [] { QCoreApplication::quit(); };
    if (!platform_.systemFacts) platform_.systemFacts = &currentSystemFacts;
}

bool AppActions::launchAtLoginEnabled() const { return platform_.launchAtLogin.isEnabled(); }

void AppActions::setLaunchAtLogin(bool enabled) {
    if (enabled) platform_.launchAtLogin.enable();
    else platform_.launchAtLogin.disable();
}

QString AppActions::updateMenuTitle() const { return updater_.menuTitle(); }

QString AppActions::pageNotOpenedText(const QString& address) {
    return QStringLiteral("No browser opened the page. To read it, copy its address into a browser:\n\n") + address;
}

void AppActions::openPage(const char* address) {
    const QUrl url(QString::fromLatin1(address), QUrl::StrictMode);
    // An address that is not a strict URL, or has no scheme, opens nothing and tells the user
    // nothing.
    if (!url.isValid() || url.scheme().isEmpty()) return;
    // The callback keeps the URL's text and a QPointer rather than this, since the opener may
    // report after the actions object is deleted.
    platform_.openURL(url, [weak = QPointer<AppActions>(this), text = url.toString()](bool opened) {
        // The alert waits for its own turn of the event loop, outside the opener's signal.
        if (!opened) {
            Scheduler::current().post([weak, text] {
                if (weak) weak->platform_.showPageNotOpened(text);
            });
        }
    });
}

void AppActions::openSupportPage() { openPage(kSupportPageAddress); }

void AppActions::openTermsPage() { openPage(kTermsPageAddress); }

QString AppActions::diagnostics() const {
    // With no mapping count function the diagnostics report 0 mappings; engine_ is a QPointer, so
    // data() gives null once the engine is gone and the engine lines drop out.
    const int mappings = platform_.midiMappingCount ? platform_.midiMappingCount() : 0;
    return diagnosticsText(platform_.systemFacts(), engine_.data(), mappings);
}

void AppActions::copyDiagnostics() { platform_.copyText(diagnostics()); }

void AppActions::showAbout() {
    if (QWidget* w = QApplication::activeWindow()) w->activateWindow();
    platform_.showAboutPanel();
}

void AppActions::quit() { platform_.quit(); }

}  // namespace quellor
