// The startup screen: the list of recent setups, the ways in that close it, the ones that leave it
// open, and its size and colours.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "FakeSessionEngine.h"
#include "TestEnvironment.h"
#include "app/StartupScreenController.h"
#include "app/UserNotices.h"
#include "ui/style/InlineBannerWidget.h"
#include "setups/SessionManager.h"
#include "ui/style/PromptSheetView.h"
#include "ui/style/ThemeController.h"

using namespace quellor;
using startup::Element;

namespace {

// Fixed instant in UTC that every setup's times in these tests are counted from, so the order of
// the list never depends on when the tests run.
const QDateTime kDay = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);

// Created and modified are set to the same time, so a setup's place in the recent list depends
// only on the time passed here.
MixSession setup(const QString& name, const QDateTime& modified) {
    MixSession s;
    s.name = name;
    s.createdAt = modified;
    s.modifiedAt = modified;
    return s;
}

// Each test gets its own folder for the setups file, a fake engine, and a session manager and
// screen controller that are rebuilt on demand; the counters record how often the screen called
// back to update, open or quit.
class StartupScreenTest : public test::QuellorTest {
protected:
    // The setups file holds `setups`; the first is current.
    void load(const std::vector<MixSession>& setups) {
        // The manager before goes first: its last write would land over the fresh file.
        controller.reset();
        sessions.reset();
        // The first setup's id is saved as the current one, so every call must pass at least one
        // setup, because front() of an empty vector is undefined.
        MixSessionFile file{setups.front().id, setups};
        ASSERT_TRUE(MixSessionStore(path()).save(file));
        // The manager's clock always reads thirty days after kDay, later than any date the tests
        // give, so a capture moves the current setup to the top of the list.
        sessions = std::make_unique<SessionManager>(engine, MixSessionStore(path()), [] { return kDay.addDays(30); });
    }
    QString path() const { return dir.filePath("sessions.json"); }
    // Each call builds a fresh controller and drops the one before it. The panel function answers
    // with panelAnswer whatever the parent, and a missing update title means no update button is
    // laid out.
    StartupScreenController& show(std::optional<QString> updateTitle = std::nullopt, UserNotices* notices = nullptr) {
        controller = std::make_unique<StartupScreenController>(StartupScreenController::Environment{
            defaults(), themes, [this](QWidget*) { return panelAnswer; }, [this] { ++quits; }, notices});
        controller->show(*sessions, updateTitle, [this] { ++updates; }, [this] { ++opens; });
        return *controller;
    }
    // This is null once the screen has closed, which the tests check with EXPECT_FALSE(view());
    // show() must have been called first.
    StartupScreenView* view() const { return controller->window(); }
    // Clicks the centre of the rect from the view's own layout. Row is -1 for elements that are
    // not rows, and the test fails if the element has no rect, for example Update without a title.
    void click(Element element, int row = -1) {
        ASSERT_TRUE(view());
        const auto rect = view()->layout().rect(element, row);
        ASSERT_TRUE(rect) << int(element) << " " << row;
        QTest::mouseClick(view(), Qt::LeftButton, {}, rect->center());
    }
    // The titles come in the model's order, which is the order the rows are shown from the top.
    QStringList rowTitles() const {
        QStringList titles;
        for (const auto& r : view()->model().rows) titles << r.title;
        return titles;
    }

    QTemporaryDir dir;
    test::FakeSessionEngine engine;
    std::unique_ptr<SessionManager> sessions;
    ThemeController themes{defaults()};
    std::unique_ptr<StartupScreenController> controller;
    // std::nullopt stands for a cancelled file panel, and a path for the file the user chose.
    std::optional<QString> panelAnswer;
    // These are reset by hand in tests that show the screen more than once.
    int updates = 0;
    int opens = 0;
    int quits = 0;
};

