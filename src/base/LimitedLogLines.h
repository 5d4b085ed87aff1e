#pragma once
// Log lines that each event from outside would write (a remote sender can send thousands a
// second): of each line, the first event of a second writes it, the others of that second are only
// counted, and the count is written as one line once the second has run out (or as the lines go).
// One timer serves every line of a set. Text from outside goes through shownInLog() so that no line
// grows with what a sender chose to put in it.
//
//   if (lines.admit(kCommand)) log.debug("OSC cmd: %s", shownInLog(address).constData());
//
// Threads: main thread only (the counts are written by a task on the current Scheduler).

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <vector>

#include "base/Logger.h"
#include "base/Scheduler.h"
#include "base/WindowedCount.h"

namespace quellor {

// `text` as a log line shows it: at most 200 characters, with the length of the rest said.
QByteArray shownInLog(const QString& text);

class LimitedLogLines {
public:
    struct Line {
        LogLevel level;     // of the count line
        QString countLine;  // the line for the events left out, with "%1" for their number
    };
    // The lines, addressed by their index in `lines`.
    LimitedLogLines(Logger log, std::vector<Line> lines);
    // Writes the counts still waiting.
    ~LimitedLogLines();
    LimitedLogLines(const LimitedLogLines&) = delete;
    LimitedLogLines& operator=(const LimitedLogLines&) = delete;

    // True when this event's line is to be written now; otherwise the event is counted.
    bool admit(std::size_t line);

private:
    void scheduleCounts();
    void writeCounts(double now);

    Logger log_;
    std::vector<Line> lines_;
    std::vector<LimitedLine> limits_;
    TaskSlot report_;
    Liveness alive_;
};

}  // namespace quellor
