/*
 * Builds the tray's menu (an elapsed-time entry, a stop command and a show-window command) and
 * redraws the recording card into an image whenever recording starts or stops, or the latest
 * take's info or peaks change. When a tray entry exists, that image becomes its icon, with a
 * tooltip. The menu is owned here, and the tray entry is a child deleted before it.
 */
#include "app/RecordingTray.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "app/MenuBarExportCard.h"
#include "app/ShellMetrics.h"
#include "app/RecordingStatusItem.h"
#include "engine/MixerEngine.h"
#include "recording/MixRecorder.h"
#include "ui/settings/LatestRecordingModel.h"

namespace quellor {

namespace {
// Panels are dark far more often than light: the card's ink follows the panel's usual dark, not
// the window theme, which says nothing about the panel.
constexpr bool kDarkPanel = true;
constexpr int kImageScale = 2;
}  // namespace

RecordingTray::RecordingTray(RecordingStatusItem& item, MixerEngine& engine, const MixRecorder& recorder,
                             LatestRecordingModel& latest, std::function<void()> showWindow, bool withTray,
                             QObject* parent)
    : QObject(parent),
      item_(item),
      engine_(engine),
      latest_(latest),
      showWindow_(std::move(showWindow)),
      menu_(std::make_unique<QMenu>()),
      card_(std::make_unique<MenuBarExportCard>()) {
    menu_->setObjectName(QStringLiteral("recording-tray-menu"));
    // The elapsed entry is tagged with the status item's elapsed-time tag, so it can be found by
    // its data rather than by its text.
    elapsed_ = menu_->addAction(RecordingStatusItem::elapsedTitle(0, 1));
    elapsed_->setData(RecordingStatusItem::kElapsedTimeTag);
    // Disabled, so it shows the time but cannot be clicked.
    elapsed_->setEnabled(false);
    stop_ = menu_->addAction(QString::fromLatin1(kStopTitle));
    // Stopping goes through the status item, not straight to the engine.
    connect(stop_, &QAction::triggered, this, [this] { item_.stopRecording(); });
    menu_->addSeparator();
    QAction* show = menu_->addAction(QString::fromLatin1(kShowTitle));
    connect(show, &QAction::triggered, this, [this] { showWindow_(); });
    RecordingStatusItem::refreshOnOpen(*menu_, recorder);

    connect(&engine_, &MixerEngine::isRecordingChanged, this, &RecordingTray::refresh);
    connect(&latest_, &LatestRecordingModel::infoChanged, this, &RecordingTray::refresh);
    connect(&latest_, &LatestRecordingModel::peaksChanged, this, &RecordingTray::refresh);
    // Without a tray, the menu and the card image are still kept current.
    if (withTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setContextMenu(menu_.get());
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a click or double-click brings the window back; the context menu is left to Qt.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showWindow_();
        });
    }
    // Refreshing first means the icon's first drawing already matches the engine.
    refresh();
    if (tray_) tray_->show();
}

RecordingTray::~RecordingTray() {
    // The tray entry goes before the menu it shows.
    delete tray_;
}

void RecordingTray::refresh() {
    const bool recording = engine_.isRecording();
    elapsed_->setVisible(recording);
    stop_->setEnabled(recording);

    MenuBarCardWidget& view = card_->view();
    view.isRecording = recording;
    // Reset first, so a take whose info has been cleared leaves no stale file on the card.
    view.readyFile.reset();
    if (latest_.info()) view.readyFile = latest_.info()->file;
    view.peaks = latest_.peaks();
    const QSize size(int(ShellMetrics::MenuBarCard::kWidth), int(ShellMetrics::MenuBarCard::kHeight));
    // The card is 52 x 22 logical pixels. At scale 2 the image is 104 x 44 pixels, and the painter
    // still draws in 52 x 22 units.
    image_ = QImage(size * kImageScale, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(kImageScale);
    image_.fill(Qt::transparent);
    {
        QPainter painter(&image_);
        view.drawCard(painter, QSizeF(size), card::colours(kDarkPanel));
    }
    if (!tray_) return;
    tray_->setIcon(QIcon(QPixmap::fromImage(image_)));
    tray_->setToolTip(recording ? QStringLiteral("Quellor — recording") : QStringLiteral("Quellor"));
}

}  // namespace quellor
