/*
 * Draws a control's MIDI badge as a widget. setBadge stores the MIDIStatusBadge, sizeHint measures
 * its text in the badge's font, and paintEvent draws that text centred in the colour the badge
 * picks for the theme. A badge that shows nothing measures zero and paints nothing.
 */
#include "ui/console/MIDIStatusBadgeWidget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/console/ConsoleMetrics.h"
#include "ui/style/Fonts.h"
#include "ui/style/ThemeController.h"

namespace quellor {

MIDIStatusBadgeWidget::MIDIStatusBadgeWidget(ThemeController& themes, bool onDark, QWidget* parent)
    : QWidget(parent), themes_(themes), onDark_(onDark) {
    setObjectName(QStringLiteral("midi-badge"));
    // Clicks pass through to the widget beneath, so the badge never takes one meant for its
    // control.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

QFont MIDIStatusBadgeWidget::font() const {
    return systemFont(ConsoleMetrics::MIDIBadge::kFontSize, badge_.isBold() ? QFont::Bold : QFont::Medium);
}

void MIDIStatusBadgeWidget::setBadge(const MIDIStatusBadge& badge) {
    // Geometry and a repaint are requested only when the state or CC number differs from the
    // stored badge; the accessible name and visibility follow every call.
    const bool changed = badge.state != badge_.state || badge.ccNumber != badge_.ccNumber;
    badge_ = badge;
    setAccessibleName(badge.text());
    setVisible(badge.isShown());
    if (changed) {
        updateGeometry();
        update();
    }
}

QSize MIDIStatusBadgeWidget::sizeHint() const {
    if (!badge_.isShown()) return {0, 0};
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(badge_.text()))), int(std::ceil(metrics.height()))};
}

void MIDIStatusBadgeWidget::paintEvent(QPaintEvent*) {
    if (!badge_.isShown()) return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(badge_.color(themes_.current(), onDark_));
    painter.drawText(rect(), Qt::AlignCenter, badge_.text());
}

}  // namespace quellor
