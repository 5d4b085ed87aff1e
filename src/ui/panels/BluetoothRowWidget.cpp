/*
 * Paints and drives one Bluetooth device row. spec() computes the BluetoothRow again from the
 * monitor's busy set, hover and focus each time, so painting, busyChanged and activate all read
 * one state. busyChanged runs at construction, on a device change and on the monitor's busyChanged
 * signal; it enables or disables the row and starts or stops the spinner timer. A left press and
 * release inside the row calls activate, which asks the engine to connect the device.
 */
#include "ui/panels/BluetoothRowWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "audio/BluetoothAudioMonitor.h"
#include "engine/MixerEngine.h"
#include "ui/style/StandardColors.h"
#include "ui/panels/PanelMetrics.h"
#include "ui/panels/PanelParts.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeController.h"

namespace quellor {

BluetoothRowWidget::BluetoothRowWidget(MixerEngine& engine, ThemeController& themes, BluetoothAudioDevice device,
                                       QWidget* parent)
    : HoverRowWidget(parent), engine_(engine), themes_(themes), device_(std::move(device)), spinner_(new QTimer(this)) {
    setObjectName(QStringLiteral("bluetooth-row"));
    setAttribute(Qt::WA_Hover);
    setAccessibleName(device_.name);
    setAccessibleDescription(QStringLiteral("Space connects it"));
    setCursor(Qt::PointingHandCursor);
    // sizeHint depends only on the font and constants, so the height is fixed once here.
    setFixedHeight(sizeHint().height());
    spinner_->setInterval(80);
    connect(spinner_, &QTimer::timeout, this, [this] {
        // The step cycles 0 to 11 every 80 ms, so one full turn of the spinner takes 960 ms.
        spinnerStep_ = (spinnerStep_ + 1) % 12;
        update();
    });
    connect(&themes_, &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    connect(&engine_.bluetooth(), &BluetoothAudioMonitor::busyChanged, this, &BluetoothRowWidget::busyChanged);
    // A device that is already busy when the row is made starts disabled, with the spinner
    // running.
    busyChanged();
}

void BluetoothRowWidget::setDevice(const BluetoothAudioDevice& device) {
    if (device == device_) return;
    device_ = device;
    setAccessibleName(device_.name);
    busyChanged();
}

BluetoothRow BluetoothRowWidget::spec() const {
    return BluetoothRow::of(engine_.bluetooth(), device_, isHovering(), showsFocusRing(*this));
}

QSize BluetoothRowWidget::sizeHint() const {
    const QFontMetrics metrics(systemFont(BluetoothRow::kNamePointSize));
    using Row = PanelMetrics::DeviceRow;
    const int padding = PanelMetrics::BluetoothRow::kVerticalPadding;
    // The height is the taller of the name line and the icon, plus the padding above and below.
    return {Row::kWidthHint, std::max(metrics.height(), Row::kIconSize) + 2 * padding};
}

void BluetoothRowWidget::busyChanged() {
    const bool busy = !spec().isEnabled;
    setEnabled(!busy);
    // The timer is started only when it is not running, so a repeated busy signal does not restart
    // its interval.
    if (busy && !spinner_->isActive()) spinner_->start();
    if (!busy) spinner_->stop();
    update();
}

void BluetoothRowWidget::paintEvent(QPaintEvent*) {
    using Row = PanelMetrics::DeviceRow;
    const BluetoothRow s = spec();
    const Palette colors = themes_.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (s.isHighlighted)
        fillRounded(painter, rect(), Row::kCornerRadius,
                    highlightFill(themes_.current(), BluetoothRow::kHighlightOpacity));
    const double h = height();
    double x = Row::kHorizontalPadding;
    paintSymbol(painter, symbolSquare(x, Row::kIconFrame, Row::kIconSize, h), s.symbol, colors.textMuted);
    x += Row::kIconFrame + Row::kSpacing;
    double right = width() - Row::kHorizontalPadding;
    if (s.trailing == BluetoothRow::Trailing::Progress) {
        // A small spinner: twelve spokes, the newest brightest.
        const double side = PanelMetrics::BluetoothRow::kSpinnerSize;
        const double stroke = PanelMetrics::BluetoothRow::kSpinnerStroke;
        const QPointF centre(right - side / 2, h / 2);
        for (int i = 0; i < 12; ++i) {
            painter.save();
            painter.translate(centre);
            painter.rotate(i * 30.0);
            // Age is 0 for the spoke at the current step and rises going backwards. Opacity is 1 -
            // age/13, so the newest spoke is 1.0 and the oldest (age 11) is about 0.15. For
            // example, at step 3, spoke 5 has age (3 - 5 + 12) % 12 = 10.
            const int age = (spinnerStep_ - i + 12) % 12;
            painter.setPen(QPen(withOpacity(colors.textSecondary, 1.0 - age / 13.0), stroke, Qt::SolidLine, Qt::RoundCap));
            // Each spoke, rotated 30 degrees from the last, runs from a quarter to a half of the
            // side above the centre.
            painter.drawLine(QPointF(0, -side / 4), QPointF(0, -side / 2));
            painter.restore();
        }
        // The right edge moves left past the trailing item, so the name stops before it.
        right -= side + Row::kSpacing;
    } else if (s.trailing == BluetoothRow::Trailing::Connect) {
        const QFont font = systemFont(BluetoothRow::kConnectPointSize);
        const QString text = QStringLiteral("Connect");
        const double w = QFontMetricsF(font).horizontalAdvance(text);
        painter.setFont(font);
        painter.setPen(colors.brand);
        painter.drawText(QRectF(right - w, 0, w, h), Qt::AlignVCenter | Qt::AlignRight, text);
        right -= w + Row::kSpacing;
    }
    const QFont font = systemFont(BluetoothRow::kNamePointSize);
    // Clamped to zero so a very narrow row elides the name to nothing instead of getting a
    // negative width.
    const double nameWidth = std::max(0.0, right - x);
    painter.setFont(font);
    painter.setPen(colors.textSecondary);
    painter.drawText(QRectF(x, 0, nameWidth, h), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(s.name, Qt::ElideRight, nameWidth));
    paintFocus(painter, themes_.current(), Row::kCornerRadius);
}

void BluetoothRowWidget::mousePressEvent(QMouseEvent* event) {
    // A press with any other button clears pressed_, so only a left press followed by a left
    // release counts.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void BluetoothRowWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row cancels the click, as on a button.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    // Busy rows are disabled and get no events; the check stays for a busy set that changed under
    // the press.
    if (click) activate();
}

void BluetoothRowWidget::activate() {
    // Busy is checked again here, so the engine is asked to connect only while the device is not
    // busy.
    if (spec().isEnabled) engine_.connectBluetoothDevice(device_);
}

}  // namespace quellor
