#pragma once
// The permission window's content, painted in the theme's colours; PermissionWindowController shows it and
// closes it. It opens with the focus on the default action ("Open Privacy Settings"); Return presses
// the button that has the focus, and Escape is "Not Now", as in a dialog.
//
// Threads: main thread only.
#include <QWidget>
#include <functional>

#include "app/ShellMetrics.h"
#include "ui/style/AccessibleControl.h"

class QLabel;
class QPushButton;

namespace quellor {

class ThemeController;

// The window's content: headline, explanation, instruction and the two buttons, 420 wide.
// A screen reader takes the window for the dialog it is.
class PermissionWindowView : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }
    static constexpr int kWidth = ShellMetrics::PermissionWindow::kWidth;

    PermissionWindowView(ThemeController& themes, std::function<void()> dismiss, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTheme();

    ThemeController& themes_;
    QPushButton* open_;
    QPushButton* notNow_;
    QLabel* headline_;
    QLabel* explanation_;
    QLabel* instruction_;
};

}  // namespace quellor
