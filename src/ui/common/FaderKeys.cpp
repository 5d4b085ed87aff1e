/*
 * Turns a key press or a wheel turn into a new level from the current one, each result passed
 * through clampLevel.
 */
#include "ui/common/FaderKeys.h"

#include <algorithm>

#include "base/Level.h"

namespace quellor {

std::optional<float> FaderKeys::valueFor(int key, float value, bool isActive) {
    if (!isActive) return std::nullopt;
    float v;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Right: v = value + kFineStep; break;
    case Qt::Key_Down:
    case Qt::Key_Left: v = value - kFineStep; break;
    case Qt::Key_PageUp: v = value + kCoarseStep; break;
    case Qt::Key_PageDown: v = value - kCoarseStep; break;
    case Qt::Key_Home: v = 0; break;
    case Qt::Key_End: v = 1; break;
    default: return std::nullopt;
    }
    return clampLevel(v);
}

std::optional<float> FaderKeys::valueForWheel(int angleDelta, Qt::KeyboardModifiers modifiers, int lines, float value,
                                              bool isActive) {
    if (!isActive || angleDelta == 0) return std::nullopt;
    // Example: angleDelta 240 with 3 lines and no modifier gives 2 notches × 3 × 0.01 = 0.06; with
    // Shift it gives 2 × 0.1 = 0.2, which the clamp cuts to 0.1.
    const float notches = float(angleDelta) / 120.0f;
    const bool coarse = modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
    // A lines value below 1 counts as 1, so a wheel notch always moves at least one fine step.
    const float step = coarse ? notches * kCoarseStep : notches * float(std::max(lines, 1)) * kFineStep;
    return clampLevel(value + std::clamp(step, -kCoarseStep, kCoarseStep));
}

}  // namespace quellor
