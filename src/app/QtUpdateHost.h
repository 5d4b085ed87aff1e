#pragma once
// The update controller's host served from the running QApplication: the application's active
// state, alerts as window-modal message boxes over the presenting window, and quitting. An alert
// belongs over the window the user is in, so it opens there (centred on it), never on a window of
// another kind the program shows (the tray's icon).
//
// Threads: main thread only.
#include "app/UpdateHost.h"

class QWidget;

namespace quellor {

class QtUpdateHost : public UpdateHost {
    Q_OBJECT
public:
    explicit QtUpdateHost(QObject* parent = nullptr);

    // The window an alert goes over: the active window of the program, a sheet (the settings) as
    // much as a main window; else the shown main window or startup screen, or the sheet open over
    // it; null when there is none. A window that no window manager frames (the tray's icon, a menu,
    // a tooltip) never presents one.
    static QWidget* presentingWindow();

    bool isActive() const override;
    void presentAlert(const Alert& alert, std::function<void(int button)> answer) override;
    void endAttachedSheets() override;
    void requestTermination() override;
};

}  // namespace quellor
