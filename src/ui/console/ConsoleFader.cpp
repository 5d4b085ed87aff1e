/*
 * Computes every part of the fader from its width and height alone, each position following from
 * capOffset (value times travel), so painting and the drag's hit test read the same positions.
 * FaderDrag carries state between calls: pressed either grabs the cap and records the grab offset
 * or hands the press to changed, changed turns each pointer position into a value and keeps the
 * fine anchor, and ended clears all three fields for the next press. FaderLook maps theme and
 * strip flags to colours.
 */
#include "ui/console/ConsoleFader.h"

#include <algorithm>

#include "base/Level.h"
#include "ui/style/StandardColors.h"
#include "ui/console/MeterBar.h"

namespace quellor {

using F = ConsoleMetrics::Fader;

QRectF FaderGeometry::capRect(float value) const {
    return QRectF(F::kCapSideInset, travel() - capOffset(value), std::max(0.0, width - 2 * F::kCapSideInset), capHeight);
}

QRectF FaderGeometry::grooveRect() const {
    return QRectF(width / 2 - F::kGrooveWidth / 2, topInset, F::kGrooveWidth,
                  std::max(0.0, height - topInset - F::kGrooveBottomInset));
}

// Starts at the cap's centre and is capOffset tall, so it ends at the centre's lowest position; at
// value 0 it has no height and the painter skips it.
QRectF FaderGeometry::litGrooveRect(float value) const {
    return QRectF(width / 2 - F::kLitGrooveWidth / 2, capCentreY(value), F::kLitGrooveWidth, capOffset(value));
}

std::vector<QRectF> FaderGeometry::gripLines(float value) const {
    const QRectF cap = capRect(value);
    const double mid = cap.center().y();
    std::vector<QRectF> lines;
    for (double top : F::kGripTops)
        lines.emplace_back(cap.left() + F::kGripInset, mid + top, cap.width() - 2 * F::kGripInset, F::kGripHeight);
    return lines;
}

QRectF FaderGeometry::indicatorRect(float value) const {
    const QRectF cap = capRect(value);
    return QRectF(cap.left() + F::kIndicatorInset, cap.center().y() - F::kIndicatorHeight / 2,
                  cap.width() - 2 * F::kIndicatorInset, F::kIndicatorHeight);
}

// Each mark sits where the cap's centre would be at the entry's value, with travel raised to at
// least 1. A mark is dropped once its centre lies more than one point above the highest centre
// position (capHeight / 2); with height 200 and capHeight 40, entry 1.0 lands exactly at 20 and is
// kept.
std::vector<FaderGeometry::ScaleMark> FaderGeometry::scaleMarks() const {
    const double span = std::max(travel(), 1.0);
    std::vector<ScaleMark> marks;
    for (const FaderScaleEntry& entry : kFaderScale) {
        const double y = height - capHeight / 2 - entry.value * span;
        if (y < capHeight / 2 - 1) continue;
        const double tickTop = y - F::kTickHeight / 2;
        marks.push_back({QString::fromUtf8(entry.label), y, QRectF(F::kTickLeft, tickTop, F::kTickWidth, F::kTickHeight),
                         QRectF(width / 2 + F::kSoftTickOffset, tickTop, F::kSoftTickWidth, F::kTickHeight),
                         QPointF(F::kScaleLabelLeft, y), entry.value == 0 ? F::kInfinityFontSize : F::kScaleFontSize});
    }
    return marks;
}

QRectF FaderGeometry::meterRect() const {
    using M = ConsoleMetrics::Meter;
    const double column = MeterColumn::heightFor(meterTravel());
    const double bottom = height - M::kEndInset;
    // The top is raised by the column and by the clip lamp's rise above it.
    const double top = bottom - column - M::kLampRise;
    return QRectF(width - M::kRightInset - M::kWidth, top, M::kWidth, bottom - top);
}

std::optional<float> FaderDrag::pressed(const FaderGeometry& geometry, float value, bool isActive, double y,
                                        Qt::KeyboardModifiers modifiers) {
    if (!isActive) return std::nullopt;
    const QRectF cap = geometry.capRect(value);
    // The cap's vertical extent, edges included, counts as a grab; the offset keeps the grabbed
    // point under the pointer in later changes.
    if (y >= cap.top() && y <= cap.bottom()) {
        isDragging_ = true;
        grabOffset_ = y - cap.center().y();
        return std::nullopt;
    }
    grabOffset_ = 0;
    // Passing y as the start makes a fine-modifier press anchor at the current value and report it
    // unchanged, while a coarse press jumps the cap's centre to the pointer.
    return changed(geometry, value, isActive, y, y, modifiers);
}

std::optional<float> FaderDrag::changed(const FaderGeometry& geometry, float value, bool isActive, double y, double y0,
                                        Qt::KeyboardModifiers modifiers) {
    if (!isActive) return std::nullopt;
    isDragging_ = true;
    const double travel = geometry.travel();
    float v;
    // The anchor is taken once, from the value and the drag's start position, not the current
    // pointer: value 0.5, y0 100, pointer at 20, travel 160 gives 0.5 + 0.1 × 80 / 160 = 0.55.
    if (modifiers.testFlag(kFineModifier)) {
        if (!fineStart_) fineStart_ = FineStart{value, y0};
        v = fineStart_->value + 0.1f * float((fineStart_->y - y) / travel);
    } else {
        fineStart_.reset();
        // Inverts capCentreY: with height 200, capHeight 40 and no grab offset, y 100 gives 1 − 80
        // / 160 = 0.5.
        v = float(1.0 - (y - grabOffset_ - geometry.capHeight / 2) / travel);
    }
    // Without travel the quotients are infinite, undefined or of the wrong sign: full level, before
    // any limiting could turn them into silence. The level law reads anything else that is not a
    // number as full level too.
    if (!(travel > 0)) return 1.0f;
    return clampLevel(v);
}

void FaderDrag::ended() {
    isDragging_ = false;
    fineStart_.reset();
    grabOffset_ = 0;
}

std::optional<float> FaderDrag::doubleClicked(bool isActive, const std::optional<float>& resetValue) {
    return isActive ? resetValue : std::nullopt;
}

// A cued strip's border wins over the dragging colour; the panel's lower end is more opaque in
// Daylight than in the other themes.
FaderLook FaderLook::of(ThemeMode theme, bool isActive, bool isCued, bool isDragging) {
    const Palette p = palette(theme);
    FaderLook look;
    look.panelTop = p.panel;
    look.panelBottom = withOpacity(p.panel, theme == ThemeMode::Daylight ? 0.85 : 0.55);
    look.borderWidth = isCued ? F::kCuedBorderWidth : F::kBorderWidth;
    look.border = isCued ? cueColor(theme) : isDragging ? p.brand : p.hair;
    look.tick = p.hair;
    look.softTick = p.hairSoft;
    look.scaleLabel = p.textSecondary;
    look.grooveFill = p.lcd;
    look.grooveStroke = p.hairSoft;
    look.litTop = isActive ? p.brand : withOpacity(p.textMuted, 0.5);
    look.litBottom = isActive ? withOpacity(p.brand, 0.15) : withOpacity(p.textMuted, 0.1);
    look.capTop = p.elevated;
    look.capBottom = p.panel;
    look.capOutline = p.hair;
    look.capShadow = withOpacity(QColor(Qt::black), 0.55);
    look.grip = p.hairSoft;
    look.indicator = isActive ? p.brand : p.textMuted;
    look.capLabel = isActive ? p.textPrimary : p.textMuted;
    return look;
}

}  // namespace quellor
