#pragma once
// A log line that each event from outside would write (a remote sender can send thousands a
// second): the first event of a second writes its line, the others of that second are only counted,
// and the count is written as one line once the second has run out. Text from outside goes through
// shownInLog() so that no line grows with what a sender chose to put in it.
//
// Threads: main thread only (the count is written by a task on the current Scheduler).

#include <QByteArray>
#include <QString>

#include "base/Logger.h"
#include "base/Scheduler.h"
#include "base/WindowedCount.h"

namespace quellor {

// `text` as a log line shows it: at most 200 characters, with the length of the rest said.
QByteArray shownInLog(const QString& text);

class LimitedLogLine {
public:
    // `countLine` is the line for the events left out, with "%1" for their number.
    LimitedLogLine(Logger log, LogLevel level, QString countLine);
    LimitedLogLine(const LimitedLogLine&) = delete;
    LimitedLogLine& operator=(const LimitedLogLine&) = delete;

    // Writes `text` when it is the first of its second; otherwise counts it.
    void write(const QString& text);

private:
    void scheduleCount();

    Logger log_;
    LogLevel level_;
    QString countLine_;
    LimitedLine line_;
    TaskSlot report_;
    Liveness alive_;
};

}  // namespace quellor
