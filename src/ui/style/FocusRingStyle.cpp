#include "ui/style/FocusRingStyle.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <functional>

#include "ui/style/KeyboardFocus.h"

namespace quellor {

namespace {

// Fusion's corner radius of buttons and fields.
constexpr double kControlRadius = 2;

bool showsRing(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}

// `option` of its own type with the focus taken out, so that Fusion paints no outline of its own.
template <class Option>
bool drawUnfocused(const QStyleOption* option, const std::function<void(const QStyleOption&)>& draw) {
    const auto* typed = qstyleoption_cast<const Option*>(option);
    if (!typed) return false;
    Option copy(*typed);
    copy.state &= ~QStyle::State_HasFocus;
    draw(copy);
    return true;
}

}  // namespace

FocusRingStyle::FocusRingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    switch (element) {
    case PE_FrameFocusRect:
        // A push button's ring goes round the whole button (its panel, below); other controls
        // (check boxes, tool buttons) ring the rectangle Qt gives.
        if (option && showsRing(*option) && !qobject_cast<const QPushButton*>(widget))
            paintFocusRing(*painter, QRectF(option->rect), kControlRadius, focusRing(option->palette));
        return;
    case PE_PanelButtonCommand:
    case PE_PanelLineEdit:
    case PE_FrameLineEdit: {
        auto draw = [&](const QStyleOption& o) { QProxyStyle::drawPrimitive(element, &o, painter, widget); };
        const bool drawn = element == PE_PanelButtonCommand ? drawUnfocused<QStyleOptionButton>(option, draw)
                                                            : drawUnfocused<QStyleOptionFrame>(option, draw);
        if (!drawn) QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A text field rings whenever it takes the typing, however the focus came to it.
        const bool ring = element == PE_PanelLineEdit ? option && (option->state & State_HasFocus)
                                                      : element == PE_PanelButtonCommand && option && showsRing(*option);
        if (ring) paintFocusRing(*painter, QRectF(option->rect), kControlRadius, focusRing(option->palette));
        return;
    }
    default: QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void FocusRingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const {
    if ((control == CC_ComboBox || control == CC_SpinBox) && option && (option->state & State_HasFocus)) {
        auto draw = [&](const QStyleOption& o) {
            QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex*>(&o), painter, widget);
        };
        const bool drawn = control == CC_ComboBox ? drawUnfocused<QStyleOptionComboBox>(option, draw)
                                                  : drawUnfocused<QStyleOptionSpinBox>(option, draw);
        if (!drawn) QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (showsRing(*option)) paintFocusRing(*painter, QRectF(option->rect), kControlRadius, focusRing(option->palette));
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

}  // namespace quellor
