/*
 * Builds the picker row of one segment per theme and keeps their checked flags in step with the
 * controller. The constructor syncs the row once through follow, then again on every themeChanged.
 * The widget paints only the framed ground; each segment draws its own tint and glyph over it.
 */
#include "ui/style/ThemeSwitchWidget.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quellor {

ThemeSwitchWidget::ThemeSwitchWidget(ThemeController& themes, QWidget* parent) : QWidget(parent), themes_(themes) {
    setObjectName(QStringLiteral("theme-switch"));
    setAccessibleName(QStringLiteral("Theme"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);
    for (auto mode : kAllThemes) {
        auto* seg = new ThemeSegmentWidget(mode, themes, this);
        // The mode's enum value indexes segments_, which has three slots.
        segments_[size_t(mode)] = seg;
        row->addWidget(seg);
    }
    // With the metrics this fixes the row at 2·2 + 3·26 + 2·2 = 86 by 2·2 + 24 = 28 pixels.
    setFixedSize(sizeHint());
    follow(themes.current());
    connect(&themes, &ThemeController::themeChanged, this, &ThemeSwitchWidget::follow);
}

QSize ThemeSwitchWidget::sizeHint() const {
    return {2 * kPadding + 3 * ThemeSegmentWidget::kWidth + 2 * kSpacing, 2 * kPadding + ThemeSegmentWidget::kHeight};
}

void ThemeSwitchWidget::follow(ThemeMode mode) {
    for (auto* seg : segments_) seg->setChecked(seg->mode() == mode);
    // Repaints the frame, whose colours come from the controller's palette.
    update();
}

void ThemeSwitchWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette pal = themes_.palette();
    using M = StyleMetrics::ThemeSwitch;
    // The line is centred on the frame's edge, so it lies half a line inside the widget.
    const double half = M::kLineWidth / 2;
    // With a 1-px line, half is 0.5, so the stroke stays wholly inside the widget's rect.
    QRectF frame = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(QPen(pal.hair, M::kLineWidth));
    painter.setBrush(pal.elevated);
    painter.drawRoundedRect(frame, M::kCornerRadius, M::kCornerRadius);
}

}  // namespace quellor
