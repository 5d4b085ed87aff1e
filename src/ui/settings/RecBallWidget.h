#pragma once
// The REC card's ball ("rec-ball"): a red ball centred in its area that pulses while a take runs.
// A click (or Space) and the context menu are the REC card's to handle; the keyboard focus shows as a
// ring in the colour the card gives.
//
// Threads: main thread only. The model must outlive the ball.
#include <QAbstractButton>
#include <QColor>

namespace quellor {

class RecCard;

class RecBallWidget : public QAbstractButton {
    Q_OBJECT
public:
    RecBallWidget(const RecCard& model, QWidget* parent);
    void setFocusRingColor(const QColor& colour) { focusRing_ = colour; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const RecCard& model_;
    QColor focusRing_;
};

}  // namespace quellor
