/*
 * A badge widget that keeps the last badge and theme and hides itself when the badge is not shown.
 * It sizes and paints its text from the badge state: a bare bold label while learning, and a
 * padded, tinted chip otherwise.
 */
#include "ui/panels/PanelMIDIBadgeWidget.h"

#include <QPainter>

#include "ui/style/StandardColors.h"
#include "ui/panels/PanelMIDI.h"
#include "ui/panels/PanelMetrics.h"
#include "ui/panels/PanelParts.h"
#include "ui/style/Fonts.h"

namespace quellor {

PanelMIDIBadgeWidget::PanelMIDIBadgeWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("panel-midi-badge"));
    setVisible(false);
}

void PanelMIDIBadgeWidget::setBadge(const MIDIStatusBadge& badge, ThemeMode theme) {
    // Identical updates are skipped, comparing only state, ccNumber and theme, so an unchanged
    // badge causes no relayout or repaint.
    if (badge.state == badge_.state && badge.ccNumber == badge_.ccNumber && theme == theme_) return;
    badge_ = badge;
    theme_ = theme;
    setVisible(badge_.isShown());
    // The text and font depend on the state, so the layout has to ask for sizeHint again.
    updateGeometry();
    update();
}

QString PanelMIDIBadgeWidget::text() const { return panelBadgeText(badge_); }

QFont PanelMIDIBadgeWidget::font() const {
    // Learning uses a larger bold font; every other state uses the smaller medium font.
    return badge_.state == MIDIStatusBadge::State::Learn ? systemFont(10, QFont::Bold) : systemFont(9, QFont::Medium);
}

QSize PanelMIDIBadgeWidget::sizeHint() const {
    const QFontMetrics metrics(font());
    const bool chip = badge_.state == MIDIStatusBadge::State::Mapped;
    const int padX = chip ? PanelMetrics::MIDIBadge::kPaddingX : 0;
    const int padY = chip ? PanelMetrics::MIDIBadge::kPaddingY : 0;
    // A mapped chip adds padding on both sides. For example, "CC 7" measuring 30 pixels gives 30 +
    // 8 + 1 = 39 wide and the font height plus 2 high. The extra pixel is added in every state.
    return {metrics.horizontalAdvance(text()) + 2 * padX + 1, metrics.height() + 2 * padY};
}

void PanelMIDIBadgeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool learning = badge_.state == MIDIStatusBadge::State::Learn;
    const QColor color = badge_.color(theme_, /*onDark*/ false);
    // Only non-learning states get the rounded fill at 15% of the badge colour behind the text.
    if (!learning) fillRounded(painter, rect(), PanelMetrics::MIDIBadge::kRadius, withOpacity(color, 0.15));
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace quellor
