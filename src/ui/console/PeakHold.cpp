/*
 * Raises the held peak, or lowers it toward the level once its hold time has passed; each clipping
 * reading pushes the clip deadline on.
 */
#include "ui/console/PeakHold.h"

#include <algorithm>

namespace quellor {

void PeakHold::update(float level, double at) {
    if (level >= value_) {
        value_ = level;
        since_ = at;
    } else if (at - since_ > kHoldSeconds) {
        value_ = std::max(value_ - kFallPerReading, level);
    }
    if (level >= kClipLevel) clipUntil_ = at + kClipSeconds;
}

}  // namespace quellor
