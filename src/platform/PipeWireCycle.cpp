#include "platform/PipeWireCycle.h"

#include <algorithm>
#include <cmath>

namespace quellor {

std::uint64_t PipeWireCycle::length(std::uint64_t frames) const {
    return std::uint64_t(std::llround(double(frames) * nanosPerFrame_));
}

std::optional<PipeWireCycle::Timing> PipeWireCycle::timing(std::uint32_t trusted, std::uint32_t fresh,
                                                           std::uint32_t quantum) {
    if (ordinal_ == 0) return std::nullopt;
    if (timed_ == ordinal_) return current_;
    // A first buffer alone counts no more than the quantum, and only where no length is known yet.
    std::uint32_t frames = trusted;
    if (frames == 0) frames = lastFrames_;
    if (frames == 0 && fresh != 0) frames = std::min(fresh, std::max(quantum, 1u));
    if (frames == 0) return std::nullopt;
    frames = std::min(frames, kMaxFrames);

    if (timed_ != 0) {
        // The cycles since the last one timed were as long as it, whoever read them.
        const std::uint64_t steps = ordinal_ - timed_;
        sampleTime_ += std::uint64_t(lastFrames_) * steps;
        // The graph stopped: the device played none of its frames between those cycles.
        const std::uint64_t expected = timedAt_ + steps * length(lastFrames_);
        if (beganAt_ > expected + kStopNanos)
            sampleTime_ += std::uint64_t(std::llround(double(beganAt_ - expected) / nanosPerFrame_));
    }
    current_.frames = frames;
    current_.now = {double(sampleTime_), beganAt_, clock_};
    current_.output = {double(sampleTime_ + frames), beganAt_ + length(frames), clock_};
    timed_ = ordinal_;
    timedAt_ = beganAt_;
    lastFrames_ = frames;
    return current_;
}

}  // namespace quellor
