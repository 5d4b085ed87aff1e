#pragma once
// The REC card's ball ("rec-ball"): a red ball centred in its area that pulses while a take runs.
// A click (or Space) and the context menu are the REC card's to handle; the keyboard focus shows as a
// ring in the colours the card gives.
//
// Threads: main thread only. The model must outlive the ball.
#include <QAbstractButton>
#include <QColor>

#include "ui/style/KeyboardFocus.h"

namespace quellor {

class RecCard;

class RecBallWidget : public QAbstractButton {
    Q_OBJECT
public:
    RecBallWidget(const RecCard& model, QWidget* parent);
    void setFocusRing(const FocusRing& ring) { focusRing_ = ring; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const RecCard& model_;
    FocusRing focusRing_;
};

}  // namespace quellor
