#include "ui/console/StripButtonRowWidget.h"

namespace quellor {

StripButtonRowWidget::StripButtonRowWidget(ThemeController& themes, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("strip-buttons"));
    for (StripButton::Role role : {StripButton::Role::Cue, StripButton::Role::Solo, StripButton::Role::Mute}) {
        auto* b = new StripButtonWidget(role, themes, this);
        b->hide();
        buttons_[std::size_t(role)] = b;
    }
}

void StripButtonRowWidget::setButtons(const std::vector<StripButton>& faces) {
    faces_ = faces;
    // Only a button whose action went is hidden: hiding the one the user just pressed would throw
    // its focus to another control.
    std::array<bool, 3> offered{};
    for (const StripButton& f : faces) {
        offered[std::size_t(f.role)] = true;
        button(f.role)->setFace(f);
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setVisible(offered[i]);
    relayout();
}

void StripButtonRowWidget::resizeEvent(QResizeEvent*) { relayout(); }

void StripButtonRowWidget::relayout() {
    const std::vector<QRect> rects = stripButtonRects(faces_, size());
    for (std::size_t i = 0; i < faces_.size(); ++i) button(faces_[i].role)->setGeometry(rects[i]);
}

}  // namespace quellor
