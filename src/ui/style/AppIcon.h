#pragma once
// The application's icon, drawn in code: a dark rounded square with three fader slots whose caps
// stand at different heights, the middle one in the brand accent. It looks the same in every theme.
// data/quellor.svg is the same drawing for the desktop's scalable icon.
//
// For the main thread, after the QGuiApplication exists.
#include <QIcon>
#include <QRectF>

class QPainter;

namespace quellor {

// The bitmap sizes a desktop draws an application's icon at, in pixels.
inline constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// Below this many device pixels a side the icon is a simpler drawing that stays legible.
inline constexpr int kSmallAppIconSize = 40;

// The icon in the square centred in `rect`.
void paintAppIcon(QPainter& painter, const QRectF& rect);
// The icon at the bitmap sizes, for windows.
QIcon appIcon();

}  // namespace quellor
