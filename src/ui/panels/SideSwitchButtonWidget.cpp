/*
 * Paints one segment of the side switch by hand. A checked segment gets a rounded quaternary fill,
 * primary ink and a demi-bold word; an unchecked one has no fill and secondary ink. The symbol and
 * word are measured and centred as one group, and a focus ring is drawn over everything when
 * keyboard focus should show.
 */
#include "ui/panels/SideSwitchButtonWidget.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ui/panels/PanelMetrics.h"
#include "ui/panels/PanelParts.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/StandardColors.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeController.h"

namespace quellor {
SideSwitchButtonWidget::SideSwitchButtonWidget(ThemeController& themes, QString symbol, QString label, QWidget* parent)
    : QAbstractButton(parent), themes_(themes), symbol_(std::move(symbol)), label_(std::move(label)) {
    setCheckable(true);
    // Checking one auto-exclusive button unchecks its checked sibling under the same parent, so
    // one switch's buttons must share a parent.
    setAutoExclusive(true);
    setFixedHeight(PanelMetrics::SideSwitch::kSegmentHeight);
    setCursor(Qt::PointingHandCursor);
}

void SideSwitchButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette colors = themes_.palette();
    using Switch = PanelMetrics::SideSwitch;
    if (isChecked())
        fillRounded(painter, rect(), Switch::kSegmentRadius, quaternaryFill(colorScheme(themes_.current())));
    const QColor ink = isChecked() ? colors.textPrimary : colors.textSecondary;
    // The symbol and the word, centred together.
    const QFont font = systemFont(Switch::kLabelFontSize, isChecked() ? QFont::DemiBold : QFont::Normal);
    const double text = QFontMetricsF(font).horizontalAdvance(label_);
    // Example: width 120, symbol 16, spacing 6 and a 40-pixel word give left = (120 - 16 - 6 - 40)
    // / 2 = 29.
    const double left = (width() - Switch::kSymbolSize - Switch::kLabelSpacing - text) / 2.0;
    const QRectF square(left, (height() - Switch::kSymbolSize) / 2.0, Switch::kSymbolSize, Switch::kSymbolSize);
    paintSymbol(painter, square, symbol_, ink);
    painter.setFont(font);
    painter.setPen(ink);
    // One extra pixel of width keeps rounding of the measured advance from clipping the last
    // letter.
    painter.drawText(QRectF(square.right() + Switch::kLabelSpacing, 0, text + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     label_);
    // The ring is painted last so it lies over the fill and the text.
    if (showsFocusRing(*this))
        paintFocusRing(painter, rect(), Switch::kSegmentRadius, focusRing(themes_.current()));
}

}  // namespace quellor
