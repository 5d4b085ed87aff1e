// The console's top bar and pane as widgets: the row the width allows, CLEAR SOLO, the lock, the
// icon buttons, and the MAIN mute laid over the MAIN strip.
#include <QMenu>
#include <set>
#include <QScrollBar>
#include <QTest>

#include "ConsoleFixture.h"
#include "ui/console/ConsolePaneWidget.h"
#include "ui/console/ConsoleFaderWidget.h"
#include "ui/console/ConsoleStripWidget.h"
#include "ui/console/ConsoleTopBarWidget.h"
#include "ui/console/ConsoleView.h"
#include "ui/console/StripButtonRowWidget.h"
#include "ui/style/ThemeController.h"
#include "ui/style/ThemeSwitchWidget.h"

namespace quellor::test {
namespace {

class ConsoleTopBarWidgetTest : public ConsoleFixture {
protected:
    // The bar is 45 high and shown at the given width, so the row follows from that width. The
    // callback counts settings opens.
    std::unique_ptr<ConsoleTopBarWidget> bar(int width) {
        auto b = std::make_unique<ConsoleTopBarWidget>(engine(), defaults(), themes, [this] { ++settingsOpened; });
        b->resize(width, 45);
        b->show();
        return b;
    }
    // click presses at the centre, so the press lands inside the button whatever its size.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    ThemeController themes{defaults()};
    int settingsOpened = 0;
};

TEST_F(ConsoleTopBarWidgetTest, TheWidthChoosesTheRowAndTheRowChoosesWhatIsShown) {
    using Row = ConsoleTopBar::Row;
    struct Case {
        int width;
        Row row;
        bool themeSwitch, moreMenu, fullLock;
    };
    const Case cases[] = {
        {900, Row::A, true, false, true},
        {200, Row::D, false, true, false},
        {60, Row::D, false, true, false},  // nothing fits: the narrowest row anyway
    };
    // At 900 the bar shows row A, with the theme switch and the full lock. At 200 and at 60 it
    // shows row D, with the more-menu and a lock face without text. The sidebar and settings
    // buttons show in every row.
    for (const Case& c : cases) {
        auto b = bar(c.width);
        EXPECT_EQ(b->row(), c.row) << c.width;
        EXPECT_EQ(b->themeSwitch()->isVisible(), c.themeSwitch) << c.width;
        EXPECT_EQ(b->moreMenuButton()->isVisible(), c.moreMenu) << c.width;
        EXPECT_EQ(b->lockButton()->face().text.has_value(), c.fullLock) << c.width;
        EXPECT_TRUE(b->sidebarButton()->isVisible() && b->settingsButton()->isVisible()) << c.width;
        if (c.width >= 200) {
            // From 200 up, the settings button ends at least 14 points before the bar's right
            // edge.
            EXPECT_LE(b->settingsButton()->geometry().right(), c.width - 14) << "the icon group ends at the padding";
        }
    }
    // Between A and D: narrowing step by step passes through B and C, and never widens back.
    auto b = bar(900);
    int last = int(Row::A);
    std::set<Row> seen;
    // Shrinking in 5-point steps from 900 to 150, the row index never falls, and all four rows
    // appear along the way.
    for (int w = 900; w >= 150; w -= 5) {
        b->resize(w, 45);
        EXPECT_GE(int(b->row()), last) << w;
        last = int(b->row());
        seen.insert(b->row());
    }
    EXPECT_EQ(seen, (std::set<Row>{Row::A, Row::B, Row::C, Row::D}));
}

TEST_F(ConsoleTopBarWidgetTest, ClearSoloAppearsWithASoloAndReleasesEveryOne) {
    auto b = bar(900);
    EXPECT_FALSE(b->clearSoloButton()->isVisible());
    engine().applySolo(true, kPlayer);
    engine().applySolo(true, kRadio);
    // The button follows the engine's solo set without any rebuild by the test.
    EXPECT_TRUE(b->clearSoloButton()->isVisible()) << "a solo set anywhere shows the button at once";
    click(b->clearSoloButton());
    EXPECT_TRUE(engine().soloed().empty());
    EXPECT_FALSE(b->clearSoloButton()->isVisible());
}

TEST_F(ConsoleTopBarWidgetTest, ButtonsActThroughTheDefaultsAndTheirFacesFollow) {
    auto b = bar(900);
    click(b->lockButton());
    EXPECT_TRUE(defaults().boolOr("consoleLocked", false));
    EXPECT_EQ(b->lockButton()->face().text, "LOCKED");
    EXPECT_EQ(b->lockButton()->objectName(), "console-lock");
    EXPECT_EQ(b->lockButton()->toolTip(),
              "Console locked: faders and buttons ignore the mouse (MUTE on MAIN still works)");
    // The face follows the stored value at once, as it does after a click.
    defaults().setBool("consoleLocked", false);  // a remote lock command, say
    EXPECT_EQ(b->lockButton()->face().text, "LOCK");

    click(b->sidebarButton());
    EXPECT_TRUE(defaults().boolOr("sidebarHidden", false));
    EXPECT_EQ(b->sidebarButton()->accessibleName(), "Show sidebar");
    click(b->settingsButton());
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(b->settingsButton()->objectName(), "console-settings");

    // At 200 wide the bar shows row D, and its more-menu button carries a menu.
    b->resize(200, 45);
    ASSERT_TRUE(b->moreMenuButton()->menu());
    EXPECT_EQ(b->moreMenuButton()->objectName(), "more-menu");
}

TEST_F(ConsoleTopBarWidgetTest, CardsTakeTheirPlacesOnlyInTheRowsThatHoldThem) {
    auto b = bar(900);
    auto* count = new QWidget;
    count->setFixedSize(90, 24);
    auto* meter = new QWidget;
    meter->setFixedSize(80, 24);
    // In row A the cards are laid out with the strip count before the lock and the meter after it.
    b->setCards(count, meter);
    ASSERT_EQ(b->row(), ConsoleTopBar::Row::A);
    EXPECT_TRUE(count->isVisible() && meter->isVisible());
    EXPECT_LT(count->geometry().right(), b->lockButton()->geometry().left());
    EXPECT_LT(b->lockButton()->geometry().right(), meter->geometry().left());
    // The loop relies on shrinking reaching row C, as the sweep above shows. The count card
    // survives there and the meter card does not.
    for (int w = 900; b->row() != ConsoleTopBar::Row::C; w -= 5) b->resize(w, 45);
    EXPECT_TRUE(count->isVisible());
    EXPECT_FALSE(meter->isVisible()) << "row C folds the meter source into the more-menu";
}

TEST_F(ConsoleTopBarWidgetTest, RecordingCardsShowInFullWhereThereIsRoomAndTheBallAlwaysStays) {
    auto b = bar(1200);
    // Card reports a fixed size hint, so the layout places each card by the width given here.
    struct Card : QWidget {
        explicit Card(int width) : width(width) {}
        QSize sizeHint() const override { return {width, 28}; }
        int width;
    };
    auto* rec = new Card(150);
    auto* ball = new Card(28);
    auto* latest = new Card(116);
    b->setRecordingCards(rec, ball, latest);
    ASSERT_EQ(b->row(), ConsoleTopBar::Row::A);
    EXPECT_TRUE(rec->isVisible() && latest->isVisible());
    // Where there is room, the full recording card and the latest card show, and the compact ball
    // stays hidden.
    EXPECT_FALSE(ball->isVisible());
    EXPECT_LT(rec->geometry().right(), latest->geometry().left());
    EXPECT_LT(latest->geometry().right(), b->lockButton()->geometry().left());
    struct Case {
        ConsoleTopBar::Row row;
        bool full, compact, latest;
    };
    for (const Case& c : {Case{ConsoleTopBar::Row::B, false, true, true}, Case{ConsoleTopBar::Row::C, false, true, true},
                          Case{ConsoleTopBar::Row::D, false, true, false}}) {
        // Narrowing goes on from the current width until the wanted row appears or the width
        // reaches 0. The assertion stops the test when the row is never reached.
        for (int w = b->width(); b->row() != c.row && w > 0; w -= 5) b->resize(w, 45);
        ASSERT_EQ(b->row(), c.row);
        EXPECT_EQ(rec->isVisible(), c.full);
        EXPECT_EQ(ball->isVisible(), c.compact);
        EXPECT_EQ(latest->isVisible(), c.latest);
    }
    // The cards widen the bar's ideal row; without them it is as before.
    EXPECT_GT(ConsoleTopBar::idealWidth(ConsoleTopBar::rowLayout(ConsoleTopBar::Row::A, false, true), {}),
              ConsoleTopBar::idealWidth(ConsoleTopBar::rowLayout(ConsoleTopBar::Row::A, false), {}));
}

class ConsolePaneWidgetTest : public ConsoleFixture {
protected:
    // The pane gets a null second argument. settle runs before it is returned, so tests read its
    // geometry after pending work.
    std::unique_ptr<ConsolePaneWidget> pane(QSize size) {
        auto p = std::make_unique<ConsolePaneWidget>(engine(), nullptr, defaults(), themes);
        p->resize(size);
        p->show();
        settle();
        return p;
    }
    // The MAIN strip's free band in the pane's coordinates.
    static QRect bandOf(const ConsolePaneWidget& p, int index) {
        ConsoleStripWidget* strip = p.view()->strip(index);
        const QRect band = *strip->mainMuteAnchor();
        return QRect(strip->mapTo(&p, band.topLeft()), band.size());
    }

