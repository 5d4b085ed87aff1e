#pragma once
// The console's colours that are not fields of the theme palette: the cue colour of strips,
// buttons, faders and meters, and the standard red, yellow and orange of the desktop (SOLO, MUTE,
// meter peaks, the clip lamp, the learn badge), each in its light-appearance shade under the
// daylight theme and its dark-appearance shade otherwise.
//
// Threads: values only; any thread.

#include <QColor>

#include "ui/style/ThemeMode.h"

namespace quellor {

// 0xF29A4A, or the darker 0xD2731C that stays readable on daylight's light surfaces.
QColor cueColor(ThemeMode mode);
QColor standardRed(ThemeMode mode);
QColor standardYellow(ThemeMode mode);
QColor standardOrange(ThemeMode mode);

// Text and symbols on a lit colour (a lit button, the engaged MAIN mute): the theme's darkest ink,
// which reads on every lit colour of the theme (`void` on the dark themes, `textPrimary` on daylight,
// whose `void` is light).
QColor inkOnLit(ThemeMode mode);
// The standard colours as text colours on the theme's grounds, each reading at 4.5:1 on every one
// of them as drawn. The standard shades do not all: red and orange hardly read on daylight's light
// greys (under 2:1), and red falls under 4.5:1 on the dark themes' lighter grounds, where small
// type loses more to its antialiased edges.
// Yellow (CLEAR SOLO): the standard yellow on the dark themes, a dark gold on daylight.
QColor yellowText(ThemeMode mode);
// Red (a warning): a lighter red on the dark themes, a deep red on daylight.
QColor redText(ThemeMode mode);
// Orange (a control being learnt): the standard orange on the dark themes, a deep amber on daylight.
QColor orangeText(ThemeMode mode);

// The desktop's quaternary fill (tracks, chosen segments, row highlights), by appearance.
QColor quaternaryFill(ColorScheme scheme);

// The colour at a given opacity (0...1).
QColor withOpacity(QColor color, double opacity);

}  // namespace quellor
