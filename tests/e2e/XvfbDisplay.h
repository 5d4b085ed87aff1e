#pragma once
// A private X display for whole-program tests of the windows: an Xvfb server on a display number it
// picks itself, xdotool for input and window queries, and screenshots read back as images.
// Waits are bounded polls of what the display shows.
#include <QImage>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QStringList>
#include <functional>
#include <optional>

namespace quellor::test {

class XvfbDisplay {
public:
    static constexpr int kScreenWidth = 1600;
    static constexpr int kScreenHeight = 1200;
    static constexpr int kStartSeconds = 240;

    // A screen of kScreenWidth x kScreenHeight unless given.
    explicit XvfbDisplay(QSize screen = {kScreenWidth, kScreenHeight});
    ~XvfbDisplay();

    bool isRunning() const { return !name_.isEmpty(); }
    // Starts openbox on the display and waits until it manages windows; false (with failure()) when
    // it does not. Without it no window has a frame, is minimised or is given the focus.
    bool startWindowManager();
    // Why the server is not running: what Xvfb printed, or that it could not be started.
    QString failure() const { return failure_; }
    QString name() const { return name_; }  // ":N"

    // Runs an X client (xdotool, import) on this display; its standard output, or nothing when it
    // fails.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments) const;
    // The visible windows of process `pid` titled exactly `title`.
    QStringList windows(qint64 pid, const QString& title) const;
    // Waits until the process shows at least one such window; its id. A sanitized program's first
    // window takes seconds on an idle machine and can take over 20 on a loaded one: the wait is long,
    // and costs nothing when the window comes.
    std::optional<QString> waitForWindow(qint64 pid, const QString& title, double seconds = 60) const;
    // The same, for a window whose frame also satisfies `shape` (windows that share a title).
    std::optional<QString> waitForWindow(qint64 pid, const QString& title, const std::function<bool(const QRect&)>& shape,
                                         double seconds = 60) const;
    // The visible windows of `pid` titled `title` whose frame satisfies `shape`.
    QStringList windows(qint64 pid, const QString& title, const std::function<bool(const QRect&)>& shape) const;
    bool waitUntil(const std::function<bool()>& condition, double seconds = 20) const;
    std::optional<QRect> geometry(const QString& window) const;
    // Where the window stands on the screen, from the server itself: under a reparenting window
    // manager xdotool's geometry() counts the frame's offset twice.
    std::optional<QRect> placement(const QString& window) const;
    // The room the window manager's frame takes around the window (_NET_FRAME_EXTENTS), once framed.
    std::optional<QMargins> frameExtents(const QString& window) const;
    QImage screenshot(const QString& window = QStringLiteral("root")) const;
    // Asks the window to close as a window manager does (Alt+F4, its close button): a
    // WM_DELETE_WINDOW message of the WM_PROTOCOLS client message.
    bool askToClose(const QString& window) const;
    // The windows directly under the root, bottom to top (the stacking order).
    QStringList stackingOrder() const;
    // What the window manager publishes: its clients bottom to top, the active one, and whether a
    // client is minimised (iconic).
    QStringList clientStacking() const;
    std::optional<QString> activeWindow() const;
    bool isMinimised(const QString& window) const;
    // The window `window` is a dialog of (WM_TRANSIENT_FOR), if any.
    std::optional<QString> transientFor(const QString& window) const;
    // The actions the window manager offers for the window (_NET_WM_ALLOWED_ACTIONS), as atom names.
    QStringList allowedActions(const QString& window) const;
    // Asks the window manager to minimise the window, as its title bar's button does, and waits
    // until it has.
    bool minimise(const QString& window) const;
    // Gives the window the input focus, then types the keys ("ctrl+n", "Return").
    bool key(const QString& window, const QString& keys) const;
    // Gives the window the input focus, then types the text.
    bool type(const QString& window, const QString& text) const;
    // Moves the pointer to a point of the screen and clicks the left button there.
    bool click(QPoint screenPoint) const;
    // Presses the left button at `from`, moves the pointer to `to` in `steps` moves a moment apart
    // (a drag starts only after the pointer has moved while pressed), and releases it there.
    bool drag(QPoint from, QPoint to, int steps = 10) const;

private:
    QProcess server_;
    QProcess windowManager_;
    QTemporaryDir windowManagerHome_;
    QString name_;
    QString failure_;
};

}  // namespace quellor::test
