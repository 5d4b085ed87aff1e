// The console top bar: its rows and which one fits, CLEAR SOLO, the lock, sidebar and settings
// buttons, and the more-menu.
#include "ConsoleFixture.h"
#include "ui/style/StandardColors.h"
#include "ui/console/ConsoleTopBar.h"
#include "ui/style/ThemeController.h"

namespace quellor::test {
namespace {

using Bar = ConsoleTopBar;
using Kind = Bar::Item::Kind;

// kinds reduces a row layout to its item kinds, for comparing whole rows at once.
std::vector<Kind> kinds(Bar::Row row, bool clearSolo) {
    std::vector<Kind> out;
    for (const Bar::Item& item : Bar::rowLayout(row, clearSolo).items) out.push_back(item.kind);
    return out;
}

TEST(ConsoleTopBarRows, EachRowHoldsItsItemsAndCLEARSOLOOnlyWhenShown) {
    const std::vector<Kind> wide{Kind::Title,     Kind::StripCountCard, Kind::FlexibleSpace,
                                 Kind::LockFull,  Kind::MeterCard,      Kind::Divider,
                                 Kind::ThemeSwitchWidget, Kind::Divider,      Kind::IconGroup};
    EXPECT_EQ(kinds(Bar::Row::A, false), wide);
    EXPECT_EQ(kinds(Bar::Row::B, false), wide);
    // Row C gives up the meter card, both dividers and the theme switch for a compact lock and the
    // more-menu. Row D also drops the title and the strip count card.
    EXPECT_EQ(kinds(Bar::Row::C, false), (std::vector<Kind>{Kind::Title, Kind::StripCountCard, Kind::FlexibleSpace,
                                                            Kind::LockCompact, Kind::MoreMenu, Kind::IconGroup}));
    // In row C, CLEAR SOLO takes index 3, after the flexible space and before the compact lock.
    // Row D has no CLEAR SOLO item even while it is shown.
    EXPECT_EQ(kinds(Bar::Row::C, true)[3], Kind::ClearSolo);
    EXPECT_EQ(kinds(Bar::Row::D, true),
              (std::vector<Kind>{Kind::FlexibleSpace, Kind::LockCompact, Kind::MoreMenu, Kind::IconGroup}));
    // CLEAR SOLO follows the meter card with its own padding.
    EXPECT_EQ(Bar::rowLayout(Bar::Row::A, true).items[5], (Bar::Item{Kind::ClearSolo, 10, 0, 0}));
    // The padding after the meter card differs by row: 10 in A against 6 in B. The divider that
    // follows in B gets 8 on both sides.
    EXPECT_EQ(Bar::rowLayout(Bar::Row::B, true).items[5], (Bar::Item{Kind::ClearSolo, 6, 0, 0}));
    EXPECT_EQ(Bar::rowLayout(Bar::Row::B, true).items[6], (Bar::Item{Kind::Divider, 8, 8, 0}));
}

TEST(ConsoleTopBarRows, TheFirstRowThatFitsIsShownAndTheNarrowestWhenNoneDoes) {
    Bar::ItemWidths widths;
    widths.title = 60;
    widths.lockFull = 70;
    widths.lockCompact = 30;
    widths.clearSolo = 80;
    widths.themeSwitch = 86;
    // Title 60 + 14; space 16 (8); lock 70 + 10 (6); dividers 1 + 28 (16); theme 86; icons 26 + 4 + 26.
    struct Ideal {
        Bar::Row row;
        double without, with;
    };
    // Showing CLEAR SOLO adds its width of 80 plus the row's padding. A gains 80 + 10 = 90, B
    // gains 80 + 6 = 86 and C gains exactly 80. D is unchanged, since it holds no CLEAR SOLO.
    const Ideal ideals[] = {{Bar::Row::A, 370, 460}, {Bar::Row::B, 334, 420}, {Bar::Row::C, 194, 274},
                            {Bar::Row::D, 140, 140}};
    for (const Ideal& i : ideals) {
        EXPECT_EQ(Bar::idealWidth(Bar::rowLayout(i.row, false), widths), i.without) << int(i.row);
        EXPECT_EQ(Bar::idealWidth(Bar::rowLayout(i.row, true), widths), i.with) << int(i.row);
    }
    struct Case {
        double barWidth;
        bool clearSolo;
        Bar::Row row;
    };
    // A row fits when the bar is at least its ideal width plus 28. A fits at 398 (370 + 28) but
    // not at 397.5, B from 362 and C from 222, and D is shown below that, even at 0. With CLEAR
    // SOLO, A needs 488 and B needs 448, so 398 falls to C (274 + 28 = 302).
    const Case cases[] = {
        {1000, false, Bar::Row::A}, {398, false, Bar::Row::A}, {397.5, false, Bar::Row::B}, {362, false, Bar::Row::B},
        {361, false, Bar::Row::C},  {222, false, Bar::Row::C}, {221, false, Bar::Row::D},   {168, false, Bar::Row::D},
        {100, false, Bar::Row::D},  {0, false, Bar::Row::D},   {398, true, Bar::Row::C},    {488, true, Bar::Row::A},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bar::rowThatFits(c.barWidth, widths, c.clearSolo), c.row) << c.barWidth << (c.clearSolo ? " solo" : "");
}

// themes is declared before bar, so it is built first and exists when bar is constructed from it.
// The settings callback only counts calls.
class ConsoleTopBarTest : public ConsoleFixture {
protected:
    ThemeController themes{defaults()};
    int settingsOpened = 0;
    Bar bar{engine(), defaults(), themes, [this] { ++settingsOpened; }};
    Palette p() { return themes.palette(); }
};

TEST_F(ConsoleTopBarTest, CLEARSOLOShowsWhileAnythingIsSoloedAndReleasesEverySolo) {
    EXPECT_FALSE(bar.showsClearSolo());
    engine().applySolo(true, kPlayer);
    engine().applySolo(true, kRadio);
    engine().applySolo(true, "bus:main");
    EXPECT_TRUE(bar.showsClearSolo());
    // clearSolo releases all three solos, on applications and on the bus alike. The button hides
    // once nothing is soloed.
    bar.clearSolo();
    EXPECT_TRUE(engine().soloed().empty());
    EXPECT_FALSE(bar.showsClearSolo());
    const TopBarButtonFace face = bar.clearSoloButton();
    EXPECT_EQ(face.text, "CLEAR SOLO");
    EXPECT_EQ(face.help, "Release every solo");
    // The CLEAR SOLO face is drawn in the Booth theme's standard yellow.
    EXPECT_EQ(face.color, standardYellow(ThemeMode::Booth));
}

TEST_F(ConsoleTopBarTest, TheLockButtonNamesTheStateAndSwitchesTheStoredLock) {
    struct Case {
        bool locked, compact;
        QString symbol;
        std::optional<QString> text;
        QColor color, background;
        QString label, help;
    };
    const QColor clear(Qt::transparent);
    const QString lockedHelp = "Console locked: faders and buttons ignore the mouse (MUTE on MAIN still works)";
    const QString unlockedHelp = "Lock the console against accidental moves";
    // The compact face drops only the text and keeps symbol, colour, label and help. The locked
    // face uses the brand colour with a brand background at 15% opacity.
    const Case cases[] = {
        {false, false, "lock.open", "LOCK", p().textSecondary, clear, "Console lock: unlocked. Lock the console", unlockedHelp},
        {false, true, "lock.open", std::nullopt, p().textSecondary, clear, "Console lock: unlocked. Lock the console",
         unlockedHelp},
        {true, false, "lock.fill", "LOCKED", p().brand, withOpacity(p().brand, 0.15),
         "Console lock: locked. Unlock the console", lockedHelp},
        {true, true, "lock.fill", std::nullopt, p().brand, withOpacity(p().brand, 0.15),
         "Console lock: locked. Unlock the console", lockedHelp},
    };
    for (const Case& c : cases) {
        // toggleLock runs only when the state differs, so the cases step from unlocked to locked.
        // Each toggle is checked in "consoleLocked".
        if (bar.isLocked() != c.locked) bar.toggleLock();
        EXPECT_EQ(defaults().boolOr("consoleLocked", false), c.locked);
        const TopBarButtonFace face = bar.lockButton(c.compact);
        EXPECT_EQ(face.symbol, c.symbol);
        EXPECT_EQ(face.text, c.text);
        EXPECT_EQ(face.color, c.color);
        EXPECT_EQ(face.background, c.background);
        EXPECT_EQ(face.accessibilityLabel, c.label);
        EXPECT_EQ(face.help, c.help);
        EXPECT_EQ(face.objectName, "console-lock");
    }
    // A lock written elsewhere (the remote lock command) shows at once.
    defaults().setBool("consoleLocked", false);
    EXPECT_EQ(bar.lockButton(false).text, "LOCK");
}

TEST_F(ConsoleTopBarTest, SidebarAndSettingsButtons) {
    // The label and help name the action a click takes. The toggle is brand-coloured while the
    // sidebar shows and secondary once it is hidden.
    TopBarButtonFace sidebar = bar.sidebarToggle();
    EXPECT_EQ(sidebar.accessibilityLabel, "Hide sidebar");
    EXPECT_EQ(sidebar.help, "Hide the sidebar");
    EXPECT_EQ(sidebar.color, p().brand);
    EXPECT_EQ(sidebar.objectName, "sidebar-toggle");
    bar.toggleSidebar();
    EXPECT_EQ(defaults().boolValue("sidebarHidden"), true);
    sidebar = bar.sidebarToggle();
    EXPECT_EQ(sidebar.accessibilityLabel, "Show sidebar");
    EXPECT_EQ(sidebar.help, "Show the sidebar");
    EXPECT_EQ(sidebar.color, p().textSecondary);

    const TopBarButtonFace settings = bar.settingsButton();
    EXPECT_EQ(settings.symbol, "gearshape");
    EXPECT_EQ(settings.accessibilityLabel, "Settings");
    EXPECT_EQ(settings.help, "Settings");
    EXPECT_EQ(settings.objectName, "console-settings");
    // openSettings only runs the callback given to the bar.
    bar.openSettings();
    EXPECT_EQ(settingsOpened, 1);

    const TopBarButtonFace more = bar.moreMenuButton();
    EXPECT_EQ(more.symbol, "ellipsis.circle");
    EXPECT_EQ(more.accessibilityLabel, "More: meter source, theme");
    EXPECT_EQ(more.help, "Meter source and theme");
    EXPECT_EQ(more.objectName, "more-menu");
}

TEST_F(ConsoleTopBarTest, TheMoreMenuChecksTheStoredChoicesAndAppliesAThemeAtOnce) {
    auto checked = [&](const QString& title) { return findMenuItem(bar.moreMenu(), title)->checked; };
    const MenuModel menu = bar.moreMenu();
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].title, "Meter source");
    EXPECT_EQ(menu[1].title, "Theme");
    ASSERT_EQ(menu[1].children.size(), 3u);
    EXPECT_EQ(menu[1].children[2].title, "Daylight");

