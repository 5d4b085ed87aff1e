/*
 * Fills its whole rectangle with the colour the member pointer picks from the theme's palette,
 * read afresh on each paint.
 */
#include "app/PalettePanelWidget.h"

#include <QPainter>

namespace quellor {

PalettePanelWidget::PalettePanelWidget(ThemeController& themes, QColor Palette::*role, QWidget* parent)
    : QWidget(parent), themes_(themes), role_(role) {}

void PalettePanelWidget::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), themes_.palette().*role_);
}

}  // namespace quellor
