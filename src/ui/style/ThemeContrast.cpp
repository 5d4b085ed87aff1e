/*
 * Measures contrast as the Web Content Accessibility Guidelines ratio of sRGB relative luminances,
 * and holds the table of palette pairs every theme must meet. contrastRatio first composites a
 * translucent foreground over its ground with over(), so both luminances come from opaque colours.
 * The rule table is built on the first call and returned by reference after that.
 */
#include "ui/style/ThemeContrast.h"

#include <algorithm>
#include <cmath>

namespace quellor {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

QColor over(const QColor& top, const QColor& ground) {
    // The ground's alpha is never read, and the result is always opaque.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + ground.redF() * (1 - a)), float(top.greenF() * a + ground.greenF() * (1 - a)),
                            float(top.blueF() * a + ground.blueF() * (1 - a)));
}

double contrastRatio(const QColor& foreground, const QColor& ground) {
    const double a = luminance(over(foreground, ground)), b = luminance(ground);
    // The 0.05 added to both keeps the ratio finite on black: white on black gives 1.05 / 0.05 =
    // 21, equal colours give 1; max and min make the argument order irrelevant.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

const std::vector<PaletteContrastRule>& paletteContrastRules() {
    using P = Palette;
    // A function-local static, so the table is built once, on first use, and C++ makes that
    // initialisation thread-safe.
    static const std::vector<PaletteContrastRule> rules = {
        {"primary text", &P::textPrimary, {&P::void_, &P::panel, &P::elevated, &P::rowHover, &P::rowSelected}, kTextContrast},
        {"secondary text", &P::textSecondary, {&P::void_, &P::panel, &P::elevated, &P::rowHover, &P::rowSelected},
         kTextContrast},
        // Scale numbers, route lines, captions, section titles, unlit strip buttons.
        {"muted text", &P::textMuted, {&P::void_, &P::panel, &P::elevated, &P::rowHover}, kTextContrast},
        // The lock's LOCKED, chosen items, the focus ring.
        {"brand text", &P::brand, {&P::void_, &P::panel, &P::elevated}, kTextContrast},
        // Group tags, fader numbers, the chosen segment: the ground's colour on the brand.
        {"text on the brand colour", &P::void_, {&P::brand}, kTextContrast},
        {"a muted strip's level", &P::lcdMuted, {&P::lcd}, kTextContrast},
        {"the meters' signal", &P::signal, {&P::panel}, kSymbolContrast},
    };
    return rules;
}

}  // namespace quellor
