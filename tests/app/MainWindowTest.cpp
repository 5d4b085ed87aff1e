// The main window and its view, offscreen: size and placement, the sheets the requests open, the
// sidebar and the split handle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "FakeSessionEngine.h"
#include "TestEnvironment.h"
#include "app/MainWindowController.h"
#include "app/MainWindowView.h"
#include "app/NoticeBannersWidget.h"
#include "app/SplitHandleWidget.h"
#include "setups/SessionManager.h"
#include "ui/style/InlineBannerWidget.h"
#include "ui/style/PromptSheetView.h"
#include "ui/style/WindowPlacement.h"

using namespace quellor;

// Fixture for the main window offscreen: a fake engine with one device, setups stored in a
// temporary folder, and a controller built only on first use, so a test can change the defaults
// before any window exists.
class MainWindowTest : public test::QuellorTest {
protected:
    // Device 7 is both the only device and the default one; the setups file lives in the fixture's
    // own temporary folder, so no two tests share setups.
    MainWindowTest() {
        engine.devices = {{7, "USB-1"}};
        engine.defaultDeviceID = 7;
        sessions = std::make_unique<SessionManager>(engine, MixSessionStore(dir.filePath("sessions.json")));
    }
    // The builder runs only when the controller makes its window, and it fills `view` as it does
    // so: `view` is read only after show() or toggle(). After controller_.reset() the next call
    // builds a new controller that reads the saved frame again.
    MainWindowController& controller() {
        if (!controller_)
            controller_ = std::make_unique<MainWindowController>(
                defaults(), MainWindowController::Builders{[this] {
                                                               view = new MainWindowView(*sessions, defaults(), themes, notifier);
                                                               return static_cast<QWidget*>(view);
                                                           },
                                                           {}});
        return *controller_;
    }
    // Requests go through the same notifier the view was built with, so they reach the view as the
    // application's own would.
    void post(AppNotification n) { notifier.post(n); }

    QTemporaryDir dir;
    test::FakeSessionEngine engine;
    std::unique_ptr<SessionManager> sessions;
    ThemeController themes{defaults()};
    AppNotifier notifier;
    MainWindowView* view = nullptr;
    // Declared last, so it is destroyed first, before the notifier, themes and setups that the
    // view it built refers to.
    std::unique_ptr<MainWindowController> controller_;
};

TEST_F(MainWindowTest, OpensInsideItsScreenAtItsSizeOrTheSavedOne) {
    // The offscreen screen is 800 x 600: the default size and a larger saved one are cut to it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // `saved` is the frame key's text, "x y width height"; `content` is the view's size before it
    // is cut to the room; `place` is the window's position, or none when the window is centred.
    struct Case {
        QString saved;
        QSize content;  // within the screen, less the room left for a frame and the menu bar
        std::optional<QPoint> place;
    };
    // 700 x 500 widens to the 760 minimum; 600 x 420 rises to 760 x 460; 3000 x 2000 is kept and
    // cut to the room; x -300 moves to 0; an origin off the screen keeps the size but is centred;
    // an overflowing origin or junk falls back to 1180 x 900, centred.
    const Case cases[] = {{"", {1180, 900}, {}},
                          {"10 20 700 500", {760, 500}, QPoint(10, 20)},
                          {"30 40 600 420", {760, 460}, QPoint(30, 40)},
                          {"0 0 3000 2000", {3000, 2000}, QPoint(0, 0)},
                          {"-300 0 700 500", {760, 500}, QPoint(0, 0)},
                          {"5000 5000 700 500", {760, 500}, {}},
                          {"2147483647 2147483647 100 100", {1180, 900}, {}},
                          {"junk", {1180, 900}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.saved));
        controller_.reset();
        // An empty case means no saved frame at all, not an empty one.
        if (c.saved.isEmpty()) defaults().remove(MainWindowController::kFrameKey);
        else defaults().setString(MainWindowController::kFrameKey, c.saved);
        controller().show();
        QMainWindow* window = controller().window();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), "Quellor");
        const int menuBar = window->menuBar()->sizeHint().height();
        // The room is the available screen less the frame allowance on each side and the menu
        // bar's height.
        const QSize room(screen.width() - kFrameAllowance.left() - kFrameAllowance.right(),
                         screen.height() - kFrameAllowance.top() - kFrameAllowance.bottom() - menuBar);
        // boundedTo keeps the smaller of each dimension, so any size larger than the room ends up
        // as the room.
        EXPECT_EQ(view->size(), c.content.boundedTo(room));
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << window->frameGeometry().x() << " " << window->frameGeometry().y();
        // Centring is checked only horizontally, within 2 pixels to allow for rounding.
        if (c.place) EXPECT_EQ(window->pos(), *c.place);
        else EXPECT_LE(std::abs(window->geometry().center().x() - screen.center().x()), 2);
        // The minimum of 760 x 460 is cut to the room too, so a small screen never asks for more
        // than fits.
        EXPECT_EQ(view->minimumSize(), QSize(760, 460).boundedTo(room));
    }
}

