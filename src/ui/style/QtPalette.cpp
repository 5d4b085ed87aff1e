/*
 * Maps the theme palette onto Qt's palette roles and onto a style sheet for Qt's own popups, and
 * installs both application-wide. qtPalette and popupStyleSheet each read palette(mode) afresh.
 * applyApplicationPalette calls both, so it is the one call that keeps the style, the palettes and
 * the sheet in step. Later calls swap the colours and sheet but keep the style already installed.
 */
#include "ui/style/QtPalette.h"

#include "ui/style/FocusRingStyle.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

namespace quellor {

// Highlight is the brand and HighlightedText is void_, the pair that paletteContrastRules checks
// as "text on the brand colour".
QPalette qtPalette(ThemeMode mode) {
    const Palette p = palette(mode);
    QPalette q;
    q.setColor(QPalette::Window, p.panel);
    q.setColor(QPalette::WindowText, p.textPrimary);
    q.setColor(QPalette::Base, p.void_);
    q.setColor(QPalette::AlternateBase, p.rowHover);
    q.setColor(QPalette::ToolTipBase, p.elevated);
    q.setColor(QPalette::ToolTipText, p.textPrimary);
    q.setColor(QPalette::PlaceholderText, p.textMuted);
    q.setColor(QPalette::Text, p.textPrimary);
    q.setColor(QPalette::Button, p.elevated);
    q.setColor(QPalette::ButtonText, p.textPrimary);
    q.setColor(QPalette::BrightText, p.brand);
    // lighter(130) raises the elevated colour's brightness by 30 percent, so the bevel's light
    // edge stays a shade above the button face.
    q.setColor(QPalette::Light, p.elevated.lighter(130));
    q.setColor(QPalette::Midlight, p.elevated);
    q.setColor(QPalette::Mid, p.hair);
    q.setColor(QPalette::Dark, p.hairSoft);
    q.setColor(QPalette::Shadow, QColor(0, 0, 0));
    q.setColor(QPalette::Highlight, p.brand);
    q.setColor(QPalette::HighlightedText, p.void_);
    q.setColor(QPalette::Link, p.signal);
    q.setColor(QPalette::LinkVisited, p.wave);
    // The role-only setColor calls above fill every colour group, so this loop must come after
    // them; it overrides just the Disabled group of the three text roles.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) q.setColor(QPalette::Disabled, role, p.textMuted);
    return q;
}

QString popupStyleSheet(ThemeMode mode) {
    const Palette p = palette(mode);
    // HexRgb drops alpha, giving "#rrggbb" as the sheet expects.
    const auto rgb = [](const QColor& c) { return c.name(QColor::HexRgb); };
    // %1 (elevated) serves both as the popup ground and as the text of the item under the pointer;
    // %3 and %5 are both textMuted, so borders and separators use the muted text colour rather
    // than a hairline colour.
    return QStringLiteral(
               "QMenu { background-color: %1; color: %2; border: 1px solid %3; padding: 4px 0px; }\n"
               "QMenu::item { padding: 4px 22px 4px 8px; background-color: transparent; }\n"
               "QMenu::item:selected { background-color: %4; color: %1; }\n"
               "QMenu::item:disabled { color: %5; }\n"
               "QMenu::icon { padding-left: 12px; }\n"
               "QMenu::separator { height: 1px; background-color: %3; margin: 4px 8px; }\n"
               "QToolTip { background-color: %1; color: %2; border: 1px solid %3; padding: 3px 5px; }\n")
        .arg(rgb(p.elevated), rgb(p.textPrimary), rgb(p.textMuted), rgb(p.brand), rgb(p.textMuted));
}

void applyApplicationPalette(ThemeMode mode) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // The qobject_cast check keeps an existing FocusRingStyle, so a theme change does not build a
    // second one; QApplication takes ownership of the style it is given.
    if (!qobject_cast<FocusRingStyle*>(QApplication::style())) QApplication::setStyle(new FocusRingStyle);
    const QPalette colours = qtPalette(mode);
    QApplication::setPalette(colours);
    // Per-class palettes for these class names override any a desktop theme set for them;
    // QTipLabel is the class name of Qt's tooltip label.
    for (const char* popup : {"QMenu", "QMenuBar", "QTipLabel"}) QApplication::setPalette(colours, popup);
    QToolTip::setPalette(colours);
    app->setStyleSheet(popupStyleSheet(mode));
}

}  // namespace quellor
