/*
 * Builds the main window's content widgets once and places them only through relayout(), which
 * applies mainWindowFrames to the current size, the stored column width and sidebarShown_.
 * UserDefaults changes drive both the column width (an immediate relayout) and the sidebar slide
 * (a 60 Hz task that eases sidebarShown_ from its current value). Notifications update SheetState,
 * and applySheets then shows or hides the settings panel and the naming prompt to match.
 * shownPrompt_ remembers which prompt is on screen, so an unchanged request is not presented
 * twice.
 */
#include "app/MainWindowView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/GeneralSettingsWiring.h"
#include "app/NoticeBannersWidget.h"
#include "app/PalettePanelWidget.h"
#include "app/SetupFilePanels.h"
#include "app/SplitHandleWidget.h"
#include "setups/SessionManager.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/SettingsWindowView.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/PromptSheetView.h"

namespace quellor {

MainWindowView::MainWindowView(SessionManager& sessions, UserDefaults& defaults, ThemeController& themes,
                               AppNotifier& notifier, AppActions* actions, QWidget* parent)
    : QWidget(parent), sessions_(sessions), defaults_(defaults), themes_(themes) {
    setObjectName(QStringLiteral("main-window-view"));
    setAccessibleName(QStringLiteral("Mixer"));
    setAccessibleDescription(QStringLiteral("Tab goes through the sources, the console's top bar, then strip by strip"));
    sources_ = new PalettePanelWidget(themes, &Palette::panel, this);
    sources_->setObjectName(QStringLiteral("sources-column"));
    hairline_ = new PalettePanelWidget(themes, &Palette::hair, this);
    hairline_->setObjectName(QStringLiteral("sources-hairline"));
    console_ = new QWidget(this);
    console_->setObjectName(QStringLiteral("console-column"));
    // The handle reads its width through storedLeftWidth and writes it into the defaults. That
    // write emits UserDefaults::changed, which the handler below turns into a relayout. The handle
    // starts hidden, and relayout decides its visibility.
    handle_ = new SplitHandleWidget(
        SplitHandleWidget::Axis::Vertical,
        {[this] { return storedLeftWidth(); }, [this](double w) { defaults_.setDouble(kLeftWidthKey, w); }},
        ShellMetrics::SourcesColumn::kMinimumWidth, ShellMetrics::SourcesColumn::kMaximumWidth, /*growsAway*/ false,
        /*visible*/ false, this);

    prompt_ = new PromptSheetView(this);
    connect(prompt_, &QDialog::finished, this, [this] {
        // Closing the sheet (OK, Cancel, Escape) ends the request it showed.
        if (shownPrompt_ == sheets_.setupPrompt) sheets_.setupPrompt.reset();
        // Cleared in every case, so a later applySheets that still finds a pending request
        // presents it anew instead of treating it as already shown.
        shownPrompt_.reset();
    });
    settings_ = new SettingsWindowView(themes, this);
    // Without actions there is no General page: general_ stays null and applySheets skips its
    // reload.
    if (actions) {
        general_ = makeGeneralSettingsSection(*actions, defaults_, themes_);
        settings_->setPage(SettingsTab::General, general_);
    }
    // "Done", Escape or the window's close button end the request that showed the panel.
    connect(settings_, &SettingsWindowView::closeRequested, this, [this] {
        sheets_.showSettings = false;
        applySheets();
    });

    // Each notification first changes the sheet state, then applySheets brings the two sheets in
    // line with it.
    connect(&notifier, &AppNotifier::posted, this, [this](AppNotification n) {
        sheets_.handle(n);
        applySheets();
    });
    // The column follows the handle's drag at once: a relayout is cheap and the pointer must not lag.
    connect(&defaults_, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kLeftWidthKey)) relayout();
        if (key == QLatin1String(kSidebarHiddenKey)) slideSidebar();
    });
    // The first state is taken as it stands, without a slide; only later changes to the key
    // animate.
    sidebarShown_ = defaults_.boolOr(kSidebarHiddenKey, false) ? 0 : 1;
    connect(&themes_, &ThemeController::themeChanged, this, &MainWindowView::themeChanged);
    // The first layout runs before any content is given, which relayout allows because it checks
    // each content pointer for null.
    relayout();
}

