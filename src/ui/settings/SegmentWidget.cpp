/*
 * Paints one segment of a segmented control and reports it to assistive technology. It is a
 * checkable flat button: a brand pill inset in its cell when checked, transparent otherwise. It is
 * reported as a page tab or a radio button, depending on the role its control passes in. The
 * QButtonGroup of SegmentedControlWidget keeps the segments exclusive.
 */
#include "ui/settings/SegmentWidget.h"

#include <QAccessible>
#include <QPainter>

#include "ui/settings/SettingsMetrics.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using Seg = SettingsMetrics::Segmented;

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
    // Every segment takes the control's fixed height.
    setMinimumHeight(Seg::kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentWidget::addAccessibleStates(QAccessible::State& state) const {
    // Tabs report selection and radio buttons report a check, both from isChecked().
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
    // Only the press action exists; it clicks the button, which emits the same signals as a mouse
    // press.
    if (name == QAccessibleActionInterface::pressAction()) click();
}

QSize SegmentWidget::sizeHint() const {
    // The width is the title's text advance plus the fixed padding, so longer titles get wider
    // segments.
    return {fontMetrics().horizontalAdvance(text()) + Seg::kSegmentPadding, Seg::kHeight};
}

void SegmentWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette colours = themes_.palette();
    const QRectF pill = QRectF(rect()).adjusted(Seg::kPillInset, Seg::kPillInset, -Seg::kPillInset, -Seg::kPillInset);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours.brand);
        // The radius is shrunk by the inset so the pill's corner follows the control's outer
        // corner at an even gap.
        p.drawRoundedRect(pill, Seg::kCornerRadius - Seg::kPillInset, Seg::kCornerRadius - Seg::kPillInset);
    }
    if (showsFocusRing(*this))
        paintFocusRing(p, pill.adjusted(-1, -1, 1, 1), Seg::kCornerRadius - Seg::kPillInset + 1, focusRing(themes_.current()));
    // Checked text is drawn in the void colour so it reads on the brand fill.
    p.setPen(isChecked() ? colours.void_ : colours.textPrimary);
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace quellor
