/*
 * Gives the device and Bluetooth rows their shared behaviour: a hover flag that repaints on
 * change, Space, Return and the screen reader's press turned into the subclass's activate(), and
 * painting helpers for the focus ring, the highlight and symbol placement.
 */
#include "ui/panels/HoverRowWidget.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>

#include "ui/style/KeyboardFocus.h"
#include "ui/style/StandardColors.h"

namespace quellor {

HoverRowWidget::HoverRowWidget(QWidget* parent) : QWidget(parent) {
    // Strong focus lets the row take the focus by Tab and by click, so the key handler and the
    // focus ring apply.
    setFocusPolicy(Qt::StrongFocus);
    installAccessibleControls();
}

QStringList HoverRowWidget::accessibleActions() const { return {QAccessibleActionInterface::pressAction()}; }

void HoverRowWidget::doAccessibleAction(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction()) activate();
}

void HoverRowWidget::keyPressEvent(QKeyEvent* event) {
    // Other keys go on to QWidget's handling.
    if (!isActivationKey(*event)) return QWidget::keyPressEvent(event);
    activate();
}

void HoverRowWidget::paintFocus(QPainter& painter, ThemeMode mode, double radius) const {
    if (showsFocusRing(*this)) paintFocusRing(painter, rect(), radius, focusRing(mode));
}

QColor HoverRowWidget::highlightFill(ThemeMode mode, double opacity) {
    return withOpacity(quaternaryFill(colorScheme(mode)), opacity);
}

QRectF HoverRowWidget::symbolSquare(double x, double frameWidth, double pointSize, double rowHeight) {
    // With x 10, a frame 30 wide, a point size of 16 and a row 40 high, the square is (17, 12, 16,
    // 16).
    return {x + (frameWidth - pointSize) / 2, (rowHeight - pointSize) / 2, pointSize, pointSize};
}

void HoverRowWidget::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void HoverRowWidget::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

// The flag is cleared without a repaint, so a row shown again starts without the highlight.
void HoverRowWidget::hideEvent(QHideEvent*) { hovering_ = false; }

}  // namespace quellor
