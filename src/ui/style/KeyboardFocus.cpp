/*
 * Holds the helpers that custom-painted controls use for keyboard focus: whether a ring shows now,
 * which keys activate, and the colours and painting of the two-line ring. tabStopsIn collects a
 * container's tab stops from its window's focus chain. chainTabOrder and moveFocusAlong then order
 * such a list and cycle the focus through it.
 */
#include "ui/style/KeyboardFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace quellor {

bool showsFocusRing(const QWidget& widget) {
    // Qt sets this attribute on the window when the focus last moved by key, and clears it on a
    // move by the pointer.
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool isActivationKey(const QKeyEvent& event) {
    // Any modifier other than the keypad's rejects the key, so Shift+Space is refused and keypad
    // Enter is accepted.
    if (event.modifiers() & ~Qt::KeypadModifier) return false;
    return event.key() == Qt::Key_Space || event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

std::vector<QWidget*> tabStopsIn(QWidget* container, bool all) {
    std::vector<QWidget*> stops;
    if (!container) return stops;
    QWidget* start = container->window();
    QWidget* w = start;
    // The focus chain is circular, so the walk stops on coming back round to the window. The null
    // check ends the walk if the chain is ever open.
    do {
        const bool inside = w == container || container->isAncestorOf(w);
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        const bool reachable = all || (w->isVisibleTo(start) && w->isEnabled());
        // A widget with a focus proxy is left out, because its proxy takes the focus in its place.
        if (inside && takesTab && reachable && !w->focusProxy()) stops.push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != start);
    return stops;
}

void chainTabOrder(const std::vector<QWidget*>& widgets) {
    // Each call links one pair, so a list of fewer than two widgets changes nothing.
    for (std::size_t i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

bool moveFocusAlong(const std::vector<QWidget*>& order, bool next) {
    if (order.empty()) return false;
    const auto current = std::find(order.begin(), order.end(), QApplication::focusWidget());
    const int count = int(order.size());
    int index;
    // When the focus is outside `order`, moving forward starts at the first widget and moving back
    // starts at the last.
    if (current == order.end()) index = next ? 0 : count - 1;
    else index = (int(current - order.begin()) + (next ? 1 : count - 1)) % count;
    QWidget* target = order[std::size_t(index)];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A control inside a scrolled view comes into sight, as Tab brings it there in Qt's own views.
    for (QWidget* w = target->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(target);
    return true;
}

FocusRing focusRing(ThemeMode theme) {
    const Palette p = palette(theme);
    return {p.textPrimary, p.void_};
}

FocusRing focusRing(const QPalette& palette) {
    return {palette.color(QPalette::WindowText), palette.color(QPalette::Base)};
}

void paintFocusRing(QPainter& painter, const QRectF& shape, double radius, const FocusRing& ring) {
    // The painter's pen, brush and hints are restored for the caller afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Each line is a pen centred on a path inset by half its width from where it starts.
    auto stroke = [&](const QColor& colour, double from, double width) {
        painter.setPen(QPen(colour, width));
        const double inset = from + width / 2;
        const QRectF line = shape.adjusted(inset, inset, -inset, -inset);
        // With radius 2, the line's inset is 1 and its radius 1. The halo's inset is 2.5, which
        // makes its radius 0, so it is drawn as a plain rectangle.
        const double r = std::max(0.0, radius - inset);
        if (r > 0) painter.drawRoundedRect(line, r, r);
        else painter.drawRect(line);
    };
    // The halo starts where the line's width ends, so the two strokes sit side by side and do not
    // overlap.
    stroke(ring.halo, kFocusRingWidth, kFocusHaloWidth);
    stroke(ring.line, 0, kFocusRingWidth);
    painter.restore();
}

}  // namespace quellor
