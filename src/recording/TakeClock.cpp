#include "recording/TakeClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quellor {

namespace {

constexpr int kCaptureShift = 44;
// How far back a cycle may begin behind the last frame its clock placed and still be frames placed
// already (several IO procedures of one clock each running the same span of the device's frames).
constexpr qint64 kRepeatSpan = qint64(1) << 20;
// A clock that skips frames skips the frames of a stop of its graph, far longer than its longest
// cycle: a jump of this much is a stop.
constexpr double kStopSeconds = 0.25;

}  // namespace

std::uint64_t TakeClock::ownerOf(std::uint32_t capture, std::uint64_t clock) {
    // Odd, so that no owner is 0.
    constexpr std::uint64_t kClockMask = (std::uint64_t(1) << (kCaptureShift - 1)) - 1;
    return (std::uint64_t(capture) << kCaptureShift) | ((clock & kClockMask) << 1) | 1;
}

TakeClock::Slot* TakeClock::find(std::uint64_t owner) {
    for (Slot& s : slots_)
        if (s.owner.load(std::memory_order_acquire) == owner) return &s;
    return nullptr;
}

TakeClock::Slot* TakeClock::claim(std::uint64_t owner, std::uint32_t capture) {
    for (int attempt = 0; attempt < kClocks; ++attempt) {
        // A slot of no clock of this capture, else the one whose frames end earliest.
        Slot* victim = nullptr;
        std::uint64_t was = 0;
        qint64 earliest = std::numeric_limits<qint64>::max();
        for (Slot& s : slots_) {
            const std::uint64_t o = s.owner.load(std::memory_order_acquire);
            if (o == 0 || (o >> kCaptureShift) != capture) {
                victim = &s;
                was = o;
                break;
            }
            const qint64 used = s.used.load(std::memory_order_relaxed);
            if (used < earliest) {
                earliest = used;
                victim = &s;
                was = o;
            }
        }
        if (victim->owner.compare_exchange_strong(was, owner, std::memory_order_acq_rel)) return victim;
    }
    return nullptr;  // other clocks took every slot meanwhile: placed by the wall clock each cycle
}

bool TakeClock::reference(Reference& out) const {
    for (int tries = 0; tries < 4; ++tries) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        if (before % 2 != 0) continue;
        out.capture = refCapture_.load(std::memory_order_relaxed);
        out.host = refHost_.load(std::memory_order_relaxed);
        out.position = refPosition_.load(std::memory_order_relaxed);
        out.frames = refFrames_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) return before != 0;
    }
    return false;
}

void TakeClock::setReference(const Reference& r) {
    // One writer at a time; a cycle that finds another writing leaves the reference to it.
    std::uint32_t s = sequence_.load(std::memory_order_relaxed);
    if (s % 2 != 0 || !sequence_.compare_exchange_strong(s, s + 1, std::memory_order_relaxed)) return;
    std::atomic_thread_fence(std::memory_order_release);
    refCapture_.store(r.capture, std::memory_order_relaxed);
    refHost_.store(r.host, std::memory_order_relaxed);
    refPosition_.store(r.position, std::memory_order_relaxed);
    refFrames_.store(r.frames, std::memory_order_relaxed);
    sequence_.store(s + 2, std::memory_order_release);
}

qint64 TakeClock::byWallClock(const AudioTimeStamp& heard, std::uint32_t capture, double rate, const Reference* ref,
                              Bounds bounds) {
    qint64 position = bounds.here;
    if (ref && ref->capture == capture) {
        // On the grid of the last cycle placed: a cycle of the same wake of the graph lands on its
        // frames, one a wake later right after them.
        const double apart = double(std::int64_t(heard.hostTime - ref->host)) * 1e-9 * rate;
        const qint64 step = std::max<qint64>(ref->frames, 1);
        position = ref->position + std::llround(apart / double(step)) * step;
    }
    // A host time far from the others' (a clock that names its times on another scale) cannot pull
    // the take back behind what the writer takes.
    return std::clamp(position, bounds.here - qint64(rate / 2), std::max(bounds.latest, bounds.here));
}

qint64 TakeClock::place(const AudioTimeStamp& heard, int frames, std::uint32_t capture, double rate, Bounds bounds) {
    const qint64 sample = std::llround(heard.sampleTime);
    const std::uint64_t owner = ownerOf(capture, heard.clock);
    Reference ref;
    const bool known = reference(ref);
    qint64 position = 0;
    Slot* slot = find(owner);
    if (slot) {
        const qint64 offset = slot->offset.load(std::memory_order_relaxed);
        const qint64 end = slot->end.load(std::memory_order_relaxed);
        // Its clock counts every frame the device played, cycles it fed nothing in too: a cycle
        // after such cycles, or one woken late, still lands right after the frames before it. Only a
        // stop (a clock that skipped the frames of a graph that played none) is placed anew, beside
        // the clocks that ran on meanwhile.
        if (sample + kRepeatSpan >= end && sample < end + qint64(rate * kStopSeconds)) {
            position = sample + offset;
        } else {
            position = std::max(byWallClock(heard, capture, rate, known ? &ref : nullptr, bounds), end + offset);
            slot->offset.store(position - sample, std::memory_order_relaxed);
        }
    } else {
        position = byWallClock(heard, capture, rate, known ? &ref : nullptr, bounds);
        slot = claim(owner, capture);
        if (slot) {
            slot->offset.store(position - sample, std::memory_order_relaxed);
            slot->end.store(sample, std::memory_order_relaxed);
            slot->used.store(position, std::memory_order_relaxed);
        }
    }
    if (slot) {
        if (slot->end.load(std::memory_order_relaxed) < sample + frames)
            slot->end.store(sample + frames, std::memory_order_relaxed);
        if (slot->used.load(std::memory_order_relaxed) < position + frames)
            slot->used.store(position + frames, std::memory_order_relaxed);
    }
    setReference({capture, heard.hostTime, position, frames});
    return position;
}

}  // namespace quellor
