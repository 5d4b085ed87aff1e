// The one adapter from menu models to QMenu: items, marks, enablement, shortcuts and submenus, built
// again each time the menu opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <set>

#include "ui/style/MenuModel.h"
#include "ui/style/QtPalette.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeMode.h"

using namespace quellor;

TEST(MenuModel, PopulatesItemsAsTheModelSays) {
    int runs = 0;
    MenuItem checked = MenuItem::command("Mix  ✓", [&] { ++runs; });
    MenuItem disabled = MenuItem::command("Delete Setup", [&] { runs += 10; });
    disabled.enabled = false;
    MenuItem toggle = MenuItem::command("Post", {});
    toggle.checkable = toggle.checked = true;
    MenuModel model{MenuItem::command("New Setup…", [&] { runs += 100; }, QKeySequence("Ctrl+N")),
                    MenuItem::separator(),
                    MenuItem::submenu("Open Recent Setup", {checked}),
                    disabled,
                    toggle};
    QMenu menu;
    populateMenu(menu, model);
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), "New Setup…");
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_TRUE(actions[1]->isSeparator());
    ASSERT_TRUE(actions[2]->menu());
    EXPECT_EQ(actions[2]->menu()->actions().value(0)->text(), "Mix  ✓");
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_TRUE(actions[4]->isChecked());
    actions[0]->trigger();
    actions[2]->menu()->actions().value(0)->trigger();
    EXPECT_EQ(runs, 101);
}

TEST(MenuModel, ABoundMenuIsBuiltAgainWhenItOpens) {
    int setups = 1;
    QMenu menu;
    bindMenu(menu, [&] {
        MenuItem remove = MenuItem::command("Delete Setup", {});
        remove.enabled = setups >= 2;
        return MenuModel{remove};
    });
    EXPECT_FALSE(menu.actions().value(0)->isEnabled());  // built at once, so shortcuts work closed
    setups = 2;
    emit menu.aboutToShow();
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_TRUE(menu.actions().value(0)->isEnabled());
}

// A menu opened from the keyboard opens with its first item that can be chosen chosen (not a section
// title, not a disabled item, and without opening a submenu), as Down would choose it; one opened by
// the pointer with none.
TEST(MenuModel, AMenuOpenedFromTheKeyboardHasItsFirstItemChosen) {
    MenuItem gone = MenuItem::command("Gone", {});
    gone.enabled = false;
    const MenuModel routes{MenuItem::section("Output"), gone, MenuItem::command("Speakers", {}), MenuItem::command("Phones", {})};
    const MenuModel colours{MenuItem::submenu("Colour", {MenuItem::command("Red", {})}), MenuItem::command("Rename…", {})};
    struct Case {
        const MenuModel* model;
        MenuOpening opening;
        QString chosen;  // empty: none
    };
    for (const Case& c : {Case{&routes, MenuOpening::Keyboard, "Speakers"}, Case{&routes, MenuOpening::Pointer, ""},
                          Case{&colours, MenuOpening::Keyboard, "Colour"}}) {
        SCOPED_TRACE(c.chosen.toStdString());
        QWidget window;
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QString chosen = "not seen";
        bool submenuOpen = true, focused = false;
        // Seen once the menu has had its first turn: posted before it opens, this posts the look.
        QMetaObject::invokeMethod(
            &window,
            [&] {
                QMetaObject::invokeMethod(
                    &window,
                    [&] {
                        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        if (!menu) return;
                        chosen = menu->activeAction() ? menu->activeAction()->text() : QString();
                        submenuOpen = menu->activeAction() && menu->activeAction()->menu() &&
                                      menu->activeAction()->menu()->isVisible();
                        focused = menu->hasFocus();
                        menu->close();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        execMenu(*c.model, &window, window.mapToGlobal(QPoint(10, 10)), c.opening);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_FALSE(submenuOpen);
        EXPECT_EQ(focused, c.opening == MenuOpening::Keyboard) << "a menu opened from the keyboard takes the keys";
    }
}

// Alt and a menu's letter open that menu and keep it open, also when the press of Alt reaches the
// menu after it opened (a screen reader's bus hands keys on late; shortcuts act at once). A press of
// Alt after Alt was let go closes the menu as before.
TEST(MenuModel, AMenuBarsMenuStaysOpenThroughTheAltThatOpenedIt) {
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu("&File");
    file->addAction("Open Setup…");
    window.setCentralWidget(new QWidget);
    keepMenusOpenThroughTheirAlt(*window.menuBar());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Alt+F as the shortcut sees it, before any key event of Alt.
    QTest::sendKeyEvent(QTest::Press, window.centralWidget(), Qt::Key_F, QStringLiteral("f"), Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), file);
    QTest::sendKeyEvent(QTest::Press, file, Qt::Key_Alt, QString(), Qt::AltModifier);
    EXPECT_TRUE(file->isVisible()) << "the late press of the Alt that opened it";
    QTest::sendKeyEvent(QTest::Release, file, Qt::Key_F, QStringLiteral("f"), Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Release, file, Qt::Key_Alt, QString(), Qt::NoModifier);
    EXPECT_TRUE(file->isVisible());
    QTest::sendKeyEvent(QTest::Press, file, Qt::Key_Alt, QString(), Qt::AltModifier);
    EXPECT_FALSE(file->isVisible()) << "a new press of Alt";
}

// Pixels of `image` inside `rect` that differ from `ground` by more than 60 in some channel.
static std::vector<QPoint> inked(const QImage& image, const QRect& rect, const QColor& ground) {
    std::vector<QPoint> points;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) > 60 || std::abs(c.green() - ground.green()) > 60 ||
                std::abs(c.blue() - ground.blue()) > 60)
                points.push_back({x, y});
        }
    return points;
}

