#pragma once
// Opens a web page in the user's browser and tells whether a browser took it. xdg-open is run and
// watched: Qt's own opener starts it detached and reports success even when it finds no browser
// (xdg-open then exits with 3 or 4). Without xdg-open, Qt's opener looks for a browser itself and
// its answer is the one given.
//
// Threads: main thread only.
#include <QString>
#include <QUrl>
#include <functional>

class QObject;

namespace quellor {

// `done` runs once, on a later turn of the event loop when xdg-open runs, unless `context` goes
// first. A browser that xdg-open keeps in the foreground holds the answer until it exits: an exit
// more than kOpenerAnswerSeconds after the start is the browser's own and counts as opened.
// `opener` is the xdg-open to run; empty: Qt's opener.
void openPageInBrowser(const QUrl& url, QObject* context, std::function<void(bool opened)> done, const QString& opener);
// The xdg-open on the path, or empty.
QString standardPageOpener();

inline constexpr double kOpenerAnswerSeconds = 10;

}  // namespace quellor
