// The recording item in a desktop's tray, as a panel sees it: the real program on a private X
// display and a private session bus on which this test is the panel's StatusNotifierWatcher. The
// item registers, shows its menu over D-Bus (dbusmenu), and its "Stop Recording" ends a recording
// that the companion started.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <csignal>

#include "QuellorProcess.h"
#include "XvfbDisplay.h"

namespace quellor::test {

// The watcher a panel runs: it records which items register. It lives on a thread of its own, so
// that it answers while the test's thread waits on a call.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // Exported as a D-Bus property; the constant true tells any item that reads it that a host is
    // present.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // Each as the sender's unique name followed by the item's path (an item may register either a
    // path or a service name; the path is then the protocol's standard one).
    QStringList items() const {
        // RegisterStatusNotifierItem writes on the watcher thread while the test thread polls this
        // through startAndFindItem, so the list is copied out under the lock.
        QMutexLocker lock(&mutex_);
        return items_;
    }

public slots:
    // Qt hands the incoming call to a slot whose last parameter is a QDBusMessage without making
    // it a D-Bus argument, so the exported method takes one string, and message.service() is the
    // caller's unique name. For example, a caller ":1.7" that registers either the path
    // "/StatusNotifierItem" or a bus name is stored as ":1.7/StatusNotifierItem". Each call
    // appends, so a repeated registration adds a duplicate, and startAndFindItem uses only the
    // first entry.
    void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message) {
        QMutexLocker lock(&mutex_);
        const QString path = serviceOrPath.startsWith('/') ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
        items_ << message.service() + path;
    }
    // Accepts a host registration and discards it.
    void RegisterStatusNotifierHost(const QString&) {}

private:
    // Mutable so that the const getter items() can lock it.
    mutable QMutex mutex_;
    QStringList items_;
};

namespace {

// One entry of a dbusmenu layout: (id, properties, children).
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuNode> children;
    QString label() const { return properties.value("label").toString(); }
    // An entry that sends no "enabled" or "visible" property counts as enabled and visible.
    bool enabled() const { return properties.value("enabled", true).toBool(); }
    bool visible() const { return properties.value("visible", true).toBool(); }
};

