/*
 * Shows a strip's title block. It paints the panel and the colour bar itself and lays out child
 * widgets for the name, group tag, kind tag and route line from the StripTitleBlock passed to set.
 * Keyboard and screen-reader presses open the route menu when there is a route line, else the
 * context menu. The route line receives the routeMenu callback at each relayout. A left-button
 * drag past the system's drag distance starts a drag that carries the strip's payload text, with a
 * preview of its name.
 */
#include "ui/console/StripTitleBlockWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/console/ConsoleMetrics.h"
#include "ui/console/StripGroupTagWidget.h"
#include "ui/console/StripRouteLineWidget.h"
#include "ui/console/StripShapes.h"
#include "ui/console/StripTextWidget.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using Block = ConsoleMetrics::TitleBlock;

StripTitleBlockWidget::StripTitleBlockWidget(ThemeController& themes, QWidget* parent)
    : QWidget(parent),
      themes_(themes),
      name_(new StripTextWidget(QStringLiteral("strip-name"), this)),
      group_(new StripGroupTagWidget(themes, this)),
      kind_(new StripTextWidget(QStringLiteral("strip-kind-tag"), this)),
      route_(new StripRouteLineWidget(this)) {
    setObjectName(QStringLiteral("strip-title-block"));
    setToolTip(kTitleBlockHelp);
    setFocusPolicy(Qt::StrongFocus);
    installAccessibleControls();
}

QAccessible::Role StripTitleBlockWidget::accessibleRole() const {
    // With a route line a press opens the route menu, so the block presents itself as a menu
    // button; without one it presents itself as a plain button.
    return block_.routeLabel ? QAccessible::ButtonMenu : QAccessible::PushButton;
}

QStringList StripTitleBlockWidget::accessibleActions() const {
    return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
}

void StripTitleBlockWidget::doAccessibleAction(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction()) press();
    // The menu hangs from the block's bottom-left corner in screen coordinates.
    if (name == QAccessibleActionInterface::showMenuAction())
        openContextMenu(mapToGlobal(rect().bottomLeft()), MenuOpening::Keyboard);
}

// The name widget is hidden from assistive technology because the block's own accessible name
// already carries it.
bool StripTitleBlockWidget::hidesAccessibleChild(const QWidget& child) const { return &child == name_; }

void StripTitleBlockWidget::set(const StripTitleBlock& block, const StripLook& look, const QString& dragName,
                                std::optional<QString> payload) {
    block_ = block;
    look_ = look;
    dragName_ = dragName;
    payload_ = std::move(payload);
    const Palette p = themes_.palette();
    name_->set(block.name, monoFont(Block::kNameFontSize, QFont::Medium), p.textPrimary, 0.5);
    group_->setVisible(block.groupTag.has_value());
    // The group widget is updated only when there is a tag; the kind and route widgets are always
    // set, with empty text when absent.
    if (block.groupTag) group_->set(*block.groupTag, block.groupHelp);
    kind_->setVisible(block.kindTag.has_value());
    kind_->set(block.kindTag.value_or(QString()), monoFont(Block::kTagFontSize, QFont::Bold), block.kindColor);
    kind_->setAccessibleName(block.kindAccessibilityLabel);
    route_->setVisible(block.routeLabel.has_value());
    // The route line is as small as the kind tag: semibold in the secondary colour so that it reads.
    route_->set(block.routeLabel.value_or(QString()), monoFont(Block::kTagFontSize, QFont::DemiBold), p.textSecondary);
    route_->setAccessibleName(block.routeAccessibilityLabel);
    // The focus stands on the block: it answers for the name and the route line.
    setAccessibleName(block.nameAccessibilityLabel);
    setAccessibleDescription(block.accessibleDescription);
    // Layout runs before the repaint so that the children and the bar use the new header position.
    relayout();
    update();
}

int StripTitleBlockWidget::contentHeight() const {
    int content = Block::kHeaderHeight;
    // The route line adds its spacing and its height only when the block has one.
    if (block_.routeLabel) content += Block::kLineSpacing + route_->lineHeight();
    return content;
}

int StripTitleBlockWidget::preferredHeight() const {
    // Example: a minimum of 40.2 rounds up to 41 and wins over a content height of 30; content
    // taller than the minimum wins instead.
    return std::max(int(std::ceil(look_.titleMinHeight)), contentHeight());
}

// Centres the content vertically: with height 60 and content 40 the header starts at 10. A widget
// shorter than its content gets a negative top.
int StripTitleBlockWidget::headerTop() const { return (height() - contentHeight()) / 2; }

void StripTitleBlockWidget::resizeEvent(QResizeEvent*) { relayout(); }

void StripTitleBlockWidget::contextMenuEvent(QContextMenuEvent* event) {
    openContextMenu(event->globalPos(), menuOpening(*event));
    event->accept();
}

void StripTitleBlockWidget::openContextMenu(QPoint globalPos, MenuOpening opening) {
    if (contextMenu) execMenu(contextMenu(), this, globalPos, opening);
}

void StripTitleBlockWidget::openRouteMenu(MenuOpening opening) {
    // Opens below the route line's left edge; nothing happens without a callback or a route line.
    if (routeMenu && block_.routeLabel)
        execMenu(routeMenu(), this, route_->mapToGlobal(QPoint(0, route_->height())), opening);
}

