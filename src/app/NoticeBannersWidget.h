#pragma once
// The notices of UserNotices as banners, one under the other, each in the warning yellow with "OK"
// to dismiss it, each whole: its detail wraps to as many lines as it needs. Hidden while there is
// nothing to tell. The main window places it across its top; when the notices need more height than
// the window gives them, they scroll.
//
// Threads: main thread only.
#include <QWidget>

#include "app/UserNotices.h"

class QScrollArea;
class QVBoxLayout;

namespace quellor {

class ThemeController;

class NoticeBannersWidget : public QWidget {
    Q_OBJECT
public:
    NoticeBannersWidget(UserNotices& notices, ThemeController& themes, QWidget* parent = nullptr);

    // The height every banner needs, whole, at `width` (0 when there is nothing to show).
    int heightFor(int width) const;
    // The banners, oldest first.
    QList<QWidget*> banners() const;

signals:
    // The height the banners need changed: the owner lays them out again.
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // The banners' height at a width, the spacing between them included.
    int bannersHeight(int width) const;

    UserNotices& notices_;
    ThemeController& themes_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
};

}  // namespace quellor
