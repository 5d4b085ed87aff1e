// The cards as widgets: clicks reach the engine and the user defaults, and the cards follow the
// recording, the recordings model and the stored settings.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "EngineFixture.h"
#include "FakeRecorder.h"
#include "recording/RecordingFolder.h"
#include "ui/settings/SlideSwitchWidget.h"
#include "ui/settings/LatestRecordingModel.h"
#include "ui/settings/MainRecordingCardWidget.h"
#include "ui/settings/MeterCardWidget.h"
#include "ui/settings/RecCardWidget.h"
#include "ui/settings/StripCountCardWidget.h"
#include "ui/style/ThemeController.h"

namespace quellor {
namespace {

// The engine records through a FakeRecorder clocked by the fake hardware's host time, with a
// speaker default output, and is started in the constructor. In the recordings model the chosen
// folder is nullopt, so the temporary folder is used. Its access-end callback and its job runner
// do nothing, so no listing ever runs and the tests feed takes in through select.
class CardWidgetsTest : public test::EngineFixture {
protected:
    CardWidgetsTest() {
        engine().setRecorder(&recorder);
        hardware.setDefaultOutputDevice(addOutputDevice("speakers", 2));
        startEngine();
    }
    test::FakeRecorder recorder{[this] { return hardware.io().hostTimeNow(); }};
    ThemeController themes{defaults()};
    QTemporaryDir folder;
    LatestRecordingModel recordings{
        LatestRecordingModel::Folders{[] { return std::nullopt; }, [this] { return folder.path(); }, [](const auto&) {}},
        [](std::function<void()>) {}};
};

// Clicking the switch's left option stores recordPreFader as true and leaves the switch on the
// left. The first ball click starts a recording, names the ball "Stop recording" and disables the
// source switch with an explanatory tooltip; the second click stops the recording and enables the
// switch again.
TEST_F(CardWidgetsTest, TheRecCardRecordsAndLocksItsSourceWhileRecording) {
    RecCardWidget card(engine(), nullptr, defaults(), recordings, themes, false, [] { return std::nullopt; });
    ASSERT_NE(card.sourceSwitch(), nullptr);
    QTest::mouseClick(card.sourceSwitch()->leftOption(), Qt::LeftButton);
    EXPECT_TRUE(defaults().boolOr("recordPreFader", false));
    EXPECT_FALSE(card.sourceSwitch()->isRight());

    QTest::mouseClick(card.ball(), Qt::LeftButton);
    ASSERT_TRUE(engine().isRecording());
    EXPECT_EQ(card.ball()->accessibleName(), "Stop recording");
    EXPECT_FALSE(card.sourceSwitch()->isEnabled());
    EXPECT_EQ(card.sourceSwitch()->switchPart()->toolTip(), "The source cannot change during a recording");

    QTest::mouseClick(card.ball(), Qt::LeftButton);
    EXPECT_FALSE(engine().isRecording());
    EXPECT_TRUE(card.sourceSwitch()->isEnabled());
    EXPECT_EQ(card.ball()->toolTip(), "Record the main mix to one file");

    // Passing true builds the compact card, which has no source switch but offers as many ball
    // menu entries as the full card.
    const RecCardWidget compact(engine(), nullptr, defaults(), recordings, themes, true, [] { return std::nullopt; });
    EXPECT_EQ(compact.sourceSwitch(), nullptr);
    EXPECT_EQ(compact.ballMenu().size(), card.ballMenu().size());
}

TEST_F(CardWidgetsTest, TheMainRecordingCardFollowsTheLatestTake) {
    QStringList opened;
    MainRecordingCardWidget card(engine(), nullptr, recordings, themes, [&](const QString& f) { opened << f; });
    EXPECT_EQ(card.latestArea()->accessibleName(), "No recording yet");
    // At rest its frame is a hairline, as its neighbour's: no outline in a colour that reads as the
    // keyboard focus.
    card.resize(card.sizeHint().expandedTo(QSize(160, 0)));
    // The width is raised to at least 160 so the grab has a top row to sample. The pixel at
    // mid-width in row 0 is the frame, and a saturation below 40 means grey.
    const QImage shown = card.grab().toImage();
    const QColor top = shown.pixelColor(shown.width() / 2, 0);
    EXPECT_LT(top.hsvSaturation(), 40) << "a grey hairline, not amber: " << top.name().toStdString();

    // Selecting a take 61 seconds long renames the area to "export-card" and reads it as 1:01. The
    // 80 peak bytes of 200 serve only as a waveform.
    recordings.select({{folder.filePath("take.wav"), QDateTime(), 61}, std::vector<std::uint8_t>(80, 200)});
    EXPECT_EQ(card.latestArea()->objectName(), "export-card");
    EXPECT_EQ(card.latestArea()->accessibleName(), "Latest recording, 1:01, ready to drag");

    engine().startRecording();
    // While a recording runs, the area's accessible name is the elapsed clock, 00:00 right after
    // the start.
    EXPECT_EQ(card.latestArea()->accessibleName(), "00:00");
    engine().stopRecording();

    // Stores the temporary folder's path as the bookmark data. Clicking the folder button then
    // passes exactly that path to the open callback, once.
    defaults().setData(RecordingFolder::kBookmarkKey, folder.path().toUtf8());
    QTest::mouseClick(card.folderButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({folder.path()}));
}

// Clicking the meter switch stores "pre" in meterSource, and the switch's accessible name offers
// POST next. Clicking the strip card's right option stores 16 strips.
TEST_F(CardWidgetsTest, TheSettingCardsStoreAndFollowTheirKeys) {
    MeterCardWidget meter(defaults(), themes);
    StripCountCardWidget strips(defaults(), themes);
    QTest::mouseClick(meter.slideSwitch()->switchPart(), Qt::LeftButton);
    EXPECT_EQ(defaults().stringOr("meterSource", ""), "pre");
    EXPECT_EQ(meter.slideSwitch()->switchPart()->accessibleName(), "Meter source: PRE. Switch to POST");
    QTest::mouseClick(strips.slideSwitch()->rightOption(), Qt::LeftButton);
    EXPECT_EQ(defaults().integerOr("consoleStrips", 0), 16);
    EXPECT_TRUE(strips.slideSwitch()->isRight());

    defaults().setInteger("consoleStrips", 8);  // changed elsewhere (the settings window, a setup)
    // Writing 8 straight into the defaults moves the switch back to the left, so the card follows
    // the stored key, not only its own clicks.
    EXPECT_FALSE(strips.slideSwitch()->isRight());
    EXPECT_EQ(strips.slideSwitch()->switchPart()->objectName(), "strip-count");
}

}  // namespace
}  // namespace quellor
