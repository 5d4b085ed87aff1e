/*
 * Value logic for the grid's cells. It builds one cell per shown slot, gives a filled cell its
 * drag payload and an empty cell its accessibility name and object name, and works out the
 * colours, weight and layout of an empty slot's placeholder. EmptySlotLook::of picks colours and
 * weight from the theme, and its symbolSide is the size that EmptySlotGeometry::of centres in the
 * cell.
 */
#include "ui/console/ConsoleSlotCell.h"

#include <algorithm>

#include "ui/common/StripDragPayload.h"
#include "ui/console/ConsoleMetrics.h"
#include "ui/style/StandardColors.h"

namespace quellor {

std::optional<QString> ConsoleSlotCell::dragPayload() const {
    // An empty cell returns nothing, so no drag can start from it.
    if (isEmpty()) return std::nullopt;
    return StripDragPayload::forSlot(index);
}

QString ConsoleSlotCell::emptyAccessibilityLabel() const {
    // The index counts from 0 and the shown number from 1, so slot 0 reads "Empty strip 1".
    return QStringLiteral("Empty strip %1: choose a source").arg(index + 1);
}

QString ConsoleSlotCell::emptyObjectName() const { return QStringLiteral("empty-strip-%1").arg(index + 1); }

std::vector<ConsoleSlotCell> consoleSlotCells(const QStringList& slotIDs, int stripCount) {
    std::vector<ConsoleSlotCell> cells;
    // QStringList::value gives an empty string past the end, so with 5 ids and stripCount 8, slots
    // 5 to 7 become empty cells.
    for (int i = 0; i < stripCount; ++i) cells.push_back({i, slotIDs.value(i)});
    return cells;
}

EmptySlotLook EmptySlotLook::of(ThemeMode theme) {
    using E = ConsoleMetrics::EmptySlot;
    const Palette p = palette(theme);
    const bool light = colorScheme(theme) == ColorScheme::Light;
    EmptySlotLook look;
    look.weight = light ? QFont::Thin : QFont::Black;
    look.color = light ? p.textMuted : p.textSecondary;
    look.shadow = withOpacity(p.void_, 0.6);
    look.text = p.textSecondary;
    look.outline = p.textMuted;
    look.hoverOutline = p.brand;
    // Only Bold and heavier keep the full size: Black gives 34, while Thin gives 34 × 0.85 = 28.9.
    look.symbolSide = E::kPointSize * (look.weight >= QFont::Bold ? 1.0 : E::kLightScale);
    return look;
}

EmptySlotGeometry EmptySlotGeometry::of(QSizeF size, double titleHeight, double hintHeight, double symbolSide) {
    using E = ConsoleMetrics::EmptySlot;
    EmptySlotGeometry g;
    // For a 100 × 250 cell, the outline runs from (2, 2) and is 96 × 246.
    g.outline = QRectF(QPointF(0, 0), size).adjusted(E::kOutlineInset, E::kOutlineInset, -E::kOutlineInset, -E::kOutlineInset);
    const QPointF centre(size.width() / 2, size.height() / 2);
    g.symbol = QRectF(centre - QPointF(symbolSide / 2, symbolSide / 2), QSizeF(symbolSide, symbolSide));
    // Clamped at zero, so a cell narrower than 16 points gives the texts zero width instead of a
    // negative one.
    const double textWidth = std::max(0.0, size.width() - 2 * E::kTextPadding);
    // With a height of 250 and a side of 34, the plus's top is 125 − 17 = 108, so a title 12 high
    // starts at 108 − 8 − 12 = 88.
    g.title = QRectF(E::kTextPadding, g.symbol.top() - E::kSpacing - titleHeight, textWidth, titleHeight);
    g.hint = QRectF(E::kTextPadding, g.symbol.bottom() + E::kSpacing, textWidth, hintHeight);
    return g;
}

}  // namespace quellor
