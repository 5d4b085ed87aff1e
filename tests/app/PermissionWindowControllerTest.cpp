// The audio-capture permission window appears once per run and closes itself once the permission
// is there; the banner only reports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "EngineFixture.h"
#include "app/PermissionBannerWidget.h"
#include "app/PermissionTexts.h"
#include "app/PermissionWindowController.h"
#include "app/WarningYellow.h"
#include "ui/style/ThemeController.h"

using namespace quellor;

namespace {

// Fixture: the controller reads `needed` through a lambda, so a test changes the flag and then
// tells the controller with flagChanged(); the controller is null until watch().
class PermissionWindowControllerTest : public test::EngineFixture {
protected:
    // A flag already true when the controller is built shows the window during construction, with
    // no turn of the event loop.
    std::unique_ptr<PermissionWindowController> watch() {
        return std::make_unique<PermissionWindowController>([this] { return needed; }, themes);
    }
    // Writes the flag first, then notifies: the controller handles the change on the next turn and
    // reads the flag as it is by then.
    void set(bool value) {
        needed = value;
        window->flagChanged();
    }
    // window() is null once the window has closed, so this holds only for an existing, visible
    // window.
    bool open() const { return window->window() && window->window()->isVisible(); }
    // Buttons are found by their object names, as the view sets them.
    void click(const char* name) {
        ASSERT_TRUE(window->window());
        auto* button = window->window()->findChild<QPushButton*>(name);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    bool needed = false;
    ThemeController themes{defaults()};
    std::unique_ptr<PermissionWindowController> window;
};

TEST_F(PermissionWindowControllerTest, AFlagAlreadySetShowsTheWindowAtOnceAndGrantingClosesIt) {
    needed = true;
    window = watch();
    ASSERT_TRUE(open()) << "no turn of the event loop is needed";
    QWidget* w = window->window();
    EXPECT_EQ(w->windowTitle(), "Quellor");
    EXPECT_EQ(w->width(), PermissionWindowView::kWidth);
    // No minimize button: the window is answered, not put aside.
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w->findChild<QLabel*>("permission-headline")->text(), "Quellor needs permission to hear your apps");
    EXPECT_EQ(w->findChild<QLabel*>("permission-explanation")->text(),
              "To set an app's volume, Quellor processes that app's audio — so the audio system has to let it "
              "capture what the other apps play. Until it does, the faders will not move anything.\n\nQuellor "
              "does not record or store your audio, and no audio ever leaves this computer.");
    EXPECT_EQ(w->findChild<QLabel*>("permission-instruction")->text(),
              "On PipeWire Quellor may always capture. In a simulated world its file decides: set "
              "\"capturePermission\" to true there, then reopen the app.");
    // Opening the settings is the default button, the one Return presses when the window opens.
    EXPECT_TRUE(w->findChild<QPushButton*>("permission-open-settings")->isDefault());

