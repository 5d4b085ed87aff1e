/*
 * Runs a private PipeWire session for tests out of a temporary folder. The constructor writes the
 * configuration for two null sinks and for a session manager that ignores real devices. It then
 * points both the child environment and this process at the private runtime folder and starts a
 * session bus followed by the servers. Every child comes from start(): servers are owned in
 * servers_, with their pids kept alongside in serverPids_, and tools are owned in tools_. Queries
 * such as nodeID, streamOf and linksFrom each run pw-dump afresh and read its JSON, and waitUntil
 * repeats them until they hold.
 */
#include "PrivatePipeWire.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStandardPaths>
#include <QThread>

namespace quellor::test {

namespace {

const QStringList kPrograms{"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pw-play",
                            "pw-dump",     "wpctl",    "paplay",      "sox",     "pw-record", "pw-loopback"};

// One entry of the context.objects list, with %1, %2 and %3 taking name, description and
// positions: sinkObject(kStereoSink, "Test Stereo", "FL FR") gives a two-channel 48 kHz null sink
// whose description serversReady later looks for in wpctl's output.
QString sinkObject(const char* name, const char* description, const char* positions) {
    return QStringLiteral("  { factory = adapter\n"
                          "    args = { factory.name = support.null-audio-sink node.name = \"%1\"\n"
                          "             node.description = \"%2\" media.class = Audio/Sink\n"
                          "             audio.position = [ %3 ] audio.rate = 48000 object.linger = true } }\n")
        .arg(name, description, positions);
}

// How a server ended; nothing while it runs. A child that died stays a zombie until Qt reaps it, so
// the kernel's word on the process counts, not only QProcess's state.
std::optional<QString> ending(QProcess& server) {
    if (server.state() != QProcess::NotRunning) {
        // A line of /proc/<pid>/stat reads "pid (comm) state ...", and the name may itself hold
        // ')', so the state letter is taken two past the last ')'; in "812 (pipewire) S" it is
        // 'S'. Only 'Z' (zombie) or 'X' (dead) counts as ended, and an unreadable file falls
        // through to the reap.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(server.processId()));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            const qsizetype end = text.lastIndexOf(')');
            if (end > 0 && end + 2 < text.size() && text[end + 2] != 'Z' && text[end + 2] != 'X') return std::nullopt;
        }
        server.waitForFinished(5000);  // reaps it, which tells how it ended
    }
    if (server.exitStatus() == QProcess::CrashExit) return QStringLiteral("was killed by signal %1").arg(server.exitCode());
    return QStringLiteral("exited with status %1").arg(server.exitCode());
}

}  // namespace

std::optional<QString> PrivatePipeWire::missingProgram() {
    for (const QString& program : kPrograms)
        if (QStandardPaths::findExecutable(program).isEmpty()) return program;
    return std::nullopt;
}

