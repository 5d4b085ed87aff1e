#pragma once
// One segment of the theme picker (ThemeSwitchWidget): the glyph of its theme, tinted while that
// theme is the controller's; a click asks the controller for it. A screen reader takes it for a
// radio button, checked while its theme is in force.
//
// Threads: main thread only.
#include <QAbstractButton>

#include "ui/style/AccessibleControl.h"
#include "ui/style/StyleMetrics.h"
#include "ui/style/ThemeController.h"

namespace quellor {

// Paints the glyph of `mode` into `rect` (square), scaled from a 24-unit grid.
void paintThemeGlyph(QPainter& painter, const QRectF& rect, ThemeMode mode, const QColor& color);

class ThemeSegmentWidget : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr int kWidth = StyleMetrics::ThemeSwitch::kSegmentWidth;
    static constexpr int kHeight = StyleMetrics::ThemeSwitch::kSegmentHeight;
    static constexpr int kGlyphSize = StyleMetrics::ThemeSwitch::kGlyphSize;

    ThemeSegmentWidget(ThemeMode mode, ThemeController& themes, QWidget* parent = nullptr);
    ThemeMode mode() const { return mode_; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    void addAccessibleStates(QAccessible::State& state) const override;
    QStringList accessibleActions() const override { return {QAccessibleActionInterface::pressAction()}; }
    void doAccessibleAction(const QString& name) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ThemeMode mode_;
    ThemeController& themes_;
};

}  // namespace quellor
