#include "ui/settings/SettingsWindowView.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/settings/SegmentedControlWidget.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/style/QtPalette.h"
#include "ui/style/ThemeController.h"
#include "ui/style/WindowPlacement.h"

namespace quellor {

namespace {

// The page as the scroll view holds it: padded on every side, full width, leading edge; a page whose
// lists reach `sideOutset` into the padding at the sides is given that room.
QWidget* paddedPage(QWidget* page, int sideOutset) {
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(holder);
    constexpr int padding = SettingsMetrics::Window::kPagePadding;
    layout->setContentsMargins(padding - sideOutset, padding, padding - sideOutset, padding);
    layout->addWidget(page);
    return holder;
}

}  // namespace

SettingsWindowView::SettingsWindowView(ThemeController& themes, QWidget* parent) : QDialog(parent), themes_(themes) {
    setObjectName(QStringLiteral("settings-sheet"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(SettingsMetrics::Window::kWidth, SettingsMetrics::Window::kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    constexpr int padding = SettingsMetrics::Window::kTopBarPadding;
    top->setContentsMargins(padding, padding, padding, padding);
    auto* segments = new SegmentedControlWidget(themes, SegmentedControlWidget::Kind::Tabs, this);
    segments->setObjectName(QStringLiteral("settings-tabs"));
    segments->setAccessibleName(QStringLiteral("Settings pages"));
    segments->setMaximumWidth(SettingsMetrics::Window::kTabBarMaxWidth);
    for (SettingsTab tab : kAllSettingsTabs)
        segments->addSegment(tabLabel(tab), QStringLiteral("settings-tab-") + tabLabel(tab).toLower());
    tabs_ = segments->group();
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("settings-close"));
    done->setAutoDefault(false);
    top->addWidget(segments);
    top->addStretch(1);
    top->addWidget(done);
    column->addLayout(top);
    column->addWidget(makeDivider(themes, this));

    stack_ = new QStackedWidget(this);
    for (SettingsTab tab : kAllSettingsTabs) {
        auto* scroll = new QScrollArea(stack_);
        scroll->setObjectName(QStringLiteral("settings-scroll-") + tabLabel(tab).toLower());
        scroll->setFrameShape(QFrame::NoFrame);
        // Tab goes from control to control (the scroll view follows the focus), not to the view.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scrolls_[std::size_t(tabIndex(tab))] = scroll;
        stack_->addWidget(scroll);
        auto* placeholder = new QWidget;
        placeholder->setObjectName(QStringLiteral("settings-placeholder-") + tabLabel(tab).toLower());
        setPage(tab, placeholder);
    }
    column->addWidget(stack_, 1);

    connect(tabs_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id >= 0 && id < int(kAllSettingsTabs.size())) selectTab(kAllSettingsTabs[std::size_t(id)]);
    });
    connect(done, &QPushButton::clicked, this, &SettingsWindowView::closeRequested);
    // Shortcuts of the window, not keys of the focused control: a control that takes Ctrl+Tab for
    // itself (a combo box does) would keep it from the window. Ctrl+Shift+Tab comes as Backtab on
    // X11, as Shift+Tab elsewhere; where a keyboard map offers a press as both, Qt finds the two
    // shortcuts ambiguous and hands the press to one of them as such, which steps back all the same.
    const std::pair<QKeySequence, int> steps[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                                                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1}};
    for (const auto& [keys, step] : steps) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { stepPage(step); });
        connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, step = step] { stepPage(step); });
    }
    connect(&themes_, &ThemeController::themeChanged, this, &SettingsWindowView::applyTheme);
    applyTheme();
    selectTab(SettingsTab::General);
}

void SettingsWindowView::setPage(SettingsTab tab, QWidget* page, int sideOutset) {
    QScrollArea* scroll = scrolls_[std::size_t(tabIndex(tab))];
    delete scroll->takeWidget();
    scroll->setWidget(paddedPage(page, sideOutset));
}

QWidget* SettingsWindowView::page(SettingsTab tab) const {
    QWidget* holder = scrolls_[std::size_t(tabIndex(tab))]->widget();
    if (!holder || !holder->layout() || !holder->layout()->itemAt(0)) return nullptr;
    return holder->layout()->itemAt(0)->widget();
}

QPushButton* SettingsWindowView::tabButton(SettingsTab tab) const {
    return static_cast<QPushButton*>(tabs_->button(tabIndex(tab)));
}

void SettingsWindowView::selectTab(SettingsTab tab) {
    current_ = tab;
    tabButton(tab)->setChecked(true);
    stack_->setCurrentIndex(tabIndex(tab));
}

void SettingsWindowView::present() {
    selectTab(SettingsTab::General);
    // As high as the screen under the main window holds, frame and all, up to its own height.
    using W = SettingsMetrics::Window;
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const WindowFit fit = fitWindow(screen->availableGeometry(), QSize(W::kWidth, W::kHeight), QSize(W::kWidth, W::kHeight),
                                        kFrameAllowance);
        setFixedSize(W::kWidth, fit.size.height());
    }
    // Shown again, a window asks for its last client position with the gravity of a frame position,
    // and a reparenting window manager puts the frame there: the panel would come back a title bar
    // lower each time. Asking for the frame's own position puts it back where it was.
    // A place on a screen that has gone since (unplugged) is dropped for the usual one over the
    // main window.
    if (framePosition_ && QGuiApplication::screenAt(*framePosition_ + QPoint(width() / 2, 1))) move(*framePosition_);
    open();
}

void SettingsWindowView::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) framePosition_ = pos();
    QDialog::hideEvent(event);
}

void SettingsWindowView::reject() { emit closeRequested(); }

void SettingsWindowView::stepPage(int step) {
    const int count = int(kAllSettingsTabs.size());
    const SettingsTab tab = kAllSettingsTabs[std::size_t((tabIndex(current_) + count + step) % count)];
    // The focus goes to the new page's tab before the old page hides: hiding the control that has
    // the focus would hand it on to a control of its own choosing first, and a screen reader would
    // announce that one, then the tab.
    tabButton(tab)->setFocus(Qt::TabFocusReason);
    selectTab(tab);
}

void SettingsWindowView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themes_.palette().void_); }

void SettingsWindowView::applyTheme() {
    // The panel's own colours: the theme's background and its brand colour as the accent.
    QPalette p = qtPalette(themes_.current());
    p.setColor(QPalette::Window, themes_.palette().void_);
    p.setColor(QPalette::Highlight, themes_.palette().brand);
    setPalette(p);
    update();
}

}  // namespace quellor
