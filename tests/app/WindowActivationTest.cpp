// The window that the window system activates while a popup is open (a menu, a field's list of
// completions) is active once the popup has closed, with its control focused: Qt passes over such an
// activation, and nobody would tell it again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "TestEnvironment.h"
#include "app/WindowActivation.h"

namespace quellor::test {
namespace {

class WindowActivationTest : public QuellorTest {
protected:
    // Two windows, each with a button; `first` active.
    void SetUp() override {
        for (QWidget* w : {&first, &second}) {
            new QPushButton(QStringLiteral("button"), w);
            w->show();
        }
        first.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&first));
    }
    // `second` is activated by the window system while a menu of `first` is open, and the menu closes.
    void activateSecondBehindAMenu() {
        QMenu menu(&first);
        menu.addAction(QStringLiteral("item"));
        menu.popup(first.mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QApplication::activePopupWidget());
        second.windowHandle()->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == second.windowHandle(); }));
        advance(0);
        menu.close();
        QCoreApplication::processEvents();
    }

    QWidget first, second;
};

TEST_F(WindowActivationTest, TheWindowIsActiveWithItsControlFocusedOnceThePopupHasClosed) {
    // Without the keeper Qt leaves it inactive (the fixture shows the fault).
    activateSecondBehindAMenu();
    advance(0);
    ASSERT_NE(QApplication::activeWindow(), &second);

    first.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&first));
    WindowActivation keeper;
    activateSecondBehindAMenu();
    advance(0);
    EXPECT_EQ(QApplication::activeWindow(), &second);
    EXPECT_EQ(QApplication::focusWidget(), second.findChild<QPushButton*>());
}

}  // namespace
}  // namespace quellor::test
