/*
 * Shows the take area of the main recording card in one of the three states MainRecordingCard
 * reports: a red clock, the empty text, or the latest take's waveform with its length. paintEvent
 * reads the state on every paint, while follow() must be called after the model changes to bring
 * the name, tool tip, cursor and size up to date. A press that moves past the system drag distance
 * drags the model's file out as a copy.
 */
#include "ui/settings/TakeAreaWidget.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "ui/settings/LatestRecordingModel.h"
#include "ui/settings/MainRecordingCard.h"
#include "ui/settings/RecordingCardLook.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/style/Fonts.h"
#include "ui/style/ThemeController.h"

namespace quellor {

TakeAreaWidget::TakeAreaWidget(const MainRecordingCard& model, ThemeController& themes,
                               LatestRecordingModel& recordings, QWidget* parent)
    : QWidget(parent), model_(model), themes_(themes), recordings_(recordings) {}

void TakeAreaWidget::follow() {
    const auto state = model_.state();
    const bool latest = state == MainRecordingCard::State::Latest;
    // Only the Latest state carries the "export-card" object name; other states clear it.
    setObjectName(latest ? QStringLiteral("export-card") : QString());
    setAccessibleName(latest ? model_.latestAccessibleLabel()
                             : state == MainRecordingCard::State::Empty ? MainRecordingCard::kEmptyLabel
                                                                        : model_.clockText());
    setToolTip(latest ? MainRecordingCard::kLatestHelp
                      : state == MainRecordingCard::State::Empty ? MainRecordingCard::kEmptyHelp : QString());
    setCursor(latest ? Qt::OpenHandCursor : Qt::ArrowCursor);
    // The size is fixed again on every call, the same for all three states.
    setFixedSize(int(SettingsMetrics::MainRecordingCard::kAreaWidth), int(SettingsMetrics::RecordingCard::kHeight));
    update();
}

void TakeAreaWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette = themes_.palette();
    painter.setFont(systemFont(12, QFont::Bold));
    switch (model_.state()) {
    case MainRecordingCard::State::Clock:
        painter.setPen(RecordingCardLook::kRecRed);
        painter.drawText(rect(), Qt::AlignCenter, model_.clockText());
        break;
    case MainRecordingCard::State::Empty:
        // Dimmed as the muted texts are, which still read on the card.
        painter.setPen(MainRecordingCard::emptyTextColor(palette));
        painter.drawText(rect(), Qt::AlignCenter, MainRecordingCard::kEmptyText);
        break;
    case MainRecordingCard::State::Latest: {
        const QRectF canvas = MainRecordingCard::canvasRect(height());
        QPainterPath bars;
        // All the bars go into one path, which is filled once in amber.
        for (const QRectF& bar : MainRecordingCard::waveformBars(recordings_.peaks(), canvas))
            bars.addRoundedRect(bar, SettingsMetrics::MainRecordingCard::kBarCornerRadius,
                                 SettingsMetrics::MainRecordingCard::kBarCornerRadius);
        painter.fillPath(bars, RecordingCardLook::kAmber);
        painter.setPen(palette.textPrimary);
        painter.drawText(MainRecordingCard::lengthRect(canvas, height()), Qt::AlignCenter, model_.lengthText());
        break;
    }
    }
}

// Remembers where the press began; mouseMoveEvent measures the drag distance from here.
void TakeAreaWidget::mousePressEvent(QMouseEvent* event) { pressedAt_ = event->position(); }

// Forgetting the press on release means a later move needs a new press before it can drag.
void TakeAreaWidget::mouseReleaseEvent(QMouseEvent*) { pressedAt_.reset(); }

void TakeAreaWidget::mouseMoveEvent(QMouseEvent* event) {
    // Manhattan distance from the press. A press at (10, 10) and a move to (13, 12) give 5, so the
    // drag starts only if the start distance is at most 5.
    if (!pressedAt_ || (event->position() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before anything else, so each press starts at most one drag, even when no file
    // follows.
    pressedAt_.reset();
    const auto file = model_.dragFile();
    if (!file) return;
    // A file that is gone still drags, offering nothing.
    auto* mime = new QMimeData;
    // A missing file leaves the MIME data without URLs, so the drop receives nothing.
    if (QFileInfo::exists(*file)) mime->setUrls({QUrl::fromLocalFile(*file)});
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    // exec() blocks until the drag ends; the pixmap is a snapshot of the area as it is drawn now.
    drag->exec(Qt::CopyAction);
}

}  // namespace quellor
