#pragma once
// The settings panel: a fixed 560 by 640 window with a row of tabs (General, Devices, Audio, iOS)
// and "Done" at the top, and the selected tab's page below in a scroll view; on a screen too low for
// it (1920 x 1080 at scale 2) it is as high as the screen holds, and the pages scroll. Every control
// on the pages acts at once; there is no apply step. Every page is padded alike.
//
// The pages come from their owners through setPage(); until a page is given its tab shows an empty
// placeholder. Each presentation starts on General, where the panel last stood. Ctrl+Tab and
// Ctrl+Shift+Tab go to the next and the previous page, round the end, as in Qt's tab widgets, from
// whichever control has the focus, and the focus moves once, to the page's tab. "Done" and Escape ask the presenter to close the panel through
// closeRequested; the presenter owns the panel and hides it.
//
// Threads: main thread only.
#include <QDialog>
#include <QPoint>
#include <array>
#include <optional>

#include "ui/settings/SettingsTab.h"

class QButtonGroup;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace quellor {

class ThemeController;

class SettingsWindowView : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindowView(ThemeController& themes, QWidget* parent = nullptr);

    // Shows `page` (taken over) as the content of `tab`; the page it replaces is deleted. A page
    // whose lists reach `sideOutset` into the padding at its sides (their highlighted rows) gets
    // that much less of it.
    void setPage(SettingsTab tab, QWidget* page, int sideOutset = 0);
    QWidget* page(SettingsTab tab) const;

    SettingsTab currentTab() const { return current_; }
    void selectTab(SettingsTab tab);
    QPushButton* tabButton(SettingsTab tab) const;
    // Selects General and opens the panel.
    void present();

signals:
    // "Done" or Escape.
    void closeRequested();

protected:
    void reject() override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void applyTheme();
    // To the next page (1) or the previous one (-1), round the end, with the focus on its tab.
    void stepPage(int step);

    ThemeController& themes_;
    SettingsTab current_ = SettingsTab::General;
    QButtonGroup* tabs_;
    QStackedWidget* stack_;
    std::array<QScrollArea*, kAllSettingsTabs.size()> scrolls_{};
    // Where the frame stood when the panel last closed.
    std::optional<QPoint> framePosition_;
};

}  // namespace quellor
