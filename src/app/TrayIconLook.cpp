#include "app/TrayIconLook.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace quellor {

namespace {
const QColor kRecordRed(0xE5, 0x2A, 0x24);
const QColor kReadyAmber(0xF0, 0xB4, 0x3C);
const QColor kLightInk(0xF4, 0xF4, 0xF4);
const QColor kDarkEdge(0x10, 0x10, 0x12, 220);

// Strokes `path` in `ink`, `width` wide, with a dark edge `edge` wide along each side.
void strokeEdged(QPainter& painter, const QPainterPath& path, const QColor& ink, double width, double edge) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kDarkEdge, width + 2 * edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

}  // namespace

QImage drawTrayIcon(TrayIconState state, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Whole pixels where they matter, so that nothing blurs at 16: the ring is two pixels or more,
    // its dark edges a pixel or more on each side.
    const double s = side;
    const double edge = std::max(1.0, std::round(s / 24));
    const double ring = std::max(2.0, std::round(s / 10));
    const double radius = s / 2 - edge - ring / 2;  // of the ring's centre line
    const QPointF centre(s / 2, s / 2);
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);

    if (state.recording) {
        // The lit lamp: a red disc filling the ring, edged dark on its inside too.
        const double disc = radius - ring / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(kDarkEdge);
        painter.drawEllipse(centre, disc, disc);
        painter.setBrush(kRecordRed);
        painter.drawEllipse(centre, disc - edge, disc - edge);
    } else if (state.takeReady) {
        // Three bars of a waveform, the middle one the tallest, in the ring's hollow.
        const double inner = radius - ring / 2 - edge;
        const double bar = std::max(1.0, std::round(inner / 2.6));
        const double pitch = bar + std::max(1.0, std::round(bar * 0.8));
        const double heights[] = {inner * 0.9, inner * 1.5, inner * 0.9};
        QPainterPath bars;
        for (int i = 0; i < 3; ++i) {
            const double x = centre.x() + (i - 1) * pitch;
            bars.moveTo(x, centre.y() - heights[i] / 2);
            bars.lineTo(x, centre.y() + heights[i] / 2);
        }
        strokeEdged(painter, bars, kReadyAmber, bar, edge);
    }
    strokeEdged(painter, circle, kLightInk, ring, edge);
    return image;
}

QIcon makeTrayIcon(TrayIconState state) {
    QIcon icon;
    for (int side : kTrayIconSizes) icon.addPixmap(QPixmap::fromImage(drawTrayIcon(state, side)));
    return icon;
}

}  // namespace quellor