// Both setups files cut in half: the screen that offers only a new "Setup 1" says, before the user
// chooses, that the setups could not be read and where the damaged files were kept; the notice
// dismissed in the main window leaves the screen too.
TEST_F(StartupScreenTest, DamagedSetupsAreToldOnTheScreenWhereASetupIsChosen) {
    const MixSession live = setup("Live", kDay);
    // Two saves leave both the file and its .bak copy, and the loop below cuts each of them in
    // half so that neither can be read.
    for (int save = 0; save < 2; ++save) ASSERT_TRUE(MixSessionStore(path()).save(MixSessionFile{live.id, {live}}));
    for (const QString& file : {path(), path() + ".bak"}) {
        QFile f(file);
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    // The manager is built directly rather than through load(), which would save a sound file over
    // the damaged ones.
    sessions = std::make_unique<SessionManager>(engine, MixSessionStore(path()), [] { return kDay.addDays(30); });
    // Lets the manager finish its pending writes before the notices start following it.
    sessions->waitForWrites();
    UserNotices notices;
    notices.follow(*sessions);
    show(std::nullopt, &notices);
    // Only the new setup the manager started with is listed, and none of the damaged ones.
    EXPECT_EQ(rowTitles(), QStringList{"Setup 1"});
    ASSERT_EQ(view()->model().notices.size(), 1u);
    EXPECT_EQ(view()->model().notices[0].title, "Your setups could not be read");
    // Both kept files are named by their old path with ".unreadable" added, for example
    // sessions.json.unreadable and sessions.json.bak.unreadable.
    EXPECT_EQ(view()->model().notices[0].detail, "Quellor started with a new setup. The unreadable files were kept as " +
                                                     path() + ".unreadable and " + path() + ".bak.unreadable.");
    ASSERT_EQ(view()->noticeBanners().size(), 1u);
    const InlineBannerWidget* banner = view()->noticeBanners()[0];
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->title(), "Your setups could not be read");
    EXPECT_EQ(banner->accessibleDescription(), view()->model().notices[0].detail);
    const auto newSetup = view()->layout().rect(Element::NewSetup);
    ASSERT_TRUE(newSetup);
    EXPECT_LT(banner->geometry().bottom(), newSetup->top()) << "above the ways in";
    EXPECT_GE(banner->height(), banner->heightForWidth(banner->width())) << "the whole text shows";

    // The notice is dismissed through UserNotices, not on the screen; advance(0) lets the change
    // reach the model and the banners.
    notices.dismiss(UserNotices::Kind::SetupsSetAside);
    advance(0);
    EXPECT_TRUE(view()->model().notices.empty());
    EXPECT_TRUE(view()->noticeBanners().empty());
}

TEST_F(StartupScreenTest, ListsTheTenNewestSetupsNewestFirstAndEqualDatesKeepTheirOrder) {
    std::vector<MixSession> setups;
    // S0 to S11 are one day apart, so the list of ten drops the two oldest, S0 and S1.
    for (int i = 0; i < 12; ++i) setups.push_back(setup(QString("S%1").arg(i), kDay.addDays(i)));
    setups[3].modifiedAt = setups[11].modifiedAt;  // S11 and S3 share the newest date; S3 comes first in the list
    load(setups);
    show();
    ASSERT_TRUE(view()->isVisible());
    // The ten newest, traced: S3 and S11 tie on the newest date and keep their input order, then
    // S10 down to S4, then S2 in place of S3's old slot.
    EXPECT_EQ(rowTitles(), (QStringList{"S3", "S11", "S10", "S9", "S8", "S7", "S6", "S5", "S4", "S2"}));
    EXPECT_EQ(view()->width(), 376);
    EXPECT_EQ(view()->model().chevron, "chevron.down");
    EXPECT_TRUE(view()->windowFlags() & Qt::FramelessWindowHint);
    // Rows are 28 high and 2 apart, the window as high as its content.
    const QRect first = *view()->layout().rect(Element::Row, 0), second = *view()->layout().rect(Element::Row, 1);
    EXPECT_EQ(first.height(), 28);
    // QRect::bottom() is the last row of pixels inside the rect, so the gap between the rows is
    // top minus bottom minus one.
    EXPECT_EQ(second.top() - first.bottom() - 1, 2);
    // The window's height is the tenth row's bottom, plus one to turn it into an edge, plus a
    // 24-pixel margin below.
    EXPECT_EQ(view()->height(), view()->layout().rect(Element::Row, 9)->bottom() + 1 + 24);
}

