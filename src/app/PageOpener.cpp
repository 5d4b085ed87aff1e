/*
 * Runs the opener as a child process and turns how it exits into the yes or no passed to `done`;
 * with no opener, Qt's answer is given at once.
 */
#include "app/PageOpener.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

namespace quellor {

QString standardPageOpener() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }

void openPageInBrowser(const QUrl& url, QObject* context, std::function<void(bool opened)> done, const QString& opener) {
    if (opener.isEmpty()) {
        // This path calls `done` inside this call, not on a later turn of the event loop.
        done(QDesktopServices::openUrl(url));
        return;
    }
    auto* process = new QProcess(context);
    // No pipes: a browser that inherits them would be cut off when this program goes.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto since = std::make_shared<QElapsedTimer>();
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    // The callback is cleared on first use, so `done` runs at most once, whichever signal below
    // comes first.
    auto finish = [process, answer](bool opened) {
        if (*answer) std::exchange(*answer, nullptr)(opened);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [finish, since](int code, QProcess::ExitStatus status) {
        // For example, exit code 3 after 2 s gives false, and any exit after 10000 ms gives true.
        finish((status == QProcess::NormalExit && code == 0) || since->elapsed() > kOpenerAnswerSeconds * 1000);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(false);
    });
    since->start();
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}

}  // namespace quellor
