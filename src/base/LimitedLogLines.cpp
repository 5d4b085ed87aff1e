/*
 * Serves a set of rate-gated log lines, each addressed by its index in lines_ and in the parallel
 * limits_. admit() asks that line's gate. A refusal makes sure that one shared task waits on the
 * current Scheduler until the earliest due time among all lines. The task writes every count that
 * is ready and then sets itself up again. The destructor writes whatever counts remain.
 */
#include "base/LimitedLogLines.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace quellor {

QByteArray shownInLog(const QString& text) {
    constexpr qsizetype kLongest = 200;
    if (text.size() <= kLongest) return text.toUtf8();
    return text.left(kLongest).toUtf8() + "... (" + QByteArray::number(text.size()) + " characters)";
}

LimitedLogLines::LimitedLogLines(Logger log, std::vector<Line> lines)
    : log_(std::move(log)), lines_(std::move(lines)), limits_(lines_.size()) {}

// Infinity stands for a time later than every window's end, so each held count is offered to
// take().
LimitedLogLines::~LimitedLogLines() { writeCounts(std::numeric_limits<double>::infinity()); }

bool LimitedLogLines::admit(std::size_t line) {
    // at() throws std::out_of_range for an index beyond the lines given to the constructor.
    if (limits_.at(line).admit(Scheduler::current().now())) return true;
    scheduleCounts();
    return false;
}

void LimitedLogLines::writeCounts(double now) {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (auto count = limits_[i].take(now)) log_.log(lines_[i].level, lines_[i].countLine.arg(*count));
}

void LimitedLogLines::scheduleCounts() {
    std::optional<double> due;
    for (const LimitedLine& limit : limits_)
        if (auto at = limit.due(); at && (!due || *at < *due)) due = at;
    if (!due || report_.pending()) return;
    Scheduler& scheduler = Scheduler::current();
    // A moment past the end of the window, so that the count is surely due when the task runs.
    report_.set(scheduler.after(std::max(0.0, *due - scheduler.now()) + 0.001, alive_.guard([this] {
        report_.clear();
        // Lines not yet due give no count here; the scheduleCounts() below sets a task for them.
        writeCounts(Scheduler::current().now());
        scheduleCounts();
    })));
}

}  // namespace quellor
