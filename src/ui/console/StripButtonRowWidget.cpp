#include "ui/console/StripButtonRowWidget.h"

#include <algorithm>

#include "ui/console/ConsoleMetrics.h"

namespace quellor {

using B = ConsoleMetrics::Button;

StripButtonRowWidget::StripButtonRowWidget(ThemeController& themes, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("strip-buttons"));
    for (StripButton::Role role : {StripButton::Role::Cue, StripButton::Role::Solo, StripButton::Role::Mute}) {
        auto* b = new StripButtonWidget(role, themes, this);
        b->hide();
        buttons_[std::size_t(role)] = b;
    }
}

std::vector<QRect> StripButtonRowWidget::layout(const std::vector<StripButton>& faces, QSize size) {
    std::vector<QRect> rects;
    if (faces.empty()) return rects;
    const int inner = std::max(0, size.width() - 2 * B::kRowPadding - B::kRowSpacing * int(faces.size() - 1));
    int narrow = 0, wide = 0;
    for (const StripButton& f : faces) (f.wide ? wide : narrow)++;
    // A narrow face takes at most its maximum; the wide ones share the rest.
    const int narrowWidth = wide ? std::min(int(B::kNarrowMaxWidth), inner / int(faces.size()))
                                 : std::min(int(B::kNarrowMaxWidth), inner / std::max(narrow, 1));
    const int wideTotal = inner - narrow * narrowWidth;
    const int height = int(B::kHeight);
    const int y = (size.height() - height) / 2;
    // Narrow faces alone stand in the middle of the row.
    int x = wide ? B::kRowPadding : (size.width() - narrow * narrowWidth - B::kRowSpacing * (narrow - 1)) / 2;
    int wideLeft = wide;
    int wideSpace = wideTotal;
    for (const StripButton& f : faces) {
        int w = narrowWidth;
        if (f.wide) {
            w = wideSpace / wideLeft;  // the last wide face takes any odd pixel
            wideSpace -= w;
            --wideLeft;
        }
        rects.emplace_back(x, y, w, height);
        x += w + B::kRowSpacing;
    }
    return rects;
}

void StripButtonRowWidget::setButtons(const std::vector<StripButton>& faces) {
    faces_ = faces;
    for (StripButtonWidget* b : buttons_) b->hide();
    for (const StripButton& f : faces) {
        StripButtonWidget* b = button(f.role);
        b->setFace(f);
        b->show();
    }
    relayout();
}

void StripButtonRowWidget::resizeEvent(QResizeEvent*) { relayout(); }

void StripButtonRowWidget::relayout() {
    const std::vector<QRect> rects = layout(faces_, size());
    for (std::size_t i = 0; i < faces_.size(); ++i) button(faces_[i].role)->setGeometry(rects[i]);
}

}  // namespace quellor
