/*
 * Value-only logic for the status-bar recording card. MenuBarCardWidget uses offset and bars while
 * painting, colours on each paint, and Press in its mouse handlers to decide when a press turns
 * into a drag.
 */
#include "app/MenuBarCard.h"

#include <algorithm>
#include <cmath>

#include "recording/LatestRecording.h"

namespace quellor {

namespace card {

using M = ShellMetrics::MenuBarCard;

QPointF offset(QSizeF bounds) {
    // std::round rounds halves away from zero.
    return {std::round((bounds.width() - M::kWidth) / 2), std::round((bounds.height() - M::kHeight) / 2)};
}

std::vector<QRectF> bars(const std::vector<double>& envelope) {
    // The waveform area, from the bottom-left; bars are centred on its middle.
    const double mid = M::kWaveBottom + M::kWaveHeight / 2;
    const double n = double(envelope.size());
    // The gap after the last bar is left out of the span, so the bar group itself is centred. An
    // empty envelope gives no rectangles.
    const double span = n * M::kBarPitch - M::kBarGap;
    const double x0 = M::kWaveX + (M::kWaveWidth - span) / 2;
    std::vector<QRectF> rects;
    rects.reserve(envelope.size());
    for (size_t i = 0; i < envelope.size(); ++i) {
        double v = std::clamp(envelope[i], 0.0, 1.0);
        // The height is floored at the bar width, so a silent value still draws a round dot rather
        // than nothing.
        double h = std::max(v * std::min(M::kWaveHeight, M::kBarMaxHeight), M::kBarWidth);
        double bottom = mid - h / 2;
        // The bottom-left y is flipped here into the card's top-left space.
        rects.emplace_back(x0 + M::kBarPitch * double(i), M::kHeight - bottom - h, M::kBarWidth, h);
    }
    return rects;
}

// Dark mode picks a light ink and a brighter alert red; dotRed is the same in both modes.
Colours colours(bool dark) {
    auto rgb = [](double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); };
    const auto amber = dark ? LatestRecording::kAmber : LatestRecording::kAmberDeep;
    return Colours{dark ? QColor::fromRgbF(0.96f, 0.96f, 0.96f) : QColor::fromRgbF(0.08f, 0.08f, 0.08f),
                   dark ? rgb(0.95, 0.38, 0.34) : rgb(0.80, 0.18, 0.16), rgb(amber.red, amber.green, amber.blue),
                   rgb(0.93, 0.16, 0.14)};
}

bool Press::moved(QPointF to, bool isRecording, bool hasReadyFile) {
    // Once moved has returned true, downPoint_ is empty, so later moves return false until the
    // next down.
    if (isRecording || !hasReadyFile || !downPoint_) return false;
    // A move of exactly kDragThreshold does not start the drag; it must be farther.
    if (std::hypot(to.x() - downPoint_->x(), to.y() - downPoint_->y()) <= M::kDragThreshold) return false;
    downPoint_.reset();
    return true;
}

}  // namespace card

}  // namespace quellor