TEST_F(StartupScreenTest, TheCollapsedStateIsStoredAndAClickOnTheHeaderTogglesIt) {
    load({setup("Live", kDay), setup("Rehearsal", kDay.addDays(-1))});
    defaults().setBool(startup::kCollapsedKey, true);
    show();
    EXPECT_EQ(view()->model().chevron, "chevron.right");
    EXPECT_TRUE(view()->model().rows.empty());
    const int collapsedHeight = view()->height();
    // The stored flag changes at once, but the rows come back only after advance(0) rebuilds the
    // model.
    click(Element::RecentHeader);
    EXPECT_EQ(defaults().boolValue(startup::kCollapsedKey), false);
    advance(0);
    EXPECT_EQ(rowTitles(), (QStringList{"Live", "Rehearsal"}));
    EXPECT_GT(view()->height(), collapsedHeight);
    EXPECT_EQ(opens, 0);
}

TEST_F(StartupScreenTest, PickingARecentSetupSwitchesToItClosesAndOpens) {
    const MixSession live = setup("Live", kDay), rehearsal = setup("Rehearsal", kDay.addDays(-1));
    load({live, rehearsal});
    show();
    // Row 1 is Rehearsal, the older setup; picking it makes it current, closes the screen and
    // opens once.
    click(Element::Row, 1);
    EXPECT_EQ(sessions->currentID(), rehearsal.id);
    EXPECT_FALSE(controller->window());
    EXPECT_EQ(opens, 1);

    // The current setup opens too (the switch itself does nothing).
    show();
    // Rehearsal is now current and still second by date, so this click switches to nothing yet
    // still opens.
    click(Element::Row, 1);
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(sessions->currentID(), rehearsal.id);
}

TEST_F(StartupScreenTest, AClickLandsOnTheSetupPressedEvenWhenTheListIsRebuiltInBetween) {
    const MixSession old = setup("Old", kDay.addDays(-1)), fresh = setup("Fresh", kDay);
    // load() makes the first setup current, and Fresh is listed first only because its date is
    // newer.
    load({old, fresh});  // Old is current
    show();
    ASSERT_EQ(rowTitles(), (QStringList{"Fresh", "Old"}));
    const QPoint second = view()->layout().rect(Element::Row, 1)->center();
    const QPoint first = view()->layout().rect(Element::Row, 0)->center();
    // The live mix is saved into the current setup while the button is down: Old moves up.
    QTest::mousePress(view(), Qt::LeftButton, {}, second);
    // The capture stamps Old with the clock's later time, so Old moves to row 0 while the button
    // is down.
    sessions->captureCurrent();
    advance(0);
    ASSERT_EQ(rowTitles(), (QStringList{"Old", "Fresh"}));
    // The release lands on Fresh, a different setup from the one pressed, so nothing opens and the
    // current setup stays Old.
    QTest::mouseRelease(view(), Qt::LeftButton, {}, second);
    EXPECT_EQ(opens, 0) << "Fresh was not the setup pressed";
    EXPECT_EQ(sessions->currentID(), old.id);

    // Row 0 is Old both at the press and at the release, so this click counts even though the list
    // is rebuilt in between.
    QTest::mousePress(view(), Qt::LeftButton, {}, first);
    sessions->captureCurrent();
    advance(0);
    QTest::mouseRelease(view(), Qt::LeftButton, {}, first);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(sessions->currentID(), old.id);
}

TEST_F(StartupScreenTest, EscapeAndTheWindowManagersCloseGoInWithTheCurrentSetup) {
    const MixSession a = setup("A", kDay), b = setup("B", kDay.addDays(1));
    for (bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "window manager");
        load({a, b});
        opens = 0;
        show();
        if (byEscape) QTest::keyClick(view(), Qt::Key_Escape);
        else view()->close();  // what the window manager's WM_DELETE_WINDOW asks for
        EXPECT_FALSE(view());
        EXPECT_EQ(opens, 1);
        // A stays current because load() made it so, and the count of two shows that closing the
        // screen adds no setup.
        EXPECT_EQ(sessions->currentID(), a.id) << "no switch";
        EXPECT_EQ(sessions->sessions().size(), 2u);
    }
}

