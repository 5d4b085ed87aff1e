#pragma once
// The console below its top bar: the grid of strips (ConsoleView) on the theme's `void`, and above
// it, in a layer of its own, the MAIN strip's mute button. The grid ignores the pointer while the
// console is locked; the mute layer is not part of the grid, so the MAIN mute keeps working then.
//
// The button stands over the band that the strip showing MAIN leaves free, 3 points narrower on each
// side and 18 high, and follows that strip through swaps, strip-count and layout changes, resizes and
// scrolls; it is hidden while no shown strip carries MAIN or the band is out of view.
//
// Threads: main thread only.

#include <QWidget>

#include "ui/console/MainMuteWidget.h"

namespace quellor {

class ConsoleView;
class MIDIMappingManager;
class MixerEngine;
class ThemeController;
class UserDefaults;

class ConsolePaneWidget : public QWidget {
    Q_OBJECT
public:
    // `mappings` none: the grid reads the stored MIDI mappings through a manager of its own.
    ConsolePaneWidget(MixerEngine& engine, MIDIMappingManager* mappings, UserDefaults& defaults, ThemeController& themes,
                      QWidget* parent = nullptr);

    ConsoleView* view() const { return view_; }
    MainMuteWidget* mainMute() const { return mainMute_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeMainMute();

    MixerEngine& engine_;
    UserDefaults& defaults_;
    ThemeController& themes_;
    ConsoleView* view_;
    MainMuteWidget* mainMute_;
};

}  // namespace quellor
