// The main window's decisions: the sources column's width, where its parts go, the split handle's
// drag and the table of requests to sheets.
#include <gtest/gtest.h>

#include "app/MainWindowLayout.h"
#include "app/SplitDrag.h"

using namespace quellor;

TEST(MainWindowLayout, ColumnWidthIsTheStoredWidthCappedAtTwentySevenPercent) {
    struct Case {
        double stored, window, expected;
    };
    const Case cases[] = {
        {344, 1180, 318.6},  // 27 % of the window wins
        {344, 1300, 344},    // the stored width fits
        {344, 840, 240},     // 27 % would be under 240
        {300, 840, 240},
        {300, 1400, 300},    // widening the window restores the stored width
    };
    for (const auto& c : cases) EXPECT_NEAR(sourcesColumnWidth(c.stored, c.window), c.expected, 1e-9) << c.stored << " in " << c.window;
}

TEST(MainWindowLayout, TheNoticesRunAcrossTheTopAndTheColumnsFollowTheSlideBelowThem) {
    // A 319-wide sources column in a 1180 x 900 window.
    struct Case {
        const char* name;
        double shown;
        int noticeHeight;  // what the notices need, whole
        QRect sources, hairline, console, consoleContent;
        std::optional<QRect> notices;
    };
    const Case cases[] = {
        // The notices stand over both columns, 8 in from the window's edges: the sources column and
        // the console start level, under them.
        {"in full view", 1, 30, {0, 46, 319, 854}, {320, 46, 1, 854}, {321, 46, 859, 854}, {0, 45, 859, 809},
         QRect(8, 8, 1164, 30)},
        // Halfway out (the column and its two pixels move 160.5, rounded away from zero) the notices
        // stay where they are.
        {"sliding", 0.5, 30, {-161, 46, 319, 854}, {159, 46, 1, 854}, {160, 46, 1020, 854}, {0, 45, 1020, 809},
         QRect(8, 8, 1164, 30)},
        // Hidden, with nothing to tell: the console takes the window.
        {"hidden, no notices", 0, 0, {}, {}, {0, 0, 1180, 900}, {0, 45, 1180, 855}, std::nullopt},
        // More than the notices' share of the height (40 %): they get the share and scroll in it.
        {"many notices", 1, 1000, {0, 360, 319, 540}, {320, 360, 1, 540}, {321, 360, 859, 540}, {0, 45, 859, 495},
         QRect(8, 8, 1164, 344)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = -1;
        const MainWindowFrames f = mainWindowFrames(QSize(1180, 900), 318.6, c.shown, [&](int width) {
            asked = width;
            return c.noticeHeight;
        });
        EXPECT_EQ(f.sourcesShown, c.shown > 0);
        EXPECT_EQ(f.handleShown, c.shown == 1);
        EXPECT_EQ(f.columnsTop, c.console.top());
        if (f.sourcesShown) {
            EXPECT_EQ(f.sources, c.sources);
            EXPECT_EQ(f.hairline, c.hairline);
            EXPECT_EQ(f.handleSlot, 319);
            EXPECT_EQ(f.sourcesContent, QRect(0, 0, 319, c.sources.height()));
            EXPECT_EQ(f.sources.top(), f.console.top()) << "the sources' heading stays level with the top bar";
        }
        EXPECT_EQ(f.console, c.console);
        EXPECT_EQ(f.topBar, QRect(0, 0, c.console.width(), 45));
        EXPECT_EQ(f.consoleContent, c.consoleContent);
        EXPECT_EQ(f.notices, c.notices);
        EXPECT_EQ(asked, 1164);
    }
}

TEST(MainWindowLayout, SplitDragClampsAndMeasuresFromWhereItBegan) {
    SplitDrag drag(300, 520, /*growsAway*/ false);
    EXPECT_EQ(drag.changed(344, 10), 354);
    EXPECT_EQ(drag.changed(354, 1000), 520);  // still measured from 344
    EXPECT_EQ(drag.changed(520, -1000), 300);
    drag.ended();
    EXPECT_EQ(drag.changed(300, 25), 325);    // a new drag starts from the stored width
    SplitDrag away(100, 400, /*growsAway*/ true);
    EXPECT_EQ(away.changed(200, 30), 170);
}

TEST(MainWindowLayout, RequestsOpenAndCloseTheSheets) {
    SheetState s;
    s.handle(AppNotification::RenameSetup);
    EXPECT_EQ(s.setupPrompt, SetupPrompt::Rename);
    s.handle(AppNotification::NewSetup);  // replaces the rename prompt
    EXPECT_EQ(s.setupPrompt, SetupPrompt::New);
    s.handle(AppNotification::ShowSettings);
    EXPECT_TRUE(s.showSettings);
    EXPECT_EQ(s.setupPrompt, SetupPrompt::New);  // the two sheets are independent
    s.handle(AppNotification::DismissSheets);
    EXPECT_FALSE(s.showSettings);
    EXPECT_FALSE(s.setupPrompt);

    EXPECT_EQ(promptText(SetupPrompt::New, QString("Mix")).title, "New setup");
    EXPECT_EQ(promptText(SetupPrompt::New, QString("Mix")).initial, "");
    EXPECT_EQ(promptText(SetupPrompt::Rename, QString("Mix")).initial, "Mix");
    EXPECT_EQ(promptText(SetupPrompt::Rename, std::nullopt).title, "Rename setup");
    EXPECT_EQ(promptText(SetupPrompt::Rename, std::nullopt).initial, "");
}

TEST(MainWindowLayout, TheSidebarSlideEasesInAndOut) {
    const std::pair<double, double> cases[] = {{-1, 0}, {0, 0}, {0.25, 0.125}, {0.5, 0.5}, {0.75, 0.875}, {1, 1}, {2, 1}};
    for (const auto& [t, eased] : cases) EXPECT_DOUBLE_EQ(easeInOut(t), eased) << t;
}
