/*
 * Maps between a level and pixel positions, follows one pointer press from pressed() through
 * moved() to released(), and picks colours per appearance. On each pointer event the gesture
 * decides whether it writes a level or leaves the press to the icon. moved() and released() act
 * only after pressed() has stored a press point: without one they return nothing or false.
 */
#include "ui/panels/ControlSlider.h"

#include <algorithm>
#include <cmath>

#include "ui/style/StandardColors.h"

namespace quellor {

// Example: W 100 and H 22 give 78; W 20 and H 22 give 1. fillRect and knobCentre use W − H
// directly, not this value.
double ControlSliderGeometry::travel() const { return std::max(width - height, 1.0); }

QRectF ControlSliderGeometry::fillRect(float level) const {
    // Example: W 100, H 22, level 0.5 gives 22 + 0.5 × 78 = 61 wide.
    return {0, 0, height + level * (width - height), height};
}

// Same numbers: 11 + 39 = 50, the fill's right end minus H/2.
QPointF ControlSliderGeometry::knobCentre(float level) const {
    return {height / 2 + level * (width - height), height / 2};
}

QRectF ControlSliderGeometry::knobRect(float level) const {
    const QPointF c = knobCentre(level);
    return {c.x() - height / 2, 0, height, height};
}

// Compares squared distances, so no square root is taken. With H 22 the square's corner (0, 0)
// lies at 242 > 121, so it falls outside the face.
bool ControlSliderGeometry::onIconFace(QPointF point) const {
    const QPointF d = point - iconSquare().center();
    return d.x() * d.x() + d.y() * d.y() <= height * height / 4;
}

// Example: x 50, W 100, H 22 gives (50 − 11) / 78 = 0.5. Any x at or below 11 gives 0, and any x
// above 89 gives 1. NaN needs its own check because `v <= 0` is false for it.
float ControlSliderGeometry::levelAt(double x) const {
    const double v = (x - height / 2) / travel();
    if (std::isnan(v) || v <= 0) return 0;
    if (v > 1) return 1;
    return float(v);
}

std::optional<float> ControlSliderGesture::change(const ControlSliderGeometry& geometry, QPointF point) {
    // True on the call from pressed(), and also on a later move that lands exactly on the press
    // point.
    const bool opening = pressAt_ && point == *pressAt_;
    // Only the leading H-wide column counts here, not the round face. Returning here leaves
    // isDragging_ false. Any other point turns the press into a drag for good.
    if (!isDragging_ && opening && point.x() < geometry.height && hasIconAction_) return std::nullopt;
    isDragging_ = true;
    return geometry.levelAt(point.x());
}

std::optional<float> ControlSliderGesture::pressed(const ControlSliderGeometry& geometry, QPointF point,
                                                   bool hasIconAction) {
    // Resets all state, so a press on the track makes isDragging_ true at once.
    pressAt_ = point;
    hasIconAction_ = hasIconAction;
    isDragging_ = false;
    return change(geometry, point);
}

std::optional<float> ControlSliderGesture::moved(const ControlSliderGeometry& geometry, QPointF point) {
    if (!pressAt_) return std::nullopt;
    return change(geometry, point);
}

bool ControlSliderGesture::released(const ControlSliderGeometry& geometry, QPointF point) {
    if (!pressAt_) return false;
    // A move away from the press point has already set isDragging_, so that press can never be a
    // tap. Both ends must lie on the round face.
    const bool tap = !isDragging_ && hasIconAction_ && geometry.onIconFace(*pressAt_) && geometry.onIconFace(point);
    // Cleared so that a stray move or release after this does nothing.
    pressAt_.reset();
    isDragging_ = false;
    return tap;
}

ControlSliderLook ControlSliderLook::of(ColorScheme scheme, bool isDragging, bool iconDimmed) {
    const bool dark = scheme == ColorScheme::Dark;
    ControlSliderLook look;
    look.track = quaternaryFill(scheme);
    look.border = dark ? QColor::fromRgbF(1, 1, 1, 0.06f) : QColor::fromRgbF(0, 0, 0, 0.45f);
    look.fill = dark ? QColor(Qt::white) : QColor(0x3A, 0x3A, 0x3C);
    look.knob = Qt::white;
    look.knobOutline = dark ? QColor(Qt::transparent) : look.fill;
    look.knobShadow = QColor::fromRgbF(0, 0, 0, 0.25f);
    look.knobShadowBlur = isDragging ? PanelMetrics::ControlSlider::kDraggingKnobShadowBlur
                                     : PanelMetrics::ControlSlider::kKnobShadowBlur;
    // The icon is black on the white dark-mode fill and white on the dark light-mode fill.
    const float ink = dark ? 0.0f : 1.0f;
    look.icon = QColor::fromRgbF(ink, ink, ink, iconDimmed ? 0.45f : 0.6f);
    return look;
}

}  // namespace quellor
