#pragma once
// The Fusion style with the program's own focus ring (KeyboardFocus) on the controls Qt paints
// itself: push buttons, text fields, combo and spin boxes, check boxes. Fusion marks a focused
// control with an outline in the palette's highlight, the brand colour that chosen segments, placed
// tiles and lit switches also wear; here that outline gives way to the two-line ring every other
// control shows, once the focus has moved by key (a text field's whenever it takes the typing).
//
// Threads: main thread only, as every style.
#include <QProxyStyle>

namespace quellor {

class FocusRingStyle : public QProxyStyle {
    Q_OBJECT
public:
    FocusRingStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

}  // namespace quellor
