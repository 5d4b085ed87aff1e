// The tray icon at the sizes a tray gives it, laid on a dark and on a light panel: its three states
// read on both and differ in shape, not only in colour.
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
bool amber(const QColor& c) { return c.red() > 200 && c.green() > 140 && c.green() < 210 && c.blue() < 120; }
int lightness(const QColor& c) { return qGray(c.rgb()); }

template <class F>
int count(const QImage& image, F matches) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += matches(image.pixelColor(x, y));
    return n;
}

// Pixels whose lightness differs by more than a fifth: what a viewer who sees no hue tells apart.
int greyDifference(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += std::abs(lightness(a.pixelColor(x, y)) - lightness(b.pixelColor(x, y))) > 50;
    return n;
}

}  // namespace

TEST(TrayIconLook, IdleRecordingAndReadyDifferInShapeAndReadOnDarkAndLightPanels) {
    for (int side : {16, 22, 24}) {
        for (const QColor& panel : {QColor(0x1E, 0x1E, 0x1E), QColor(0xF2, 0xF2, 0xF2)}) {
            SCOPED_TRACE(QString("%1 px on %2").arg(side).arg(panel.name()).toStdString());
            const QImage idle = onPanel(drawTrayIcon({false, false}, side), panel);
            const QImage recording = onPanel(drawTrayIcon({true, false}, side), panel);
            const QImage ready = onPanel(drawTrayIcon({false, true}, side), panel);
            ASSERT_EQ(idle.size(), QSize(side, side));
            const QPoint middle(side / 2, side / 2);

            // Idle is a hollow ring: no red and no amber at all, the panel in its middle.
            EXPECT_EQ(count(idle, red), 0);
            EXPECT_EQ(count(idle, amber), 0);
            EXPECT_EQ(idle.pixelColor(middle), panel);
            // The ring stands out from the panel on each of the four sides.
            const QPoint inwards[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            const QPoint starts[] = {{0, side / 2}, {side - 1, side / 2}, {side / 2, 0}, {side / 2, side - 1}};
            for (int i = 0; i < 4; ++i) {
                int contrast = 0;
                for (int step = 0; step < side / 4; ++step)
                    contrast = std::max(contrast, std::abs(lightness(idle.pixelColor(starts[i] + inwards[i] * step)) -
                                                           lightness(panel)));
                EXPECT_GE(contrast, 100) << "side " << i;
            }

            // Recording fills the ring with a red disc.
            EXPECT_TRUE(red(recording.pixelColor(middle)));
            EXPECT_GE(count(recording, red), side * side / 6);
            // A ready take shows amber bars in the ring and nothing red.
            EXPECT_GE(count(ready, amber), side / 2);
            EXPECT_EQ(count(ready, red), 0);

            // Without hue the three still differ: the disc, the bars and the hollow.
            EXPECT_GE(greyDifference(idle, recording), side * side / 8);
            EXPECT_GE(greyDifference(idle, ready), side);
            EXPECT_GE(greyDifference(ready, recording), side * side / 10);
        }
    }
}

TEST(TrayIconLook, TheIconHoldsEveryTraySize) {
    const QIcon icon = makeTrayIcon({true, false});
    for (int side : kTrayIconSizes) EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;
}
