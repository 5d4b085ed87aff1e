/*
 * Draws a QCheckBox as a rounded track with a round knob and then its title. QCheckBox keeps the
 * checked state and handles clicks and keys, while the colours come from the theme controller at
 * each paint, with a repaint whenever the theme changes.
 */
#include "ui/settings/SwitchToggleWidget.h"

#include <QPainter>

#include "ui/settings/SettingsMetrics.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using Tog = SettingsMetrics::Toggle;

SwitchToggleWidget::SwitchToggleWidget(ThemeController& themes, const QString& title, QWidget* parent)
    : QCheckBox(title, parent), themes_(themes) {
    setCursor(Qt::PointingHandCursor);
    connect(&themes_, &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QSize SwitchToggleWidget::sizeHint() const {
    const QFontMetrics m = fontMetrics();
    // Width is the track, the gap, the title's advance and 2 more; height is the taller of track
    // and text, plus 4.
    return {Tog::kTrackWidth + Tog::kGap + m.horizontalAdvance(text()) + 2, std::max(Tog::kTrackHeight, m.height()) + 4};
}

// The whole widget counts as a hit, title and blank space included.
bool SwitchToggleWidget::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void SwitchToggleWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette colours = themes_.palette();
    // A disabled toggle dims everything it draws to 45 %, title included.
    if (!isEnabled()) p.setOpacity(0.45);
    // Starting at x 0.5 puts the 1-pixel hair stroke on whole pixels. The track is centred
    // vertically.
    const QRectF track(0.5, (height() - Tog::kTrackHeight) / 2.0, Tog::kTrackWidth, Tog::kTrackHeight);
    const double r = Tog::kTrackHeight / 2.0;
    p.setPen(isChecked() ? Qt::NoPen : QPen(colours.hair, 1));
    p.setBrush(isChecked() ? colours.brand : colours.elevated);
    p.drawRoundedRect(track, r, r);
    // The knob keeps 2 px of track around it: its diameter is the track height less 4, and it sits
    // at the left end when off and the right end when on.
    const double knob = Tog::kTrackHeight - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(Qt::white) : colours.textSecondary);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (showsFocusRing(*this)) {
        // Just outside the track: the halo on its edge, the line beyond it.
        const double out = kFocusRingWidth + kFocusHaloWidth;
        paintFocusRing(p, track.adjusted(-out, -out, out, out), r + out, focusRing(themes_.current()));
    }
    // The title takes the widget palette's text colour, not the theme palette's.
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(Tog::kTrackWidth + Tog::kGap, 0, width() - Tog::kTrackWidth - Tog::kGap, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace quellor
