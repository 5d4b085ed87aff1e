/*
 * Sets up a private D-Bus session with the AT-SPI bus launcher beside it, and drives
 * scripts/atspi-tree.py against that bus. The constructor starts dbus-daemon, reads its address,
 * starts the launcher with that address in its environment, and polls org.a11y.Bus until it
 * reports the accessibility bus address. The first step that fails sets failure_ and skips the
 * rest. prepare() points the program under test at the same address. tree() and act() run the
 * script once per call, while listen() keeps one listener process whose output lines heard() and
 * waitToHear() turn into the growing heard_ list.
 */
#include "AccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <csignal>
#include <unistd.h>

#include "BuildPaths.h"
#include "QuellorProcess.h"

namespace quellor::test {

namespace {

const QString kLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
// Debian's own Python, which python3-pyatspi installs into (another python3 may come first on the path).
const QString kPython = QStringLiteral("/usr/bin/python3");

// The source folder this build was configured from, as its cache records it.
QString sourceFolder() {
    // If the cache or its key is missing, this yields an empty folder, so script_ becomes
    // "/scripts/atspi-tree.py" and the constructor's exists check fails.
    QFile cache(QStringLiteral(QUELLOR_BUILD_DIR) + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly)) return {};
    const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        // Strips the key, so "CMAKE_HOME_DIRECTORY:INTERNAL=/src" gives "/src".
        if (line.startsWith(key)) return QString::fromUtf8(line.mid(key.size()));
    }
    return {};
}

// Pre-order: a node is tested before its children. A node without "children" yields an empty
// array, which ends the recursion.
void collect(const QJsonObject& node, const std::function<bool(const QJsonObject&)>& match, std::vector<QJsonObject>& out) {
    if (match(node)) out.push_back(node);
    for (const QJsonValue& child : node.value("children").toArray()) collect(child.toObject(), match, out);
}

}  // namespace

// The checks run in order and report only the first missing package. The Python check actually
// imports pyatspi, so a non-zero exit counts as missing.
std::optional<QString> AccessibilityBus::missingProgram() {
    if (!QFileInfo(kLauncher).isExecutable()) return QStringLiteral("at-spi2-core");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return QStringLiteral("dbus-daemon");
    if (!QFileInfo(kPython).isExecutable() ||
        QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
        return QStringLiteral("python3-pyatspi");
    return std::nullopt;
}

AccessibilityBus::AccessibilityBus() {
    script_ = sourceFolder() + QStringLiteral("/scripts/atspi-tree.py");
    if (!QFileInfo::exists(script_)) {
        failure_ = QStringLiteral("no ") + script_;
        return;
    }
    // --print-address=1 writes the bus address on standard output, and --nofork keeps the daemon
    // as this child, so terminate() in the destructor reaches it.
    session_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!session_.waitForStarted(10000)) {
        failure_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    QDeadlineTimer deadline(30000);
    while (!session_.canReadLine() && !deadline.hasExpired()) session_.waitForReadyRead(200);
    address_ = QString::fromUtf8(session_.readLine()).trimmed();
    if (address_.isEmpty()) {
        failure_ = QStringLiteral("dbus-daemon gave no address");
        return;
    }
    // In a process group of its own, so that its bus daemon and the registry that bus starts end
    // with it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    launcher_.setProcessEnvironment(env);
    launcher_.setChildProcessModifier([] { ::setpgid(0, 0); });
    launcher_.start(kLauncher, {"--launch-immediately"});
    if (!launcher_.waitForStarted(10000)) {
        failure_ = QStringLiteral("at-spi-bus-launcher did not start");
        return;
    }
    // Ready once it answers with the accessibility bus's address.
    QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("quellor-test-accessibility"));
    bool ready = false;
    deadline.setRemainingTime(60000);
    // Stops on success, after 60 s, or as soon as the launcher exits.
    while (!ready && !deadline.hasExpired() && launcher_.state() == QProcess::Running) {
        const QDBusMessage reply = bus.call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"), QDBus::Block, 5000);
        // Ready only for a real reply whose first argument is a non-empty address, so an error
        // reply while the service is still starting just loops again.
        ready = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().value(0).toString().isEmpty();
        // Acts as a 100 ms pause that ends early if the launcher dies.
        if (!ready) launcher_.waitForFinished(100);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("quellor-test-accessibility"));
    // Appends what the launcher printed on standard output, to help explain the failure.
    if (!ready) failure_ = QStringLiteral("the accessibility bus did not come up: ") + QString::fromUtf8(launcher_.readAll());
}

