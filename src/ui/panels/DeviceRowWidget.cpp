/*
 * A row widget for one device that rebuilds its DeviceRow through spec() on every paint,
 * description, hit test and tooltip, from the engine, the monitor and its own hover, drag and
 * focus state. Pointer events go to gesture_ in window coordinates. Its results drive the reorder
 * callbacks, activate() (making the device the default) or a Bluetooth disconnect. The accessible
 * description is rebuilt on engine signals, and a repaint follows only when that text changes.
 * Delete or Backspace disconnects a matched Bluetooth device.
 */
#include "ui/panels/DeviceRowWidget.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "audio/AudioDeviceMonitor.h"
#include "audio/AudioProcessMonitor.h"
#include "audio/BluetoothAudioMonitor.h"
#include "engine/MixerEngine.h"
#include "ui/panels/DropZoneBoard.h"
#include "ui/panels/PanelMetrics.h"
#include "ui/panels/PanelParts.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeController.h"

namespace quellor {

namespace {

// The share of the row's room a long name keeps beside what plays on its device.
constexpr double kNameShare = 0.55;

}  // namespace

// Keeps references to the engine, the monitor and the themes, so these must outlive the row.
DeviceRowWidget::DeviceRowWidget(MixerEngine& engine, AudioDeviceMonitor& monitor, ThemeController& themes,
                                 AudioDevice device, Reorder reorder, QWidget* parent)
    : HoverRowWidget(parent),
      engine_(engine),
      monitor_(monitor),
      themes_(themes),
      device_(std::move(device)),
      reorder_(std::move(reorder)) {
    setObjectName(QStringLiteral("device-row"));
    // Hover events and moves without a press are needed for the highlight and the cursor.
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFixedHeight(PanelMetrics::DeviceRow::kHeight);
    setAccessibleName(device_.name);
    // Sets the accessible description before the first paint.
    describe();
    connect(&themes_, &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    // A default change only repaints: the description does not mention the default.
    connect(&monitor_, &AudioDeviceMonitor::defaultDeviceIDChanged, this, qOverload<>(&QWidget::update));
    // The Bluetooth match and the applications routed to the device.
    connect(&engine_.bluetooth(), &BluetoothAudioMonitor::pairedChanged, this, [this] {
        describe();
        update();  // the match's name and class choose the symbol
    });
    // Volume and application changes go through refresh(), which repaints only when the text
    // changes.
    connect(&engine_, &MixerEngine::volumesChanged, this, &DeviceRowWidget::refresh);
    connect(&engine_.processMonitor(), &AudioProcessMonitor::appsChanged, this, &DeviceRowWidget::refresh);
    updateCursor();
}

void DeviceRowWidget::setDevice(const AudioDevice& device) {
    // Relies on AudioDevice equality: an equal device changes nothing.
    if (device == device_) return;
    device_ = device;
    setAccessibleName(device_.name);
    describe();
    update();
}

void DeviceRowWidget::refresh() {
    // The mix changes with every fader move: only a change of what the row says repaints it.
    if (describe()) update();
}

// Returns whether the text changed. Example: "Tone A plays here; Space makes it the default
// output; Delete disconnects it".
bool DeviceRowWidget::describe() {
    QStringList parts;
    if (const QString playing = spec().playingText(); !playing.isEmpty()) parts << playing;
    parts << (monitor_.direction() == AudioDirection::input ? QStringLiteral("Space makes it the default input")
                                                            : QStringLiteral("Space makes it the default output"));
    if (engine_.bluetoothDevice(device_)) parts << QStringLiteral("Delete disconnects it");
    const QString text = parts.join(QStringLiteral("; "));
    if (text == accessibleDescription()) return false;
    setAccessibleDescription(text);
    return true;
}

QStringList DeviceRowWidget::accessibleActions() const {
    QStringList actions = HoverRowWidget::accessibleActions();
    // Offered only while the engine finds a Bluetooth match, the same check disconnectBluetooth()
    // makes.
    if (engine_.bluetoothDevice(device_)) actions << kDisconnectAction;
    return actions;
}

void DeviceRowWidget::doAccessibleAction(const QString& name) {
    if (name == kDisconnectAction) return disconnectBluetooth();
    HoverRowWidget::doAccessibleAction(name);
}

void DeviceRowWidget::disconnectBluetooth() {
    // Looks the match up again; with no match it does nothing.
    if (auto match = engine_.bluetoothDevice(device_)) engine_.bluetooth().disconnect(*match);
}

void DeviceRowWidget::keyPressEvent(QKeyEvent* event) {
    const bool remove = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Any modifier other than keypad blocks this, so Shift+Delete passes on, as does a row with no
    // match.
    if (remove && !(event->modifiers() & ~Qt::KeypadModifier) && engine_.bluetoothDevice(device_)) {
        disconnectBluetooth();
        return;
    }
    HoverRowWidget::keyPressEvent(event);
}

void DeviceRowWidget::setSuppressHover(bool suppress) {
    if (suppress == suppressHover_) return;
    suppressHover_ = suppress;
    update();
}

void DeviceRowWidget::addAccessibleStates(QAccessible::State& state) const {
    // A screen reader then reports the default row as checked.
    state.checkable = true;
    state.checked = spec().isDefault;
}

DeviceRow DeviceRowWidget::spec() const {
    // Built fresh from the current state on each call; keyboardFocus means a shown focus ring.
    return DeviceRow::of(engine_, device_, monitor_, isHovering(), suppressHover_, gesture_.isDraggingRow(),
                         showsFocusRing(*this));
}

QSize DeviceRowWidget::sizeHint() const {
    return {PanelMetrics::DeviceRow::kWidthHint, PanelMetrics::DeviceRow::kHeight};
}

QRectF DeviceRowWidget::disconnectRect() const {
    using Row = PanelMetrics::DeviceRow;
    // The pointer button is a square of kDisconnectSize plus an inset on each side. The key
    // variant is that symbol's side plus spacing plus the rounded-up text width. Both are
    // right-aligned at the padding and centred vertically.
    const double right = width() - Row::kHorizontalPadding;
    if (spec().trailing == DeviceRow::Trailing::DisconnectKey) {
        const double side = Row::kDisconnectKeySize;
        const double text = QFontMetricsF(systemFont(Row::kDisconnectKeyFontSize)).horizontalAdvance(DeviceRow::kDisconnectKeyText);
        const double wide = side + Row::kDisconnectKeySpacing + std::ceil(text);
        return {right - wide, (height() - side) / 2, wide, side};
    }
    const double side = Row::kDisconnectSize + 2 * Row::kDisconnectInset;
    return {right - side, (height() - side) / 2, side, side};
}

bool DeviceRowWidget::showsDisconnect(const DeviceRow& s) {
    // Only a shown button has a hit area.
    return s.trailing == DeviceRow::Trailing::Disconnect || s.trailing == DeviceRow::Trailing::DisconnectKey;
}

void DeviceRowWidget::paintEvent(QPaintEvent*) {
    using Row = PanelMetrics::DeviceRow;
    const DeviceRow s = spec();
    const ThemeMode mode = themes_.current();
    const Palette colors = themes_.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight covers the whole row.
    if (s.isHighlighted)
        fillRounded(painter, rect(), Row::kCornerRadius, highlightFill(mode, DeviceRow::kHighlightOpacity));

    const double h = height();
    double x = Row::kHorizontalPadding;
    // The default device's symbol takes the brand colour.
    paintSymbol(painter, symbolSquare(x, Row::kIconFrame, Row::kIconSize, h), s.symbol,
                s.isDefault ? colors.brand : colors.textSecondary);
    x += Row::kIconFrame + Row::kSpacing;

    // The trailing item takes its place first; the name gets what is left.
    double right = width() - Row::kHorizontalPadding;
    if (s.trailing == DeviceRow::Trailing::Disconnect) {
        const QRectF button = disconnectRect();
        const double inset = Row::kDisconnectInset;
        // The symbol is drawn inside the button shrunk by the inset, so the hit area is larger
        // than what is drawn.
        paintSymbol(painter, button.adjusted(inset, inset, -inset, -inset), QStringLiteral("xmark.circle.fill"),
                    colors.textMuted);
        right = button.left() - Row::kSpacing;
    } else if (s.trailing == DeviceRow::Trailing::DisconnectKey) {
        // For the keyboard: the button at a size that reads, and the key that presses it.
        const QRectF button = disconnectRect();
        const double side = Row::kDisconnectKeySize;
        paintSymbol(painter, QRectF(button.left(), button.top(), side, side), QStringLiteral("xmark.circle.fill"),
                    colors.textSecondary);
        painter.setFont(systemFont(Row::kDisconnectKeyFontSize));
        painter.setPen(colors.textSecondary);
        // The text box spans the full height so AlignVCenter centres it in the row.
        painter.drawText(QRectF(button.left() + side + Row::kDisconnectKeySpacing, 0,
                                button.width() - side - Row::kDisconnectKeySpacing, h),
                         Qt::AlignVCenter | Qt::AlignLeft, DeviceRow::kDisconnectKeyText);
        right = button.left() - Row::kSpacing;
    } else if (s.trailing == DeviceRow::Trailing::Checkmark) {
        const double side = Row::kCheckSize;
        paintSymbol(painter, QRectF(right - side, (h - side) / 2, side, side), QStringLiteral("checkmark"), colors.brand);
        // The check mark has no hit area; it only takes room.
        right -= side + Row::kSpacing;
    }
    // The seal's room is reserved before the name is elided.
    const double sealRoom = s.isVerified ? Row::kSealSize + Row::kSpacing : 0;
    const QFont font = systemFont(DeviceRow::kNamePointSize, s.isDefault ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF metrics(font);
    // Clamped at 0 so a crowded row never asks for a negative width.
    const double room = std::max(0.0, right - x - sealRoom);
    // What plays there follows the name, in the room the name leaves it; a long name leaves it at
    // least part of the row.
    const QString playing = s.playingText();
    const QFont playingFont = systemFont(Row::kPlayingFontSize);
    const QFontMetricsF playingMetrics(playingFont);
    double nameWidth = room;
    if (!playing.isEmpty())
        nameWidth = std::max(room - Row::kSpacing - playingMetrics.horizontalAdvance(playing),
                             std::min(metrics.horizontalAdvance(s.name), room * kNameShare));
    const QString name = metrics.elidedText(s.name, Qt::ElideRight, nameWidth);
    painter.setFont(font);
    painter.setPen(colors.textPrimary);
    painter.drawText(QRectF(x, 0, nameWidth, h), Qt::AlignVCenter | Qt::AlignLeft, name);
    // Measured from the elided text, so the seal sits right after the visible name.
    double after = x + metrics.horizontalAdvance(name) + Row::kSpacing;
    // Reset on every paint. event() uses the rectangle from the last paint for the seal's tooltip.
    sealRect_ = QRectF();
    if (s.isVerified) {
        sealRect_ = QRectF(after, (h - Row::kSealSize) / 2, Row::kSealSize, Row::kSealSize);
        paintSymbol(painter, sealRect_, QStringLiteral("checkmark.seal.fill"), colors.textSecondary);
        after += Row::kSealSize + Row::kSpacing;
    }
    // Drawn only if room is left, and elided to fit it.
    if (!playing.isEmpty() && right > after) {
        painter.setFont(playingFont);
        painter.setPen(colors.textSecondary);
        painter.drawText(QRectF(after, 0, right - after, h), Qt::AlignVCenter | Qt::AlignLeft,
                         playingMetrics.elidedText(playing, Qt::ElideRight, right - after));
    }
    // Painted last, over everything else.
    paintFocus(painter, mode, Row::kCornerRadius);
}

QPointF DeviceRowWidget::windowPoint(const QMouseEvent& event) const {
    // Window coordinates are what both the gesture and the reorder callbacks receive.
    return DropZoneBoard::windowPoint(*this, event.position());
}

void DeviceRowWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Whether the press is on the button is decided once, at press time.
    const bool onButton = showsDisconnect(spec()) && disconnectRect().contains(event->position());
    gesture_.pressed(windowPoint(*event), onButton);
    event->accept();
}

void DeviceRowWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!gesture_.isPressed()) return QWidget::mouseMoveEvent(event);
    const bool wasDragging = gesture_.isDraggingRow();
    const auto moved = gesture_.moved(windowPoint(*event), canReorder());
    // The cursor and highlight change only when the drag starts or ends, not on every move.
    if (gesture_.isDraggingRow() != wasDragging) {
        updateCursor();
        update();
    }
    if (moved) reorder_.moved(device_.uid, *moved);
}

void DeviceRowWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !gesture_.isPressed()) return QWidget::mouseReleaseEvent(event);
    const auto release = gesture_.released(windowPoint(*event), canReorder());
    updateCursor();
    update();
    // Copies: a handler may change what this row shows.
    const AudioDevice device = device_;
    const Reorder reorder = reorder_;
    // A finished reorder is reported before the click is handled.
    if (release.finished) reorder.finished(device.uid, *release.finished);
    switch (release.click) {
    case DeviceRowGesture::Click::Row: return activate();
    case DeviceRowGesture::Click::DisconnectButton:
        if (auto match = engine_.bluetoothDevice(device)) engine_.bluetooth().disconnect(*match);
        break;
    case DeviceRowGesture::Click::None: break;
    }
}

void DeviceRowWidget::activate() {
    // A row of the output list chooses MAIN's device, which the companion hears of at once.
    const AudioDevice device = device_;  // a copy: the handler may change what this row shows
    // The engine's own device monitor is the output list; any other monitor sets its default
    // directly.
    if (&monitor_ == &engine_.deviceMonitor())
        engine_.setDefaultOutput(device);
    else
        monitor_.setDefaultDevice(device);
}

void DeviceRowWidget::hideEvent(QHideEvent* event) {
    HoverRowWidget::hideEvent(event);
    // Cancels the gesture so a hidden row is not left pressed or dragging, then resets the cursor.
    gesture_.cancel();
    updateCursor();
}

void DeviceRowWidget::updateCursor() {
    // No cursor without reordering; otherwise an open hand, closed while dragging.
    if (!canReorder()) unsetCursor();
    else setCursor(gesture_.isDraggingRow() ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

bool DeviceRowWidget::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        using Row = PanelMetrics::DeviceRow;
        const DeviceRow s = spec();
        // sealRect_ is widened by the slop so a small seal is easy to hover. The seal wins over
        // the button.
        const QRectF seal = sealRect_.adjusted(-Row::kSealSlopX, -Row::kSealSlopY, Row::kSealSlopX, Row::kSealSlopY);
        if (s.isVerified && seal.contains(help->pos()))
            QToolTip::showText(help->globalPos(), QString::fromUtf8(DeviceRow::kSealHelp), this);
        else if (showsDisconnect(s) && disconnectRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), QStringLiteral("Disconnect"), this);
        else QToolTip::hideText();
        // Returns true for every tooltip event, so the base class never shows its own.
        return true;
    }
    return HoverRowWidget::event(event);
}

}  // namespace quellor
