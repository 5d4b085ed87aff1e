/*
 * Routes mouse, key, wheel and accessibility input into write(), which hands the level to onLevel.
 * The owner answers with setLevel(), which sets level_ and chooses whether shown_ glides through
 * glide_ or jumps. paintEvent draws only shown_. stepped_ carries a pending key or wheel level so
 * that repeated steps add up before the owner answers.
 */
#include "ui/panels/ControlSliderWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/common/FaderKeys.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/SymbolIcons.h"

namespace quellor {

using C = PanelMetrics::ControlSlider;

ControlSliderWidget::ControlSliderWidget(QString icon, int height, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)) {
    // Before anything that tells assistive technology of a change, which makes Qt build the
    // interface of this widget for good.
    installAccessibleControls();
    // The width is left to the layout, which may expand it; only the height is fixed.
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Volume"));
    glide_.setEasingCurve(QEasingCurve::OutCubic);
    // Every animation frame moves the drawn level and repaints.
    connect(&glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toFloat();
        update();
    });
}

std::optional<AccessibleControl::Value> ControlSliderWidget::accessibleValue() const {
    // Example: level 0.456 reads as 46 on a 0–100 range with a step of 1.
    return Value{double(std::lround(double(level_) * 100)), 0, 100, 1};
}

void ControlSliderWidget::setAccessibleValue(double percent) {
    if (std::isnan(percent)) return;
    // NaN is dropped. 150 clamps to 1.0. The result is kept in stepped_ like a key step.
    const float level = float(std::clamp(percent / 100.0, 0.0, 1.0));
    stepped_ = level;
    write(level, false);
}

void ControlSliderWidget::setLevel(float level) {
    // This happens even when the level is unchanged, which ends any pending step.
    stepped_.reset();  // the owner's level stands from now on
    if (level == level_) return;
    // Announces only when the rounded percent moves: 0.501 to 0.503 are both 50, so no event is
    // sent.
    const bool read = std::lround(double(level) * 100) != std::lround(double(level_) * 100);
    level_ = level;
    if (read && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, double(std::lround(double(level) * 100)));
        QAccessible::updateAccessibility(&event);
    }
    // startingDrag_ is true only while write() is calling onLevel, so this branch applies only
    // when the owner calls setLevel from inside onLevel.
    if (startingDrag_) {
        // The jump to the pressed point at the start of a drag eases in.
        glideTo(level, int(ControlSliderLook::kDragStartSeconds * 1000));
    } else if (gesture_.isDragging()) {
        // The knob stays under the pointer.
        glide_.stop();
        shown_ = level;
        update();
    } else {
        glideTo(level, int(ControlSliderLook::kGlideSeconds * 1000));
    }
}

void ControlSliderWidget::glideTo(float level, int milliseconds) {
    glide_.stop();
    glide_.setDuration(milliseconds);
    // Starts from shown_, not level_, so an interrupted glide continues from where the knob is
    // drawn.
    glide_.setStartValue(shown_);
    glide_.setEndValue(level);
    glide_.start();
}

void ControlSliderWidget::setIcon(const QString& icon) {
    icon_ = icon;
    update();
}

void ControlSliderWidget::setIconDimmed(bool dimmed) {
    iconDimmed_ = dimmed;
    update();
}

void ControlSliderWidget::write(std::optional<float> level, bool dragStarted) {
    // Without a level, or without an owner callback, nothing is written and the flag stays false.
    if (!level || !onLevel) return;
    startingDrag_ = dragStarted;
    onLevel(*level);
    startingDrag_ = false;
}

void ControlSliderWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The icon exception applies only when onIconTap is set. A track press is already dragging, so
    // its first level eases in over 80 ms. An icon press yields no level and writes nothing.
    const auto level = gesture_.pressed(geometry(), event->position(), bool(onIconTap));
    write(level, gesture_.isDragging());
    // Repaints so the wider dragging shadow shows.
    update();
}

void ControlSliderWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const bool wasDragging = gesture_.isDragging();
    // Only the move that turns an icon press into a drag counts as a drag start, so that jump
    // eases in too.
    write(gesture_.moved(geometry(), event->position()), !wasDragging && gesture_.isDragging());
}

void ControlSliderWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool tap = gesture_.released(geometry(), event->position());
    // The gesture is no longer dragging, so the repaint shrinks the shadow before the icon's
    // action runs.
    update();
    if (tap && onIconTap) onIconTap();
}

void ControlSliderWidget::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(*event) && event->key() == Qt::Key_Space && onIconTap) return onIconTap();
    // With Ctrl, Alt or Meta held, no level is taken and the key goes to QWidget, so shortcuts
    // still reach the parents.
    const auto level = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)
                           ? std::nullopt
                           : FaderKeys::valueFor(event->key(), stepped_.value_or(level_), true);
    if (!level) return QWidget::keyPressEvent(event);
    stepped_ = level;
    write(level, false);
}

void ControlSliderWidget::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // Uses the larger axis: a delta of (0, 120) turns by 120, and a mostly horizontal scroll uses
    // x.
    const int turn = std::abs(delta.y()) >= std::abs(delta.x()) ? delta.y() : delta.x();
    const auto level =
        FaderKeys::valueForWheel(turn, event->modifiers(), QApplication::wheelScrollLines(), stepped_.value_or(level_), true);
    // An ignored wheel event goes on to the parent widget.
    if (!level) return event->ignore();
    stepped_ = level;
    write(level, false);
    event->accept();
}


void ControlSliderWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ControlSliderGeometry g = geometry();
    const ColorScheme scheme =
        palette().color(QPalette::Window).lightness() < 128 ? ColorScheme::Dark : ColorScheme::Light;
    const ControlSliderLook l = ControlSliderLook::of(scheme, gesture_.isDragging(), iconDimmed_);
    const double r = g.height / 2;

    const QRectF track(0, 0, g.width, g.height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.track);
    painter.drawRoundedRect(track, r, r);
    painter.setPen(QPen(l.border, C::kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    // Insets by half the pen width so the stroke lies inside the track.
    const double inset = C::kBorderWidth / 2;
    painter.drawRoundedRect(track.adjusted(inset, inset, -inset, -inset), r - inset, r - inset);

    painter.setPen(Qt::NoPen);
    painter.setBrush(l.fill);
    // Uses shown_, so a glide is visible.
    painter.drawRoundedRect(g.fillRect(shown_), r, r);

    const QRectF knob = g.knobRect(shown_);
    const QPointF shadowCentre = knob.center() + QPointF(0, C::kKnobShadowDrop);
    QRadialGradient shadow(shadowCentre, r + l.knobShadowBlur);
    // The shadow keeps its full colour out to the knob's radius, then fades over the blur width.
    // For example, with r 11 the stop lies at 11 / (11 + blur).
    shadow.setColorAt(r / (r + l.knobShadowBlur), l.knobShadow);
    shadow.setColorAt(1, Qt::transparent);
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, r + l.knobShadowBlur, r + l.knobShadowBlur);
    painter.setBrush(l.knob);
    if (l.knobOutline.alpha() > 0) {
        // A pen twice the border width, on an ellipse inset by the border width, keeps the ring's
        // outer edge on the knob rectangle.
        painter.setPen(QPen(l.knobOutline, C::kBorderWidth * 2));
        const double half = C::kBorderWidth;
        painter.drawEllipse(knob.adjusted(half, half, -half, -half));
        painter.setPen(Qt::NoPen);
    } else {
        painter.drawEllipse(knob);
    }

    const double s = C::kIconPointSize;
    const QPointF c = g.iconSquare().center();
    // The icon is centred in the leading square at a fixed point size.
    paintSymbol(painter, QRectF(c.x() - s / 2, c.y() - s / 2, s, s), icon_, l.icon);
    // The focus ring follows the whole track.
    if (showsFocusRing(*this)) paintFocusRing(painter, track, r, focusRing(palette()));
}

}  // namespace quellor
