#include "app/RecordingTray.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

#include "app/RecordingStatusItem.h"
#include "engine/MixerEngine.h"
#include "recording/MixRecorder.h"
#include "ui/settings/LatestRecordingModel.h"

namespace quellor {

RecordingTray::RecordingTray(RecordingStatusItem& item, MixerEngine& engine, const MixRecorder& recorder,
                             LatestRecordingModel& latest, std::function<void()> showWindow, bool withTray,
                             QObject* parent)
    : QObject(parent),
      item_(item),
      engine_(engine),
      latest_(latest),
      showWindow_(std::move(showWindow)),
      recorder_(recorder),
      menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName(QStringLiteral("recording-tray-menu"));
    elapsed_ = menu_->addAction(RecordingStatusItem::elapsedTitle(0, 1));
    elapsed_->setData(RecordingStatusItem::kElapsedTimeTag);
    elapsed_->setEnabled(false);
    stop_ = menu_->addAction(QString::fromLatin1(kStopTitle));
    connect(stop_, &QAction::triggered, this, [this] { item_.stopRecording(); });
    menu_->addSeparator();
    QAction* show = menu_->addAction(QString::fromLatin1(kShowTitle));
    connect(show, &QAction::triggered, this, [this] { showWindow_(); });
    RecordingStatusItem::refreshOnOpen(*menu_, recorder);

    connect(&engine_, &MixerEngine::isRecordingChanged, this, &RecordingTray::refresh);
    connect(&latest_, &LatestRecordingModel::infoChanged, this, &RecordingTray::refresh);
    connect(&latest_, &LatestRecordingModel::peaksChanged, this, &RecordingTray::refresh);
    if (withTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setContextMenu(menu_.get());
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showWindow_();
        });
    }
    refresh();
    if (tray_) tray_->show();
}

RecordingTray::~RecordingTray() {
    // The tray entry goes before the menu it shows.
    delete tray_;
}

QImage RecordingTray::image(int side) const { return drawTrayIcon(state_, side); }

void RecordingTray::refresh() {
    const bool recording = engine_.isRecording();
    elapsed_->setVisible(recording);
    stop_->setEnabled(recording);
    state_ = TrayIconState{recording, latest_.info().has_value()};
    // The elapsed time in the tooltip moves on each second, and only while recording.
    if (recording && !toolTipTick_.pending()) {
        toolTipTick_.set(Scheduler::current().every(1.0, [this] { refreshToolTip(); }));
    } else if (!recording) {
        toolTipTick_.cancel();
    }
    refreshToolTip();
    if (tray_) tray_->setIcon(makeTrayIcon(state_));
}

void RecordingTray::refreshToolTip() {
    QString text = QStringLiteral("Quellor");
    if (state_.recording)
        text += QLatin1Char('\n') + RecordingStatusItem::elapsedTitle(recorder_.capturedFrames(), recorder_.sampleRate());
    if (text == toolTip_) return;
    toolTip_ = text;
    if (tray_) tray_->setToolTip(toolTip_);
}

}  // namespace quellor
