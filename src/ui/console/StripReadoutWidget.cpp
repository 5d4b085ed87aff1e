/*
 * Draws a strip's level readout as an LCD box with the fader's MIDI badge at its right. It turns
 * clicks, keys and screen-reader actions into the owner's onClick and fadeMenu callbacks. The
 * owner pushes text, look and badge through set, which places the badge before repainting;
 * paintEvent then fits the text into the room left of the badge. The mouse, keyboard and
 * accessibility paths end in the same two callbacks, and they do nothing while the callback they
 * need is unset.
 */
#include "ui/console/StripReadoutWidget.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ui/console/ConsoleMetrics.h"
#include "ui/console/MIDIStatusBadgeWidget.h"
#include "ui/console/StripReadout.h"
#include "ui/console/StripShapes.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using R = ConsoleMetrics::Readout;

StripReadoutWidget::StripReadoutWidget(ThemeController& themes, QWidget* parent)
    : QWidget(parent), themes_(themes), badge_(new MIDIStatusBadgeWidget(themes, /*onDark*/ true, this)) {
    // Before anything that tells assistive technology of a change, which makes Qt build the
    // interface of this widget for good.
    installAccessibleControls();
    setObjectName(QStringLiteral("strip-readout"));
    setToolTip(kReadoutHelp);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(kReadoutAccessibleDescription);
    badge_->setObjectName(QStringLiteral("strip-fader-midi-badge"));
}

QStringList StripReadoutWidget::accessibleActions() const {
    return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
}

void StripReadoutWidget::doAccessibleAction(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction() && onClick) onClick();
    // The menu is anchored at the widget's bottom-left corner in screen coordinates, as there is
    // no pointer position to use.
    if (name == QAccessibleActionInterface::showMenuAction()) openFadeMenu(mapToGlobal(rect().bottomLeft()), MenuOpening::Keyboard);
}

void StripReadoutWidget::set(const QString& text, const StripLook& look, std::optional<MIDIStatusBadge> badge) {
    text_ = text;
    look_ = look;
    badge_->setBadge(badge.value_or(MIDIStatusBadge{}));
    // The badge is placed before the repaint because paintEvent reads its position to find where
    // the text must stop.
    relayout();
    update();
}

void StripReadoutWidget::resizeEvent(QResizeEvent*) { relayout(); }

void StripReadoutWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Firing on release, and only inside the widget, lets a press dragged off the readout cancel,
    // as a button does.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
}

void StripReadoutWidget::keyPressEvent(QKeyEvent* event) {
    // Keys other than the activation keys reach QWidget's own handling.
    if (!isActivationKey(*event)) return QWidget::keyPressEvent(event);
    if (onClick) onClick();
}


void StripReadoutWidget::contextMenuEvent(QContextMenuEvent* event) {
    openFadeMenu(event->globalPos(), menuOpening(*event));
    // Accepted so that the event stops here and no parent opens a menu of its own.
    event->accept();
}

void StripReadoutWidget::openFadeMenu(QPoint globalPos, MenuOpening opening) {
    // fadeMenu builds a fresh model at each opening, so the menu shows the fades as they are at
    // that moment.
    if (fadeMenu) execMenu(fadeMenu(), this, globalPos, opening);
}

void StripReadoutWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette p = themes_.palette();
    // The outline is centred on the edge of the box, half of it inside the widget.
    const double inset = R::kOutlineWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QPainterPath shape = halfRoundedRect(box, ConsoleMetrics::Strip::kCornerRadius, /*top*/ true);
    // The opacity applies to the fill only; it is reset before the stroke so that the outline
    // stays opaque.
    painter.setOpacity(look_.lcdOpacity);
    painter.fillPath(shape, p.lcd);
    painter.setOpacity(1);
    painter.strokePath(shape, QPen(p.hair, R::kOutlineWidth));

    const QFont font = monoFont(R::kFontSize, look_.readoutSemibold ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF metrics(font);
    // The text ends before the badge and its spacing when the badge shows, else at the right
    // padding; longer text is elided with an ellipsis.
    const double right = badge_->isVisible() ? badge_->x() - R::kSpacing : width() - R::kPadding;
    const QString shown = metrics.elidedText(text_, Qt::ElideRight, right - R::kPadding);
    // Centres the glyphs vertically: with height 20, ascent 10 and descent 3 the baseline sits at
    // 10 + 3.5 = 13.5.
    const double baseline = height() / 2.0 + (metrics.ascent() - metrics.descent()) / 2;
    painter.setFont(font);
    painter.setPen(look_.readoutColor);
    painter.drawText(QPointF(R::kPadding, baseline), shown);
    if (look_.readoutStruck) {
        // Rounding to a pixel row and adding 0.5 centres the 1-pixel line on that row so it draws
        // sharp; the line spans only the elided text.
        const double y = std::round(height() / 2.0) + 0.5;
        painter.setPen(QPen(look_.strikeColor, 1));
        painter.drawLine(QPointF(R::kPadding, y), QPointF(R::kPadding + metrics.horizontalAdvance(shown), y));
    }
    if (showsFocusRing(*this)) {
        // Clipped to the box's shape so that the ring follows its outline.
        painter.setClipPath(shape);
        paintFocusRing(painter, rect(), 0, focusRing(themes_.current()));
    }
}

void StripReadoutWidget::relayout() {
    const QSize hint = badge_->sizeHint();
    // Example: width 80, padding 4 and a 16×10 badge hint in a readout 20 high put the badge at x
    // 60, y 5.
    badge_->setGeometry(width() - R::kPadding - hint.width(), (height() - hint.height()) / 2, hint.width(),
                        hint.height());
}

}  // namespace quellor
