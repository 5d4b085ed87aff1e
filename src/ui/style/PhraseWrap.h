#pragma once
// Lines for a short text in a narrow space (a hint under a control), broken where a reader pauses:
// whole phrases (up to a comma, semicolon or colon) stay on one line where they fit, and a phrase
// that does not is broken into the fewest lines it needs, as even as they can be, so that no word
// is left alone on the last one ("Drag a source here," / "or click + to choose one", never
// "… to choose" / "one").
//
// Threads: values only; any thread (`width` is the caller's).
#include <QString>
#include <QStringList>
#include <functional>

namespace quellor {

// The lines of `text` in `room`, where `width` measures a line as drawn. A word wider than `room`
// takes a line of its own.
QStringList phraseLines(const QString& text, double room, const std::function<double(const QString&)>& width);

}  // namespace quellor