TEST_F(StartupScreenTest, TabWalksTheElementsAndReturnOrSpaceActivatesTheFocusedOne) {
    const MixSession a = setup("A", kDay), b = setup("B", kDay.addDays(1));
    struct Case {
        std::vector<int> keys;  // Qt::Key values typed in order
        Element focused;
        int row;
    };
    // The elements: New Setup, Open Setup, the update button, the header, row 0 (B), row 1 (A).
    const std::vector<Case> cases = {
        {{}, Element::NewSetup, -1},
        {{Qt::Key_Tab}, Element::OpenSetup, -1},
        {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab}, Element::Row, 1},
        {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab}, Element::NewSetup, -1},
        {{Qt::Key_Backtab}, Element::Row, 1},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, Element::OpenSetup, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        load({a, b});
        show("Update to 2.1…");
        // Backtab is sent with Shift, as it arrives from a keyboard.
        for (int key : c.keys) QTest::keyClick(view(), Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        const auto focused = view()->focusedItem();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->element, c.focused);
        EXPECT_EQ(focused->row, c.row);
        // The focus ring shows only after a key has moved the focus, not for the focus the screen
        // starts with.
        EXPECT_EQ(view()->showsFocusRing(), !c.keys.empty());
    }

    // Space on the first row switches to B; Return on the update button runs the update and stays.
    load({a, b});
    opens = updates = 0;
    show("Update to 2.1…");
    // Four tabs go from New Setup through Open Setup, the update button and the header to row 0,
    // which is B, the newer setup.
    for (int i = 0; i < 4; ++i) QTest::keyClick(view(), Qt::Key_Tab);
    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(sessions->currentID(), b.id);
    load({a, b});
    show("Update to 2.1…");
    // Two tabs reach the update button.
    QTest::keyClick(view(), Qt::Key_Tab);
    QTest::keyClick(view(), Qt::Key_Tab);
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(view());
    // The focus stays on the same setup when the list is rebuilt around it: the live mix saved into
    // the current setup, A, moves it up.
    for (int i = 0; i < 3; ++i) QTest::keyClick(view(), Qt::Key_Tab);
    ASSERT_EQ(view()->focusedItem()->row, 1);
    sessions->captureCurrent();
    advance(0);
    ASSERT_EQ(view()->model().rows[0].title, "A");
    // The capture makes A the newest setup, and the focus follows it from row 1 to row 0.
    EXPECT_EQ(view()->focusedItem()->row, 0);
    // Return on New Setup opens its sheet.
    show();
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_TRUE(controller->namingSheet()->isVisible());
}

TEST_F(StartupScreenTest, AScreenReaderFindsEveryElementFollowsItsFocusAndPressesIt) {
    const MixSession live = setup("Live", kDay), rehearsal = setup("Rehearsal", kDay.addDays(-1));
    load({live, rehearsal});
    show("Update to 2.1…");
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(view());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Window);
    auto names = [&] {
        QStringList n;
        for (int i = 0; i < window->childCount(); ++i) n << window->child(i)->text(QAccessible::Name);
        return n;
    };
    // The children come in the same order as the Tab walk.
    EXPECT_EQ(names(), (QStringList{"New Setup…", "Open Setup…", "Update to 2.1…", "Recent setups", "Live", "Rehearsal"}));
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        EXPECT_EQ(child->role(), QAccessible::Button) << i;
        EXPECT_EQ(window->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), window);
        EXPECT_TRUE(child->rect().isValid());
        // Hit-testing at each child's centre must find that same child, so the rects a screen
        // reader reports match where the elements are drawn.
        EXPECT_EQ(window->childAt(child->rect().center().x(), child->rect().center().y()), child) << i;
    }
    // The header reports expanded while its rows are listed.
    EXPECT_TRUE(window->child(3)->state().expanded);

    // The focused element is the one the keys moved to, and the window itself is not.
    view()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view()));
    // Four tabs reach row 0, which is Live, the newer setup.
    for (int i = 0; i < 4; ++i) QTest::keyClick(view(), Qt::Key_Tab);
    QAccessibleInterface* focused = window->focusChild();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(QAccessible::Name), "Live");
    EXPECT_TRUE(focused->state().focused);
    EXPECT_FALSE(window->state().focused);
    EXPECT_FALSE(window->child(0)->state().focused);

    // Collapsing the list through the header's press action: the rows' children are gone.
    QAccessibleInterface* header = window->child(3);
    // The row's id is kept so that, once the list collapses, the test can check the id no longer
    // resolves to an interface.
    const QAccessible::Id row = QAccessible::uniqueId(window->child(5));
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    advance(0);
    EXPECT_EQ(names(), (QStringList{"New Setup…", "Open Setup…", "Update to 2.1…", "Recent setups"}));
    EXPECT_TRUE(window->child(3)->state().collapsed);
    EXPECT_FALSE(QAccessible::accessibleInterface(row)) << "a row that went is no longer offered";
    // A second press expands the list again so that child 5 exists for the press below.
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    advance(0);
    // Pressing a setup's button opens it.
    window->child(5)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(sessions->currentID(), rehearsal.id);
    EXPECT_EQ(opens, 1);
}

