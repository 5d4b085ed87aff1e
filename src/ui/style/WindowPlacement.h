#pragma once
// Where windows open and how they come forward. A window opens inside the available area of its
// screen (the screen less the desktop's panels): its size is cut to what that area holds, with room
// for the window manager's frame, and a remembered position is moved in so that the whole frame,
// title bar included, stands on the screen.
//
// Threads: main thread only (fitWindow: values only, any thread).
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QScreen;
class QWidget;

namespace quellor {

// The room a window manager's frame takes around a window's client area before the window is shown
// and the real frame is known: a title bar of up to 36 logical pixels and borders of up to 4.
inline constexpr QMargins kFrameAllowance{4, 36, 4, 4};

struct WindowFit {
    QPoint framePosition;  // the frame's top left
    QSize size;            // the client area's
    QSize minimum;         // the least client size the window keeps on this screen
};

// The place of a window whose client area would be `wanted` (never below `minimum`) on a screen
// whose available area is `available`, its frame `frame` around the client area: each side of the
// size cut to what the area holds, the minimum too; the frame at `framePosition` moved into the area,
// or centred in it when there is none.
WindowFit fitWindow(const QRect& available, QSize wanted, QSize minimum, const QMargins& frame,
                    std::optional<QPoint> framePosition = std::nullopt);

// The screen that shows the most of the title bar of a window whose frame (`width` wide) stands at
// `framePosition`; none when no screen shows any of it.
QScreen* screenUnderTitleBar(QPoint framePosition, int width);

// Moves the window so that it is centred on the primary screen's available area, its top left
// never above or left of that area.
void centreOnPrimaryScreen(QWidget& window);
// Shows the window (restoring it when minimised), brings it in front of the others and gives it the
// focus.
void showInFront(QWidget& window);

}  // namespace quellor
