/*
 * A checkable button per theme that paints its theme's glyph and presents itself to assistive
 * technology as a radio button. ThemeController is the only source of which theme is chosen: a
 * click asks it to choose, and both painting and the accessible state read current() each time
 * rather than the button's own checked flag. The checked flag itself is set by
 * ThemeSwitchWidget::follow on themeChanged. paintThemeGlyph is a free function that takes any
 * painter and rect.
 */
#include "ui/style/ThemeSegmentWidget.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/style/KeyboardFocus.h"

namespace quellor {

void paintThemeGlyph(QPainter& painter, const QRectF& rect, ThemeMode mode, const QColor& color) {
    // One grid unit in pixels: a 14-px rect gives s ≈ 0.583, so a 16-unit disc draws about 9.3 px
    // wide. Only the width is read, so a non-square rect is scaled by its width.
    const double s = rect.width() / 24.0;
    auto r = [&](double x, double y, double w, double h) { return QRectF(rect.x() + x * s, rect.y() + y * s, w * s, h * s); };
    auto p = [&](double x, double y) { return QPointF(rect.x() + x * s, rect.y() + y * s); };
    // save and restore leave the caller's pen, brush and render hints as they were after the
    // glyph.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (mode) {
    case ThemeMode::Booth: {
        // The crescent: a disc with the bite of a second disc taken out.
        QPainterPath disc, bite;
        disc.addEllipse(r(5.79, 3.5, 17, 17));
        // The bite disc starts just above the grid and runs past its right edge, so subtracting it
        // leaves the crescent on the disc's lower left.
        bite.addEllipse(r(12.7, -0.1, 18, 18));
        painter.fillPath(disc.subtracted(bite), color);
        break;
    }
    case ThemeMode::Studio:
        // The 2-unit pen reaches one unit past the 16-unit rect, so the filled disc spans units 3
        // to 21.
        painter.setPen(QPen(color, 2 * s));
        painter.setBrush(color);
        painter.drawEllipse(r(4, 4, 16, 16));
        break;
    case ThemeMode::Daylight: {
        painter.setPen(QPen(color, 2 * s));
        painter.setBrush(color);
        painter.drawEllipse(r(8, 8, 8, 8));
        // Round caps extend each ray one unit past its ends, which leaves a gap of about a unit
        // between the rays' inner tips and the central disc's stroked edge.
        QPen rays(color, 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        rays.setMiterLimit(10);
        painter.setPen(rays);
        // Four axis rays run from 2.5 to 5 units in from the edges; the four diagonals are about
        // the same length (1.8 × √2 ≈ 2.5).
        const double lines[8][4] = {{12, 2.5, 12, 5},       {12, 19, 12, 21.5},     {2.5, 12, 5, 12},
                                    {19, 12, 21.5, 12},     {5.3, 5.3, 7.1, 7.1},   {16.9, 16.9, 18.7, 18.7},
                                    {5.3, 18.7, 7.1, 16.9}, {16.9, 7.1, 18.7, 5.3}};
        for (const auto& l : lines) painter.drawLine(p(l[0], l[1]), p(l[2], l[3]));
        break;
    }
    }
    painter.restore();
}

ThemeSegmentWidget::ThemeSegmentWidget(ThemeMode mode, ThemeController& themes, QWidget* parent)
    : QAbstractButton(parent), mode_(mode), themes_(themes) {
    // Before anything that tells assistive technology of a change, which makes Qt build the
    // interface of this widget for good.
    installAccessibleControls();
    setObjectName(QStringLiteral("theme-") + rawValue(mode));
    setAccessibleName(QStringLiteral("Theme: ") + displayName(mode));
    setToolTip(displayName(mode));
    setCheckable(true);
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::ArrowCursor);
    // The checked state mirrors the controller; a click only asks the controller.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // QAbstractButton has already toggled the checked flag before clicked is emitted; this
        // puts it back to the controller's state, so clicking the chosen segment does not uncheck
        // it, and follow checks the new one once the controller reports the change.
        setChecked(themes_.current() == mode_);
        themes_.choose(mode_);
    });
}

void ThemeSegmentWidget::addAccessibleStates(QAccessible::State& state) const {
    state.checkable = true;
    // Read from the controller, so a screen reader hears the theme in force even before follow has
    // run.
    state.checked = themes_.current() == mode_;
}

void ThemeSegmentWidget::doAccessibleAction(const QString& name) {
    // Any action other than press is ignored.
    if (name == QAccessibleActionInterface::pressAction()) click();
}

void ThemeSegmentWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The palette is read on every paint, so a repaint after a theme change picks up the new
    // colours.
    const Palette pal = themes_.palette();
    const bool selected = themes_.current() == mode_;
    if (selected) {
        QColor tint = pal.brand;
        tint.setAlphaF(0.18f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), StyleMetrics::ThemeSwitch::kSegmentCornerRadius,
                                StyleMetrics::ThemeSwitch::kSegmentCornerRadius);
    }
    // Centres the glyph: in a 26 × 24 segment a 14-px glyph starts 6 px in from the left and 5 px
    // down.
    QRectF glyph((width() - kGlyphSize) / 2.0, (height() - kGlyphSize) / 2.0, kGlyphSize, kGlyphSize);
    paintThemeGlyph(painter, glyph, mode_, selected ? pal.brand : pal.textSecondary);
    if (showsFocusRing(*this))
        paintFocusRing(painter, rect(), StyleMetrics::ThemeSwitch::kSegmentCornerRadius, focusRing(themes_.current()));
}

}  // namespace quellor
