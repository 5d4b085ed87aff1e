#pragma once
// Where the frames of a device's IO cycles go in a capture of the recording lane, so that a take
// holds every frame the device played once, in order, whatever the wall clock does.
//
// A cycle's time names its sample clock (AudioTimeStamp). A clock counts every frame its device
// played, in cycles that fed the take nothing too, so its frames go where its sample times say,
// frame for frame: a device clock some hundred parts in a million off the system's, a data thread
// woken late, or cycles fed nothing (a gap of under a quarter second) move nothing, and a second
// producer on the same clock repeats the frames of the first. A clock new to the capture, and one
// whose sample times skip ahead further (the frames of a stop of its graph), is placed by the wall
// clock from the last cycle any clock placed, on
// that cycle's grid: the clocks of several mixes of one device meet in the same frames, a new MAIN
// device carries on where the last one stopped, and a stopped graph leaves the silence of its stop
// (no more than the caller's `latest` allows). No clock is placed over frames it placed itself. The
// first clock of a capture begins where the capture has got to (its start, at first), so that a
// take begins on the device's sound rather than on the time it took the first cycle to come.
//
// Threads: place() from any realtime thread: no lock, allocation or wait. The cycles of one clock
// run one at a time (one thread at a time for each clock), as every IO thread runs them.

#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/AudioTimeStamp.h"

namespace quellor {

class TakeClock {
public:
    // Clocks followed at once; a further one takes the place of the one that placed nothing for
    // longest. A device has one clock for each mix that feeds it, and a capture sees a handful.
    static constexpr int kClocks = 8;

    struct Bounds {
        qint64 here = 0;    // the end of the frames placed so far in the capture
        qint64 latest = 0;  // the furthest a clock placed by the wall clock may begin (not before `here`)
    };
    // The capture position of the first of `frames` frames heard at `heard`, in capture `capture`
    // (a number of at most 20 bits) at `rate`.
    qint64 place(const AudioTimeStamp& heard, int frames, std::uint32_t capture, double rate, Bounds bounds);

private:
    struct Slot {
        std::atomic<std::uint64_t> owner{0};  // the capture and the clock it follows (0: none)
        std::atomic<qint64> offset{0};        // capture position minus sample time
        std::atomic<qint64> end{0};           // the sample time after the last frame it placed
        std::atomic<qint64> used{0};          // the capture position after the last frame it placed
    };
    // The last cycle placed, by any clock, under a sequence lock: odd while a writer is in it.
    struct Reference {
        std::uint32_t capture = 0;
        std::uint64_t host = 0;
        qint64 position = 0;
        qint64 frames = 0;
    };

    static std::uint64_t ownerOf(std::uint32_t capture, std::uint64_t clock);
    Slot* find(std::uint64_t owner);
    Slot* claim(std::uint64_t owner, std::uint32_t capture);
    bool reference(Reference& out) const;
    void setReference(const Reference& r);
    static qint64 byWallClock(const AudioTimeStamp& heard, std::uint32_t capture, double rate, const Reference* ref,
                              Bounds bounds);

    std::array<Slot, kClocks> slots_;
    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<std::uint32_t> refCapture_{0};
    std::atomic<std::uint64_t> refHost_{0};
    std::atomic<qint64> refPosition_{0};
    std::atomic<qint64> refFrames_{0};
};

}  // namespace quellor
