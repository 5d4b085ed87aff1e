#pragma once
// The cells of the console's grid: one per slot the console shows, each standing for the slot's
// index and the source it holds. A cell is identified by both, so two empty cells, or one source
// placed in two slots, stay apart, and a change of source in a slot makes a new cell.
//
// A filled cell shows the source's strip and can be dragged (its payload names the slot); an empty
// cell shows the placeholder strip with a "plus" over it, opens the slot's source menu, and offers
// nothing to drag. Every cell takes drops (StripDrop).
//
// Threads: values only.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "ui/style/ThemeMode.h"

namespace quellor {

struct ConsoleSlotCell {
    int index = 0;
    QString identifier;  // the slot's source id; empty for an empty slot (or one beyond the list)

    bool isEmpty() const { return identifier.isEmpty(); }
    // "vesk-slot:<index>" for a filled cell; nothing for an empty one, so no drag starts there.
    std::optional<QString> dragPayload() const;
    // Of an empty cell: "Empty strip <n>: choose a source" and "empty-strip-<n>", n counted from 1.
    QString emptyAccessibilityLabel() const;
    QString emptyObjectName() const;

    bool operator==(const ConsoleSlotCell&) const = default;
};

// The cells of slots 0 … stripCount − 1 of `slotIDs`.
std::vector<ConsoleSlotCell> consoleSlotCells(const QStringList& slotIDs, int stripCount);

// An empty slot's cell: a dashed outline, the "plus", the word "EMPTY" above it and, below it, how
// to fill the slot.
struct EmptySlotLook {
    static inline const QString kSymbol = QStringLiteral("plus");
    static inline const QString kTitle = QStringLiteral("EMPTY");
    static inline const QString kHint = QStringLiteral("Drag a source here, or click + to choose one");

    QFont::Weight weight;  // ultra-light on the light theme, black on the dark ones
    QColor color;          // of the plus
    QColor shadow;
    QColor text;           // of the word and the hint
    QColor outline;
    QColor hoverOutline;   // under the pointer
    double symbolSide;     // the plus's square: heavier weights draw a little larger

    static EmptySlotLook of(ThemeMode theme);
};

// Where the parts of an empty slot's cell of `size` go: the outline inset from the edges, the plus
// (`symbolSide` square) in the middle, the title (`titleHeight` high) above it and the hint
// (`hintHeight` high) below it, the texts padded from the sides.
struct EmptySlotGeometry {
    QRectF outline, symbol, title, hint;

    static EmptySlotGeometry of(QSizeF size, double titleHeight, double hintHeight, double symbolSide);
};

}  // namespace quellor
