#include "ui/settings/SegmentWidget.h"

#include <QAccessible>
#include <QPainter>

#include "ui/settings/SettingsMetrics.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using M = SettingsMetrics::Segmented;

SegmentWidget::SegmentWidget(ThemeController& themes, const QString& title, QAccessible::Role role, QWidget* parent)
    : QPushButton(parent), themes_(themes), role_(role) {
    // Before the title, whose change Qt tells assistive technology of: that builds this widget's
    // interface for good.
    installAccessibleControls();
    setText(title);
    setCheckable(true);
    setAutoDefault(false);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(M::kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentWidget::addAccessibleStates(QAccessible::State& state) const {
    if (role_ == QAccessible::PageTab) {
        state.selectable = true;
        state.selected = isChecked();
    } else {
        state.checkable = true;
        state.checked = isChecked();
    }
}

QStringList SegmentWidget::accessibleActions() const { return {QAccessibleActionInterface::pressAction()}; }

void SegmentWidget::doAccessibleAction(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction()) click();
}

QSize SegmentWidget::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + M::kSegmentPadding, M::kHeight};
}

void SegmentWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette colours = themes_.palette();
    const QRectF pill = QRectF(rect()).adjusted(M::kPillInset, M::kPillInset, -M::kPillInset, -M::kPillInset);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours.brand);
        p.drawRoundedRect(pill, M::kCornerRadius - M::kPillInset, M::kCornerRadius - M::kPillInset);
    }
    if (showsFocusRing(*this))
        paintFocusRing(p, pill.adjusted(-1, -1, 1, 1), M::kCornerRadius - M::kPillInset + 1, focusRing(themes_.current()));
    p.setPen(isChecked() ? colours.void_ : colours.textPrimary);
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace quellor
