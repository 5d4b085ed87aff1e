#pragma once
// The segmented control of the settings pages, painted in the theme's colours: a joined row of
// exclusive segments, the chosen one filled with the brand colour. A screen reader reads it as what
// it does: a list of page tabs (the settings' tabs), or a group of radio buttons (one choice).
//
// Threads: main thread only.
#include <QPushButton>
#include <QWidget>

#include "ui/style/AccessibleControl.h"

class QButtonGroup;
class QHBoxLayout;

namespace quellor {

class ThemeController;

class SegmentedControlWidget : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    enum class Kind { Tabs, Choice };
    SegmentedControlWidget(ThemeController& themes, Kind kind, QWidget* parent = nullptr);

    QAccessible::Role accessibleRole() const override;

    // Appends a checkable segment; its id in group() is its position.
    QPushButton* addSegment(const QString& title, const QString& objectName);
    QButtonGroup* group() const { return group_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ThemeController& themes_;
    Kind kind_;
    QHBoxLayout* row_;
    QButtonGroup* group_;
};

}  // namespace quellor
