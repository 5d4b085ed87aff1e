#pragma once
// The base of the device and Bluetooth rows: a row that highlights under the pointer, acts on Space
// and Return as on a click (activate()), and shows the keyboard focus with a ring, with the painting
// helpers both rows share. A screen reader takes a row for a button whose press is the click.
//
// Threads: main thread only.

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

#include "ui/style/AccessibleControl.h"
#include "ui/style/ThemeMode.h"

namespace quellor {

// A row that highlights under the pointer: it knows whether the pointer is over it and repaints
// when that changes.
class HoverRowWidget : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit HoverRowWidget(QWidget* parent = nullptr);
    bool isHovering() const { return hovering_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QStringList accessibleActions() const override;
    void doAccessibleAction(const QString& name) override;

protected:
    // What a click on the row does, run on Space and Return too.
    virtual void activate() = 0;
    // The focus ring around the row's `rect` (corners of `radius`), once the focus came by key.
    void paintFocus(QPainter& painter, ThemeMode mode, double radius) const;
    void keyPressEvent(QKeyEvent*) override;
    // The highlight under the pointer, at `opacity`.
    static QColor highlightFill(ThemeMode mode, double opacity);
    // A symbol of `pointSize` centred in a frame of `frameWidth` that starts at `x`.
    static QRectF symbolSquare(double x, double frameWidth, double pointSize, double rowHeight);

    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    bool hovering_ = false;
};

}  // namespace quellor
