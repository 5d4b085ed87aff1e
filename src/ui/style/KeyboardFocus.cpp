#include "ui/style/KeyboardFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace quellor {

bool showsFocusRing(const QWidget& widget) {
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool isActivationKey(const QKeyEvent& event) {
    if (event.modifiers() & ~Qt::KeypadModifier) return false;
    return event.key() == Qt::Key_Space || event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

std::vector<QWidget*> tabStopsIn(QWidget* container, bool all) {
    std::vector<QWidget*> stops;
    if (!container) return stops;
    QWidget* start = container->window();
    QWidget* w = start;
    do {
        const bool inside = w == container || container->isAncestorOf(w);
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        const bool reachable = all || (w->isVisibleTo(start) && w->isEnabled());
        if (inside && takesTab && reachable && !w->focusProxy()) stops.push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != start);
    return stops;
}

void chainTabOrder(const std::vector<QWidget*>& widgets) {
    for (std::size_t i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

bool moveFocusAlong(const std::vector<QWidget*>& order, bool next) {
    if (order.empty()) return false;
    const auto current = std::find(order.begin(), order.end(), QApplication::focusWidget());
    const int count = int(order.size());
    int index;
    if (current == order.end()) index = next ? 0 : count - 1;
    else index = (int(current - order.begin()) + (next ? 1 : count - 1)) % count;
    QWidget* target = order[std::size_t(index)];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A control inside a scrolled view comes into sight, as Tab brings it there in Qt's own views.
    for (QWidget* w = target->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(target);
    return true;
}

QColor focusRingColor(ThemeMode theme) { return palette(theme).brand; }

void paintFocusRing(QPainter& painter, const QRectF& shape, double radius, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    const double half = kFocusRingWidth / 2;
    const QRectF line = shape.adjusted(half, half, -half, -half);
    if (radius > 0) painter.drawRoundedRect(line, std::max(0.0, radius - half), std::max(0.0, radius - half));
    else painter.drawRect(line);
    painter.restore();
}

}  // namespace quellor
