// The update alerts open over the window the user is in, never on the tray's icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "TestEnvironment.h"
#include "app/QtUpdateHost.h"
#include "app/ShellMetrics.h"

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

// An alert is as wide as its sentences: a short one stands on one line under a short title, a long
// one wraps at the width an alert's lines keep.
TEST_F(QtUpdateHostTest, AnAlertIsWideEnoughForItsSentencesAndWrapsOnlyALongOne) {
    QWidget main;
    main.resize(800, 600);
    main.show();
    const QString longText =
        "Quellor 2.1 is available; you have 2.0. Quellor quits to install it and opens again, with the setup you "
        "are in.";
    struct Case {
        QString informative;
        bool oneLine;
    };
    for (const Case& c : {Case{"You have the newest version.", true}, Case{"You will be asked when it is ready to install.", true},
                          Case{longText, false}}) {
        SCOPED_TRACE(c.informative.toStdString());
        QtUpdateHost host;
        host.presentAlert({"Quellor is up to date", c.informative, {"OK"}}, {});
        auto* alert = main.findChild<QMessageBox*>("update-alert");
        ASSERT_TRUE(alert);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        auto* label = alert->findChild<QLabel*>("qt_msgbox_informativelabel");
        ASSERT_TRUE(label);
        const QFontMetrics metrics(label->font());
        const int lines = label->contentsRect().height() / metrics.lineSpacing();
        if (c.oneLine) {
            EXPECT_EQ(lines, 1) << "the label is " << label->width() << " wide";
            EXPECT_GE(label->width(), metrics.horizontalAdvance(c.informative));
        } else {
            EXPECT_GT(lines, 1);
            EXPECT_LE(label->width(), ShellMetrics::Alert::kLineWidth) << "not one long line across the screen";
        }
        delete alert;
    }
}

}  // namespace
}  // namespace quellor::test
