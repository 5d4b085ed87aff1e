#pragma once
// One segment of the segmented control: a checkable button, transparent unless chosen, where it is
// a brand-coloured pill inside the control's row. A screen reader takes it for a page tab (selected
// while chosen) or a radio button (checked while chosen), as its control says.
//
// Threads: main thread only. The theme controller must outlive the segment.
#include <QPushButton>

#include "ui/style/AccessibleControl.h"

namespace quellor {

class ThemeController;

class SegmentWidget : public QPushButton, public AccessibleControl {
    Q_OBJECT
public:
    // `role`: QAccessible::PageTab or QAccessible::RadioButton.
    SegmentWidget(ThemeController& themes, const QString& title, QAccessible::Role role, QWidget* parent);

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return role_; }
    void addAccessibleStates(QAccessible::State& state) const override;
    QStringList accessibleActions() const override;
    void doAccessibleAction(const QString& name) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ThemeController& themes_;
    QAccessible::Role role_;
};

}  // namespace quellor
