#include "ui/style/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quellor {

namespace {

// `value` moved into [low, high]; `low` when the range is empty (the start of the area wins).
int clampInto(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

WindowFit fitWindow(const QRect& available, QSize wanted, QSize minimum, const QMargins& frame,
                    std::optional<QPoint> framePosition) {
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    WindowFit fit;
    fit.minimum = minimum.boundedTo(room);
    fit.size = wanted.expandedTo(minimum).boundedTo(room);
    const QSize outer = fit.size.grownBy(frame);
    if (framePosition) {
        fit.framePosition = {clampInto(framePosition->x(), available.left(), available.right() + 1 - outer.width()),
                             clampInto(framePosition->y(), available.top(), available.bottom() + 1 - outer.height())};
    } else {
        fit.framePosition = available.topLeft() + QPoint((available.width() - outer.width()) / 2,
                                                         (available.height() - outer.height()) / 2);
    }
    return fit;
}

QScreen* screenUnderTitleBar(QPoint framePosition, int width) {
    const QRect titleBar(framePosition, QSize(width, kFrameAllowance.top()));
    QScreen* best = nullptr;
    qint64 shown = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect part = screen->geometry().intersected(titleBar);
        const qint64 area = qint64(part.width()) * part.height();
        if (!part.isEmpty() && area > shown) {
            best = screen;
            shown = area;
        }
    }
    return best;
}

void centreOnPrimaryScreen(QWidget& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(available.center());
    // A window taller or wider than the screen keeps its title bar on it.
    window.move(std::max(frame.left(), available.left()), std::max(frame.top(), available.top()));
}

void showInFront(QWidget& window) {
    // show() leaves a minimised window iconic: its state has to drop the minimised flag, which maps
    // it again on X11 and asks the compositor to restore it elsewhere.
    if (window.windowState() & Qt::WindowMinimized) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace quellor
