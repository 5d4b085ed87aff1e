// The tray icon at the sizes a tray gives it, laid on a dark and on a light panel: the dot and the
// recording outline must read at each.
#include <gtest/gtest.h>

#include <QPainter>

#include "app/TrayIconLook.h"

using namespace quellor;

namespace {

QImage onPanel(const QImage& icon, const QColor& panel) {
    QImage image(icon.size(), QImage::Format_ARGB32);
    image.fill(panel);
    QPainter painter(&image);
    painter.drawImage(0, 0, icon);
    return image;
}

bool red(const QColor& c) { return c.red() > 170 && c.green() < 110 && c.blue() < 110; }
int lightness(const QColor& c) { return qGray(c.rgb()); }

// Pixels outside the middle half of the square: where the outline runs, clear of the dot.
template <class F>
int countInRing(const QImage& image, F matches) {
    const int side = image.width();
    int count = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool middle = x >= side / 4 && x < side * 3 / 4 && y >= side / 4 && y < side * 3 / 4;
            count += !middle && matches(image.pixelColor(x, y));
        }
    return count;
}

}  // namespace

TEST(TrayIconLook, TheDotAndTheOutlineReadAtTraySizesOnDarkAndLightPanels) {
    for (int side : {16, 22, 24}) {
        for (const QColor& panel : {QColor(0x1E, 0x1E, 0x1E), QColor(0xF2, 0xF2, 0xF2)}) {
            SCOPED_TRACE(QString("%1 px on %2").arg(side).arg(panel.name()).toStdString());
            const QImage idle = onPanel(drawTrayIcon({false, false}, side), panel);
            const QImage recording = onPanel(drawTrayIcon({true, false}, side), panel);
            ASSERT_EQ(idle.size(), QSize(side, side));
            // The dot: a solid red disc in the middle, a sixth of the square or more.
            for (const QImage& image : {idle, recording}) {
                int dot = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) dot += red(image.pixelColor(x, y));
                EXPECT_GE(dot, side * side / 14);
                EXPECT_TRUE(red(image.pixelColor(side / 2, side / 2)));
            }
            // The idle outline stands out from the panel on each of the four sides.
            const int ground = lightness(panel);
            const QPoint inwards[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            const QPoint starts[] = {{0, side / 2}, {side - 1, side / 2}, {side / 2, 0}, {side / 2, side - 1}};
            for (int i = 0; i < 4; ++i) {
                int contrast = 0;
                for (int step = 0; step < side / 4; ++step)
                    contrast = std::max(contrast, std::abs(lightness(idle.pixelColor(starts[i] + inwards[i] * step)) - ground));
                EXPECT_GE(contrast, 100) << "side " << i;
            }
            // Recording turns the outline red: a red ring where the idle card has none.
            EXPECT_EQ(countInRing(idle, red), 0);
            EXPECT_GE(countInRing(recording, red), side * 3);
        }
    }
    // A ready take gives the outline its own colour.
    EXPECT_NE(drawTrayIcon({false, true}, 22), drawTrayIcon({false, false}, 22));
}

TEST(TrayIconLook, TheIconHoldsEveryTraySize) {
    const QIcon icon = makeTrayIcon({true, false});
    for (int side : kTrayIconSizes) EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;
}
