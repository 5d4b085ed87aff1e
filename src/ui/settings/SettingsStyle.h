#pragma once
// The look shared by the settings pages, one for every tab: colours that follow the theme in force,
// the section titles (upper case, monospaced, 10 pixels, semibold, tracking 1.2, in the muted text
// colour), the small notes beneath the controls, the buttons (one push button style, in the theme's
// palette), and the outlined frame of the cards and the segmented control.
//
// Threads: main thread only.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include "ui/style/ThemeMode.h"

class QLabel;
class QPainter;
class QRectF;
class QPushButton;
class QWidget;

namespace quellor {

class ThemeController;

// Keeps `role` of the widget's palette at the theme's `colour` (at `opacity`), now and after every
// change of theme.
void followThemeColor(QWidget* widget, ThemeController& themes, QPalette::ColorRole role, QColor Palette::*colour,
                      double opacity = 1.0);
// Keeps `role` at the colour `colour` gives for the theme in force (a standard colour's text shade).
void followThemeColor(QWidget* widget, ThemeController& themes, QPalette::ColorRole role, QColor (*colour)(ThemeMode));

QFont sectionTitleFont();
// A section title: `text` in upper case in the section-title font, in the theme's muted text.
QLabel* makeSectionTitle(ThemeController& themes, const QString& text, QWidget* parent);
// Plain wrapping text in the system font at `pixelSize`, in the theme's `colour`.
QLabel* makeNote(ThemeController& themes, const QString& text, int pixelSize, QColor Palette::*colour, QWidget* parent,
                 const char* objectName = nullptr);
// A button of a settings page, at its own width: Return does not press it unless it has the focus.
QPushButton* makeSettingsButton(const QString& text, const char* objectName, QWidget* parent);
// A one-pixel rule in the theme's hair colour.
QWidget* makeDivider(ThemeController& themes, QWidget* parent);

// A rounded frame filling `bounds`: a one-pixel `outline` inside its edge around `fill`, antialiased.
// The painter keeps the outline's pen.
void paintOutlinedFrame(QPainter& painter, const QRectF& bounds, const QColor& outline, const QColor& fill,
                        double radius);

}  // namespace quellor
