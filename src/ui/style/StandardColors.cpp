/*
 * Picks the console's colours that are not palette fields, by theme. Most choose between a
 * light-appearance and a dark-appearance value through colorScheme, so booth and studio share one
 * shade; cueColor tests for Daylight directly. The text variants swap in darker fixed values on
 * the light scheme and reuse or lighten the standard shade on the dark one.
 */
#include "ui/style/StandardColors.h"

namespace quellor {

namespace {

QColor byAppearance(ThemeMode mode, quint32 light, quint32 dark) {
    return colorFromHex(colorScheme(mode) == ColorScheme::Light ? light : dark);
}

}  // namespace

QColor cueColor(ThemeMode mode) { return colorFromHex(mode == ThemeMode::Daylight ? 0xD2731C : 0xF29A4A); }
QColor standardRed(ThemeMode mode) { return byAppearance(mode, 0xFF3B30, 0xFF453A); }
QColor standardYellow(ThemeMode mode) { return byAppearance(mode, 0xFFCC00, 0xFFD60A); }
QColor standardOrange(ThemeMode mode) { return byAppearance(mode, 0xFF9500, 0xFF9F0A); }

QColor inkOnLit(ThemeMode mode) {
    const Palette p = palette(mode);
    return colorScheme(mode) == ColorScheme::Light ? p.textPrimary : p.void_;
}

QColor yellowText(ThemeMode mode) {
    return colorScheme(mode) == ColorScheme::Light ? colorFromHex(0x5C4A00) : standardYellow(mode);
}

QColor redText(ThemeMode mode) {
    return colorScheme(mode) == ColorScheme::Light ? colorFromHex(0x8A1010) : colorFromHex(0xFF6961);
}

QColor orangeText(ThemeMode mode) {
    return colorScheme(mode) == ColorScheme::Light ? colorFromHex(0x753500) : standardOrange(mode);
}

// Takes a ColorScheme rather than a ThemeMode; the alpha is 46 of 255 on dark and 20 on light.
QColor quaternaryFill(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QColor(118, 118, 128, 46) : QColor(116, 116, 128, 20);
}

QColor withOpacity(QColor color, double opacity) {
    // Multiplies the colour's existing alpha: a colour at 0.5 alpha with opacity 0.4 ends at 0.2.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

}  // namespace quellor