// The order matters: folders and configuration exist before any program reads them, and the
// environment is complete before the bus and servers start with it. A bus that fails leaves error_
// set with no servers started, so ok() is false.
PrivatePipeWire::PrivatePipeWire() : env_(QProcessEnvironment::systemEnvironment()) {
    const QString root = folder_.path();
    const QString runtime = root + "/runtime";
    for (const QString& dir : {runtime, root + "/config/pipewire/pipewire.conf.d", root + "/state", root + "/home"})
        QDir().mkpath(dir);
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The drop-in under XDG_CONFIG_HOME's pipewire.conf.d adds the two sinks to the server's own
    // objects at start-up; without it the sinks never appear and serversReady never holds.
    QFile dropIn(root + "/config/pipewire/pipewire.conf.d/test-sinks.conf");
    if (dropIn.open(QIODevice::WriteOnly))
        dropIn.write((QStringLiteral("context.objects = [\n") + sinkObject(kStereoSink, "Test Stereo", "FL FR") +
                      sinkObject(kQuadSink, "Test Quad", "FL FR RL RR") + "]\n")
                         .toUtf8());
    dropIn.close();
    // The private session manager keeps its hands off the machine's sound cards, cameras and
    // Bluetooth: the only devices it sees are the null sinks.
    const QString wireplumber = root + "/config/wireplumber";
    for (const auto& [folder, text] : {std::pair{QStringLiteral("main.lua.d"),
                                                 QStringLiteral("alsa_monitor.enabled = false\n"
                                                                "v4l2_monitor.enabled = false\n"
                                                                "libcamera_monitor.enabled = false\n")},
                                       std::pair{QStringLiteral("bluetooth.lua.d"),
                                                 QStringLiteral("bluez_monitor.enabled = false\n")}}) {
        QDir().mkpath(wireplumber + "/" + folder);
        QFile script(wireplumber + "/" + folder + "/51-private-test-session.lua");
        if (script.open(QIODevice::WriteOnly)) script.write(text.toUtf8());
    }
    env_.insert("XDG_RUNTIME_DIR", runtime);
    env_.insert("PIPEWIRE_RUNTIME_DIR", runtime);
    env_.insert("XDG_CONFIG_HOME", root + "/config");
    env_.insert("XDG_STATE_HOME", root + "/state");
    env_.insert("HOME", root + "/home");
    env_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
    // PIPEWIRE_REMOTE and PULSE_SERVER would name the user's own servers to the children; with
    // them gone, the children look in the private runtime folders.
    for (const char* key : {"PIPEWIRE_REMOTE", "PULSE_SERVER", "PULSE_RUNTIME_PATH", "DISPLAY", "WAYLAND_DISPLAY"})
        env_.remove(key);

    // This process connects to the private server too.
    hadRuntime_ = qEnvironmentVariableIsSet("PIPEWIRE_RUNTIME_DIR");
    savedRuntime_ = qgetenv("PIPEWIRE_RUNTIME_DIR");
    hadRemote_ = qEnvironmentVariableIsSet("PIPEWIRE_REMOTE");
    savedRemote_ = qgetenv("PIPEWIRE_REMOTE");
    qputenv("PIPEWIRE_RUNTIME_DIR", runtime.toUtf8());
    qunsetenv("PIPEWIRE_REMOTE");

    bus_ = std::make_unique<QProcess>();
    bus_->setProcessEnvironment(env_);
    bus_->start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + runtime + "/bus"});
    if (!bus_->waitForStarted(5000) ||
        !waitUntil([&] { return QFile::exists(runtime + "/bus"); }, {}, 10.0)) {
        error_ = "the session bus did not start";
        return;
    }
    if (!startServers()) error_ = "PipeWire did not come up with both test sinks";
}

PrivatePipeWire::~PrivatePipeWire() {
    // Players and other tools go first, then the servers, and the session bus last, since the
    // servers were started on it.
    for (auto& tool : tools_) {
        tool->kill();
        tool->waitForFinished(5000);
    }
    stopServers();
    if (bus_) {
        bus_->terminate();
        if (!bus_->waitForFinished(5000)) bus_->kill();
    }
    if (hadRuntime_)
        qputenv("PIPEWIRE_RUNTIME_DIR", savedRuntime_);
    else
        qunsetenv("PIPEWIRE_RUNTIME_DIR");
    if (hadRemote_) qputenv("PIPEWIRE_REMOTE", savedRemote_);
}

// Starts a program in the private environment and hands over the QProcess it allocates; the caller
// owns it, as startServers and launch do by wrapping the pointer in a unique_ptr at once.
QProcess& PrivatePipeWire::start(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env_);
    // What the programs say goes to files in the private folder, for a failing test to look at.
    const QString log = folder_.path() + "/" + QFileInfo(program).fileName() + ".log";
    // Both streams append to a log named after the program's file name, so a restarted server adds
    // to the log its earlier run wrote, and stopServers finds the log under that same name.
    process->setStandardOutputFile(log, QIODevice::Append);
    process->setStandardErrorFile(log, QIODevice::Append);
    process->start(program, arguments);
    process->waitForStarted(5000);
    return *process.release();
}

