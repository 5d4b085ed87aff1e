#include "platform/PipeWireCycle.h"

#include <algorithm>
#include <cmath>

namespace quellor {

std::optional<PipeWireCycle::Timing> PipeWireCycle::next(const std::uint32_t* delivered, std::size_t count,
                                                         std::uint64_t wallNanos) {
    std::uint32_t frames = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (delivered[i] != 0) frames = frames == 0 ? delivered[i] : std::min(frames, delivered[i]);
    if (frames == 0) frames = lastFrames_;
    frames = std::min(frames, kMaxFrames);
    if (frames == 0) return std::nullopt;
    lastFrames_ = frames;

    // The graph stopped: the device played none of this clock's frames since the last cycle ended.
    if (due_ != 0 && wallNanos > due_ + kStopNanos)
        sampleTime_ += std::uint64_t(std::llround(double(wallNanos - due_) / nanosPerFrame_));
    const auto length = std::uint64_t(std::llround(double(frames) * nanosPerFrame_));
    Timing t;
    t.frames = frames;
    t.now = {double(sampleTime_), wallNanos, clock_};
    t.output = {double(sampleTime_ + frames), wallNanos + length, clock_};
    sampleTime_ += frames;
    due_ = wallNanos + length;
    return t;
}

}  // namespace quellor
