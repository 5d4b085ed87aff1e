/*
 * Joins the MAIN recording card's model to its widgets: a take area and a folder button in one
 * row, split by a hairline divider and wrapped in a rounded frame. Changes to the engine's
 * recording flag, the recordings model's info or peaks, and the theme all lead to follow(), which
 * refreshes the area and repaints. While a take runs, a repeating tick keeps the clock moving. The
 * card has no state of its own beyond its timer: each state is read from the model when it is
 * needed.
 */
#include "ui/settings/MainRecordingCardWidget.h"

#include <QHBoxLayout>
#include <QPainter>

#include "engine/MixerEngine.h"
#include "ui/settings/FolderButtonWidget.h"
#include "ui/settings/LatestRecordingModel.h"
#include "ui/settings/RecordingCardLook.h"
#include "ui/settings/RepeatWhile.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/settings/TakeAreaWidget.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using Frame = SettingsMetrics::RecordingCard;
using MainCard = SettingsMetrics::MainRecordingCard;

// model_ is built before area_, because the take area is handed model_ and reads from it. This
// relies on model_ being declared before area_.
MainRecordingCardWidget::MainRecordingCardWidget(MixerEngine& engine, const MixRecorder* recorder,
                                                 LatestRecordingModel& recordings, ThemeController& themes,
                                                 RecordingFolder::Opener reveal, QWidget* parent)
    : QWidget(parent),
      themes_(themes),
      recordings_(recordings),
      model_(engine, recorder, recordings),
      area_(new TakeAreaWidget(model_, themes, recordings, this)),
      folder_(new FolderButtonWidget(themes, this)) {
    setObjectName(QStringLiteral("main-recording-card"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(area_);
    // This gap is left empty in the layout; paintEvent fills the same width with the divider
    // hairline.
    row->addSpacing(int(MainCard::kDividerWidth));
    row->addWidget(folder_);
    setFixedHeight(int(Frame::kHeight));
    // The opener is moved into the lambda, so each click reveals the folder with the same opener.
    connect(folder_, &QAbstractButton::clicked, this, [reveal = std::move(reveal)] { RecordingFolder::reveal(reveal); });
    connect(&engine, &MixerEngine::isRecordingChanged, this, &MainRecordingCardWidget::follow);
    connect(&recordings, &LatestRecordingModel::infoChanged, this, &MainRecordingCardWidget::follow);
    connect(&recordings, &LatestRecordingModel::peaksChanged, this, &MainRecordingCardWidget::follow);
    connect(&themes, &ThemeController::themeChanged, this, &MainRecordingCardWidget::follow);
    // This first call runs only after every signal is connected, so the card starts in step with
    // the engine and the model.
    follow();
}

MainRecordingCardWidget::~MainRecordingCardWidget() = default;

QWidget* MainRecordingCardWidget::latestArea() const { return area_; }

QAbstractButton* MainRecordingCardWidget::folderButton() const { return folder_; }

void MainRecordingCardWidget::follow() {
    // The Clock state stands for a running take. It is the only state whose text changes with
    // time.
    const bool recording = model_.state() == MainRecordingCard::State::Clock;
    // While recording, repeatWhile is given the clock_ timer and the one-second interval so that
    // area_->follow() runs again and the clock ticks on. When recording is false, the same call
    // winds the repetition down.
    repeatWhile(recording, clock_, MainRecordingCard::kClockInterval, [this] { area_->follow(); });
    // This refresh runs at once, so a change of state shows without waiting for the first tick.
    area_->follow();
    update();
}

QSize MainRecordingCardWidget::sizeHint() const { return {QWidget::sizeHint().width(), int(Frame::kHeight)}; }

void MainRecordingCardWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Palette palette = themes_.palette();
    // At rest the frame is drawn as its neighbour's, in the hair colour: an amber outline that never
    // went away read as the keyboard focus.
    paintOutlinedFrame(painter, rect(),
                       RecordingCardLook::outline(model_.state() == MainRecordingCard::State::Clock, palette.hair),
                       palette.elevated, Frame::kCornerRadius);
    // QRect::right() is left + width - 1, so adding 1 gives the first column after the area. For
    // example, an area at x 0 that is 120 wide has right() 119, so the divider starts at x 120, in
    // the gap the layout left.
    const double x = area_->geometry().right() + 1;
    painter.fillRect(QRectF(x, 0, MainCard::kDividerWidth, height()), palette.hair);
}

}  // namespace quellor
