#include "ui/settings/SegmentWidget.h"

#include <QPainter>

#include "ui/settings/SettingsMetrics.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/ThemeController.h"

namespace quellor {

using Seg = SettingsMetrics::Segmented;

SegmentWidget::SegmentWidget(ThemeController& themes, const QString& title, QWidget* parent)
    : QPushButton(title, parent), themes_(themes) {
    setCheckable(true);
    setAutoDefault(false);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(Seg::kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SegmentWidget::sizeHint() const {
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
        p.drawRoundedRect(pill, Seg::kCornerRadius - Seg::kPillInset, Seg::kCornerRadius - Seg::kPillInset);
    }
    if (showsFocusRing(*this)) {
        p.setPen(QPen(focusRingColor(themes_.current()), kFocusRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(pill.adjusted(-1, -1, 1, 1), Seg::kCornerRadius - 1, Seg::kCornerRadius - 1);
    }
    p.setPen(isChecked() ? colours.void_ : colours.textPrimary);
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace quellor
