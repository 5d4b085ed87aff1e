#include "ui/style/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QPixmap>
#include <algorithm>

#include "ui/style/ThemeMode.h"

namespace quellor {

namespace {

// The body: a dark rounded square with a faint light edge, so that it stands out on a dark panel.
void paintBody(QPainter& painter, const QRectF& square, double radius, double edge) {
    QPainterPath body;
    body.addRoundedRect(square, radius, radius);
    QLinearGradient fill(square.topLeft(), square.bottomLeft());
    fill.setColorAt(0, colorFromHex(0x2A2D33));
    fill.setColorAt(1, colorFromHex(0x141518));
    painter.fillPath(body, fill);
    painter.setPen(QPen(QColor(255, 255, 255, 28), edge));
    painter.drawPath(body);
}

// Below 40 device pixels the fine drawing's caps shrink to a pixel or two and blur into specks: the
// small one is drawn on a 16-unit grid, with whole-pixel caps at 16 px, wider caps, brighter slots
// and no gaps finer than a pixel.
void paintSmallAppIcon(QPainter& painter, const QRectF& square) {
    const double u = square.width() / 16.0;
    paintBody(painter, square, 3.5 * u, std::min(1.0, u));
    const double slotXs[] = {2, 7, 12};
    const double capTops[] = {8, 4, 6};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(QColor(255, 255, 255, 72));
        painter.drawRect(QRectF(square.left() + slotXs[i] * u, square.top() + 2 * u, 2 * u, 12 * u));
        painter.setBrush(i == 1 ? brandOnDark() : QColor(0xE8, 0xE8, 0xEA));
        painter.drawRect(QRectF(square.left() + (slotXs[i] - 1) * u, square.top() + capTops[i] * u, 4 * u, 3 * u));
    }
}

}  // namespace

void paintAppIcon(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (side * ratio < kSmallAppIconSize) {
        paintSmallAppIcon(painter, square);
        painter.restore();
        return;
    }
    paintBody(painter, square, side * 0.225, std::max(1.0, side / 42));

    // Three fader slots on a 42-unit grid, the caps at different heights.
    const double u = side / 42.0;
    const double slotTop = square.top() + 9 * u;
    const double slotBottom = square.bottom() - 9 * u;
    const double xs[] = {13, 21, 29};
    const double caps[] = {0.62, 0.3, 0.5};  // fraction of the travel from the top
    for (int i = 0; i < 3; ++i) {
        const double x = square.left() + xs[i] * u;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 46));
        painter.drawRoundedRect(QRectF(x - 1 * u, slotTop, 2 * u, slotBottom - slotTop), u, u);
        const double capY = slotTop + caps[i] * (slotBottom - slotTop);
        painter.setBrush(i == 1 ? brandOnDark() : QColor(0xE8, 0xE8, 0xEA));
        painter.drawRoundedRect(QRectF(x - 3.5 * u, capY - 2 * u, 7 * u, 4 * u), 1.2 * u, 1.2 * u);
    }
    painter.restore();
}

QIcon appIcon() {
    QIcon icon;
    for (int size : kAppIconSizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintAppIcon(painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace quellor
