/*
 * Draws the 1-pixel bar and turns left-button drags into new values for the bound size. The travel
 * is measured from the press point in global coordinates and clamped by `SplitDrag`.
 */
#include "app/SplitHandleWidget.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/ShellMetrics.h"

namespace quellor {

SplitHandleWidget::SplitHandleWidget(Axis axis, Binding size, double lower, double upper, bool growsAway, bool visible, QWidget* parent)
    : QWidget(parent), axis_(axis), size_(std::move(size)), drag_(lower, upper, growsAway), visible_(visible) {
    setObjectName(QStringLiteral("split-handle"));
    setCursor(axis == Axis::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SplitHandleWidget::setBarColor(const QColor& color) {
    barColor_ = color;
    update();
}

QRect SplitHandleWidget::gripGeometry(int slot, int length) const {
    // With a thickness of 9, `before` is 4, so the grip runs from slot-4 to slot+4.
    const int before = (ShellMetrics::SplitHandle::kGripThickness - 1) / 2;
    return axis_ == Axis::Vertical ? QRect(slot - before, 0, ShellMetrics::SplitHandle::kGripThickness, length)
                                   : QRect(0, slot - before, length, ShellMetrics::SplitHandle::kGripThickness);
}

void SplitHandleWidget::paintEvent(QPaintEvent*) {
    if (!visible_) return;
    QPainter painter(this);
    // Drawing at offset 4 inside the grip puts the bar exactly on the slot that `gripGeometry`
    // centres on.
    const int mid = (ShellMetrics::SplitHandle::kGripThickness - 1) / 2;
    painter.fillRect(axis_ == Axis::Vertical ? QRect(mid, 0, 1, height()) : QRect(0, mid, width(), 1), barColor_);
}

double SplitHandleWidget::along(const QPointF& global) const { return axis_ == Axis::Vertical ? global.x() : global.y(); }

void SplitHandleWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A global position stays valid even when the handle itself moves during the drag.
    pressPosition_ = along(event->globalPosition());
}

void SplitHandleWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    // The travel is measured from the press, not from the last move, so `SplitDrag` receives the
    // current size together with the total translation.
    double translation = along(event->globalPosition()) - pressPosition_;
    // A drag starts at a distance of one pixel.
    if (!drag_.active() && std::abs(translation) < 1) return;
    size_.set(drag_.changed(size_.get(), translation));
}

// The drag ends on any button's release.
void SplitHandleWidget::mouseReleaseEvent(QMouseEvent*) { drag_.ended(); }

}  // namespace quellor
