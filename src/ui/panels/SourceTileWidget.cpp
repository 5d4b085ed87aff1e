/*
 * Draws one source tile and turns pointer input into a click, a drag or a context-menu request,
 * each handed to one of the owner's callbacks. setTile stores the tile and its fader number, and
 * derives from them the icon, object name, tool tip and accessible texts. paintEvent draws the
 * card, picture, name and badge from that state and from the theme's palette. mousePressEvent
 * keeps the press position, mouseMoveEvent uses it to decide when a press becomes a drag, and a
 * release forgets it.
 */
#include "ui/panels/SourceTileWidget.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/common/StripDragPayload.h"
#include "ui/panels/PanelMetrics.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/ThemeController.h"

namespace quellor {

namespace {

QFont nameFont() { return monoFont(10, QFont::Medium); }
QFont badgeFont() { return monoFont(9, QFont::Bold); }

}  // namespace

SourceTileWidget::SourceTileWidget(ThemeController& themes, QWidget* parent)
    : QAbstractButton(parent), themes_(themes) {
    // Tab focus only: clicking the tile with the pointer does not give it keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    // QAbstractButton emits clicked for a pointer release on the pressed tile and for keyboard or
    // accessibility activation. While onClick is unset, a click does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onClick) onClick();
    });
}

int SourceTileWidget::tileHeight() {
    using Tile = PanelMetrics::SourceTile;
    // Rounded up so the name line is never shorter than the font's height. paintEvent rounds the
    // same way, so the drawn line fits the height given here.
    const int line = int(std::ceil(QFontMetricsF(nameFont()).height()));
    return Tile::kVerticalPadding + Tile::kPicture + Tile::kSpacing + line + Tile::kVerticalPadding;
}

void SourceTileWidget::setTile(const SourceTile& tile, std::optional<int> faderNumber, std::optional<int> freeStrip) {
    // Set before the early return because the description depends on freeStrip, which the equality
    // check below ignores. It stays current even when nothing else changed.
    setAccessibleDescription(sourceTileDescription(tile, faderNumber, freeStrip));
    if (tile == tile_ && faderNumber == faderNumber_) return;
    // The theme is searched only when the icon name changes. An empty name gives a null icon,
    // which makes paintEvent draw the symbol instead.
    if (tile.icon != tile_.icon) icon_ = tile.icon.isEmpty() ? QIcon() : QIcon::fromTheme(tile.icon);
    tile_ = tile;
    faderNumber_ = faderNumber;
    setObjectName(sourceTileIdentifier(tile.id));
    setToolTip(sourceTileHelp(faderNumber));
    setAccessibleName(sourceTileAccessibleName(tile.name, faderNumber));
    update();
}

QString SourceTileWidget::dragText() const { return StripDragPayload::forApp(tile_.id); }

void SourceTileWidget::paintEvent(QPaintEvent*) {
    using Tile = PanelMetrics::SourceTile;
    // The palette is read on each paint, so the next repaint follows a theme change.
    const Palette p = themes_.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A silent source's tile is faded, its name drawn in the secondary colour so that it still reads.
    painter.setOpacity(tile_.silent ? 0.5 : 1.0);

    // Inset by half a pixel so the 1-pixel outline lands on whole pixels inside the widget instead
    // of being cut off at its edges.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // On a strip, the outline is the brand colour at alpha int(255 * 0.7) = 178. Off a strip, it
    // is the hairline colour.
    painter.setPen(QPen(faderNumber_ ? QColor(p.brand.red(), p.brand.green(), p.brand.blue(), int(255 * 0.7)) : p.hair, 1));
    painter.setBrush(p.rowHover);
    painter.drawRoundedRect(card, Tile::kCornerRadius, Tile::kCornerRadius);

    // The picture square is centred horizontally and sits kVerticalPadding below the top, as
    // tileHeight counts it.
    const QRectF picture((width() - Tile::kPicture) / 2.0, Tile::kVerticalPadding, Tile::kPicture, Tile::kPicture);
    const int inset = Tile::kSymbolInset;
    if (!icon_.isNull())
        icon_.paint(&painter, picture.toRect());
    else
        paintSymbol(painter, picture.adjusted(inset, inset, -inset, -inset), tile_.symbol, p.textSecondary);

    const QFont font = nameFont();
    const QFontMetricsF metrics(font);
    const QRectF line(Tile::kHorizontalPadding, picture.bottom() + Tile::kSpacing,
                      width() - 2 * Tile::kHorizontalPadding, std::ceil(metrics.height()));
    // Full opacity again for the name and the badge: only the card and picture fade for a silent
    // source.
    painter.setOpacity(1);
    painter.setFont(font);
    painter.setPen(tile_.silent ? p.textSecondary : p.textPrimary);
    // A name wider than the line is cut at the right with an ellipsis.
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, metrics.elidedText(tile_.name, Qt::ElideRight, line.width()));

    if (faderNumber_) {
        const QFont badge = badgeFont();
        const QFontMetricsF bm(badge);
        const QString number = QString::number(*faderNumber_);
        // The badge is at least kBadgeMinimum tall and never narrower than it is tall. A one-digit
        // number gives a circle; longer numbers give a capsule with kBadgePadding on each side. A
        // radius of h/2 rounds both ends.
        const double h = std::max<double>(Tile::kBadgeMinimum, std::ceil(bm.height()));
        const double w = std::max(h, std::ceil(bm.horizontalAdvance(number)) + 2 * Tile::kBadgePadding);
        // The badge sits in the top-right corner, kBadgeInset in from both edges.
        const QRectF capsule(width() - Tile::kBadgeInset - w, Tile::kBadgeInset, w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.brand);
        painter.drawRoundedRect(capsule, h / 2, h / 2);
        painter.setFont(badge);
        painter.setPen(p.void_);
        painter.drawText(capsule, Qt::AlignCenter, number);
    }
    // The focus ring is painted last, so it lies over the card, picture and badge.
    if (showsFocusRing(*this)) paintFocusRing(painter, rect(), Tile::kCornerRadius, focusRing(themes_.current()));
}

void SourceTileWidget::mousePressEvent(QMouseEvent* event) {
    // Only a left press is recorded; the base class still handles every press, so a click can
    // follow.
    if (event->button() == Qt::LeftButton) pressAt_ = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void SourceTileWidget::mouseMoveEvent(QMouseEvent* event) {
    // With no recorded left press, or with the left button up, the move belongs to the base class.
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return QAbstractButton::mouseMoveEvent(event);
    // Below the platform's drag distance, the press can still become a click. With a distance of
    // 10, a move of 6 right and 3 down (Manhattan length 9) does nothing.
    if ((event->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared first so that further moves during the same press start no second drag.
    pressAt_.reset();
    setDown(false);  // a drag is no click
    // The owner runs the drag: nothing of this tile may be touched once it returns.
    if (onDrag) onDrag(dragText());
}

void SourceTileWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Any release ends the press, so the next move without a new left press is not taken as a
    // drag.
    pressAt_.reset();
    QAbstractButton::mouseReleaseEvent(event);
}

void SourceTileWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The event is not passed on to the base class. While onContextMenu is unset, the right click
    // does nothing.
    if (onContextMenu) onContextMenu(event->globalPos());
}

}  // namespace quellor
