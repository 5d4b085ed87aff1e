// Where a window opens: inside the available area of its screen, frame and all.
#include <gtest/gtest.h>

#include "ui/style/WindowPlacement.h"

using namespace quellor;

TEST(WindowPlacement, AWindowFitsTheAvailableAreaFrameAndAll) {
    // The frame adds 2 pixels to the width and 25 to the height, so each expected size is what the
    // content keeps once the frame fits: on a 1280 x 688 area a 1180 x 925 window keeps 1180 x 663
    // and sits at (1280 - 1182) / 2 = 49.
    const QMargins frame(1, 24, 1, 1);
    const QSize minimum(760, 485);  // the main window's least content and its menu bar
    struct Case {
        const char* what;
        QRect available;
        QSize wanted;
        // An empty position centres the window; a saved one is kept and only pushed back inside,
        // as 900 moves to 1600 - 1002 = 598.
        std::optional<QPoint> position;
        QPoint framePosition;
        QSize size;
        // The minimum the fit reports, cut to the area when the screen is smaller than it.
        QSize least;
    };
    // Centring halves the spare room and rounds down: 762 x 525 framed on 1600 x 1200 lands at
    // 419, 337.
    const Case cases[] = {
        {"a large screen: the wanted size, centred", {0, 0, 1600, 1200}, {1180, 925}, {}, {209, 125}, {1180, 925}, minimum},
        {"1280 x 720 under a 32-pixel panel: cut to the height", {0, 32, 1280, 688}, {1180, 925}, {}, {49, 32}, {1180, 663},
         minimum},
        {"1920 x 1080 at scale 2: both sides cut", {0, 0, 960, 540}, {2360, 1842}, {}, {0, 0}, {958, 515}, minimum},
        {"a saved place that still fits stays", {0, 0, 1600, 1200}, {1000, 700}, QPoint(40, 60), {40, 60}, {1000, 700}, minimum},
        {"a saved place half off the right edge moves in", {0, 0, 1600, 1200}, {1000, 700}, QPoint(900, 60), {598, 60},
         {1000, 700}, minimum},
        {"a saved place above the screen comes down", {0, 0, 1280, 720}, {1000, 600}, QPoint(10, -49), {10, 0}, {1000, 600},
         minimum},
        {"a second screen to the right keeps its own place", {1600, 0, 1280, 720}, {800, 500}, QPoint(1700, 100), {1700, 100},
         {800, 500}, minimum},
        {"a width below the minimum is raised", {0, 0, 1600, 1200}, {700, 500}, {}, {419, 337}, {760, 500}, minimum},
        {"a screen smaller than the minimum cuts the minimum too", {0, 0, 640, 480}, {1180, 925}, {}, {0, 0}, {638, 455},
         {638, 455}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowFit fit = fitWindow(c.available, c.wanted, minimum, frame, c.position);
        EXPECT_EQ(fit.size, c.size);
        EXPECT_EQ(fit.framePosition, c.framePosition);
        EXPECT_EQ(fit.minimum, c.least);
        // In every case the frame grown around the content lies wholly within the available area.
        EXPECT_TRUE(c.available.contains(QRect(fit.framePosition, fit.size.grownBy(frame))));
    }
}
