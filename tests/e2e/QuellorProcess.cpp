/*
 * Launches the quellor binary in a private temporary home and watches its merged output. The
 * constructor builds an environment that points every user folder at that home. The setters change
 * the environment, and start() copies it into the QProcess at launch, so any changes must come
 * before start(). Every read goes through drain(), which appends all pending output to output_.
 * The waits poll in short slices up to a deadline, and stop() signals the program and then
 * collects its exit code.
 */
#include "QuellorProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUdpSocket>
#include <QDirIterator>
#include <csignal>
#include <grp.h>
#include <unistd.h>

#include "BuildPaths.h"

namespace quellor::test {

QuellorProcess::QuellorProcess() : env_(QProcessEnvironment::systemEnvironment()) {
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("HOME", home_.path());
    env_.insert("XDG_CONFIG_HOME", configPath());
    env_.insert("XDG_DATA_HOME", dataPath());
    // The single-instance lock lives here: a test's program never meets another's, nor a copy the
    // developer is running.
    runtime_ = home_.path() + "/runtime";
    QDir().mkpath(runtime_);
    // The XDG base directory rules require the runtime folder to be accessible by its owner only.
    QFile::setPermissions(runtime_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env_.insert("XDG_RUNTIME_DIR", runtime_);
    // A world or port set in the developer's shell would otherwise leak into every test run.
    env_.remove("QUELLOR_WORLD");
    env_.remove("QUELLOR_COMPANION_PORT");
    // No PipeWire server lives in the private runtime folder: the program runs on the built-in
    // simulated world even on a machine whose desktop runs one.
    env_.insert("PIPEWIRE_RUNTIME_DIR", runtime_);
    env_.remove("PIPEWIRE_REMOTE");
    // The tests read the program's info and debug lines too, which a terminal shows only when asked.
    env_.insert("QT_LOGGING_RULES", "com.larchfen.quellor.*=true");
    // stdout and stderr arrive on one channel, so a single readAll in drain() sees every log line.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

QuellorProcess::~QuellorProcess() {
    if (process_.state() != QProcess::NotRunning) {
        // A bounded kill keeps a hung program from outliving the test object.
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void QuellorProcess::useDisplay(const QString& display) {
    env_.insert("QT_QPA_PLATFORM", "xcb");
    env_.insert("DISPLAY", display);
}

void QuellorProcess::useFoldersOf(const QuellorProcess& other) {
    // Only the folder keys are copied, so a second launch shares the first one's lock and
    // configuration but keeps its own display settings.
    for (const char* key : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR"})
        env_.insert(key, other.env_.value(key));
}

void QuellorProcess::seedDefaults(const QJsonObject& values) {
    QDir().mkpath(configPath() + "/Quellor");
    QFile f(configPath() + "/Quellor/defaults.json");
    // If the file cannot be opened, nothing is written and no error is reported.
    if (f.open(QIODevice::WriteOnly)) f.write(QJsonDocument(values).toJson());
}

quint16 QuellorProcess::freeUdpPort() {
    QUdpSocket probe;
    // Port 0 lets the system choose; the port is released when the probe is destroyed on return.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

void QuellorProcess::start() {
    // The whole home tree is handed to the target user before the fork, and lchown changes links
    // themselves rather than what they point to. In the child, groups are dropped and the gid is
    // set before the uid, because after setuid the process may no longer change its group; exit
    // code 126 marks a failed drop.
    if (unprivileged_ && ::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        QDirIterator it(home_.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        ::chown(QFile::encodeName(home_.path()).constData(), kNobody, kNobody);
        while (it.hasNext()) ::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody);
        process_.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
        });
    }
    output_.clear();  // a restart is read afresh
    process_.setProcessEnvironment(env_);
    process_.start(QStringLiteral(QUELLOR_BINARY), {});
    process_.waitForStarted(10000);
}

void QuellorProcess::drain() { output_ += QString::fromUtf8(process_.readAll()); }

bool QuellorProcess::waitForLog(const QString& text, double seconds) {
    // For example, 2.5 seconds becomes 2500 ms.
    QDeadlineTimer deadline(qint64(seconds * 1000));
    drain();
    while (!output_.contains(text)) {
        // The final drain counts lines that were written just before the exit.
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
            drain();
            return output_.contains(text);
        }
        // Each wait lasts at most 200 ms and at least 1 ms; for example, 750 ms remaining gives
        // 200, and 0 remaining gives 1.
        process_.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 200))));
        drain();
    }
    return true;
}

bool QuellorProcess::waitUntil(const std::function<bool()>& condition, double seconds) {
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!condition()) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return condition();
        // The shorter 50 ms slice rechecks the condition often even when no output arrives.
        process_.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 50))));
        drain();
    }
    return true;
}

int QuellorProcess::waitForExit(double seconds) {
    // Returns -1 when the program is still running at the deadline or when it crashed.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(int(seconds * 1000))) return -1;
    drain();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

int QuellorProcess::stop(int signal, double seconds) {
    // An already exited program is not signalled; only its exit code is collected.
    if (process_.state() == QProcess::NotRunning) return waitForExit(seconds);
    ::kill(pid_t(process_.processId()), signal);
    return waitForExit(seconds);
}

}  // namespace quellor::test