double MainWindowView::storedLeftWidth() const {
    return defaults_.doubleOr(kLeftWidthKey, ShellMetrics::SourcesColumn::kDefaultWidth);
}

double MainWindowView::sourcesWidth() const { return sourcesColumnWidth(storedLeftWidth(), width()); }

void MainWindowView::resizeEvent(QResizeEvent*) { relayout(); }

void MainWindowView::slideSidebar() {
    // Whoever writes the key (the top bar's toggle, a restored setting), the column slides from
    // where it stands now to its new place.
    const double from = sidebarShown_;
    const double to = defaults_.boolOr(kSidebarHiddenKey, false) ? 0 : 1;
    // Already at the target: any running slide is cancelled and nothing else happens.
    if (from == to) return slide_.cancel();
    const double start = Scheduler::current().now();
    slide_.set(Scheduler::current().every(1.0 / 60, alive_.guard([this, from, to, start] {
        // t passes 1 on the last tick; easeInOut clamps it, and the branch below snaps to exactly
        // 0 or 1, the only value at which the handle is shown again.
        const double t = (Scheduler::current().now() - start) / kSidebarSlideSeconds;
        sidebarShown_ = from + (to - from) * easeInOut(t);
        if (t >= 1) {
            sidebarShown_ = to;
            slide_.cancel();
        }
        relayout();
    })));
}

void MainWindowView::setNotices(UserNotices& notices) {
    // Any earlier banners widget is deleted and replaced; its heightChanged signal moves the
    // columns whenever the notices grow or shrink.
    delete notices_;
    notices_ = new NoticeBannersWidget(notices, themes_, this);
    connect(notices_, &NoticeBannersWidget::heightChanged, this, &MainWindowView::relayout);
    relayout();
}

void MainWindowView::relayout() {
    const MainWindowFrames f = mainWindowFrames(size(), sourcesWidth(), sidebarShown_, [this](int width) {
        // Without banners the height is 0, so mainWindowFrames lays out no notices row.
        return notices_ ? notices_->heightFor(width) : 0;
    });
    // The column, handle and hair line are hidden together, and their geometry is only updated
    // while the column is shown.
    sources_->setVisible(f.sourcesShown);
    handle_->setVisible(f.handleShown);
    hairline_->setVisible(f.sourcesShown);
    if (f.sourcesShown) {
        sources_->setGeometry(f.sources);
        if (sourcesContent_) sourcesContent_->setGeometry(f.sourcesContent);
        // The handle's grip reaches over both neighbours of its slot.
        handle_->setGeometry(handle_->gripGeometry(f.handleSlot, f.sources.height()).translated(0, f.columnsTop));
        hairline_->setGeometry(f.hairline);
        // Raise order: the handle sits above the columns its grip overlaps, and the notices sit
        // above everything.
        handle_->raise();
    }
    console_->setGeometry(f.console);
    if (topBar_) topBar_->setGeometry(f.topBar);
    if (consoleContent_) consoleContent_->setGeometry(f.consoleContent);
    if (notices_) {
        if (f.notices) notices_->setGeometry(*f.notices);
        notices_->raise();
    }
}

void MainWindowView::replaceContent(QWidget*& current, QWidget* container, QWidget* content) {
    delete current;
    current = content;
    if (content) {
        content->setParent(container);
        // A child added to a widget that is already visible stays hidden until shown, so the new
        // content must be shown explicitly.
        content->show();
    }
    relayout();
}

