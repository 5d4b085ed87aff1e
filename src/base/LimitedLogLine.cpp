/*
 * Writes one log line with a rate gate in front of it. An event that line_ admits is logged at
 * once. A refused event only makes sure that one task waits on the current Scheduler. When that
 * task runs, it writes the held count through countLine_ and then sets itself up again for any
 * count still held.
 */
#include "base/LimitedLogLine.h"

#include <algorithm>
#include <limits>

namespace quellor {

QByteArray shownInLog(const QString& text) {
    constexpr qsizetype kLongest = 200;
    // A 250-character text gives its first 200 characters followed by "... (250 characters)".
    // Sizes are counted in the QString's UTF-16 units.
    if (text.size() <= kLongest) return text.toUtf8();
    return text.left(kLongest).toUtf8() + "... (" + QByteArray::number(text.size()) + " characters)";
}

LimitedLogLine::LimitedLogLine(Logger log, LogLevel level, QString countLine)
    : log_(std::move(log)), level_(level), countLine_(std::move(countLine)) {}

void LimitedLogLine::write(const QString& text) {
    if (line_.admit(Scheduler::current().now())) {
        log_.log(level_, text);
        return;
    }
    // A refused event is not logged here; its count is reported later by the scheduled task.
    scheduleCount();
}

void LimitedLogLine::scheduleCount() {
    const auto due = line_.due();
    // With no due time there is nothing to report. A pending task already covers the count, so
    // each object waits on at most one task.
    if (!due || report_.pending()) return;
    Scheduler& scheduler = Scheduler::current();
    // A moment past the end of the window, so that the count is surely due when the task runs.
    report_.set(scheduler.after(std::max(0.0, *due - scheduler.now()) + 0.001, alive_.guard([this] {
        // Cleared first so that the scheduleCount() below is not stopped by pending().
        report_.clear();
        if (auto count = line_.take(Scheduler::current().now())) log_.log(level_, countLine_.arg(*count));
        // Sets the task up again only if line_ still reports a due time.
        scheduleCount();
    })));
}

}  // namespace quellor