// Each entry reads like "pipewire (pid 812) exited with status 1", with the pid taken from
// serverPids_ at the same index.
QStringList PrivatePipeWire::deadServers() {
    QStringList dead;
    for (std::size_t i = 0; i < servers_.size(); ++i)
        if (auto how = ending(*servers_[i]))
            dead << QStringLiteral("%1 (pid %2) %3").arg(QFileInfo(servers_[i]->program()).fileName()).arg(serverPids_[i]).arg(*how);
    return dead;
}

bool PrivatePipeWire::stopServers() {
    for (const QString& dead : deadServers()) {
        // The first word of a deadServers entry is the program's file name, which is also the name
        // start() gave its log.
        const QString name = dead.section(' ', 0, 0);
        QFile log(folder_.path() + "/" + name + ".log");
        const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll().right(2000) : QByteArray();
        ADD_FAILURE() << "the private " << dead.toStdString() << " while the test ran; the end of its log:\n"
                      << said.toStdString();
    }
    // The session manager and the PulseAudio server go before the server they are clients of.
    for (auto it = servers_.rbegin(); it != servers_.rend(); ++it) {
        (*it)->terminate();
        // Each server gets 5 s to end on SIGTERM, and is then killed and given 5 s more.
        if (!(*it)->waitForFinished(5000)) {
            (*it)->kill();
            (*it)->waitForFinished(5000);
        }
    }
    servers_.clear();
    serverPids_.clear();
    return true;
}

bool PrivatePipeWire::startServers() {
    const QString socket = env_.value("PIPEWIRE_RUNTIME_DIR") + "/pipewire-0";
    auto launch = [&](const char* program) {
        servers_.emplace_back(&start(program, {}));
        serverPids_.push_back(servers_.back()->processId());
    };
    launch("pipewire");
    // The session manager and the PulseAudio server connect to PipeWire, so they start only after
    // its socket shows, within 10 s; readiness then gets waitUntil's default 20 s.
    if (!waitUntil([&] { return QFile::exists(socket); }, {}, 10.0)) return false;
    launch("wireplumber");
    launch("pipewire-pulse");
    return waitUntil([&] { return serversReady(); });
}

bool PrivatePipeWire::serversReady() {
    // Readiness takes three checks: the PulseAudio socket exists, both configured sink
    // descriptions appear in wpctl status, and inspecting the default sink gives output.
    if (!QFile::exists(env_.value("XDG_RUNTIME_DIR") + "/pulse/native")) return false;
    const QString status = run("wpctl", {"status"});
    if (!status.contains("Test Stereo") || !status.contains("Test Quad")) return false;
    // The session manager has chosen a default sink.
    return !run("wpctl", {"inspect", "@DEFAULT_AUDIO_SINK@"}).isEmpty();
}

// Waits up to 10 s; a timeout, a crash or a nonzero exit all give the same empty string as a tool
// that printed nothing, and standard error is not returned.
QString PrivatePipeWire::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(env_);
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QProcess& PrivatePipeWire::launch(const QString& program, const QStringList& arguments) {
    // The tool stays owned in tools_ until the destructor kills it, so the returned reference
    // stays valid for the fixture's life.
    tools_.emplace_back(&start(program, arguments));
    return *tools_.back();
}

QString PrivatePipeWire::toneFile() {
    const QString path = folder_.path() + "/tone.wav";
    if (!QFile::exists(path)) run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", path, "synth", "60", "sine", "440"});
    return path;
}

bool PrivatePipeWire::addSink(const QString& name, const QString& positions) {
    // It lingers past pw-cli, as the configuration's sinks live past any client.
    const QString properties = QStringLiteral("{ factory.name = support.null-audio-sink node.name = \"%1\" "
                                              "node.description = \"%1\" media.class = Audio/Sink "
                                              "audio.position = [ %2 ] audio.rate = 48000 object.linger = true }")
                                   .arg(name, positions);
    // pw-cli's output is not used; success shows only as the node appearing in pw-dump, which is
    // polled for up to 20 s.
    run("pw-cli", {"create-node", "adapter", properties});
    return waitUntil([&] { return nodeID(name) != 0; });
}

