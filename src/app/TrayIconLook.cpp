#include "app/TrayIconLook.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace quellor {

namespace {
const QColor kRecordRed(0xE5, 0x2A, 0x24);
const QColor kReadyAmber(0xF0, 0xB4, 0x3C);
const QColor kLightInk(0xF4, 0xF4, 0xF4);
const QColor kDarkEdge(0, 0, 0, 170);
}  // namespace

QImage drawTrayIcon(TrayIconState state, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Whole pixels throughout, so that nothing blurs at 16: the outline is one pixel or more, and
    // thicker while recording so that the change shows at a glance; its dark edge is a pixel or more
    // wide on each side.
    const double s = side;
    const double line = state.recording ? std::max(2.0, std::round(s / 8)) : std::max(1.0, std::round(s / 11));
    const double edge = std::max(1.0, std::round(s / 24));
    const double inset = edge + line / 2;
    const QRectF card(inset, inset, s - 2 * inset, s - 2 * inset);
    const double radius = s * 0.22;
    // A dark body behind the dot gives it the same ground on every panel.
    painter.setPen(QPen(kDarkEdge, line + 2 * edge));
    painter.setBrush(QColor(0x14, 0x15, 0x18, 200));
    painter.drawRoundedRect(card, radius, radius);
    const QColor outline = state.recording ? kRecordRed : state.takeReady ? kReadyAmber : kLightInk;
    painter.setPen(QPen(outline, line));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, radius, radius);
    // The dot, half the square across: full red while recording, a little dimmer otherwise.
    const double dot = std::round(s / 2);
    QColor red = kRecordRed;
    if (!state.recording) red.setAlphaF(0.85f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawEllipse(QRectF((s - dot) / 2, (s - dot) / 2, dot, dot));
    return image;
}

QIcon makeTrayIcon(TrayIconState state) {
    QIcon icon;
    for (int side : kTrayIconSizes) icon.addPixmap(QPixmap::fromImage(drawTrayIcon(state, side)));
    return icon;
}

}  // namespace quellor
