/*
 * Helpers that build settings-page widgets and keep their palette colours in step with the theme
 * controller. followThemeColor applies a colour immediately and again on every themeChanged, using
 * the widget as the connection's context so the connection ends when the widget is destroyed. The
 * label, button and divider builders set text format, font and fixed size, then pass colouring to
 * followThemeColor. paintOutlinedFrame draws the rounded, outlined fill used by cards.
 */
#include "ui/settings/SettingsStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include "ui/settings/SettingsMetrics.h"
#include "ui/style/Fonts.h"
#include "ui/style/ThemeController.h"

namespace quellor {

void followThemeColor(QWidget* widget, ThemeController& themes, QPalette::ColorRole role, QColor Palette::*colour,
                      double opacity) {
    auto apply = [widget, &themes, role, colour, opacity] {
        // The pointer to member picks the palette entry; opacity scales its existing alpha, so an
        // entry at alpha 0.8 with opacity 0.5 is set at 0.4.
        QColor c = themes.palette().*colour;
        c.setAlphaF(float(c.alphaF() * opacity));
        QPalette p = widget->palette();
        p.setColor(role, c);
        widget->setPalette(p);
    };
    apply();
    // Passing the widget as context disconnects the lambda when the widget is destroyed, so apply
    // never touches a dead widget.
    QObject::connect(&themes, &ThemeController::themeChanged, widget, apply);
}

void followThemeColor(QWidget* widget, ThemeController& themes, QPalette::ColorRole role, QColor (*colour)(ThemeMode)) {
    // This overload takes the mode from the signal's argument instead of reading the controller's
    // palette, and maps it through the given colour function.
    auto apply = [widget, role, colour](ThemeMode mode) {
        QPalette p = widget->palette();
        p.setColor(role, colour(mode));
        widget->setPalette(p);
    };
    apply(themes.current());
    QObject::connect(&themes, &ThemeController::themeChanged, widget, apply);
}

QFont sectionTitleFont() {
    QFont font = monoFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

QLabel* makeSectionTitle(ThemeController& themes, const QString& text, QWidget* parent) {
    // The text is upper-cased once at creation; plain format shows any markup-like characters
    // literally.
    auto* label = new QLabel(text.toUpper(), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sectionTitleFont());
    followThemeColor(label, themes, QPalette::WindowText, &Palette::textMuted);
    return label;
}

QLabel* makeNote(ThemeController& themes, const QString& text, int pixelSize, QColor Palette::*colour, QWidget* parent,
                 const char* objectName) {
    auto* label = new QLabel(text, parent);
    // A null objectName keeps Qt's default empty name.
    if (objectName) label->setObjectName(QLatin1String(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(systemFont(pixelSize));
    followThemeColor(label, themes, QPalette::WindowText, colour);
    return label;
}

QPushButton* makeSettingsButton(const QString& text, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    // Without this, the button could become the dialog's default and Return would press it even
    // when another control has the focus.
    button->setAutoDefault(false);
    button->setFixedHeight(SettingsMetrics::Page::kButtonHeight);
    return button;
}

QWidget* makeDivider(ThemeController& themes, QWidget* parent) {
    auto* rule = new QWidget(parent);
    rule->setFixedHeight(SettingsMetrics::Window::kDividerThickness);
    // Automatic fill is required for the Window role colour to be painted as the rule's body.
    rule->setAutoFillBackground(true);
    followThemeColor(rule, themes, QPalette::Window, &Palette::hair);
    return rule;
}

void paintOutlinedFrame(QPainter& painter, const QRectF& bounds, const QColor& outline, const QColor& fill,
                        double radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    // The half-pixel inset puts the 1-pixel pen inside bounds: for a 0 to 100 rectangle the stroke
    // centres at 0.5 and 99.5 and covers exactly pixels 0 to 100.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

}  // namespace quellor
