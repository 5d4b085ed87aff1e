#pragma once
// The keyboard focus of the controls that paint themselves, shown and used as Qt's own controls do:
// a control that has the focus draws a ring once the focus has moved by key (Tab, Shift+Tab, a
// shortcut), not after a click; a control that acts like a button acts on Space and Return.
//
// Threads: main thread only.
#include <QColor>
#include <QRectF>
#include <vector>

#include "ui/style/ThemeMode.h"

class QKeyEvent;
class QPainter;
class QWidget;

namespace quellor {

inline constexpr double kFocusRingWidth = 2;

// Whether `widget` shows a focus ring now.
bool showsFocusRing(const QWidget& widget);
// The ring's colour in `theme`: the brand colour, which reads at 3:1 or more on every ground.
QColor focusRingColor(ThemeMode theme);
// Space, Return or Enter with no modifier but the keypad's.
bool isActivationKey(const QKeyEvent& event);
// The widgets Tab can reach in `container` (itself included), in the order of its window's focus
// chain; hidden and disabled ones too when `all`.
std::vector<QWidget*> tabStopsIn(QWidget* container, bool all = false);
// Makes Tab go through `widgets` in the order given.
void chainTabOrder(const std::vector<QWidget*>& widgets);
// Moves the focus from the focused widget to the next (or previous) of `order`, round the end, as
// Tab and Shift+Tab do, and scrolls it into view; false when `order` is empty.
bool moveFocusAlong(const std::vector<QWidget*>& order, bool next);

// The ring along the inside of `shape` (corners of `radius`), kFocusRingWidth wide, in `colour`.
void paintFocusRing(QPainter& painter, const QRectF& shape, double radius, const QColor& colour);

}  // namespace quellor