    ThemeController themes{defaults()};
};

TEST_F(ConsolePaneWidgetTest, TheMainMuteSitsOnTheMainStripAndFollowsItThroughASwap) {
    ASSERT_EQ(engine().consoleSlots().indexOf(RouteID::kMainBus), 0);
    auto p = pane({900, 500});
    MainMuteWidget* mute = p->mainMute();
    ASSERT_TRUE(mute->isVisible());
    const QRect band = bandOf(*p, 0);
    // The mute is centred on the band, 6 narrower (3 per side) and 18 high.
    EXPECT_EQ(mute->geometry().center().x(), band.center().x());
    EXPECT_EQ(mute->width(), band.width() - 6);
    EXPECT_EQ(mute->height(), 18);

    // Slot 0 gets what slot 3 holds, so MAIN is no longer on the console and the mute hides.
    // Putting MAIN on slot 3 shows the mute again, centred on strip 3's band.
    engine().setSlot(engine().consoleSlots()[3], 0);  // MAIN leaves the console
    settle();
    EXPECT_FALSE(mute->isVisible());
    engine().setSlot(RouteID::kMainBus, 3);
    settle();
    ASSERT_TRUE(mute->isVisible());
    EXPECT_EQ(mute->geometry().center().x(), bandOf(*p, 3).center().x());
}

TEST_F(ConsolePaneWidgetTest, WhileLockedAFaderClickDoesNothingAndTheMainMuteStillWorks) {
    defaults().setBool("consoleLocked", true);
    auto p = pane({900, 500});
    const QString id = engine().consoleSlots()[1];
    ConsoleStripWidget* strip = p->view()->strip(1);
    const float before = model(id).volume;
    QWidget* fader = strip->fader();
    // The point is centred on the fader and 4 points below its top, in pane coordinates.
    const QPoint top = fader->mapTo(p.get(), QPoint(fader->width() / 2, 4));
    // Delivered where the pointer would land: the pane resolves the child under the point.
    QWidget* under = p->childAt(top);
    // When no child is under the point, no click is sent, and the level check still holds.
    if (under) QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(p.get(), top));
    settle();
    EXPECT_EQ(model(id).volume, before);

