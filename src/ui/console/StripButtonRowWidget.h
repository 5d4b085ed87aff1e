#pragma once
// The row of a console strip's CUE, SOLO and MUTE buttons (StripButtonWidget). It lays them out
// across its width: 3 points in from each end and 3 apart, CUE at most 22 points wide, SOLO and
// MUTE sharing what is left; the buttons are centred in its height.
//
// Threads: main thread only.

#include <QWidget>
#include <array>
#include <vector>

#include "ui/console/StripButtonWidget.h"
#include "ui/console/StripButtons.h"

namespace quellor {

class ThemeController;

class StripButtonRowWidget : public QWidget {
    Q_OBJECT
public:
    StripButtonRowWidget(ThemeController& themes, QWidget* parent = nullptr);

    // The buttons the strip's model offers, in the order CUE, SOLO, MUTE.
    void setButtons(const std::vector<StripButton>& faces);
    StripButtonWidget* button(StripButton::Role role) const { return buttons_[std::size_t(role)]; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void relayout();

    std::array<StripButtonWidget*, 3> buttons_{};
    std::vector<StripButton> faces_;
};

}  // namespace quellor