    // Absent values read as their defaults; values that name no choice check none.
    struct Case {
        QVariant meter, theme;
        bool pre, post, booth, studio;
    };
    // Absent values read as post metering and the Booth theme. Only the exact lowercase names
    // check an entry, so "PRE" and "neon" check none. A value of another type (3, true) reads as
    // the defaults.
    const Case cases[] = {
        {{}, {}, false, true, true, false},
        {"pre", "studio", true, false, false, true},
        {"PRE", "neon", false, false, false, false},
        {3, true, false, true, true, false},  // another type: the defaults
    };
    for (const Case& c : cases) {
        // The key is removed when the case holds no value, so the absent path is exercised after
        // earlier cases have written one.
        c.meter.isValid() ? defaults().setValue("meterSource", c.meter) : defaults().remove("meterSource");
        c.theme.isValid() ? defaults().setValue("theme", c.theme) : defaults().remove("theme");
        EXPECT_EQ(checked("METER PRE"), c.pre) << qPrintable(c.meter.toString());
        EXPECT_EQ(checked("METER POST"), c.post) << qPrintable(c.meter.toString());
        EXPECT_EQ(checked("Booth"), c.booth) << qPrintable(c.theme.toString());
        EXPECT_EQ(checked("Studio"), c.studio) << qPrintable(c.theme.toString());
    }

    findMenuItem(bar.moreMenu(), "METER PRE")->action();
    EXPECT_EQ(defaults().stringValue("meterSource"), "pre");
    // Choosing Daylight applies the theme through the controller at once and stores it in
    // lowercase. The bar's background follows the Daylight panel colour.
    findMenuItem(bar.moreMenu(), "Daylight")->action();
    EXPECT_EQ(themes.current(), ThemeMode::Daylight);
    EXPECT_EQ(defaults().stringValue("theme"), "daylight");
    EXPECT_EQ(bar.background(), palette(ThemeMode::Daylight).panel);
}

}  // namespace
}  // namespace quellor::test