void MainWindowView::setConsoleContent(QWidget* topBar, QWidget* content) {
    // Both widgets go into the console column; relayout places them in its coordinates, the bar
    // over the content.
    replaceContent(topBar_, console_, topBar);
    replaceContent(consoleContent_, console_, content);
}

void MainWindowView::setSourcesContent(QWidget* content) { replaceContent(sourcesContent_, sources_, content); }

// The void_ colour fills everything the columns leave uncovered, such as the margins around the
// notices.
void MainWindowView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themes_.palette().void_); }

std::vector<QWidget*> MainWindowView::tabOrder() const {
    std::vector<QWidget*> order;
    // The cast gives the initializer list a single element type. The order of parts fixes the Tab
    // order.
    for (QWidget* part : {static_cast<QWidget*>(notices_), sourcesContent_, topBar_, consoleContent_}) {
        const std::vector<QWidget*> stops = tabStopsIn(part);
        order.insert(order.end(), stops.begin(), stops.end());
    }
    return order;
}

bool MainWindowView::focusNextPrevChild(bool next) {
    // Falls back to Qt's own focus chain when moveFocusAlong returns false.
    return moveFocusAlong(tabOrder(), next) || QWidget::focusNextPrevChild(next);
}

bool MainWindowView::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        QWidget* current = window()->focusWidget();
        // Nothing focused, or the view itself focused, sends the focus to the first Tab stop. The
        // event is always passed on to QWidget.
        if (!current || current == this) {
            const std::vector<QWidget*> order = tabOrder();
            if (!order.empty()) order.front()->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    return QWidget::event(event);
}

void MainWindowView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Only the focus of the view itself: a control's stays where it is.
    if (QApplication::focusWidget() != this) return;
    const std::vector<QWidget*> order = tabOrder();
    // The original focus reason is passed on to the first stop.
    if (!order.empty()) order.front()->setFocus(event->reason());
}

void MainWindowView::themeChanged() {
    // The handle keeps its bar colour as a value, so it must be told; every other child repaints
    // from the palette through update().
    handle_->setBarColor(themes_.palette().hair);
    // Every view paints from the theme in force; the sheets stay as they are.
    const auto children = findChildren<QWidget*>();
    for (QWidget* w : children) w->update();
    update();
}

void MainWindowView::applySheets() {
    // The General page is reloaded only when the panel goes from hidden to shown, so it opens with
    // current values.
    if (sheets_.showSettings && !settings_->isVisible()) {
        if (general_) general_->reload();
        settings_->present();
    }
    if (!sheets_.showSettings && settings_->isVisible()) settings_->hide();

    // Equal optionals mean the screen already matches the request, so repeated calls change
    // nothing.
    if (sheets_.setupPrompt != shownPrompt_) {
        if (!sheets_.setupPrompt) {
            shownPrompt_.reset();
            prompt_->hide();
            return;
        }
        const SetupPrompt which = *sheets_.setupPrompt;
        std::optional<QString> current;
        // The current session's name, when there is one, seeds the Rename prompt; otherwise it
        // starts empty.
        if (auto session = sessions_.currentSession()) current = session->name;
        PromptText text = promptText(which, current);
        shownPrompt_ = which;
        // The callback captures `which` by value, so the action matches the prompt that was shown
        // even if the request changes later.
        prompt_->present({text.title, text.initial, kSetupNamePlaceholder, [this, which](const QString& name) {
                              if (which == SetupPrompt::Rename) sessions_.renameSetup(name);
                              else sessions_.newSetup(name);
                          }});
    }
}

QDialog* MainWindowView::settingsSheet() const { return settings_; }

// Both file panels are opened over the top-level window.
std::optional<QString> MainWindowView::openSetupPanel() { return openSetupFilePanel(window(), defaults_); }

std::optional<QString> MainWindowView::exportSetupPanel(const QString& suggestedName) {
    return exportSetupFilePanel(window(), defaults_, suggestedName);
}

}  // namespace quellor
