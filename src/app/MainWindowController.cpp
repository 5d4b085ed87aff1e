#include "app/MainWindowController.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <cstdlib>

#include "app/MainWindowLayout.h"
#include "app/MenuBarExportCard.h"
#include "ui/style/WindowPlacement.h"

namespace quellor {

MainWindowController::MainWindowController(UserDefaults& defaults, Builders builders, QObject* parent)
    : QObject(parent), defaults_(defaults), builders_(std::move(builders)), exportCard_(std::make_unique<MenuBarExportCard>()) {}

MainWindowController::~MainWindowController() {
    if (!window_) return;
    window_->removeEventFilter(this);
    delete window_;
}

std::optional<QRect> MainWindowController::parseFrame(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    // Sizes and places no screen has are no frame (and would overflow the rectangle's arithmetic).
    constexpr int kFar = 1 << 20;
    if (v[2] <= 0 || v[3] <= 0 || v[2] > kFar || v[3] > kFar || std::abs(v[0]) > kFar || std::abs(v[1]) > kFar)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

QString MainWindowController::formatFrame(const QRect& frame) {
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

QSize MainWindowController::openingSize(const std::optional<QRect>& saved) {
    using M = ShellMetrics::MainWindow;
    if (!saved) return {M::kWidth, M::kHeight};
    return {std::max(M::kMinWidth, saved->width()), std::max(M::kMinHeight, saved->height())};
}

void MainWindowController::create() {
    using M = ShellMetrics::MainWindow;
    auto* window = new QMainWindow;
    window->setObjectName(QStringLiteral("main-window"));
    window->setWindowTitle(QStringLiteral("Quellor"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (builders_.installMenus) builders_.installMenus(*window->menuBar());
    QWidget* content = builders_.makeContent ? builders_.makeContent() : new QWidget;
    window->setCentralWidget(content);
    // The keys go to the content from the start, which hands them to its first control when the
    // window opens and leads Tab through the window in its order.
    content->setFocus(Qt::OtherFocusReason);
    // The content area is the size the user sees and saves; the menu bar sits above it. The window
    // opens on the screen it was left on, where it was, when that screen is still there; else
    // centred on the primary screen. Either way it fits: a size saved on a larger screen is cut to
    // this one, and so is the minimum on a screen too small for it.
    const std::optional<QRect> saved = parseFrame(defaults_.stringOr(kFrameKey, QString()));
    QScreen* screen = saved ? screenUnderTitleBar(saved->topLeft(), saved->width()) : nullptr;
    std::optional<QPoint> position;
    if (screen) position = saved->topLeft();
    else screen = QGuiApplication::primaryScreen();
    const QSize menuBar(0, window->menuBar()->sizeHint().height());
    const QSize minimum(M::kMinWidth, M::kMinHeight);
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), openingSize(saved) + menuBar);
    const WindowFit fit = fitWindow(available, openingSize(saved) + menuBar, minimum + menuBar, kFrameAllowance, position);
    content->setMinimumSize(fit.minimum - menuBar);
    window->resize(fit.size);
    window->move(fit.framePosition);
    openingSize_ = fit.size;
    window->installEventFilter(this);
    window_ = window;
}

void MainWindowController::fitToFrame() {
    // Once the window manager has framed the window its frame is known: a frame larger than the room
    // that was left for it may have pushed the window over an edge of the screen.
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    // Resized since it opened (by the user, or by a program): that size stands.
    if (client.size() != openingSize_) {
        framePending_ = false;
        return;
    }
    if (frame == client) return;  // not framed yet (or never, without a window manager)
    framePending_ = false;
    QScreen* screen = window_->screen();
    if (!screen || screen->availableGeometry().contains(frame)) return;
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QSize menuBar = window_->size() - window_->centralWidget()->size();
    const QSize minimum(ShellMetrics::MainWindow::kMinWidth, ShellMetrics::MainWindow::kMinHeight);
    const WindowFit fit = fitWindow(screen->availableGeometry(), window_->size(), minimum + menuBar, margins, frame.topLeft());
    window_->centralWidget()->setMinimumSize(fit.minimum - menuBar);
    window_->resize(fit.size);
    window_->move(fit.framePosition);
}

void MainWindowController::show() {
    if (!window_) create();
    if (!window_->isVisible()) framePending_ = true;
    showInFront(*window_);
}

void MainWindowController::toggle() {
    if (window_ && window_->isVisible() && window_->isActiveWindow()) window_->close();
    else show();
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        if (framePending_ && window_->isVisible()) fitToFrame();
        saveFrame();
    }
    return QObject::eventFilter(watched, event);
}

void MainWindowController::saveFrame() {
    if (!window_ || !window_->isVisible()) return;
    QWidget* content = window_->centralWidget();
    // The frame's position, where the window opens again, and the content's size.
    QRect frame(window_->pos(), content ? content->size() : window_->size());
    QString text = formatFrame(frame);
    if (defaults_.stringOr(kFrameKey, QString()) != text) defaults_.setString(kFrameKey, text);
}

}  // namespace quellor