    set(false);
    EXPECT_TRUE(open()) << "the change is handled on the next turn";
    // One turn of the event loop handles the change, and the window is gone.
    advance(0);
    EXPECT_FALSE(window->window());
}

TEST_F(PermissionWindowControllerTest, NotNowKeepsItAwayForTheRun) {
    window = watch();
    EXPECT_FALSE(window->window());
    set(true);
    advance(0);
    ASSERT_TRUE(open());
    // Escape is "Not Now", as in a dialog.
    QTest::keyClick(window->window(), Qt::Key_Escape);
    // Escape answers the window at once, with no turn of the event loop.
    EXPECT_FALSE(window->window());
    set(false);
    advance(0);
    set(true);
    advance(0);
    EXPECT_FALSE(window->window());
    // Neither a later flag nor a turn brings it back in the same run.
    EXPECT_TRUE(window->shownThisLaunch());
}

// A screen reader reads the button that has the focus, and Return presses that one: the window opens
// on the default button, and a Tab to "Not Now" makes Return "Not Now".
TEST_F(PermissionWindowControllerTest, ReturnPressesTheFocusedButtonAndTheWindowOpensOnTheDefaultOne) {
    // `pressed` is the only button whose clicked signal must fire.
    struct Case {
        const char* focus;  // nothing: as the window opens
        const char* pressed;
    };
    for (const Case& c : {Case{nullptr, "permission-open-settings"}, Case{"permission-not-now", "permission-not-now"},
                          Case{"permission-open-settings", "permission-open-settings"}}) {
        SCOPED_TRACE(c.focus ? c.focus : "as opened");
        needed = true;
        // Assigning replaces the controller of the case before.
        window = watch();
        QWidget* w = window->window();
        ASSERT_TRUE(w);
        // The focus lands only in an active window, so this wait must come before the focus is
        // read.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QStringList pressed;
        for (auto* button : w->findChildren<QPushButton*>())
            QObject::connect(button, &QPushButton::clicked, [&pressed, name = button->objectName()] { pressed << name; });
        if (!c.focus) EXPECT_EQ(QApplication::focusWidget(), w->findChild<QPushButton*>("permission-open-settings"));
        else w->findChild<QPushButton*>(c.focus)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(pressed, QStringList({c.pressed}));
        // Either button answers, and the window closes.
        EXPECT_FALSE(window->window()) << "answered";
    }
}

TEST_F(PermissionWindowControllerTest, QuickChangesEndInTheLastValue) {
    window = watch();
    set(true);
    set(false);
    set(true);
    // Three changes before one turn: only the last, true, counts, and the window shows.
    advance(0);
    EXPECT_TRUE(open());
    set(false);
    set(true);
    set(false);
    advance(0);
    // Ending on false, the same three-change burst closes it.
    EXPECT_FALSE(window->window());
}

TEST_F(PermissionWindowControllerTest, OpenPrivacySettingsClosesEvenThoughNothingOpens) {
    needed = true;
    window = watch();
    click("permission-open-settings");
    // The window closes though no settings page opened, and that is logged exactly once.
    EXPECT_FALSE(window->window());
    EXPECT_EQ(logs.count("No settings page for the audio-capture permission can be opened on this system"), 1);
}

TEST_F(PermissionWindowControllerTest, TheEnginesRefusedCaptureShowsTheWindowOnce) {
    // With a PHONES pair every playing application gets a tap.
    addOutputDevice("interface", 8);
    addApp(101, test::kPlayer);
    // The fake hardware refuses capture, so the engine's taps cannot be made.
    hardware.io().setCapturePermission(false);
    // Here the controller watches the engine itself rather than a lambda.
    PermissionWindowController engineWindow(engine(), themes);
    // No window before the engine has started.
    EXPECT_FALSE(engineWindow.window());
    startEngine();
    settle();
    ASSERT_TRUE(engine().needsAudioCapturePermission());
    ASSERT_TRUE(engineWindow.window());
    EXPECT_TRUE(engineWindow.window()->isVisible());
    // The engine's retries turn the flag off and on again; the window stays the one window.
    QWidget* first = engineWindow.window();
    // 30 s takes in the engine's retries.
    advance(30);
    EXPECT_TRUE(engine().needsAudioCapturePermission());
    // The same window pointer: the retries opened no second window.
    EXPECT_EQ(engineWindow.window(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(PermissionWindowControllerTest, TheBannerReportsAndStays) {
    PermissionBannerWidget banner(themes);
    EXPECT_EQ(banner.title(), "Audio access needed");
    EXPECT_EQ(banner.detail(), "Allow Quellor to record system audio in Privacy & Security.");
    EXPECT_EQ(banner.buttonTitle(), "Open");
    EXPECT_EQ(banner.tint(), warningYellow(ThemeMode::Booth));
    banner.show();
    QTest::mouseClick(banner.button(), Qt::LeftButton);
    // Its button does not hide the banner.
    EXPECT_TRUE(banner.isVisible());
    themes.choose(ThemeMode::Daylight);
    // The tint follows the theme chosen after the banner was built.
    EXPECT_EQ(banner.tint(), warningYellow(ThemeMode::Daylight));
}

}  // namespace
