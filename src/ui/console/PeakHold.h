#pragma once
// The peak and clip timing of one console meter (MeterBar), fed one reading a tick.
//
// A reading at or above the held peak raises it and restarts its hold time; once the peak has been
// held for more than 1.2 s it falls by 0.04 per reading (0.4 per second at ten readings a second)
// until it meets the level. A reading of 0.98 or more lights the clip lamp until 2 s after it.
// Times are seconds on the monotonic clock (Scheduler::now()), so a change of the wall clock never
// freezes or skips them.
//
// Threads: main thread only.

namespace quellor {

class PeakHold {
public:
    static constexpr double kHoldSeconds = 1.2;
    static constexpr float kFallPerReading = 0.04f;
    static constexpr float kClipLevel = 0.98f;
    static constexpr double kClipSeconds = 2.0;

    explicit PeakHold(double createdAt) : since_(createdAt) {}

    // Folds one reading (0...1) taken at `at` into the hold.
    void update(float level, double at);
    bool isClipping(double at) const { return at < clipUntil_; }

    float value() const { return value_; }
    double since() const { return since_; }

private:
    float value_ = 0;
    double since_;
    double clipUntil_ = -1e300;  // the distant past
};

}  // namespace quellor
