// The main window on small screens and from the keyboard, as a user of a 13-inch laptop or one who
// cannot use a mouse for long meets it: the real program under a window manager on a 1280 x 720
// screen and on a 1920 x 1080 screen at scale 2, each on a fresh start and after a saved size larger
// than the screen; Tab through the console, a fader moved by keys and by the wheel.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <csignal>

#include "QuellorProcess.h"
#include "XvfbDisplay.h"
#include "app/MainWindowLayout.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/ThemeMode.h"

namespace quellor::test {
namespace {

const QString kToneA = "org.quellor.sim.tone-a";

QJsonObject storedDefaults(const QuellorProcess& app) {
    QFile f(app.configPath() + "/Quellor/defaults.json");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The stored fader level of an application, when its record is stored.
std::optional<double> storedVolume(const QuellorProcess& app, const QString& bundleID) {
    const QJsonValue data = storedDefaults(app).value("appVolumes").toObject().value("$data");
    const QJsonObject volumes = QJsonDocument::fromJson(QByteArray::fromBase64(data.toString().toLatin1())).object();
    if (!volumes.contains(bundleID)) return std::nullopt;
    return volumes.value(bundleID).toObject().value("volume").toDouble();
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

// Where the focus ring stands in `area` of `after` that did not stand in `before`: the box of the
// pixels that turned the ring's colour.
QRect ringMoved(const QImage& before, const QImage& after, const QColor& ring, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(after.pixelColor(x, y), ring) && !near(before.pixelColor(x, y), ring)) box |= QRect(x, y, 1, 1);
    return box;
}

class ScreensAndKeys : public ::testing::Test {
protected:
    // Starts `app` on `display` at `scale`, goes past the startup screen with Escape, and returns the
    // main window's id (empty when none showed). The two windows share a title: the screen is the
    // narrow one.
    QString open(XvfbDisplay& display, QuellorProcess& app, int scale = 1) {
        app.useDisplay(display.name());
        app.start();
        const int narrow = 600 * scale;
        auto screen = display.waitForWindow(app.pid(), "Quellor", [narrow](const QRect& r) { return r.width() < narrow; }, 60);
        if (!screen) {
            ADD_FAILURE() << "no startup screen\n" << app.output().toStdString();
            return {};
        }
        EXPECT_TRUE(display.key(*screen, "Escape"));
        auto window = display.waitForWindow(app.pid(), "Quellor", [narrow](const QRect& r) { return r.width() >= narrow; }, 60);
        EXPECT_TRUE(window) << app.output().toStdString();
        return window.value_or(QString());
    }
    // The window, frame and all, stands inside the screen, framed by the window manager.
    void expectInside(XvfbDisplay& display, const QString& window, QSize screen) {
        std::optional<QMargins> frame;
        ASSERT_TRUE(display.waitUntil([&] { return (frame = display.frameExtents(window)).has_value(); }));
        // The window manager moves a window it frames; the program then settles it inside.
        QRect outer;
        EXPECT_TRUE(display.waitUntil([&] {
            const auto client = display.placement(window);
            outer = client ? client->marginsAdded(*frame) : QRect();
            return QRect(QPoint(0, 0), screen).contains(outer);
        })) << "frame at " << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        EXPECT_GE(frame->top(), 10) << "a title bar the user can take";
    }
    // Quits with Ctrl+Q, saves a frame larger than the screen and partly above it, as a larger screen
    // would have left it, opens the program again and expects its window inside the screen.
    void reopenAfterALargerSavedFrame(XvfbDisplay& display, QuellorProcess& app, const QString& window, QSize screen,
                                      int scale) {
        ASSERT_TRUE(display.key(window, "ctrl+q"));
        ASSERT_EQ(app.waitForExit(60), 0) << app.output().toStdString();
        QJsonObject values = storedDefaults(app);
        values["QuellorMain"] = "-218 -330 2360 1842";
        app.seedDefaults(values);
        const QString again = open(display, app, scale);
        ASSERT_FALSE(again.isEmpty());
        expectInside(display, again, screen);
        EXPECT_EQ(app.stop(SIGTERM), 0) << app.output().toStdString();
    }
};

TEST_F(ScreensAndKeys, OnA1280x720ScreenTheWindowFitsAndTheConsoleWorksFromTheKeyboard) {
    const QSize screenSize(1280, 720);
    XvfbDisplay display(screenSize);
    ASSERT_TRUE(display.isRunning()) << display.failure().toStdString();
    ASSERT_TRUE(display.startWindowManager()) << display.failure().toStdString();
    QuellorProcess app;
    QStringList slotIDs = {kToneA, "org.quellor.sim.tone-b", "bus:main"};
    while (slotIDs.size() < 16) slotIDs << "";
    app.seedDefaults({{"theme", "booth"}, {"oscEnabled", false}, {"consoleSlots", QJsonArray::fromStringList(slotIDs)}});
    // What the terminal shows by default: no debug or info lines.
    app.environment().remove("QT_LOGGING_RULES");
    const QString window = open(display, app);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_NO_FATAL_FAILURE(expectInside(display, window, screenSize));

    const QColor ring = focusRing(ThemeMode::Booth).line;
    const QColor brand = palette(ThemeMode::Booth).brand;
    // The console: right of the sources column.
    const QRect client = *display.placement(window);
    const int column = int(std::lround(sourcesColumnWidth(kDefaultLeftColumnWidth, client.width())));
    const QRect console = QRect(client.left() + column + 2, client.top(), client.width() - column - 2, client.height())
                              .intersected(QRect(QPoint(0, 0), screenSize));
    // The console has painted and stands still (its meters move, in other colours) before the first
    // key: as many pixels of the ring's colour in two pictures one after the other.
    auto ringPixels = [&](const QImage& image) {
        int n = 0;
        for (int y = console.top(); y <= console.bottom(); ++y)
            for (int x = console.left(); x <= console.right(); ++x) n += near(image.pixelColor(x, y), ring);
        return n;
    };
    QImage before = display.screenshot();
    ASSERT_TRUE(display.waitUntil([&] {
        const QImage next = display.screenshot();
        const int a = ringPixels(before), b = ringPixels(next);
        before = next;
        return a > 0 && a == b;
    }));

    // Shift+Tab from the window's start goes backwards through the strips: the empty slots, then MAIN,
    // then the two applications, each control by control. The ring's boxes, read back to front, go
    // forwards strip by strip.
    ASSERT_TRUE(display.run("xdotool", {"windowfocus", "--sync", window}));
    std::vector<QRect> rings;
    for (int step = 0; step < 21; ++step) {
        ASSERT_TRUE(display.run("xdotool", {"key", "--clearmodifiers", "shift+Tab"}));
        QRect moved;
        QImage after;
        EXPECT_TRUE(display.waitUntil([&] {
            after = display.screenshot();
            moved = ringMoved(before, after, ring, console);
            return moved.width() > 4 && moved.height() > 4;
        })) << "no ring after step " << step;
        rings.push_back(moved);
        before = after;
    }
    std::reverse(rings.begin(), rings.end());
    // Strip by strip from the left, the cells' lefts rise; within a strip the controls go down
    // the strip, the buttons left to right.
    struct Stop {
        int strip;
        const char* part;
    };
    const Stop expected[] = {{0, "readout"}, {0, "cue"},   {0, "solo"},     {0, "mute"},  {0, "fader"}, {0, "title"},
                             {1, "readout"}, {1, "cue"},   {1, "solo"},     {1, "mute"},  {1, "fader"}, {1, "title"},
                             {2, "readout"}, {2, "main mute"}, {2, "fader"}, {2, "title"}, {3, "empty"}, {4, "empty"},
                             {5, "empty"},   {6, "empty"}, {7, "empty"}};
    ASSERT_EQ(rings.size(), std::size(expected));
    QStringList seen;
    for (const QRect& r : rings) seen << QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    SCOPED_TRACE(("the rings, first to last: " + seen.join("; ")).toStdString());
    // The cells: each strip's readout ring gives its left and right.
    std::vector<std::pair<int, int>> cells;
    for (std::size_t i = 0; i < rings.size(); ++i)
        if (QString(expected[i].part) == "readout" || QString(expected[i].part) == "empty")
            cells.emplace_back(rings[i].left(), rings[i].right());
    for (std::size_t i = 1; i < cells.size(); ++i) EXPECT_GT(cells[i].first, cells[i - 1].second) << "strip " << i;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        SCOPED_TRACE(QString("%1 of strip %2").arg(expected[i].part).arg(expected[i].strip + 1).toStdString());
        const auto [left, right] = cells[std::size_t(expected[i].strip)];
        EXPECT_GE(rings[i].left(), left - 1);
        EXPECT_LE(rings[i].right(), right + 1);
        if (i > 0 && expected[i].strip == expected[i - 1].strip) {
            const bool sameRow = QString(expected[i].part) == "solo" || QString(expected[i].part) == "mute";
            if (sameRow) EXPECT_GT(rings[i].left(), rings[i - 1].right());
            else EXPECT_GT(rings[i].top(), rings[i - 1].top());
        }
    }

    // The first strip's fader, found on the way: Page Down twice and Down once from full level.
    const QRect fader = rings[4];
    ASSERT_TRUE(display.click(QPoint(rings[5].center().x(), rings[5].center().y())));  // its title block: focus, nothing else
    ASSERT_TRUE(display.run("xdotool", {"key", "--clearmodifiers", "shift+Tab", "Page_Down", "Page_Down", "Down"}));
    EXPECT_TRUE(app.waitUntil([&] { return std::abs(storedVolume(app, kToneA).value_or(1) - 0.79) < 0.001; }, 30))
        << storedVolume(app, kToneA).value_or(-1);
    // A notch of the wheel over it: three fine steps down.
    ASSERT_TRUE(display.run("xdotool", {"mousemove", QString::number(fader.center().x()),
                                        QString::number(fader.bottom() - 20), "click", "5"}));
    EXPECT_TRUE(app.waitUntil([&] { return std::abs(storedVolume(app, kToneA).value_or(1) - 0.76) < 0.001; }, 30))
        << storedVolume(app, kToneA).value_or(-1);
    // A click on the cap (its brand-coloured indicator line) takes it where it is: one step down
    // from there lands on 0.75.
    const QImage shown = display.screenshot();
    int capLine = -1;
    for (int y = fader.top() + 4; y <= fader.bottom() - 4 && capLine < 0; ++y)  // inside the ring
        if (near(shown.pixelColor(fader.center().x() - 8, y), brand)) capLine = y;
    ASSERT_GT(capLine, 0) << "the cap's indicator";
    ASSERT_TRUE(display.click(QPoint(fader.center().x() - 8, capLine)));
    ASSERT_TRUE(display.run("xdotool", {"key", "--clearmodifiers", "Down"}));
    EXPECT_TRUE(app.waitUntil([&] { return std::abs(storedVolume(app, kToneA).value_or(1) - 0.75) < 0.001; }, 30))
        << storedVolume(app, kToneA).value_or(-1);
    EXPECT_FALSE(app.output().contains(" debug: ")) << app.output().toStdString();
    EXPECT_FALSE(app.output().contains(" info: ")) << app.output().toStdString();

    reopenAfterALargerSavedFrame(display, app, window, screenSize, 1);
}

TEST_F(ScreensAndKeys, OnA1920x1080ScreenAtScaleTwoTheWindowFitsFreshAndAfterALargerSavedSize) {
    const QSize screenSize(1920, 1080);
    XvfbDisplay display(screenSize);
    ASSERT_TRUE(display.isRunning()) << display.failure().toStdString();
    ASSERT_TRUE(display.startWindowManager()) << display.failure().toStdString();
    QuellorProcess app;
    app.environment().insert("QT_SCALE_FACTOR", "2");
    app.seedDefaults({{"oscEnabled", false}});
    const QString window = open(display, app, 2);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_NO_FATAL_FAILURE(expectInside(display, window, screenSize));
    reopenAfterALargerSavedFrame(display, app, window, screenSize, 2);
}

}  // namespace
}  // namespace quellor::test