// Closing only hides the window: show() brings back the same QMainWindow, and the sheet state
// survives the close.
TEST_F(MainWindowTest, ClosingHidesTheSameWindowAndItsSheetsSurvive) {
    controller().show();
    QMainWindow* window = controller().window();
    post(AppNotification::ShowSettings);
    EXPECT_TRUE(view->settingsSheet()->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
    controller().show();
    EXPECT_EQ(controller().window(), window);
    // The view's sheet state is checked, not the sheet's visibility.
    EXPECT_TRUE(view->sheets().showSettings);
}

TEST_F(MainWindowTest, ToggleClosesTheFocusedWindowAndOtherwiseShowsIt) {
    controller().toggle();  // no window yet: created and shown
    QMainWindow* window = controller().window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The toggle's "focused" branch needs an active window; setting it directly makes that state
    // certain before the next toggle.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(window->isActiveWindow());
    controller().toggle();
    EXPECT_FALSE(window->isVisible());
    controller().toggle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller().window(), window);
}

TEST_F(MainWindowTest, RequestsOpenThePromptsAndOKNamesTheSetup) {
    controller().show();
    post(AppNotification::RenameSetup);
    PromptSheetView* prompt = view->promptSheet();
    ASSERT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->title(), "Rename setup");
    // The rename prompt starts from the current setup's name.
    EXPECT_EQ(prompt->text(), sessions->currentSession()->name);
    // The same prompt object is retitled and emptied; no second prompt opens.
    post(AppNotification::NewSetup);  // replaces the rename prompt
    EXPECT_EQ(prompt->title(), "New setup");
    EXPECT_EQ(prompt->text(), "");
    QTest::keyClicks(prompt->field(), "Evening");
    // Return confirms: the prompt closes, the view's setupPrompt is cleared, and the current setup
    // is then named "Evening".
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_FALSE(view->sheets().setupPrompt);
    EXPECT_EQ(sessions->currentSession()->name, "Evening");

    post(AppNotification::ShowSettings);
    post(AppNotification::RenameSetup);
    // One DismissSheets closes both the prompt and the settings sheet.
    post(AppNotification::DismissSheets);
    EXPECT_FALSE(prompt->isVisible());
    EXPECT_FALSE(view->settingsSheet()->isVisible());
}

TEST_F(MainWindowTest, ThemeChangeRepaintsAndKeepsAnOpenSheet) {
    controller().show();
    post(AppNotification::ShowSettings);
    themes.choose(ThemeMode::Daylight);
    EXPECT_TRUE(view->settingsSheet()->isVisible());
    // grab() renders the view offscreen; the pixels 10 in from the bottom corners lie in the
    // sources column on the left and the console on the right.
    QImage image = view->grab().toImage();
    const Palette day = palette(ThemeMode::Daylight);
    EXPECT_EQ(image.pixelColor(10, image.height() - 10), day.panel);                 // sources column
    EXPECT_EQ(image.pixelColor(image.width() - 10, image.height() - 10), day.void_);  // console column
}

