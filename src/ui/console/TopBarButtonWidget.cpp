/*
 * Paints a top-bar button from a face that a caller-supplied function yields. The constructor
 * stores that function and calls refresh, which takes a fresh face and copies its object name,
 * tool tip and accessible name onto the widget. sizeHint and paintEvent both read only the cached
 * face_, so a change of state or theme shows only after refresh runs again. A Glyph button is a
 * fixed square with its symbol centred; the other shapes lay out padding, symbol, spacing and text
 * from left to right, and the painter walks the same sum that the hint measures.
 */
#include "ui/console/TopBarButtonWidget.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/console/ConsoleMetrics.h"
#include "ui/style/Fonts.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/SymbolIcons.h"

namespace quellor {

using T = ConsoleMetrics::TopBar;

// Absolute spacing adds the tracking in pixels between characters, whatever the font size.
QFont TopBarButtonWidget::barFont(double tracking) {
    QFont font = monoFont(T::kFontSize, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

TopBarButtonWidget::TopBarButtonWidget(Shape shape, double symbolSize, double tracking, std::function<TopBarButtonFace()> face,
                                       QWidget* parent)
    : QToolButton(parent), shape_(shape), symbolSize_(symbolSize), tracking_(tracking), faceOf_(std::move(face)) {
    setCursor(Qt::ArrowCursor);
    // The button must be able to take the keyboard focus, because paintEvent draws the focus ring
    // only then.
    setFocusPolicy(Qt::StrongFocus);
    // This runs in the constructor so that face_ is filled before the first sizeHint or paint.
    refresh();
}

void TopBarButtonWidget::setPadding(double padding) {
    padding_ = padding;
    // The padding enters the width that sizeHint reports, so the layout has to ask again.
    updateGeometry();
}

void TopBarButtonWidget::refresh() {
    face_ = faceOf_();
    setObjectName(face_.objectName);
    setToolTip(face_.help);
    setAccessibleName(face_.accessibilityLabel);
    // A new symbol or text can change the hint's width; update then repaints with the new face.
    updateGeometry();
    update();
}

QFont TopBarButtonWidget::textFont() const { return barFont(tracking_); }

QSize TopBarButtonWidget::sizeHint() const {
    // A Glyph ignores both padding and text and is always the fixed icon frame.
    if (shape_ == Shape::Glyph) {
        const int side = int(T::kIconGlyphSize);
        return {side, side};
    }
    // Padding sits on both sides. For example, padding 6, a 12 symbol and text 30.4 wide give 12 +
    // 12 + kSymbolTextSpacing + 30.4, and ceil rounds that up so the text is not cut by a
    // fractional width.
    double width = 2 * padding_;
    if (!face_.symbol.isEmpty()) width += symbolSize_;
    if (face_.text) {
        // The gap is added only when there is both a symbol and a text.
        if (!face_.symbol.isEmpty()) width += T::kSymbolTextSpacing;
        width += QFontMetricsF(textFont()).horizontalAdvance(*face_.text);
    }
    // A Pill has a fixed height; a Text button takes the font's line height.
    const double height = shape_ == Shape::Pill ? T::kLockHeight : QFontMetricsF(textFont()).height();
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void TopBarButtonWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // A fully transparent background skips the fill. For every shape the fill is a rounded rect
    // with the lock's radius.
    if (face_.background.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(box, T::kLockCornerRadius, T::kLockCornerRadius);
        painter.fillPath(path, face_.background);
    }
    if (showsFocusRing(*this)) paintFocusRing(painter, box, T::kLockCornerRadius, face_.focusRing);
    if (shape_ == Shape::Glyph) {
        const QRectF symbol(box.center() - QPointF(symbolSize_ / 2, symbolSize_ / 2), QSizeF(symbolSize_, symbolSize_));
        paintSymbol(painter, symbol, face_.symbol, face_.color);
        return;
    }
    double x = padding_;
    if (!face_.symbol.isEmpty()) {
        // The symbol is centred vertically at the left padding, and x then advances by the same
        // amounts as in sizeHint.
        paintSymbol(painter, QRectF(x, box.center().y() - symbolSize_ / 2, symbolSize_, symbolSize_), face_.symbol,
                    face_.color);
        x += symbolSize_ + T::kSymbolTextSpacing;
    }
    if (face_.text) {
        painter.setFont(textFont());
        painter.setPen(face_.color);
        // The text takes the rest of the width; the right-hand padding comes only from the width
        // in the hint.
        painter.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft, *face_.text);
    }
}

}  // namespace quellor
