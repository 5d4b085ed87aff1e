#include "app/WindowActivation.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quellor {

WindowActivation::WindowActivation(QObject* parent) : QObject(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::focusWindowChanged, this, &WindowActivation::checkSoon);
}

void WindowActivation::checkSoon() {
    if (pending_.pending()) return;
    pending_.set(Scheduler::current().post(alive_.guard([this] {
        pending_.clear();
        check();
    })));
}

bool WindowActivation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popup_ && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)) {
        popup_->removeEventFilter(this);
        popup_ = nullptr;
        checkSoon();
    }
    return QObject::eventFilter(watched, event);
}

void WindowActivation::check() {
    QWindow* focus = QGuiApplication::focusWindow();
    if (!focus) return;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        // Qt passes over a window's activation while a popup is open: look again once it has gone.
        if (popup_ != popup) {
            if (popup_) popup_->removeEventFilter(this);
            popup_ = popup;
            popup->installEventFilter(this);
        }
        return;
    }
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == focus) window = w;
    if (!window || !window->isVisible() || QApplication::activeWindow() == window) return;
    // A window that a modal one blocks is not made active behind its back.
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window) return;
    QApplication::setActiveWindow(window);
}

}  // namespace quellor
