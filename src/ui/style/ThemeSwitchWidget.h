#pragma once
// The three-segment control that picks the theme: booth, studio, daylight, each shown by its glyph
// (a crescent, a disc, a sun) drawn in code on a 24-unit grid. The selection is always the theme
// controller's theme; choosing a segment goes through the controller, which stores "theme".
//
// Threads: main thread only.
#include <QWidget>
#include <array>

#include "ui/style/StyleMetrics.h"
#include "ui/style/ThemeController.h"
#include "ui/style/ThemeSegmentWidget.h"

namespace quellor {

class ThemeSwitchWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = StyleMetrics::ThemeSwitch::kSpacing;
    static constexpr int kPadding = StyleMetrics::ThemeSwitch::kPadding;

    explicit ThemeSwitchWidget(ThemeController& themes, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    ThemeSegmentWidget* segment(ThemeMode mode) const { return segments_[size_t(mode)]; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow(ThemeMode mode);

    ThemeController& themes_;
    std::array<ThemeSegmentWidget*, 3> segments_{};
};

}  // namespace quellor