TEST(MenuModel, SectionsReadAsTitlesAndIconsKeepTheirMarginInEveryTheme) {
    const QString sheet = qApp->styleSheet();
    const QPalette colours = QApplication::palette();
    for (ThemeMode theme : kAllThemes) {
        SCOPED_TRACE(rawValue(theme).toStdString());
        applyApplicationPalette(theme);
        QMenu menu;
        MenuItem phones = MenuItem::command("PHONES", {});
        phones.symbol = "headphones";
        ASSERT_TRUE(hasSymbol(phones.symbol));
        populateMenu(menu, {MenuItem::section("Buses"), phones, MenuItem::section("System"), MenuItem::command("Input", {})});
        const auto actions = menu.actions();
        // No line above the first title; one between the sections.
        ASSERT_EQ(actions.size(), 5);
        for (int i : {0, 3}) {
            EXPECT_FALSE(actions[i]->isSeparator());
            EXPECT_FALSE(actions[i]->isEnabled()) << "a title is not a command";
            EXPECT_TRUE(actions[i]->property(kMenuSectionProperty).toBool());
            EXPECT_TRUE(actions[i]->font().bold());
        }
        EXPECT_EQ(actions[0]->text(), "Buses");
        EXPECT_EQ(actions[3]->text(), "System");
        EXPECT_TRUE(actions[2]->isSeparator());

        menu.popup(QPoint(40, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QImage image = menu.grab().toImage();
        const QColor ground = palette(theme).elevated;
        // The title is drawn as text: ink over several rows, not a one-pixel line.
        std::set<int> rows;
        for (const QPoint& p : inked(image, menu.actionGeometry(actions[3]), ground)) rows.insert(p.y());
        EXPECT_GE(rows.size(), 5u);
        // The icon stands clear of the menu's left edge (and its one-pixel border).
        const QRect item = menu.actionGeometry(actions[1]);
        const auto ink = inked(image, QRect(1, item.top(), 30, item.height()), ground);
        ASSERT_FALSE(ink.empty());
        const int left = std::min_element(ink.begin(), ink.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); })->x();
        EXPECT_GE(left, 8);
        menu.close();
    }
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(colours);
}
