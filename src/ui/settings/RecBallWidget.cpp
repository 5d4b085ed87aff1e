/*
 * Paints the REC ball. Its opacity comes from RecCard::ballOpacity at the scheduler's current
 * time, so every repaint that RecCardWidget's pulse timer asks for shows the next phase of the
 * pulse.
 */
#include "ui/settings/RecBallWidget.h"

#include <QPainter>

#include "base/Scheduler.h"
#include "ui/settings/RecCard.h"
#include "ui/settings/RecordingCardLook.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/style/KeyboardFocus.h"

namespace quellor {

// The model is held by reference, so the RecCard must outlive the ball.
RecBallWidget::RecBallWidget(const RecCard& model, QWidget* parent) : QAbstractButton(parent), model_(model) {
    setObjectName(QStringLiteral("rec-ball"));
    setFixedSize(int(SettingsMetrics::RecCard::kBallAreaWidth), int(SettingsMetrics::RecCard::kBallAreaHeight));
    // A right-click then emits customContextMenuRequested instead of showing a default menu;
    // RecCardWidget connects to that signal and builds the menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void RecBallWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // When not recording the opacity is 1. While recording it follows the pulse at the scheduler's
    // current time.
    painter.setOpacity(RecCard::ballOpacity(model_.isRecording(), Scheduler::current().now()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(RecordingCardLook::kRecRed);
    painter.drawEllipse(RecCard::ballRect(size()));
    // Opacity goes back to full before the focus ring is drawn, so the ring does not pulse with
    // the ball.
    painter.setOpacity(1);
    if (showsFocusRing(*this)) paintFocusRing(painter, rect(), SettingsMetrics::RecordingCard::kCornerRadius, focusRing_);
}

}  // namespace quellor
