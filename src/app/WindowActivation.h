#pragma once
// Keeps Qt's active window the window that the window system has given the focus. Qt does not make
// a window active that the window system activates while a popup of the program is open (a menu, a
// field's list of completions), and is not told again once the popup has closed: the window manager
// shows the window active, but Qt counts no window active, no control has the focus, Tab moves
// nothing and a screen reader hears nothing. It happens when a file panel closes on Return while its
// list of completions is still up, as the keys reach it late with a screen reader listening. The
// keeper makes such a window active once no popup is open any more, and its focus widget has the
// focus again.
//
// Threads: main thread only.
#include <QObject>
#include <QPointer>

#include "base/Scheduler.h"

class QWidget;

namespace quellor {

class WindowActivation : public QObject {
    Q_OBJECT
public:
    // Follows the application's focus window from now on.
    explicit WindowActivation(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Once the events of the change have been delivered: activates the focus window where Qt left
    // it inactive, or waits for the popup that stands in the way.
    void checkSoon();
    void check();

    QPointer<QWidget> popup_;
    TaskSlot pending_;
    Liveness alive_;
};

}  // namespace quellor