void StripTitleBlockWidget::press() {
    // Space, Return and a screen reader's press: the keyboard's ways in.
    if (block_.routeLabel) openRouteMenu(MenuOpening::Keyboard);
    else openContextMenu(mapToGlobal(rect().bottomLeft()), MenuOpening::Keyboard);
}

void StripTitleBlockWidget::mousePressEvent(QMouseEvent* event) {
    // Only the left button arms a drag; the point is kept to measure later movement against.
    if (event->button() == Qt::LeftButton) pressAt_ = event->position().toPoint();
}

void StripTitleBlockWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton)) return;
    // Moves shorter than the system's drag distance, measured as a Manhattan length, leave the
    // press armed.
    if ((event->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared first so that one press starts at most one drag.
    pressAt_.reset();
    startDrag();
}

// Any release disarms the press, so a later move without a new press starts nothing.
void StripTitleBlockWidget::mouseReleaseEvent(QMouseEvent*) { pressAt_.reset(); }

void StripTitleBlockWidget::keyPressEvent(QKeyEvent* event) {
    // Keys other than the activation keys reach QWidget's own handling.
    if (!isActivationKey(*event)) return QWidget::keyPressEvent(event);
    press();
}


void StripTitleBlockWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette p = themes_.palette();
    // The border is inset by half its width so that it stays inside the widget.
    const double inset = look_.titleBorderWidth / 2;
    const QPainterPath shape = halfRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                               ConsoleMetrics::Strip::kCornerRadius, /*top*/ false);
    painter.fillPath(shape, p.panel);
    painter.strokePath(shape, QPen(look_.titleBorderColor, look_.titleBorderWidth));
    // An opacity of 0 hides an unnamed strip's bar while the bar keeps its place, since the name's
    // left edge does not depend on it.
    painter.setOpacity(block_.barOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(block_.barColor);
    painter.drawRoundedRect(QRectF(Block::kPadding, headerTop(), Block::kBarWidth, Block::kHeaderHeight),
                            Block::kBarRadius, Block::kBarRadius);
    painter.setOpacity(1);
    if (showsFocusRing(*this)) {
        // Clipped to the block's shape so that the ring follows its outline.
        painter.setClipPath(shape);
        paintFocusRing(painter, rect(), 0, focusRing(themes_.current()));
    }
}

// Lays out the header from right to left: the kind tag at the right padding, the group tag left of
// it, and the name in what remains.
void StripTitleBlockWidget::relayout() {
    const int top = headerTop();
    int right = width() - Block::kPadding;
    if (block_.kindTag) {
        const int w = int(std::ceil(kind_->naturalWidth()));
        kind_->setGeometry(right - w, top, w, Block::kHeaderHeight);
        right -= w + Block::kHeaderSpacing;
    }
    if (block_.groupTag) {
        group_->setGeometry(right - Block::kGroupTagSize, top + (Block::kHeaderHeight - Block::kGroupTagSize) / 2,
                            Block::kGroupTagSize, Block::kGroupTagSize);
        right -= Block::kGroupTagSize + Block::kHeaderSpacing;
    }
    const int nameLeft = Block::kPadding + Block::kBarWidth + Block::kHeaderSpacing;
    // Example: width 120, padding 6, a kind tag 20 wide, a group tag of 12 and spacing 4 put the
    // kind tag at 94 and the group tag at 78. With a bar 3 wide the name starts at 13 and is 61
    // wide. Its width never goes below 0.
    name_->setGeometry(nameLeft, top, std::max(0, right - nameLeft), Block::kHeaderHeight);
    route_->setGeometry(Block::kPadding, top + Block::kHeaderHeight + Block::kLineSpacing,
                        std::max(0, width() - 2 * Block::kPadding), route_->lineHeight());
    // The route line takes the routeMenu callback as it stands now, so a callback assigned later
    // reaches it only at the next set or resize.
    route_->menu = routeMenu;
}

void StripTitleBlockWidget::startDrag() {
    auto* mime = new QMimeData;
    // Without a payload the drag carries empty text.
    mime->setText(payload_.value_or(QString()));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // The preview: the strip's name on a small panel-coloured card.
    const QFont font = systemFont(Block::kPreviewFontSize, QFont::Medium);
    const QFontMetricsF metrics(font);
    // The card is the name's width and height plus the preview padding.
    const QSize size(int(std::ceil(metrics.horizontalAdvance(dragName_))) + Block::kPreviewPadding,
                     int(std::ceil(metrics.height())) + Block::kPreviewPadding);
    const qreal ratio = devicePixelRatioF();
    // Allocated at the device pixel ratio so that the preview stays sharp on high-density screens.
    QPixmap preview(size * ratio);
    preview.setDevicePixelRatio(ratio);
    preview.fill(Qt::transparent);
    {
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::Antialiasing);
        const Palette p = themes_.palette();
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.panel);
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), Block::kPreviewRadius, Block::kPreviewRadius);
        painter.setFont(font);
        painter.setPen(p.textPrimary);
        painter.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignCenter, dragName_);
    }
    drag->setPixmap(preview);
    // exec blocks until the drag ends, and offers the target a move or a copy.
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

}  // namespace quellor
