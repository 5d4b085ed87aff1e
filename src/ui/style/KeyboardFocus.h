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
class QPalette;
class QPainter;
class QWidget;

namespace quellor {

// The focus ring is a look no other state of any control uses: a line of the theme's primary text
// colour (white on the dark themes, black on daylight) with a thin line of the window's darkest or
// lightest ground inside it. No outline, border or fill elsewhere is two-toned like it, so a control
// with the focus is told from a chosen, lit, placed or dragged one; and one of its two lines stands
// out at 3:1 or more from whatever it borders: the grounds around a control, and its own fill, lit
// in amber, red or yellow as it may be.
inline constexpr double kFocusRingWidth = 2;  // the line
inline constexpr double kFocusHaloWidth = 1;  // inside it

struct FocusRing {
    QColor line;
    QColor halo;
};

// Whether `widget` shows a focus ring now.
bool showsFocusRing(const QWidget& widget);
FocusRing focusRing(ThemeMode theme);
// The same ring from a Qt palette that follows a theme (its window text and its base).
FocusRing focusRing(const QPalette& palette);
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

// The ring along the inside of `shape` (corners of `radius`): the line at its edge, the halo inside
// the line.
void paintFocusRing(QPainter& painter, const QRectF& shape, double radius, const FocusRing& ring);

}  // namespace quellor
