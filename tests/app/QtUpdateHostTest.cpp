// The update alerts open over the window the user is in, never on the tray's icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

#include "TestEnvironment.h"
#include "app/QtUpdateHost.h"

namespace quellor::test {
namespace {

using QtUpdateHostTest = QuellorTest;

// The main window with the settings open over it as its sheet, and the tray's icon: a window of its
// own that no window manager frames (an X11 tray embeds it), shown last.
TEST_F(QtUpdateHostTest, AnAlertOpensOverTheSettingsSheetOrTheMainWindowAndNeverOnTheTraysIcon) {
    QWidget main;
    main.setWindowTitle("Quellor");
    main.resize(800, 600);
    main.show();
    auto* settings = new QDialog(&main);
    settings->setWindowModality(Qt::WindowModal);
    settings->resize(400, 500);
    settings->show();
    QWidget tray(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    tray.resize(22, 22);
    tray.show();
    tray.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tray));

    EXPECT_EQ(QtUpdateHost::presentingWindow(), settings) << "the sheet over the main window, where the user is";
    QtUpdateHost host;
    host.presentAlert({"Quellor is up to date", "You have the newest version.", {"OK"}}, {});
    auto* alert = settings->findChild<QMessageBox*>("update-alert");
    ASSERT_TRUE(alert) << "a sheet of the settings";
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    alert->close();

    settings->close();
    EXPECT_EQ(QtUpdateHost::presentingWindow(), &main);
    settings->show();
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    EXPECT_EQ(QtUpdateHost::presentingWindow(), settings) << "the active window";
    main.hide();
    settings->hide();
    EXPECT_EQ(QtUpdateHost::presentingWindow(), nullptr) << "an application-modal alert then";
}

}  // namespace
}  // namespace quellor::test