// Reads the (int, property map, array of variants) structure of a layout. Each child variant holds
// another such structure, which is unwrapped and read by a recursive call, so the recursion goes
// as deep as the menu does. Each begin call must be matched by its end call in this order, or the
// argument is left misread.
MenuNode readNode(const QDBusArgument& argument) {
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.push_back(readNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

class TrayTest : public ::testing::Test {
protected:
    // The display member has already started Xvfb in its constructor, so SetUp only checks the
    // result.
    void SetUp() override {
        ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
        // A session bus of this test's own: no other program's tray or items meet it.
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // --print-address=1 makes dbus-daemon write its address as one line on its standard
        // output. If no full line comes within 20 s, readLine gives an empty address and the next
        // assertion stops the test.
        ASSERT_TRUE(bus.waitForStarted(10000)) << "dbus-daemon did not start";
        QDeadlineTimer deadline(20000);
        while (!bus.canReadLine() && !deadline.hasExpired()) bus.waitForReadyRead(200);
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon gave no address";

        // The thread must be running before the blocking call below, because the lambda runs on
        // that thread and the test thread waits for it to finish. That wait is also why the lambda
        // may capture `registered` by reference.
        watcherThread.start();
        watcher.moveToThread(&watcherThread);
        bool registered = false;
        QMetaObject::invokeMethod(
            &watcher,
            [&] {
                // A connection opened on the watcher's thread delivers incoming calls on that
                // thread, so the watcher can answer the item while the test thread is blocked in
                // client->call. The name must differ from the panel connection's name so that the
                // two get separate connections.
                QDBusConnection c = QDBusConnection::connectToBus(address, "quellor-test-watcher");
                registered = c.registerObject("/StatusNotifierWatcher", &watcher,
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
                             c.registerService("org.kde.StatusNotifierWatcher");
            },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(registered);
        // The panel side: every property read, layout fetch and click in this test goes through
        // this connection.
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "quellor-test-panel"));
        ASSERT_TRUE(client->isConnected());
    }
    // The program is stopped while the bus and watcher still run. The watcher's connection is
    // closed on its own thread, and the watcher is moved back so that it is destroyed on the test
    // thread after watcherThread has ended. The bus daemon is killed last.
    void TearDown() override {
        if (app.process().state() != QProcess::NotRunning) {
            EXPECT_EQ(app.stop(SIGTERM), 0);
        }
        client.reset();
        QDBusConnection::disconnectFromBus("quellor-test-panel");
        QThread* here = QThread::currentThread();
        QMetaObject::invokeMethod(
            &watcher,
            [this, here] {
                QDBusConnection::disconnectFromBus("quellor-test-watcher");
                watcher.moveToThread(here);  // only its own thread may hand it back
            },
            Qt::BlockingQueuedConnection);
        watcherThread.quit();
        watcherThread.wait();
        bus.kill();
        bus.waitForFinished(5000);
    }

    QVariant itemProperty(const QString& name) {
        // Properties.Get returns the value wrapped in a variant, which is unwrapped here. On an
        // error reply the argument list is empty and an invalid QVariant comes back.
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Properties", "Get");
        call << QString("org.kde.StatusNotifierItem") << name;
        const QDBusMessage reply = client->call(call, QDBus::Block, 10000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    MenuNode menu() {
        QDBusMessage call = QDBusMessage::createMethodCall(service, menuPath, "com.canonical.dbusmenu", "GetLayout");
        // Parent id 0 is the root; depth -1 and an empty name list ask for every level and every
        // property.
        call << 0 << -1 << QStringList();
        const QDBusMessage reply = client->call(call, QDBus::Block, 10000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // GetLayout replies with (revision, layout), so the layout is the second argument. With a
        // short reply an empty node is returned, and entry() then finds nothing.
        if (reply.arguments().size() < 2) return {};
        return readNode(reply.arguments().at(1).value<QDBusArgument>());
    }
    // Starts the program and finds its item on the bus.
    void startAndFindItem() {
        app.useDisplay(display.name());
        // Points the program at this test's private bus, which is the only place the fake watcher
        // exists.
        app.environment().insert("DBUS_SESSION_BUS_ADDRESS", address);
        app.start();
        ASSERT_TRUE(app.waitUntil([&] { return !watcher.items().isEmpty(); })) << app.output().toStdString();
        const QString registration = watcher.items().front();
        // A unique name contains no '/', so the first slash starts the path:
        // ":1.7/StatusNotifierItem" gives service ":1.7" and path "/StatusNotifierItem".
        const qsizetype slash = registration.indexOf('/');
        service = registration.left(slash);
        path = registration.mid(slash);
        menuPath = itemProperty("Menu").value<QDBusObjectPath>().path();
        ASSERT_FALSE(menuPath.isEmpty());
    }
    // What the panel sends when the user clicks entry `id` of the item's menu.
    void clickEntry(int id) {
        QDBusMessage click = QDBusMessage::createMethodCall(service, menuPath, "com.canonical.dbusmenu", "Event");
        // Event's arguments are the entry id, the event name, a variant of data and a uint
        // timestamp; here the data is 0 and the timestamp is 0.
        click << id << QString("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
        const QDBusMessage reply = client->call(click, QDBus::Block, 10000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    // Searches only the top level of the menu and returns the first entry with that exact label.
    std::optional<MenuNode> entry(const QString& label) {
        for (const MenuNode& n : menu().children)
            if (n.label() == label) return n;
        return std::nullopt;
    }

    // Declared first so Xvfb is up before SetUp runs. Members are destroyed in reverse order, so
    // the watcher goes before its thread and the display goes last.
    XvfbDisplay display;
    QProcess bus;
    QString address;
    QThread watcherThread;
    FakeWatcher watcher;
    std::unique_ptr<QDBusConnection> client;
    QuellorProcess app;
    // Filled in by startAndFindItem; the item's calls are addressed to these.
    QString service, path, menuPath;
};

TEST_F(TrayTest, TheItemRegistersWithThePanelAndItsMenuStopsARecording) {
    const QString pin = "246810";
    const quint16 port = QuellorProcess::freeUdpPort();
    // The program is started with OSC enabled on a free UDP port and with this PIN, so that the
    // companion's message below is accepted.
    app.seedDefaults({{"companionPairingPIN", pin}, {"oscEnabled", true}, {"oscPort", port}});
    ASSERT_NO_FATAL_FAILURE(startAndFindItem());
    EXPECT_EQ(itemProperty("Status").toString(), "Active");

    std::optional<MenuNode> stop = entry("Stop Recording");
    ASSERT_TRUE(stop) << "menu: " << menu().children.size() << " entries";
    EXPECT_FALSE(stop->enabled()) << "nothing records yet";
    ASSERT_TRUE(entry("Show Quellor"));

    ASSERT_TRUE(app.waitForLog(QString("OSC Listener ready on port %1").arg(port))) << app.output().toStdString();
    // Sent only after the listener logs that it is ready, so the datagram is not lost on a port
    // that nothing reads yet.
    QProcess::execute("oscsend", {"127.0.0.1", QString::number(port), "/a/" + pin + "/record", "f", "1"});
    ASSERT_TRUE(app.waitForLog("Recording to ")) << app.output().toStdString();
    // The menu updates after the recording starts, so the layout is fetched again on each poll
    // until the entry is enabled.
    ASSERT_TRUE(app.waitUntil([&] {
        const auto s = entry("Stop Recording");
        return s && s->enabled();
    })) << "the stop command is offered while recording";
    std::optional<MenuNode> elapsed;
    for (const MenuNode& n : menu().children)
        if (n.label().startsWith(QString::fromUtf8("Recording — "))) elapsed = n;
    ASSERT_TRUE(elapsed);
    EXPECT_TRUE(elapsed->visible());

    // Uses the id from a fresh layout.
    clickEntry(entry("Stop Recording")->id);
    EXPECT_TRUE(app.waitForLog("MixRecorder info: Recording closed")) << app.output().toStdString();
}

TEST_F(TrayTest, ShowQuellorAndAClickOnTheIconRestoreRaiseAndFocusTheMinimisedWindow) {
    // Without a window manager no window can be minimised, raised or activated, so this test
    // starts openbox.
    ASSERT_TRUE(display.startWindowManager()) << display.failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(startAndFindItem());
    // Two windows share the title "Quellor"; their width tells them apart. The narrow one is found
    // first, Escape is sent to it, and then the wide one (840 px or more) is waited for.
    auto screen = display.waitForWindow(app.pid(), "Quellor", [](const QRect& r) { return r.width() < 600; });
    ASSERT_TRUE(screen) << app.output().toStdString();
    ASSERT_TRUE(display.key(*screen, "Escape"));  // in with the current setup
    auto window = display.waitForWindow(app.pid(), "Quellor", [](const QRect& r) { return r.width() >= 840; });
    ASSERT_TRUE(window) << app.output().toStdString();

    enum class Way { ShowQuellor, IconClick };
    for (Way way : {Way::ShowQuellor, Way::IconClick}) {
        // Labels failures with 0 for the menu path and 1 for the icon click.
        SCOPED_TRACE(int(way));
        ASSERT_TRUE(display.minimise(*window));
        if (way == Way::ShowQuellor) {
            clickEntry(entry("Show Quellor")->id);
        } else {
            QDBusMessage activate = QDBusMessage::createMethodCall(service, path, "org.kde.StatusNotifierItem", "Activate");
            // Activate takes x and y screen coordinates.
            activate << 0 << 0;
            const QDBusMessage reply = client->call(activate, QDBus::Block, 10000);
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        }
        EXPECT_TRUE(display.waitUntil([&] { return !display.isMinimised(*window); })) << app.output().toStdString();
        // _NET_CLIENT_LIST_STACKING runs bottom to top, so its last element is the topmost client.
        // An empty list gives an empty string, which never equals the window.
        EXPECT_TRUE(display.waitUntil([&] { return display.clientStacking().value(display.clientStacking().size() - 1) == *window; }));
        EXPECT_TRUE(display.waitUntil([&] { return display.activeWindow() == *window; }));
    }
}

}  // namespace
}  // namespace quellor::test

#include "TrayTest.moc"
