#pragma once
// A CUE, SOLO or MUTE button of a console strip. It paints the face StripButtons decides (18 points
// high, radius 4, lit in its own colour or `elevated`), shows the face's help as its tool tip and
// runs the face's action on a click or Space, nothing else: it lights up when the strip hands it the
// rebuilt face. It takes the focus as Qt's buttons do and shows it with a ring.
//
// Threads: main thread only.

#include <QAbstractButton>

#include "ui/console/StripButtons.h"

namespace quellor {

class ThemeController;

class StripButtonWidget : public QAbstractButton {
    Q_OBJECT
public:
    StripButtonWidget(StripButton::Role role, ThemeController& themes, QWidget* parent = nullptr);

    void setFace(StripButton face);
    const StripButton& face() const { return face_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override;

private:
    ThemeController& themes_;
    StripButton face_;
};

}  // namespace quellor
