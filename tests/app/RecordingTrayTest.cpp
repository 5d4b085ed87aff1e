// The tray's recording item: its menu follows the engine's recording, its stop command ends the
// recording, "Show Quellor" brings the window back, and its icon shows the recording state.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

#include "EngineFixture.h"
#include "FakeRecorder.h"
#include "app/RecordingStatusItem.h"
#include "app/RecordingTray.h"
#include "recording/MixRecorder.h"
#include "ui/settings/LatestRecordingModel.h"

using namespace quellor;

namespace {

class RecordingTrayTest : public test::EngineFixture {
protected:
    // The recorder and a default stereo output are set before the engine starts, and the status
    // item is pointed at the engine only once it runs.
    RecordingTrayTest() {
        engine().setRecorder(&recorder);
        hardware.setDefaultOutputDevice(addOutputDevice("speakers", 2));
        startEngine();
        item.setEngine(&engine());
    }
    // How many pixels of the icon are mostly red (the recording disc).
    int reddish() const {
        // The icon is rendered at 22 pixels and converted to ARGB32 so every pixel reads alpha and
        // colour the same way.
        const QImage image = tray->image(22).convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The boolean adds 0 or 1, so only opaque pixels that are strongly red and weak in
                // green and blue are counted.
                count += c.alpha() > 200 && c.red() > 200 && c.green() < 130 && c.blue() < 130;
            }
        return count;
    }

    // The fake recorder's clock is the fake hardware's host time.
    test::FakeRecorder recorder{[this] { return hardware.io().hostTimeNow(); }};
    MixRecorder mixRecorder;
    QTemporaryDir folder;
    // Jobs given to the model run at once, on the calling thread.
    LatestRecordingModel recordings{
        LatestRecordingModel::Folders{[] { return std::nullopt; }, [this] { return folder.path(); }, [](const auto&) {}},
        [](std::function<void()> job) { job(); }};
    RecordingStatusItem item;
    int shows = 0;
    // The callback counts "Show Quellor" requests; with false as the last argument, trayIcon() is
    // expected to stay null.
    std::unique_ptr<RecordingTray> tray =
        std::make_unique<RecordingTray>(item, engine(), mixRecorder, recordings, [this] { ++shows; }, false);
};

TEST_F(RecordingTrayTest, TheMenuFollowsTheRecordingAndItsStopEndsIt) {
    QMenu& menu = tray->menu();
    QStringList titles;
    // Separators become a dash so their position is checked along with the titles.
    for (QAction* a : menu.actions()) titles << (a->isSeparator() ? "—" : a->text());
    EXPECT_EQ(titles, QStringList({"Recording — 00:00", "Stop Recording", "—", "Show Quellor"}));
    EXPECT_FALSE(tray->elapsedAction().isVisible()) << "no elapsed time while nothing records";
    EXPECT_FALSE(tray->stopAction().isEnabled());
    // Baseline red count of the idle icon, compared against while recording and after stopping.
    const int idleRed = reddish();

    engine().startRecording();
    ASSERT_TRUE(engine().isRecording());
    EXPECT_TRUE(tray->elapsedAction().isVisible());
    EXPECT_FALSE(tray->elapsedAction().isEnabled()) << "a line to read, not a command";
    EXPECT_EQ(tray->elapsedAction().data().toInt(), RecordingStatusItem::kElapsedTimeTag);
    EXPECT_TRUE(tray->stopAction().isEnabled());
    EXPECT_GT(reddish(), idleRed + 40) << "the ring fills with red";
    EXPECT_EQ(tray->toolTip(), "Quellor\nRecording — 00:00") << "the elapsed time shows on hovering";

    // The text is spoiled first so that only the aboutToShow handler can restore it.
    tray->elapsedAction().setText("stale");
    emit menu.aboutToShow();
    EXPECT_EQ(tray->elapsedAction().text(), "Recording — 00:00") << "refreshed as the menu opens";

    tray->stopAction().trigger();
    EXPECT_FALSE(engine().isRecording());
    EXPECT_FALSE(tray->stopAction().isEnabled());
    EXPECT_EQ(reddish(), idleRed);
    EXPECT_EQ(tray->toolTip(), "Quellor");

    // The last action is "Show Quellor", per the expected title order.
    menu.actions().back()->trigger();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(tray->trayIcon(), nullptr) << "asked for no tray";
}

}  // namespace