int PrivatePipeWire::nodeID(const QString& nodeName) {
    // A failed pw-dump gives empty text, which parses to an empty array and so yields 0; otherwise
    // the first object in dump order with a matching node.name wins.
    const QJsonArray objects = QJsonDocument::fromJson(run("pw-dump", {}).toUtf8()).array();
    for (const QJsonValue& o : objects) {
        const QJsonObject props = o["info"]["props"].toObject();
        if (props["node.name"].toString() == nodeName) return o["id"].toInt();
    }
    return 0;
}

QStringList PrivatePipeWire::nodesNamed(const QString& prefix) {
    QStringList found;
    for (const QJsonValue& o : QJsonDocument::fromJson(run("pw-dump", {}).toUtf8()).array()) {
        const QJsonObject props = o["info"]["props"].toObject();
        if (o["type"].toString().endsWith(":Node") && props["node.name"].toString().startsWith(prefix))
            found << props["node.name"].toString() + " " + props["object.serial"].toVariant().toString();
    }
    found.sort();
    return found;
}

// The clients of the process `pid` among `objects` (pw-dump's).
static QList<qint64> clientsOf(const QJsonArray& objects, qint64 pid) {
    QList<qint64> clients;
    for (const QJsonValue& o : objects)
        if (o["type"].toString().endsWith(":Client") && o["info"]["props"]["application.process.id"].toVariant().toLongLong() == pid)
            clients << o["id"].toInteger();
    return clients;
}

int PrivatePipeWire::streamOf(qint64 pid) {
    const QJsonArray objects = QJsonDocument::fromJson(run("pw-dump", {}).toUtf8()).array();
    const QList<qint64> clients = clientsOf(objects, pid);
    for (const QJsonValue& o : objects) {
        const QJsonObject props = o["info"]["props"].toObject();
        // Only stream nodes count, so a client's other nodes are passed over; with several
        // streams, the first in dump order is returned.
        if (o["type"].toString().endsWith(":Node") && props["media.class"].toString().startsWith("Stream/") &&
            clients.contains(props["client.id"].toInteger()))
            return o["id"].toInt();
    }
    return 0;
}

void PrivatePipeWire::moveStream(int stream, const QString& sink, bool byNode) {
    if (byNode)
        run("pw-metadata", {"-n", "default", QString::number(stream), "target.node", QString::number(nodeID(sink))});
    else
        run("pw-metadata", {"-n", "default", QString::number(stream), "target.object", sink});
}

QStringList PrivatePipeWire::linksFrom(qint64 pid) {
    const QJsonArray objects = QJsonDocument::fromJson(run("pw-dump", {}).toUtf8()).array();
    const QList<qint64> clients = clientsOf(objects, pid);
    QList<qint64> nodes;
    QMap<qint64, QString> names;
    // Every node's name is kept, not only the process's, because a link's input is usually another
    // client's node such as a sink; an entry reads like "57 quellor-test-stereo".
    for (const QJsonValue& o : objects) {
        if (!o["type"].toString().endsWith(":Node")) continue;
        const QJsonObject props = o["info"]["props"].toObject();
        names[o["id"].toInteger()] = props["node.name"].toString();
        if (clients.contains(props["client.id"].toInteger())) nodes << o["id"].toInteger();
    }
    QStringList links;
    for (const QJsonValue& o : objects)
        if (o["type"].toString().endsWith(":Link") && nodes.contains(o["info"]["output-node-id"].toInteger()))
            links << QString::number(o["id"].toInteger()) + " " + names.value(o["info"]["input-node-id"].toInteger());
    links.sort();
    return links;
}

bool PrivatePipeWire::waitUntil(const std::function<bool()>& condition, const std::function<void()>& turn,
                                double seconds) {
    // turn runs before every check and the deadline is tested only afterwards, so the condition is
    // checked at least once, even with zero seconds; checks come about every 20 ms plus their own
    // cost.
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (true) {
        if (turn) turn();
        if (condition()) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
}

}  // namespace quellor::test