TEST_F(MainWindowTest, TheHandleDragsTheColumnWithinItsRangeAndResizingNeverStoresIt) {
    // With no stored width the column uses 344; at 1600 wide, 27 % is 432, so the whole 344 fits.
    defaults().remove(MainWindowView::kLeftWidthKey);
    controller().show();
    controller().window()->resize(1600, 1000);
    // Resizing the window must not write the width: only a drag stores it.
    EXPECT_FALSE(defaults().contains(MainWindowView::kLeftWidthKey));
    EXPECT_NEAR(view->sourcesWidth(), 344, 1e-9);
    auto* handle = view->findChild<SplitHandleWidget*>();
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->width(), 9);
    // The handle is 9 wide, so x 4 is its middle.
    const QPoint grip(4, 100);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // A move built by hand with the left button held, so the handle sees a drag in progress; 344 +
    // 1000 clamps to 520, and the width is stored at once.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(1000, 0)), handle->mapToGlobal(QPointF(grip + QPoint(1000, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    EXPECT_EQ(defaults().doubleOr(MainWindowView::kLeftWidthKey, 0), 520);
    // Only the global position moves left here, the local one is back at the grip: 344 - 1000
    // clamping to 300 shows the drag follows the global position, measured from where it began.
    QMouseEvent left(QEvent::MouseMove, QPointF(grip), handle->mapToGlobal(QPointF(grip - QPoint(1000, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(handle, &left);
    EXPECT_EQ(defaults().doubleOr(MainWindowView::kLeftWidthKey, 0), 300);

    // Hiding slides the column out over 0.2 s, the console following its edge; showing slides it back.
    QWidget* console = view->findChild<QWidget*>("console-column");
    QWidget* sources = view->findChild<QWidget*>("sources-column");
    const int shownX = console->geometry().x();
    // Setting the key starts the slide; 0.1 s is halfway through its 0.2 s.
    defaults().setBool(MainWindowView::kSidebarHiddenKey, true);
    advance(0.1);
    EXPECT_TRUE(sources->isVisible());
    EXPECT_GT(console->geometry().x(), 0);
    EXPECT_LT(console->geometry().x(), shownX);
    EXPECT_FALSE(handle->isVisible()) << "no dragging of a column on the move";
    // 0.1 + 0.15 s is past the slide's end: the column is hidden and the console has reached x 0.
    advance(0.15);
    EXPECT_FALSE(handle->isVisible());
    EXPECT_FALSE(sources->isVisible());
    EXPECT_EQ(console->geometry().x(), 0);
    defaults().setBool(MainWindowView::kSidebarHiddenKey, false);
    // 0.25 s is more than the 0.2 s the slide back takes; the handle shows again only at its end.
    advance(0.25);
    EXPECT_TRUE(sources->isVisible() && handle->isVisible());
    EXPECT_EQ(console->geometry().x(), shownX);
}

// The notices run across the top of the window, one under the other and each whole, both columns
// level under them, whether the sources column shows or not; each one's OK takes it away.
TEST_F(MainWindowTest, NoticesStackWholeAcrossTheTopUntilTheyAreDismissed) {
    UserNotices notices;
    controller().show();
    // The notices model is given before any are posted, so the banners follow each change.
    view->setNotices(notices);
    auto* sourcesContent = new QWidget;
    view->setSourcesContent(sourcesContent);
    auto* consoleContent = new QWidget;
    // Only the second widget given is tracked: its place under the top bar is checked at the end.
    view->setConsoleContent(new QWidget, consoleContent);
    QWidget* sources = view->findChild<QWidget*>("sources-column");
    QWidget* console = view->findChild<QWidget*>("console-column");
    auto banners = [&] { return view->noticeBanners()->banners(); };
    EXPECT_TRUE(banners().empty());
    // With no notices both columns start at the window's top.
    EXPECT_EQ(sources->y(), 0);
    EXPECT_EQ(console->y(), 0);

    // Three at once, as when the settings and the setups cannot be saved and a take is cut short.
    notices.settingsSaveFailing(true, "/home/me/.config/Quellor/defaults.json: No space left on device");
    notices.setupsSaveFailing(true, "/home/me/.local/share/Quellor/sessions.json: No space left on device");
    notices.recordingCutShort("/home/me/Music/Quellor/Quellor 2024-05-01 10-00-00.wav", 125.2);
    ASSERT_EQ(banners().size(), 3);
    // Lets the banners area lay out its three banners before their geometry is read.
    QApplication::processEvents();
    auto* first = qobject_cast<InlineBannerWidget*>(banners()[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), "Your settings cannot be saved");
    const QRect area = view->noticeBanners()->geometry();
    // 8 from the top and 8 from each side, as the width less 16 shows.
    EXPECT_EQ(area.top(), 8);
    EXPECT_EQ(area.width(), view->width() - 16);
    // Starts at -1 so that the first banner passes at y 0.
    int bottom = -1;
    for (QWidget* banner : banners()) {
        SCOPED_TRACE(qobject_cast<InlineBannerWidget*>(banner)->title().toStdString());
        EXPECT_TRUE(banner->isVisible());
        EXPECT_GT(banner->y(), bottom) << "under the one before, not over it";
        bottom = banner->geometry().bottom();
        // Whole: as high as its texts need at its width.
        EXPECT_GE(banner->height(), banner->heightForWidth(banner->width()));
    }
    EXPECT_LE(bottom, area.height() - 1) << "the last one is not clipped";
    // Both columns start level under the notices.
    EXPECT_EQ(sources->y(), console->y());
    EXPECT_GE(sources->y(), area.bottom());

    defaults().setBool(MainWindowView::kSidebarHiddenKey, true);
    // 0.3 s is past the 0.2 s slide; hiding the column does not move the notices.
    advance(0.3);
    EXPECT_EQ(view->noticeBanners()->geometry(), area);
    EXPECT_GE(console->y(), area.bottom());

    // Each OK removes the first banner; the loop ends only when every one has gone.
    while (!banners().empty()) {
        QTest::mouseClick(qobject_cast<InlineBannerWidget*>(banners()[0])->button(), Qt::LeftButton);
        QApplication::processEvents();
    }
    EXPECT_TRUE(notices.notices().empty());
    EXPECT_FALSE(view->noticeBanners()->isVisible());
    EXPECT_EQ(console->y(), 0);
    // The console content sits under the top bar and its one-pixel line.
    EXPECT_EQ(consoleContent->y(), MainWindowView::kTopBarHeight + 1);
}