    // The MAIN mute ignores the lock. Each click switches the engine's panic state, first on and
    // then off.
    QTest::mouseClick(p->mainMute(), Qt::LeftButton, {}, p->mainMute()->rect().center());
    EXPECT_TRUE(engine().isPanicked());
    EXPECT_EQ(p->mainMute()->face().accessibilityLabel, "Main muted. Unmute");
    QTest::mouseClick(p->mainMute(), Qt::LeftButton, {}, p->mainMute()->rect().center());
    EXPECT_FALSE(engine().isPanicked());
}

TEST_F(ConsolePaneWidgetTest, TheMainMuteHidesWhileItsStripIsScrolledOutOfView) {
    defaults().setInteger("consoleStrips", 16);
    // Sixteen strips in 420 by 300 overflow, so the grid gets a vertical scroll range.
    auto p = pane({420, 300});  // narrow and low: the grid scrolls
    QScrollBar* bar = p->view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_TRUE(p->mainMute()->isVisible());
    // Scrolled to the bottom, MAIN's strip is out of view and the mute hides. It shows again at
    // the top.
    bar->setValue(bar->maximum());
    EXPECT_FALSE(p->mainMute()->isVisible());
    bar->setValue(0);
    EXPECT_TRUE(p->mainMute()->isVisible());
}

}  // namespace
}  // namespace quellor::test
