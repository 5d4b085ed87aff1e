/*
 * Runs the writer's worker loop. write() parks a single content with its generation under the
 * mutex and wakes the worker. The worker takes it, saves it with the lock released and records an
 * outcome. It then signals idle when nothing newer waits, and calls onWritten.
 */
#include "setups/SetupsFileWriter.h"

#include <pthread.h>

namespace quellor {

SetupsFileWriter::SetupsFileWriter(Save save, std::function<void()> onWritten)
    : save_(std::move(save)), onWritten_(std::move(onWritten)), worker_([this] { run(); }) {}

SetupsFileWriter::~SetupsFileWriter() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that the worker, between checking its wait predicate and sleeping,
        // cannot miss the stop.
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

std::uint64_t SetupsFileWriter::write(MixSessionFile file) {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        // Every handover takes a number, so a replaced content's number never appears in the
        // outcomes: handing over 2 and then 3 while 1 is being written yields outcomes 1 and 3
        // only.
        generation = ++lastGeneration_;
        waiting_ = std::move(file);  // an older content still waiting is never written
        waitingGeneration_ = generation;
    }
    wake_.notify_all();
    return generation;
}

void SetupsFileWriter::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !waiting_ && !writing_; });
}

bool SetupsFileWriter::busy() const {
    std::lock_guard lock(mutex_);
    return waiting_ || writing_;
}

std::vector<SetupsFileWriter::Outcome> SetupsFileWriter::takeOutcomes() {
    std::lock_guard lock(mutex_);
    return std::exchange(outcomes_, {});
}

void SetupsFileWriter::run() {
    pthread_setname_np(pthread_self(), "quellor-setups");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return waiting_ || stopping_; });
        // What still waits at the stop is written first: the destructor is the last chance.
        if (!waiting_) return;
        MixSessionFile file = std::move(*waiting_);
        waiting_.reset();
        // The generation is read under the lock, before a later write() can change
        // waitingGeneration_.
        Outcome outcome{waitingGeneration_, false, {}, {}, false, false, {}};
        writing_ = true;
        lock.unlock();
        // The save runs unlocked, so write(), busy() and takeOutcomes() are not held up by a long
        // encode; only this thread touches file and outcome meanwhile.
        outcome.ok = save_(file, outcome);
        file = {};  // freed here rather than under the lock
        lock.lock();
        writing_ = false;
        outcomes_.push_back(std::move(outcome));
        // Idle is signalled only when nothing arrived during the save; otherwise the next turn
        // writes the newer content first, and waitUntilIdle keeps waiting.
        if (!waiting_) idle_.notify_all();
        lock.unlock();
        // Called without the lock, so onWritten may call takeOutcomes() or busy() without
        // deadlocking on the non-recursive mutex.
        if (onWritten_) onWritten_();
        lock.lock();
    }
}

}  // namespace quellor
