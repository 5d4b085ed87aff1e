/*
 * Paints the recording card from its public fields and turns a press-and-move into a file drag.
 * paintEvent and the drag image both go through drawCard, so the dragged picture matches the card.
 * The light or dark colours are chosen on each paint from the application palette. Press decides
 * when a move starts the drag, and mouseMoveEvent then builds the file URL and the pixmap.
 */
#include "app/MenuBarCardWidget.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "recording/LatestRecording.h"

namespace quellor {

using M = ShellMetrics::MenuBarCard;

namespace {
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}
// A window colour with lightness below 0.5 counts as dark.
bool darkAppearance() { return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5; }
}  // namespace

MenuBarCardWidget::MenuBarCardWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("menu-bar-card"));
    resize(sizeHint());
}

void MenuBarCardWidget::drawCard(QPainter& painter, QSizeF size, const card::Colours& c) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(card::offset(size));
    // Coordinates below are the bottom-left layout's, flipped: y' = 22 - y - height.
    const QColor outline = isRecording ? withAlpha(c.alertRed, 0.95) : withAlpha(c.amber, readyFile ? 0.95 : 0.45);
    painter.setPen(QPen(outline, M::kLineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(M::kOutlineX, M::kHeight - M::kOutlineBottom - M::kOutlineHeight, M::kOutlineWidth,
                                   M::kOutlineHeight),
                            M::kOutlineCornerRadius, M::kOutlineCornerRadius);
    painter.setPen(QPen(withAlpha(c.ink, 0.95), M::kLineWidth));
    painter.setBrush(withAlpha(c.dotRed, isRecording ? 1.0 : 0.75));
    painter.drawEllipse(QRectF(M::kDotX, M::kHeight - M::kDotBottom - M::kDotSize, M::kDotSize, M::kDotSize));
    painter.setPen(QPen(withAlpha(c.ink, 0.45), M::kDividerWidth));
    painter.drawLine(QPointF(M::kDividerX, M::kHeight - M::kDividerBottom), QPointF(M::kDividerX, M::kHeight - M::kDividerTop));
    // The waveform shows only when idle with a ready file: the peaks are reduced to 12 envelope
    // values, one bar each.
    if (!isRecording && readyFile) {
        QPainterPath path;
        for (const QRectF& bar : card::bars(LatestRecording::waveformEnvelope(peaks, 12)))
            path.addRoundedRect(bar, M::kBarCornerRadius, M::kBarCornerRadius);
        painter.fillPath(path, c.amber);
    }
    // Restoring undoes the translation and pen changes for whatever the painter draws next.
    painter.restore();
}

void MenuBarCardWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawCard(painter, size(), card::colours(darkAppearance()));
}

void MenuBarCardWidget::mousePressEvent(QMouseEvent* event) { press_.down(event->position()); }

void MenuBarCardWidget::mouseMoveEvent(QMouseEvent* event) {
    // moved returns false when there is no ready file, so readyFile always holds a value below.
    if (!press_.moved(event->position(), isRecording, readyFile.has_value())) return;
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(*readyFile)});
    // The pixmap is sized in device pixels, with the ratio set so drawCard can keep to logical
    // coordinates at full sharpness.
    QPixmap image(size() * devicePixelRatioF());
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawCard(painter, size(), card::colours(darkAppearance()));
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(image);
    // exec runs the drag to its end before returning, offering only a copy of the file.
    drag->exec(Qt::CopyAction);
}

// Release forgets the press, so moves after it never start a drag.
void MenuBarCardWidget::mouseReleaseEvent(QMouseEvent*) { press_.up(); }

}  // namespace quellor