TEST_F(StartupScreenTest, CtrlQQuits) {
    load({setup("A", kDay)});
    show();
    // A window shortcut answers in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view()));
    QTest::keyClick(view(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    // The quit callback runs, but the screen neither closes nor opens a setup.
    EXPECT_TRUE(view()) << "quitting is not a way in";
}

TEST_F(StartupScreenTest, ANewSetupIsNamedInASheetAndAnEmptyNameStillCreatesIt) {
    load({setup("Live", kDay)});
    show();
    click(Element::NewSetup);
    PromptSheetView* sheet = controller->namingSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->title(), "New setup");
    EXPECT_EQ(sheet->field()->placeholderText(), "Setup name");
    EXPECT_EQ(sheet->text(), "");
    // Return with the field left empty still creates a setup. The new setup is added last, made
    // current, and the screen closes and opens it.
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_EQ(sessions->sessions().size(), 2u);
    EXPECT_EQ(sessions->currentSession()->id, sessions->sessions().back().id);
    EXPECT_FALSE(controller->window());
    EXPECT_EQ(opens, 1);
    advance(0);  // the closed window goes

    show();
    click(Element::NewSetup);
    // Escape in the naming field dismisses the sheet without creating a setup, and the screen
    // stays open.
    QTest::keyClick(controller->namingSheet()->field(), Qt::Key_Escape);
    EXPECT_EQ(sessions->sessions().size(), 2u);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ(opens, 1);
}

TEST_F(StartupScreenTest, OpeningAFileClosesOnlyWhenTheImportSucceeds) {
    load({setup("Live", kDay)});
    show();
    panelAnswer = std::nullopt;  // cancelled
    click(Element::OpenSetup);
    EXPECT_TRUE(view() && view()->isVisible());
    QFile junk(dir.filePath("junk.quellorsetup"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a setup");
    junk.close();
    // A file that cannot be imported leaves the screen open and adds no setup.
    panelAnswer = junk.fileName();
    click(Element::OpenSetup);
    EXPECT_TRUE(view() && view()->isVisible());
    EXPECT_EQ(sessions->sessions().size(), 1u);
    EXPECT_EQ(opens, 0);

    const QString good = dir.filePath("good.quellorsetup");
    // The good file is written with the store's own encoding, so the import reads back the setup
    // named Imported.
    ASSERT_TRUE(MixSessionStore::writeAtomically(good, *MixSessionStore::encode(setup("Imported", kDay))));
    panelAnswer = good;
    click(Element::OpenSetup);
    EXPECT_EQ(sessions->currentSession()->name, "Imported");
    EXPECT_FALSE(controller->window());
    EXPECT_EQ(opens, 1);
}

TEST_F(StartupScreenTest, TheUpdateButtonAppearsWithATitleAndLeavesTheWindowOpen) {
    load({setup("Live", kDay)});
    show();
    EXPECT_FALSE(view()->layout().rect(Element::Update));
    const int plainHeight = view()->height();
    show("Update to 2.1…");
    // The model puts the ⟳ sign before the title it was given.
    EXPECT_EQ(view()->model().updateButtonTitle, "⟳ Update to 2.1…");
    // The button adds an 8-pixel gap and its 30-pixel height to the plain window's height.
    EXPECT_EQ(view()->height(), plainHeight + 8 + 30);
    click(Element::Update);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ(opens, 0);
}

TEST_F(StartupScreenTest, TheWindowPaintsInTheThemesPanelColour) {
    load({setup("Live", kDay)});
    for (ThemeMode mode : kAllThemes) {
        themes.choose(mode);
        show();
        // Running the whole entrance first lets the grab show full colours rather than a frame
        // that is still fading in.
        advance(startup::kEntranceDuration);
        const QImage image = view()->grab().toImage();
        // Below the glow of the top half, away from every control.
        EXPECT_EQ(image.pixelColor(3, image.height() - 3), palette(mode).panel) << rawValue(mode).toStdString();
        // The application palette follows the theme: only Daylight has a Window colour lighter
        // than the middle of the range.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() > 128, mode == ThemeMode::Daylight);
    }
}

TEST(StartupScreen, ModelWithoutSetupsAndDatesInTheLocalesShortFormat) {
    const startup::Model empty = startup::buildModel({}, false, std::nullopt);
    EXPECT_FALSE(empty.showsRecent);
    const startup::Layout layout = startup::layout(empty, 100);
    EXPECT_FALSE(layout.rect(Element::RecentHeader));
    EXPECT_TRUE(layout.rect(Element::NewSetup));
    EXPECT_TRUE(layout.rect(Element::OpenSetup));
    // 30 + header 42 + 10 + two buttons (8 + 30 each) + 24.
    EXPECT_EQ(layout.size, QSize(376, 30 + 42 + 10 + 2 * 38 + 24));
    EXPECT_EQ(layout.rect(Element::NewSetup)->left(), 28);
    EXPECT_EQ(layout.rect(Element::NewSetup)->width(), 320);

    const startup::Model one =
        startup::buildModel({setup("Live", QDateTime(QDate(2024, 3, 7), QTime(12, 0)))}, false, std::nullopt,
                            QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(one.rows.size(), 1u);
    // This is the locale's short format: month first, no leading zeros and a two-digit year.
    EXPECT_EQ(one.rows[0].date, "3/7/24");
}

TEST(StartupScreen, TheFocusRingHugsACapsuleButtonOrARoundedRow) {
    // The ring (its 2-pixel line and the 1-pixel halo inside it) lines a shape 3 pixels outside the
    // element, so it lies just outside it.
    struct Case {
        Element element;
        QRect rect;
        QRectF ring;
        double radius;
    };
    const Case cases[] = {
        {Element::NewSetup, {28, 90, 320, 30}, {25, 87, 326, 36}, 18},  // half the outer height: a capsule
        {Element::Update, {28, 166, 320, 30}, {25, 163, 326, 36}, 18},
        {Element::Row, {28, 230, 320, 28}, {25, 227, 326, 34}, 9},  // the row's 6, grown by the ring
    };
    for (const Case& c : cases) {
        const startup::FocusRing ring = startup::focusRing({c.element, c.rect, 0});
        EXPECT_EQ(ring.rect, c.ring) << int(c.element);
        EXPECT_DOUBLE_EQ(ring.radius, c.radius) << int(c.element);
    }
}

TEST(StartupScreen, TheEntranceFadesAndGrowsInOnce) {
    struct Case {
        double elapsed, opacity, scale;
    };
    // At the start the window is clear and slightly small, and at the full duration and anything
    // later it is fully opaque at full size.
    for (const Case& c : {Case{0, 0, 0.965}, Case{startup::kEntranceDuration, 1, 1}, Case{5, 1, 1}}) {
        const auto frame = startup::entranceFrame(c.elapsed);
        EXPECT_DOUBLE_EQ(frame.opacity, c.opacity);
        EXPECT_DOUBLE_EQ(frame.scale, c.scale);
    }
    // Easing out: more than half way at half the time, and never backwards.
    EXPECT_GT(startup::entranceFrame(startup::kEntranceDuration / 2).opacity, 0.5);
    double last = 0;
    // The opacity is sampled every hundredth of a second for 32 steps, and each sample must be at
    // least the one before.
    for (int i = 1; i <= 32; ++i) {
        const double now = startup::entranceFrame(i * 0.01).opacity;
        EXPECT_GE(now, last);
        last = now;
    }
}

}  // namespace
