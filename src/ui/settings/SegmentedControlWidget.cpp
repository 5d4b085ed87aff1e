/*
 * Lays out SegmentWidgets in one row inside a rounded outlined frame and keeps them exclusive
 * through a QButtonGroup. Each segment's group id is its position. The control paints the frame
 * and the hairlines between unchosen neighbours, and each segment paints itself. A theme change
 * repaints both.
 */
#include "ui/settings/SegmentedControlWidget.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>

#include "ui/settings/SegmentWidget.h"
#include "ui/settings/SettingsMetrics.h"
#include "ui/settings/SettingsStyle.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using Seg = SettingsMetrics::Segmented;

SegmentedControlWidget::SegmentedControlWidget(ThemeController& themes, Kind kind, QWidget* parent)
    : QWidget(parent), themes_(themes), kind_(kind) {
    installAccessibleControls();
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    group_ = new QButtonGroup(this);
    // Exclusive: checking one segment unchecks the others, so at most one is chosen.
    group_->setExclusive(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&themes_, &ThemeController::themeChanged, this, [this] {
        update();
        // The segments read the palette in their own paintEvent, so each one must be repainted
        // too.
        for (QAbstractButton* b : group_->buttons()) b->update();
    });
}

QPushButton* SegmentedControlWidget::addSegment(const QString& title, const QString& objectName) {
    auto* segment = new SegmentWidget(themes_, title, kind_ == Kind::Tabs ? QAccessible::PageTab : QAccessible::RadioButton, this);
    segment->setObjectName(objectName);
    // The id is the count taken before adding, so segments get ids 0, 1, 2 in the order they are
    // added.
    group_->addButton(segment, int(group_->buttons().size()));
    row_->addWidget(segment);
    return segment;
}

QAccessible::Role SegmentedControlWidget::accessibleRole() const {
    return kind_ == Kind::Tabs ? QAccessible::PageTabList : QAccessible::Grouping;
}

void SegmentedControlWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette colours = themes_.palette();
    // The hairlines below keep the frame's pen.
    paintOutlinedFrame(p, rect(), colours.hair, colours.elevated, Seg::kCornerRadius);
    // Hairlines between two segments that are both unchosen.
    const auto buttons = group_->buttons();
    for (int i = 1; i < buttons.size(); ++i) {
        // No hairline is drawn next to the chosen pill. For example, with three segments and the
        // first chosen, only the line between the second and third is drawn.
        if (buttons[i - 1]->isChecked() || buttons[i]->isChecked()) continue;
        // The extra 0.5 puts the one-pixel line on a pixel's centre, so it draws crisp.
        const double x = buttons[i]->geometry().left() + 0.5;
        p.drawLine(QPointF(x, Seg::kDividerInset), QPointF(x, height() - Seg::kDividerInset));
    }
}

}  // namespace quellor