AccessibilityBus::~AccessibilityBus() {
    // Each child gets a terminate, five seconds to exit, then a kill. The order is the listener,
    // the launcher's group, and the session daemon last, since the others use it.
    if (listener_.state() != QProcess::NotRunning) {
        listener_.terminate();
        if (!listener_.waitForFinished(5000)) listener_.kill();
        listener_.waitForFinished(5000);
    }
    if (launcher_.state() != QProcess::NotRunning) {
        ::kill(-pid_t(launcher_.processId()), SIGTERM);
        // A negative pid signals the whole process group that setpgid made, including the bus
        // daemon and registry the launcher started.
        if (!launcher_.waitForFinished(5000)) ::kill(-pid_t(launcher_.processId()), SIGKILL);
        launcher_.waitForFinished(5000);
    }
    if (session_.state() != QProcess::NotRunning) {
        session_.terminate();
        if (!session_.waitForFinished(5000)) session_.kill();
        session_.waitForFinished(5000);
    }
}

void AccessibilityBus::prepare(QuellorProcess& app) const {
    app.environment().insert("DBUS_SESSION_BUS_ADDRESS", address_);
    app.environment().insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
}

bool AccessibilityBus::listen() {
    if (!failure_.isEmpty()) return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    listener_.setProcessEnvironment(env);
    // Keeps stderr out of the stdout stream that heard() parses as JSON lines.
    listener_.setProcessChannelMode(QProcess::SeparateChannels);
    listener_.start(kPython, {script_, QStringLiteral("--listen")});
    if (!listener_.waitForStarted(10000)) return false;
    // In place once it says so.
    QDeadlineTimer deadline(60000);
    // Lines read before "listening" are consumed here, so heard() never sees them. The call
    // returns false on a 60 s timeout or if the listener exits.
    while (!deadline.hasExpired() && listener_.state() == QProcess::Running) {
        if (listener_.canReadLine()) {
            const QByteArray line = listener_.readLine().trimmed();
            if (line == "listening") return true;
        } else {
            listener_.waitForReadyRead(200);
        }
    }
    return false;
}

std::vector<QJsonObject> AccessibilityBus::heard() {
    // unread_ holds a trailing partial line across calls. Only complete lines are parsed, and
    // lines that are not JSON objects are dropped.
    unread_ += listener_.readAllStandardOutput();
    for (qsizetype end = unread_.indexOf('\n'); end >= 0; end = unread_.indexOf('\n')) {
        const QJsonDocument line = QJsonDocument::fromJson(unread_.left(end));
        unread_.remove(0, end + 1);
        if (line.isObject()) heard_.push_back(line.object());
    }
    // Returns the whole list every time, so an index from waitToHear stays valid across calls.
    return heard_;
}

std::optional<std::size_t> AccessibilityBus::waitToHear(const std::function<bool(const QJsonObject&)>& match, std::size_t from,
                                                       double seconds) {
    // The default of 120 seconds becomes 120000 ms.
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (true) {
        const std::vector<QJsonObject> events = heard();
        // Scanning starts at `from`, so passing a previous index + 1 finds only later events.
        for (std::size_t i = from; i < events.size(); ++i)
            if (match(events[i])) return i;
        // Checked after the scan, so events already buffered when the listener exited can still
        // match.
        if (deadline.hasExpired() || listener_.state() != QProcess::Running) return std::nullopt;
        listener_.waitForReadyRead(200);
    }
}

std::function<bool(const QJsonObject&)> AccessibilityBus::focusOn(const QString& role, const QString& name) {
    return [role, name](const QJsonObject& e) {
        return e.value("event") == "focus" && e.value("role") == role && (name.isEmpty() || e.value("name") == name);
    };
}

std::optional<QByteArray> AccessibilityBus::runScript(const QStringList& arguments) const {
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    python.setProcessEnvironment(env);
    python.start(kPython, QStringList{script_} + arguments);
    // A timeout after 60 s, a crash or a non-zero exit gives nothing. Otherwise the result is
    // standard output only.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return std::nullopt;
    return python.readAllStandardOutput();
}

std::optional<QJsonObject> AccessibilityBus::tree() const {
    const auto out = runScript({"--json"});
    if (!out) return std::nullopt;
    // Only the first output line is parsed; anything after it is ignored.
    const QJsonDocument doc = QJsonDocument::fromJson(out->split('\n').value(0));
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

bool AccessibilityBus::act(const QString& name, const QString& action) const {
    // True exactly when the script ran and exited with 0.
    return runScript({"--act", name, action}).has_value();
}

std::vector<QJsonObject> AccessibilityBus::find(const QJsonObject& tree, const std::function<bool(const QJsonObject&)>& match) {
    std::vector<QJsonObject> out;
    collect(tree, match, out);
    return out;
}

std::optional<QJsonObject> AccessibilityBus::named(const QJsonObject& tree, const QString& name) {
    // The first match in depth-first order, so an ancestor wins over a descendant with the same
    // name.
    const auto found = find(tree, [&](const QJsonObject& n) { return n.value("name").toString() == name; });
    if (found.empty()) return std::nullopt;
    return found.front();
}

QRect AccessibilityBus::extents(const QJsonObject& node) {
    const QJsonArray e = node.value("extents").toArray();
    // Anything but a four-element [x, y, width, height] gives a null QRect.
    if (e.size() != 4) return {};
    return {e[0].toInt(), e[1].toInt(), e[2].toInt(), e[3].toInt()};
}

}  // namespace quellor::test
