#pragma once
// The MAIN strip's mute button: it paints the face MainMute decides and engages or releases the
// engine's panic on a click. ConsolePaneWidget places it over the MAIN strip.
//
// Threads: main thread only.

#include <QAbstractButton>

#include "ui/console/MainMute.h"

namespace quellor {

class MixerEngine;
class ThemeController;

class MainMuteWidget : public QAbstractButton {
    Q_OBJECT
public:
    MainMuteWidget(MixerEngine& engine, ThemeController& themes, QWidget* parent = nullptr);
    const MainMuteFace& face() const { return face_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void refresh();

    MixerEngine& engine_;
    ThemeController& themes_;
    MainMuteFace face_;
};

}  // namespace quellor
