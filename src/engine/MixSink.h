#pragma once
// Where the taps' IO procedures put their share of the MAIN mix: the producer side of the recording
// lane, which the recording layer implements. Frame positions count from 0 at the start of the
// current capture; every producer's frames are summed into the same positions. A cycle's frames are
// placed by the device's frames (the sample clock its time names), not by the wall clock: the take
// holds each frame the device played once, in order.
//
// Threads: every call from any realtime IO thread, concurrently; each is lock-free and
// allocation-free and does nothing while no capture runs.

#include <QtGlobal>
#include <cstdint>

#include "platform/AudioTimeStamp.h"

namespace quellor {

// A frame position in one capture. Frames count from 0 at the capture's start; `capture` names the
// capture the position was computed in, so that frames computed before a stop and a start are
// dropped rather than placed in the next capture.
struct CapturePosition {
    qint64 frame = 0;
    std::uint32_t capture = 0;

    CapturePosition operator+(qint64 frames) const { return {frame + frames, capture}; }
};

class MixSink {
public:
    // True while a capture runs; producers may skip their work otherwise.
    virtual bool isArmed() const = 0;
    // The position in the current capture of the first of a cycle's `frames` frames, which the
    // device plays at `heard` (the cycle's output time). Every producer of a cycle calls it with
    // that cycle's time before it adds the cycle's frames.
    virtual CapturePosition place(const AudioTimeStamp& heard, int frames) = 0;
    // Adds interleaved stereo frames at a position; nothing when the position belongs to another
    // capture than the current one.
    virtual void addFramesAt(CapturePosition at, const float* interleavedStereo, int frames) = 0;

protected:
    ~MixSink() = default;
};

}  // namespace quellor
