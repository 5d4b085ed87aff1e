#pragma once
// How well one colour reads on another, and the rule every theme keeps: text reads at 4.5:1 or more
// against its ground, symbols and the parts of controls at 3:1 or more (the contrast ratio of the
// Web Content Accessibility Guidelines, from the colours' relative luminance in sRGB).
//
// The palette's own pairs are listed here: the fields the windows draw text and symbols with, and
// the grounds each is drawn on. Colours the looks compose from them (a lit button, a tinted lock, a
// fader's gradient) are checked with the looks.
//
// Values only: any thread.
#include <QColor>
#include <vector>

#include "ui/style/ThemeMode.h"

namespace quellor {

inline constexpr double kTextContrast = 4.5;
inline constexpr double kSymbolContrast = 3.0;

// `top` laid over the opaque `ground` at its own opacity.
QColor over(const QColor& top, const QColor& ground);
// From 1 (the same colour) to 21 (black on white); a foreground with opacity is laid over its ground
// first.
double contrastRatio(const QColor& foreground, const QColor& ground);

struct PaletteContrastRule {
    const char* use;
    QColor Palette::*foreground;
    std::vector<QColor Palette::*> grounds;
    double least;  // kTextContrast or kSymbolContrast
};
// The palette fields the windows draw text and symbols with, on the grounds each meets.
const std::vector<PaletteContrastRule>& paletteContrastRules();

}  // namespace quellor
