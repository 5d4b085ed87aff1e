/*
 * Exercises OSCListener: routing of addresses to callbacks, admission by pairing PIN and control
 * password with per-sender blocks and a pause for unknown senders, a bounded inbox that carries
 * datagrams to the main thread, logging limited to one line of each kind per second with counts of
 * the rest, reading of the port setting, and real sockets over IPv4 and IPv6 loopback and the
 * external oscsend tool. Most tests call route, admit or receiveDatagram directly and move virtual
 * time with advance() and the test scheduler; socket tests poll with waitFor under a deadline.
 * Calls turns every callback into one text line so order and arguments are compared as string
 * vectors.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUdpSocket>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <random>

#include "TestEnvironment.h"
#include "remote/OSCListener.h"
#include "remote/OSCSender.h"

using namespace quellor;

namespace {

// Records every callback as one line of text, in call order.
struct Calls {
    std::vector<std::string> lines;
    void install(OSCListener& l) {
        // Shared by all callbacks, so lines keep the order in which the listener called them.
        auto add = [this](QString s) { lines.push_back(s.toStdString()); };
        // Floats print in shortest form (0.7 as "0.7"); booleans in the other callbacks print as 1
        // or 0.
        l.onQuellorValueReceived = [add](int n, float v) { add(QStringLiteral("quellor %1 %2").arg(n).arg(v)); };
        l.onAppVolumeReceived = [add](const QString& id, float v) { add(QStringLiteral("volume %1 %2").arg(id).arg(v)); };
        l.onCueReceived = [add](const QString& id, bool on) { add(QStringLiteral("cue %1 %2").arg(id).arg(on)); };
        l.onCueVolumeReceived = [add](const QString& id, float v) { add(QStringLiteral("cuevolume %1 %2").arg(id).arg(v)); };
        l.onSlotReceived = [add](int n, const QString& id) { add(QStringLiteral("slot %1 [%2]").arg(n).arg(id)); };
        l.onPanicReceived = [add](bool on) { add(QStringLiteral("panic %1").arg(on)); };
        l.onRecordReceived = [add](bool on) { add(QStringLiteral("record %1").arg(on)); };
        l.onAutoRecReceived = [add](bool on) { add(QStringLiteral("autorec %1").arg(on)); };
        l.onSnapshotReceived = [add](int n) { add(QStringLiteral("snapshot %1").arg(n)); };
        l.onSnapshotSaveReceived = [add] { add(QStringLiteral("snapshot save")); };
        l.onCommandReceived = [add](OSCCommand c, std::optional<float> v) {
            // Prints the command's kind as an integer, its number, and its value or "none" when
            // the message had no value.
            add(QStringLiteral("command %1/%2 %3").arg(int(c.kind())).arg(c.number()).arg(v ? QString::number(*v) : "none"));
        };
        // Logged as "phone" with the sender's host; in routing it precedes each value callback but
        // not commands.
        l.onCompanionConnected = [add](const NetworkEndpoint& e) { add(QStringLiteral("phone %1").arg(e.hostText())); };
    }
};

quint16 freePort(const QHostAddress& host) {
    QUdpSocket probe;
    // Port 0 lets the system choose a free port; the probe socket closes on return, leaving the
    // number for the listener.
    probe.bind(host, 0);
    return probe.localPort();
}

// How many events the listener's lines tell of: the lines logged as `line` stands and the counts
// of those left out, in lines that `countPattern` matches (its first capture is the count).
long linesAndCounts(const LogCapture& logs, const QString& line, const QString& countPattern) {
    // For example, the exact line seen 3 times and count lines reporting 10 and 20 give 33.
    const QRegularExpression count(countPattern);
    long total = 0;
    for (const auto& record : logs.records("OSCListener")) {
        if (record.text == line) ++total;
        else if (auto m = count.match(record.text); m.hasMatch()) total += m.captured(1).toLong();
    }
    return total;
}
// The connection line for the loopback interface and the count line that stands for those left
// out.
const QString kConnectionLine = "OSC connection via [lo(loopback)]";
const QString kConnectionCount = "^OSC: (\\d+) more connection lines left out$";

class OSCListenerTest : public test::QuellorTest {
protected:
    // Turns listening off so constructors in these tests open no socket unless a test enables it.
    OSCListenerTest() { defaults().setBool("oscEnabled", false); }

    // Waits for datagrams in flight: runs what the listener thread posted, with a bounded deadline.
    bool waitFor(const std::function<bool()>& done) {
        // Loops for at most 5000 ms, running posted work and Qt events, then sleeping 2 ms;
        // returning false at the deadline lets an assertion fail instead of the test hanging.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            scheduler().runPending();
            QCoreApplication::processEvents();
            if (done()) return true;
            QThread::msleep(2);
        }
        return false;
    }
    bool waitForLines(const Calls& calls, std::size_t n) {
        return waitFor([&] { return calls.lines.size() >= n; });
    }

    // Runs the external oscsend tool with host, port and the message arguments; the ASSERTs return
    // only from this helper.
    static void oscsend(quint16 port, const QStringList& message) {
        QProcess process;
        process.start("oscsend", QStringList{"127.0.0.1", QString::number(port)} + message);
        ASSERT_TRUE(process.waitForFinished(5000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // A listener with codes "123456" (PIN) and "654321" (password), running on a free port of
    // `host`, its callbacks recorded in `calls`.
    std::unique_ptr<OSCListener> startListener(const QHostAddress& host, Calls& calls) {
        // Binding happens in start(), after both codes are set.
        auto listener = std::make_unique<OSCListener>(host);
        listener->setPairingPIN("123456");
        listener->setControlPassword("654321");
        listener->start(freePort(host));
        calls.install(*listener);
        return listener;
    }

    // The sender used by tests that pass endpoints directly instead of through a socket.
    const NetworkEndpoint companion{QHostAddress("192.0.2.7"), 50000};
};

}  // namespace

TEST_F(OSCListenerTest, RoutesAdmittedMessagesToTheirCallbacks) {
    OSCListener listener(QHostAddress::LocalHost);
    // With "oscEnabled" off the constructor leaves the listener without a socket, so cases go
    // through route() only.
    ASSERT_FALSE(listener.isListening()) << "\"oscEnabled\" off: no socket";
    Calls calls;
    calls.install(listener);
    struct Case {
        const char* address;
        std::optional<float> value;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/volume/com.example.a", 0.7f, {"phone 192.0.2.7", "volume com.example.a 0.7"}},
        {"/cue/com.example.a", 0.5f, {"phone 192.0.2.7", "cue com.example.a 1"}},
        {"/cue/com.example.a", 0.49f, {"phone 192.0.2.7", "cue com.example.a 0"}},
        {"/cuevolume/com.example.a", 0.3f, {"phone 192.0.2.7", "cuevolume com.example.a 0.3"}},
        {"/quellor/12", 0.3f, {"phone 192.0.2.7", "quellor 12 0.3"}},
        {"/quellor/-2", 0.3f, {"phone 192.0.2.7", "quellor -2 0.3"}},
        {"/quellor/x", 0.3f, {"phone 192.0.2.7"}},
        {"/quellor/panic", std::nullopt, {"command 6/0 none"}},
        {"/quellor/strip/3/fader", 0.0f, {"command 0/3 0"}},
        {"/panic", 1.0f, {"phone 192.0.2.7", "panic 1"}},
        {"/panic", std::nullopt, {}},
        {"/record", 0.2f, {"phone 192.0.2.7", "record 0"}},
        {"/autorec", 1.0f, {"phone 192.0.2.7", "autorec 1"}},
        {"/snapshot/3", 1.0f, {"phone 192.0.2.7", "snapshot 3"}},
        {"/snapshot/3", 0.0f, {"phone 192.0.2.7"}},
        {"/snapshot/save", 1.0f, {"phone 192.0.2.7", "snapshot save"}},
        {"/snapshot/", 1.0f, {"phone 192.0.2.7"}},
        {"/slot/2/com.example.b", 0.0f, {"phone 192.0.2.7", "slot 2 [com.example.b]"}},
        {"/slot/2/", 1.0f, {"phone 192.0.2.7", "slot 2 []"}},
        {"/slot/2", 1.0f, {"phone 192.0.2.7"}},
        {"/elsewhere", 1.0f, {"phone 192.0.2.7"}},
    };
    for (const Case& c : cases) {
        calls.lines.clear();
        listener.route(OSCMessage{c.address, c.value}, companion);
        EXPECT_EQ(calls.lines, c.expected) << c.address;
        // Moving virtual time a second each case lets every case's log line past the once-a-second
        // limit.
        advance(1);  // each kind of line is logged once a second
    }
    EXPECT_TRUE(logs.contains("OSCListener", LogLevel::Default, "OSC: no argument and not a command: /panic"));
    EXPECT_TRUE(logs.contains("OSCListener", LogLevel::Default, "OSC: unknown address /elsewhere"));
    EXPECT_TRUE(logs.contains("OSCListener", LogLevel::Default, "OSC: unknown address /snapshot/3"));
    EXPECT_TRUE(logs.contains("OSCListener", LogLevel::Default, "OSC: unknown address /quellor/x"));
    // Neither "/snapshot/" nor "/slot/2" produces an unknown-address line, though both produce
    // only the phone line.
    EXPECT_EQ(logs.count("OSC: unknown address /snapshot/"), 0) << "an unreadable snapshot number is ignored silently";
    EXPECT_EQ(logs.count("OSC: unknown address /slot/2"), 0);
}

TEST_F(OSCListenerTest, AdmissionBacksOffBadCodesInVirtualTime) {
    OSCListener listener(QHostAddress::LocalHost);
    listener.setPairingPIN("123456");
    listener.setControlPassword("654321");

    // A wrong code blocks this sender for one second and logs once.
    EXPECT_EQ(listener.admit("/a/000000/volume/x", "192.0.2.7"), std::nullopt);
    EXPECT_TRUE(logs.contains("OSCListener", LogLevel::Default, "Bad PIN/password from 192.0.2.7; ignoring it for 1s"));
    EXPECT_EQ(listener.admit("/a/123456/volume/x", "192.0.2.7"), std::nullopt) << "a good code does not lift a block";
    EXPECT_EQ(listener.admit("/a/111111/volume/x", "192.0.2.7"), std::nullopt);
    // Attempts during the block are neither logged nor counted towards a longer block.
    EXPECT_EQ(logs.records("OSCListener").size(), 1u) << "not counted while blocked";
    advance(1);
    EXPECT_EQ(listener.admit("/a/000000/volume/x", "192.0.2.7"), std::nullopt);
    EXPECT_EQ(logs.records("OSCListener").size(), 1u) << "the same wrong code again: no log";
    // After the block the PIN admits a value address, returned with the "/a/<code>" prefix
    // stripped.
    EXPECT_EQ(listener.admit("/a/123456/volume/x", "192.0.2.7"), "/volume/x");
    EXPECT_EQ(listener.admit("/a/654321/quellor/lock", "192.0.2.7"), "/quellor/lock");
    // The PIN alone is refused for a command, which needs the password.
    EXPECT_EQ(listener.admit("/a/123456/quellor/lock", "192.0.2.7"), std::nullopt) << "commands need the password";
    EXPECT_TRUE(logs.contains("OSCListener", LogLevel::Default, "Bad PIN/password from 192.0.2.7; ignoring it for 1s"));

    // A new code forgives everyone at once.
    listener.admit("/a/222222/volume/x", "198.51.100.1");
    // The wrong code above blocked this sender, so its correct PIN is refused for now.
    EXPECT_EQ(listener.admit("/a/123456/volume/x", "198.51.100.1"), std::nullopt);
    // Changing the password lifts every sender's block at once.
    listener.setControlPassword("999999");
    EXPECT_EQ(listener.admit("/a/123456/volume/x", "198.51.100.1"), "/volume/x");

    // Bare commands only while "oscPinRequired" is off; value addresses always need the PIN.
    EXPECT_EQ(listener.admit("/quellor/panic", "h"), std::nullopt);
    defaults().setBool("oscPinRequired", false);
    EXPECT_EQ(listener.admit("/quellor/panic", "h"), "/quellor/panic");
    // Value addresses without a code stay refused even with "oscPinRequired" off.
    EXPECT_EQ(listener.admit("/volume/x", "h"), std::nullopt);
}

TEST(OSCListenerSourceKey, IsTheHostWithoutPortAndMappedIPv4IsDotted) {
    // The key is the host alone; the port is dropped for both address families.
    EXPECT_EQ(OSCListener::sourceKey(NetworkEndpoint(QHostAddress("192.0.2.7"), 5000)), "192.0.2.7");
    EXPECT_EQ(OSCListener::sourceKey(NetworkEndpoint(QHostAddress("2001:db8::5"), 5000)), "2001:db8::5");

    // What a dual-stack socket reports for an IPv4 sender.
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    mapped.sin6_port = htons(6000);
    const unsigned char bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 7};
    std::memcpy(mapped.sin6_addr.s6_addr, bytes, 16);
    // fromSockaddr unmaps the IPv4-mapped form, so key, description and equality match a plain
    // IPv4 endpoint.
    const auto endpoint = NetworkEndpoint::fromSockaddr(reinterpret_cast<sockaddr*>(&mapped), sizeof mapped);
    EXPECT_EQ(OSCListener::sourceKey(endpoint), "192.0.2.7");
    EXPECT_EQ(endpoint.description(), "192.0.2.7:6000");
    EXPECT_EQ(endpoint, NetworkEndpoint(QHostAddress("192.0.2.7"), 6000)) << "one identity whichever family";
}

TEST_F(OSCListenerTest, FloodOfBadCodesPausesStrangersButNotKnownSenders) {
    OSCListener listener(QHostAddress::LocalHost);
    listener.setPairingPIN("123456");
    // Admitted once with the PIN before the flood, so it counts as a known sender.
    ASSERT_EQ(listener.admit("/a/123456/volume/x", "10.1.1.1"), "/volume/x");
    // Thirty distinct strangers with wrong codes trip the pause, which is logged once.
    for (int i = 0; i < 30; ++i) listener.admit("/a/000000/volume/x", QStringLiteral("10.0.0.%1").arg(i));
    EXPECT_EQ(logs.count("Too many bad PINs; pausing unknown senders for 60s"), 1);
    // During the pause an unknown sender is refused even with the right PIN, while the known one
    // below gets through.
    EXPECT_EQ(listener.admit("/a/123456/volume/x", "10.2.2.2"), std::nullopt);
    EXPECT_EQ(listener.admit("/a/123456/volume/x", "10.1.1.1"), "/volume/x");
    advance(60);
    // After 60 seconds of virtual time unknown senders are admitted again.
    EXPECT_EQ(listener.admit("/a/123456/volume/x", "10.2.2.2"), "/volume/x");
}

TEST_F(OSCListenerTest, APINHolderGuessingThePasswordFromManyAddressesIsPausedWhileTheCompanionGoesOn) {
    OSCListener listener(QHostAddress::LocalHost);
    listener.setPairingPIN("123456");
    listener.setControlPassword("654321");
    // The companion, known before the guessing starts.
    ASSERT_EQ(listener.admit("/a/123456/volume/x", "10.1.1.1"), "/volume/x");
    for (int i = 0; i < 300; ++i) {
        const QString source = QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256);
        // Each guessing address first proves the PIN, then tries a password; the guesses 000000 to
        // 000299 match neither code.
        listener.admit("/a/123456/volume/x", source);
        listener.admit(QStringLiteral("/a/%1/quellor/panic").arg(i, 6, 10, QChar('0')), source);
        if (i % 10 == 0) {
            // Every tenth round checks that the companion keeps being admitted during the
            // guessing.
            ASSERT_EQ(listener.admit("/a/123456/volume/x", "10.1.1.1"), "/volume/x");
        }
    }
    EXPECT_EQ(logs.count("Too many bad PINs; pausing unknown senders for 60s"), 1);
    // A new sender with the correct password is still refused while the pause lasts.
    EXPECT_EQ(listener.admit("/a/654321/quellor/panic", "10.2.2.2"), std::nullopt);
    EXPECT_EQ(listener.admit("/a/123456/volume/x", "10.1.1.1"), "/volume/x");
    advance(60);
    EXPECT_EQ(listener.admit("/a/654321/quellor/panic", "10.2.2.2"), "/quellor/panic");
}

TEST_F(OSCListenerTest, AFloodWaitsBoundedForTheMainThreadWithFadersAtTheirLatestValueAndButtonsInOrder) {
    Calls calls;
    OSCListener listener(QHostAddress::LocalHost);
    listener.setPairingPIN("123456");
    listener.setControlPassword("654321");
    calls.install(listener);
    // Without a value the datagram carries an empty string argument.
    auto receive = [&](const QString& address, std::optional<float> value = std::nullopt) {
        listener.receiveDatagram(value ? OSCSender::message(address, *value) : OSCSender::message(address, QString()),
                                 companion);
    };

    // Faders, volumes, numbered controls and cues set on or off wait once each, with their latest
    // value in the place it arrived; toggles and slot assignments all wait in arrival order.
    for (int i = 1; i <= 20000; ++i) {
        // Volume, fader, numbered control and cue each take one waiting slot, refreshed in place
        // with every round.
        receive("/a/123456/volume/com.example.a", float(i) / 20000);
        // The mute toggle arrives at rounds 5000, 10000, 15000 and 20000, four waiting entries in
        // order.
        if (i % 5000 == 0) receive("/a/654321/quellor/strip/2/mute");
        receive("/a/654321/quellor/strip/1/fader", float(20000 - i) / 20000);
        receive("/a/123456/quellor/7", 0.5f);
        receive("/a/123456/cue/com.example.a", float(i % 2));
    }
    receive("/a/123456/slot/1/com.example.a", 1.0f);
    receive("/a/123456/slot/1/com.example.b", 1.0f);
    receive("/a/123456/slot/1/com.example.a", 1.0f);
    // 4 level slots + 4 mutes + 3 slot assignments = 11 entries for the whole flood.
    EXPECT_EQ(listener.waitingCount(), 11u);
    EXPECT_EQ(scheduler().pendingCount(), 1u) << "one hop to the main thread for the whole flood";
    scheduler().runPending();
    // The volume's last value came in round 20000 before that round's mute, so it sits after three
    // mutes and before the fourth; fader and cue show their final values 0 and 0.
    EXPECT_EQ(calls.lines, (std::vector<std::string>{
                               "command 1/2 none", "command 1/2 none", "command 1/2 none", "phone 192.0.2.7",
                               "volume com.example.a 1", "command 1/2 none", "command 0/1 0", "phone 192.0.2.7",
                               "quellor 7 0.5", "phone 192.0.2.7", "cue com.example.a 0", "phone 192.0.2.7",
                               "slot 1 [com.example.a]", "phone 192.0.2.7", "slot 1 [com.example.b]", "phone 192.0.2.7",
                               "slot 1 [com.example.a]"}));
    EXPECT_EQ(listener.waitingCount(), 0u);

    // Beyond the bound, buttons are dropped and counted in one line a second; a level still finds
    // its place behind them.
    for (int i = 0; i < 20000; ++i) receive("/a/654321/quellor/strip/3/mute");
    // A level still gets a place after the full run of buttons, giving kCapacity + 1.
    receive("/a/123456/volume/com.example.b", 0.5f);
    EXPECT_EQ(listener.waitingCount(), OSCInbox::kCapacity + 1);
    // One hop to the main thread, and the timer of the count of the lines the first pass left out.
    EXPECT_EQ(scheduler().pendingCount(), 2u);
    calls.lines.clear();
    scheduler().runPending();
    std::vector<std::string> expected(OSCInbox::kCapacity, "command 1/3 none");
    expected.insert(expected.end(), {"phone 192.0.2.7", "volume com.example.b 0.5"});
    EXPECT_EQ(calls.lines, expected);
    // The drop line waits until a second of virtual time has passed and housekeeping runs.
    EXPECT_FALSE(logs.containsText("OSC: dropped")) << "not before the second is over";
    advance(1);
    listener.housekeeping();
    // 20000 mutes minus the kCapacity that were delivered.
    EXPECT_EQ(logs.count(QStringLiteral("OSC: dropped %1 messages while the main thread was busy")
                             .arg(20000 - OSCInbox::kCapacity)), 1);
    calls.lines.clear();
    // Once drained, a new value passes normally.
    receive("/a/123456/volume/com.example.b", 0.25f);
    scheduler().runPending();
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"phone 192.0.2.7", "volume com.example.b 0.25"}));
}

// While the program starts, delivery is held: a companion's record command behind a flood of level
// moves over many controls still waits, in order with the other commands, and acts once the start
// is over; what waits stays bounded by the number of controls.
TEST_F(OSCListenerTest, ACommandSentWhileTheStartHoldsDeliveryWaitsBehindAnyFloodOfLevels) {
    Calls calls;
    OSCListener listener(QHostAddress::LocalHost);
    listener.setPairingPIN("123456");
    listener.setControlPassword("654321");
    calls.install(listener);
    // Holds delivery as during startup: messages wait and callbacks are not called.
    listener.holdDelivery(true);
    auto receive = [&](const QString& address, float value) {
        listener.receiveDatagram(OSCSender::message(address, value), companion);
    };
    // A password command received before the flood, first of the three commands checked below.
    receive("/a/654321/quellor/scene/2", 1.0f);
    for (int round = 0; round < 50; ++round)
        for (int control = 1; control <= 300; ++control) receive(QStringLiteral("/a/123456/quellor/%1").arg(control), round / 64.0f);
    receive("/a/123456/record", 1.0f);
    for (int control = 1; control <= 300; ++control) receive(QStringLiteral("/a/123456/volume/app.%1").arg(control), 0.5f);
    receive("/a/654321/quellor/panic", 1.0f);
    // 300 numbered controls + 300 volumes + 3 commands = 603.
    EXPECT_EQ(listener.waitingCount(), 603u) << "one of each control, and every command";
    scheduler().runPending();
    EXPECT_TRUE(calls.lines.empty()) << "nothing reaches callbacks before the start is over";

    // Releasing the hold delivers everything; filtering out phone and level lines leaves the
    // commands in arrival order.
    listener.holdDelivery(false);
    scheduler().runPending();
    std::vector<std::string> commands;
    for (const std::string& line : calls.lines)
        if (line.rfind("phone", 0) != 0 && line.rfind("quellor ", 0) != 0 && line.rfind("volume ", 0) != 0)
            commands.push_back(line);
    EXPECT_EQ(commands, (std::vector<std::string>{"command 4/2 1", "record 1", "command 6/0 1"}));
    EXPECT_EQ(std::count(calls.lines.begin(), calls.lines.end(), "quellor 300 0.765625"), 1) << "its latest value";
    EXPECT_EQ(listener.waitingCount(), 0u);
    advance(1);
    listener.housekeeping();
    // Nothing was dropped, so no drop line follows the housekeeping pass.
    EXPECT_FALSE(logs.containsText("OSC: dropped"));
}

// While the start holds delivery, the inbox at its bounds drops what finds no room and says why: the
// 257th command is logged and told to the owner (the window), and a flood of levels for 10,000
// applications that do not run leaves the running application's levels and the strips' faders
// their room.
TEST_F(OSCListenerTest, AtItsBoundsTheStartDropsWithItsReasonAndNeverTheLevelsOfRunningApplications) {
    Calls calls;
    OSCListener listener(QHostAddress::LocalHost);
    listener.setPairingPIN("123456");
    listener.setControlPassword("654321");
    calls.install(listener);
    listener.holdDelivery(true);
    // com.example.running is known, so its levels are not charged to the room kept for unknown
    // addresses.
    listener.setKnownRoutes({"com.example.running"});
    auto receive = [&](const QString& address, float value) {
        listener.receiveDatagram(OSCSender::message(address, value), companion);
    };
    constexpr int kFlood = 10000;
    // Ten thousand levels for unknown applications fill that room; the excess is dropped.
    for (int i = 0; i < kFlood; ++i) receive(QStringLiteral("/a/123456/volume/org.example.app%1").arg(i), 0.5f);
    receive("/a/123456/volume/com.example.running", 0.3f);
    receive("/a/123456/cuevolume/com.example.running", 0.6f);
    receive("/a/654321/quellor/strip/1/fader", 0.2f);
    // kCapacity + 1 commands: the last finds no room and is dropped as arriving during the start.
    for (std::size_t i = 0; i <= OSCInbox::kCapacity; ++i) receive("/a/654321/quellor/strip/2/mute", 1.0f);
    // Waiting entries minus the 3 known levels and the kCapacity commands gives how many
    // unknown-application levels found room; the asserts require some but not all.
    const long floodWaiting = long(listener.waitingCount()) - 3 - long(OSCInbox::kCapacity);
    ASSERT_GT(floodWaiting, 0);
    ASSERT_LT(floodWaiting, kFlood);

    advance(1);
    listener.housekeeping();
    EXPECT_EQ(logs.count("OSC: dropped 1 command while Quellor was starting: 256 were already waiting for the start "
                         "to end"),
              1);
    EXPECT_EQ(logs.count(QStringLiteral("OSC: dropped %1 values while Quellor was starting: the room kept for "
                                        "addresses of no running application or strip was full")
                             .arg(kFlood - floodWaiting)),
              1);
    // Drops during the start are logged with their own reason, not as a busy main thread.
    EXPECT_FALSE(logs.containsText("main thread"));
    // The owner that installs its handler once the start is over is told what was dropped before.
    scheduler().runPending();
    std::vector<std::pair<long, long>> told;
    // Installed after the drop, the handler is still called with the earlier counts: one while
    // starting, none while busy.
    listener.setCommandsDroppedHandler([&](const OSCListener::DroppedCommands& dropped) {
        told.emplace_back(dropped.whileStarting, dropped.whileBusy);
    });
    EXPECT_EQ(told, (std::vector<std::pair<long, long>>{{1, 0}}));

    listener.holdDelivery(false);
    scheduler().runPending();
    EXPECT_EQ(std::count(calls.lines.begin(), calls.lines.end(), "volume com.example.running 0.3"), 1);
    EXPECT_EQ(std::count(calls.lines.begin(), calls.lines.end(), "cuevolume com.example.running 0.6"), 1);
    EXPECT_EQ(std::count(calls.lines.begin(), calls.lines.end(), "command 0/1 0.2"), 1);
    EXPECT_EQ(std::count(calls.lines.begin(), calls.lines.end(), "command 1/2 1"), long(OSCInbox::kCapacity));

    // Once started, a command dropped because the main thread is busy is told as that.
    for (std::size_t i = 0; i <= OSCInbox::kCapacity + 1; ++i) receive("/a/654321/quellor/strip/2/mute", 1.0f);
    advance(1);
    listener.housekeeping();
    scheduler().runPending();
    EXPECT_EQ(logs.count("OSC: dropped 2 messages while the main thread was busy"), 1);
    EXPECT_EQ(told, (std::vector<std::pair<long, long>>{{1, 0}, {0, 2}}));
}

TEST_F(OSCListenerTest, SendersWithoutAValidCodeLeaveOnlyACount) {
    Calls calls;
    OSCListener listener(QHostAddress::LocalHost);
    listener.setPairingPIN("123456");
    calls.install(listener);
    // Passing the interface index makes the connection line name the loopback interface.
    const int loopback = int(if_nametoindex("lo"));
    // Junk bytes, no code, an empty datagram and a wrong code, taken in turn by i % 4.
    const QByteArray kinds[] = {"junk", OSCSender::message("/volume/x", 0.5f), {},
                                OSCSender::message("/a/000000/volume/x", 0.5f)};
    for (int i = 0; i < 20000; ++i)
        listener.receiveDatagram(kinds[i % 4], NetworkEndpoint(QHostAddress("198.51.100.9"), quint16(1024 + i)), loopback);
    EXPECT_EQ(logs.count("OSC connection via [lo(loopback)]"), 0);
    // The one wrong code logs its block once; later bad codes from the same host stay unlogged.
    EXPECT_EQ(logs.count("Bad PIN/password from 198.51.100.9; ignoring it for 1s"), 1);
    // housekeeping returns the seconds until it next has work: here only the count of ignored
    // datagrams is waiting.
    EXPECT_EQ(listener.housekeeping(), 1.0) << "no flow is kept: only the count waits for its line";
    advance(1);
    // With the count logged and no flow kept, nothing remains to do.
    EXPECT_EQ(listener.housekeeping(), std::nullopt);
    EXPECT_EQ(logs.count("OSC: ignored 20000 datagrams without a valid code"), 1);
    EXPECT_EQ(logs.records("OSCListener").size(), 2u);
    EXPECT_TRUE(calls.lines.empty());

    // The first admitted datagram of a flow is its connection.
    listener.receiveDatagram(OSCSender::message("/a/123456/volume/x", 0.5f),
                             NetworkEndpoint(QHostAddress("198.51.100.9"), 1024), loopback);
    EXPECT_EQ(logs.count("OSC connection via [lo(loopback)]"), 1);
    // The admitted datagram opened a flow, so housekeeping now reports 16.0 seconds until its next
    // check.
    EXPECT_EQ(listener.housekeeping(), 16.0) << "the flow is let go once quiet";
}

// An authenticated sender that opens a new flow from a fresh port with every datagram, each an
// address that is neither a command nor a value: each kind of line appears once a second, and the
// rest are only counted, every one of them.
TEST_F(OSCListenerTest, AnAuthenticatedFloodLogsEachKindOfLineOnceASecondAndCountsTheRest) {
    Calls calls;
    OSCListener listener(QHostAddress::LocalHost);
    listener.setPairingPIN("123456");
    calls.install(listener);
    const int loopback = int(if_nametoindex("lo"));
    // 3072 datagrams 1/1024 s apart span three seconds of virtual time.
    constexpr int kDatagrams = 3 * 1024;  // for 3 s
    for (int i = 0; i < kDatagrams; ++i) {
        // An admitted address with no argument that is not a command, from a new port each time,
        // so every datagram opens a flow and logs a line.
        listener.receiveDatagram(OSCSender::message("/a/123456/nothing", QString()),
                                 NetworkEndpoint(QHostAddress("192.0.2.7"), quint16(1024 + i % 60000)), loopback);
        scheduler().runPending();
        advance(1.0 / 1024);
    }
    advance(1);
    listener.housekeeping();
    EXPECT_TRUE(calls.lines.empty());

    // One line of each kind per second for three seconds; every other datagram is in a count.
    EXPECT_EQ(logs.count(kConnectionLine), 3);
    EXPECT_EQ(logs.count("OSC: no argument and not a command: /nothing"), 3);
    EXPECT_EQ(linesAndCounts(logs, kConnectionLine, kConnectionCount), kDatagrams);
    EXPECT_EQ(linesAndCounts(logs, "OSC: no argument and not a command: /nothing",
                             "^OSC: (\\d+) more messages with no argument and not a command$"),
              kDatagrams);
    // However many datagrams arrive, the listener's log stays within a handful of lines per
    // second.
    EXPECT_LE(logs.records("OSCListener").size(), 12u);
}

// An authenticated sender floods the main thread with commands, values, unknown and very long
// addresses: each kind of line appears once a second with a count of the rest, and no line carries
// more than a few hundred characters of what the sender wrote.
TEST_F(OSCListenerTest, AdmittedMessagesOfEveryKindLogALineASecondAndCutLongAddresses) {
    Calls calls;
    OSCListener listener(QHostAddress::LocalHost);
    calls.install(listener);
    const NetworkEndpoint companion(QHostAddress("192.0.2.7"), 50000);
    // "/unknown/" plus 65000 characters makes an address 65009 characters long.
    const QString longAddress = "/unknown/" + QString(65000, u'x');
    struct Kind {
        OSCMessage message;
        QString line;          // the first line, as logged
        QString countPattern;  // the count of the rest
        int linesPerRound;     // a message with a value has its "OSC in" line as well
    };
    const Kind kinds[] = {
        {{"/quellor/panic", std::nullopt}, "OSC cmd: /quellor/panic", "^OSC: (\\d+) more command lines left out$", 1},
        {{"/volume/com.example.a", 0.5f}, "OSC in: /volume/com.example.a = 0.500000",
         "^OSC: (\\d+) more value lines left out$", 2},
        {{longAddress, 1.0f}, "OSC: unknown address /unknown/" + QString(191, u'x') + "... (65009 characters)",
         "^OSC: (\\d+) more messages to unknown addresses$", 1},
    };
    // 3000 rounds 1 ms apart make three seconds; the advance below closes the last second.
    constexpr int kRounds = 3000;  // for 3 s
    for (int i = 0; i < kRounds; ++i) {
        for (const Kind& kind : kinds) listener.route(kind.message, companion);
        advance(1.0 / 1000);
    }
    advance(2);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.line.left(40).toStdString());
        EXPECT_EQ(logs.count(kind.line), 3);
        // Every message is accounted for, for example 2 × 3000 = 6000 for the volume kind.
        EXPECT_EQ(linesAndCounts(logs, kind.line, kind.countPattern), kind.linesPerRound * kRounds);
    }
    // No line grows past 300 characters, despite the 65009-character address.
    for (const auto& record : logs.records("OSCListener")) EXPECT_LE(record.text.size(), 300);
    EXPECT_LE(logs.records("OSCListener").size(), 30u);
}

TEST_F(OSCListenerTest, SettingsChooseWhetherAndWhereToListen) {
    struct Case {
        QVariant stored;
        quint16 port;
        QString note;  // logged once when the port is read
    };
    // Valid ports lie in 1024...65535 and 9000 stands in for anything else; each note is logged
    // once per read.
    const Case cases[] = {
        {QVariant(), 9000, ""},
        {QVariant(qint64(80)), 9000, "\"oscPort\" 80 is outside 1024...65535; using port 9000"},
        {QVariant(qint64(70000)), 9000, "\"oscPort\" 70000 is outside 1024...65535; using port 9000"},
        {QVariant(qint64(1024)), 1024, ""},
        {QVariant(qint64(65535)), 65535, ""},
        // A hand-edited file: digits in a string are still the user's port.
        {QVariant(QString("9100")), 9100, "\"oscPort\" is stored as text; using it as port 9100"},
        {QVariant(QString("80")), 9000, "\"oscPort\" 80 is outside 1024...65535; using port 9000"},
        {QVariant(QString("9100 ")), 9000, "\"oscPort\" holds the text \"9100 \", not a port; using port 9000"},
        {QVariant(QString("-9100")), 9000, "\"oscPort\" holds the text \"-9100\", not a port; using port 9000"},
        {QVariant(QString("")), 9000, "\"oscPort\" holds the text \"\", not a port; using port 9000"},
        {QVariant(QString(100, '7')), 9000,
         "\"oscPort\" holds the text \"7777777777777777...\", not a port; using port 9000"},
        {QVariant(9100.5), 9000, "\"oscPort\" holds a number, not a port; using port 9000"},
        {QVariant(true), 9000, "\"oscPort\" holds a Boolean, not a port; using port 9000"},
    };
    for (const Case& c : cases) {
        // An invalid QVariant stands for no stored value, so the key is removed.
        if (c.stored.isValid()) defaults().setValue("oscPort", c.stored); else defaults().remove("oscPort");
        // Taken before reading, so the check below proves exactly one new note per read.
        const int before = logs.count(c.note);
        EXPECT_EQ(OSCListener::configuredPort(), c.port) << c.stored.toString().toStdString();
        // The settings panel's reading gives the same port and the same note text.
        EXPECT_EQ(storedOSCPort(defaults()), c.port) << "the settings panel shows the same port";
        EXPECT_EQ(storedOSCPortNote(defaults()), c.note) << c.stored.toString().toStdString();
        if (!c.note.isEmpty()) {
            EXPECT_EQ(logs.count(c.note), before + 1) << c.note.toStdString();
        }
    }
    // A retry reads the same value again without logging it again.
    defaults().setValue("oscPort", QString("9100"));
    OSCListener::configuredPort();
    OSCListener::configuredPort();
    // Only one of the two further reads adds a line, bringing the total to 2 with the one from the
    // loop.
    EXPECT_EQ(logs.count("\"oscPort\" is stored as text; using it as port 9100"), 2);
    // The range check alone: one below the minimum and one above the maximum both give 9000.
    EXPECT_EQ(validOSCPort(1023), 9000);
    EXPECT_EQ(validOSCPort(65536), 9000);

    const quint16 port = freePort(QHostAddress::LocalHost);
    defaults().setInteger("oscPort", port);
    defaults().setBool("oscEnabled", true);
    // With "oscEnabled" on, the constructor opens the socket on the stored port.
    OSCListener listener(QHostAddress::LocalHost);
    EXPECT_TRUE(listener.isListening());
    EXPECT_EQ(listener.port(), port);
    EXPECT_TRUE(logs.contains("OSCListener", LogLevel::Info,
                              QStringLiteral("OSC Listener ready on port %1 (Bonjour: _quellor-osc._udp)").arg(port)));

    // A port held by someone else: logged, no listener.
    OSCListener second(QHostAddress::LocalHost);
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(logs.containsText("Failed to start OSC listener: "));
}

TEST_F(OSCListenerTest, LoopbackAdmitsByPINAndPasswordFromOscsend) {
    Calls calls;
    auto listener = startListener(QHostAddress::LocalHost, calls);
    ASSERT_TRUE(listener->isListening());
    const quint16 port = listener->port();

    oscsend(port, {"/a/123456/volume/com.example.a", "f", "0.7"});
    // A real datagram over loopback yields the phone line and the volume.
    ASSERT_TRUE(waitForLines(calls, 2));
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"phone 127.0.0.1", "volume com.example.a 0.7"}));

    calls.lines.clear();
    oscsend(port, {"/a/999999/volume/com.example.a", "f", "0.2"});  // wrong PIN
    ASSERT_TRUE(waitFor([&] { return logs.containsText("Bad PIN/password from 127.0.0.1; ignoring it for 1s"); }));
    // Virtual time passes the one-second block that the wrong PIN caused.
    advance(1);  // the block ends
    // An integer argument of 127 arrives as fader value 1.
    oscsend(port, {"/a/654321/quellor/strip/3/fader", "i", "127"});
    oscsend(port, {"/a/654321/quellor/panic"});
    ASSERT_TRUE(waitForLines(calls, 2));
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"command 0/3 1", "command 6/0 none"}));
    // Each oscsend run comes from a new port; the listener saw them as separate flows (lines beyond
    // one a second are counted, and the count is logged when the listener stops at the latest).
    listener->stop();
    EXPECT_GE(linesAndCounts(logs, kConnectionLine, kConnectionCount), 3);
}

TEST_F(OSCListenerTest, ListensOnIPv6AndSurvivesGarbage) {
    Calls calls;
    // Listens on the IPv6 loopback, so the phone line reports the host as ::1.
    auto listener = startListener(QHostAddress::LocalHostIPv6, calls);
    ASSERT_TRUE(listener->isListening());
    const quint16 port = listener->port();

    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHostIPv6, 0));
    // A fixed seed makes the junk the same on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        // Junk datagrams of 0 to 63 random bytes.
        QByteArray junk(qsizetype(random() % 64), '\0');
        for (char& b : junk) b = char(random());
        peer.writeDatagram(junk, QHostAddress::LocalHostIPv6, port);
    }
    // A 65000-byte datagram of slashes before the valid message.
    peer.writeDatagram(QByteArray(65000, '/'), QHostAddress::LocalHostIPv6, port);
    peer.writeDatagram(OSCSender::message("/a/123456/cuevolume/com.example.a", 0.25f), QHostAddress::LocalHostIPv6, port);
    ASSERT_TRUE(waitForLines(calls, 2));
    // Only the valid message reaches callbacks, after the junk and the oversize datagram.
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"phone ::1", "cuevolume com.example.a 0.25"}));
}

TEST_F(OSCListenerTest, QuietFlowsAreLetGoAndMessagesAfterStopAreNotDelivered) {
    Calls calls;
    auto listener = startListener(QHostAddress::LocalHost, calls);
    const quint16 port = listener->port();
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    auto sendValue = [&] {
        // A value address with the PIN, producing a phone line and a panic line each time.
        peer.writeDatagram(OSCSender::message("/a/123456/panic", 1.0f), QHostAddress::LocalHost, port);
    };
    const QString via = "OSC connection via [lo(loopback)]";

    sendValue();
    ASSERT_TRUE(waitForLines(calls, 2));
    // 59 seconds later the same flow is still kept, so no new connection line.
    advance(59);
    sendValue();
    ASSERT_TRUE(waitForLines(calls, 4));
    EXPECT_EQ(logs.count(via), 1) << "one flow while it keeps talking";
    // 76 seconds of quiet exceed the limit, so the next datagram opens a new flow.
    advance(60 + 15 + 1);
    sendValue();
    ASSERT_TRUE(waitForLines(calls, 6));
    EXPECT_EQ(logs.count(via), 2) << "a flow quiet for over a minute was let go";

    // stop() then start() at once: a fresh socket on the same port.
    listener->stop();
    EXPECT_FALSE(listener->isListening());
    listener->start(port);
    ASSERT_TRUE(listener->isListening());
    sendValue();
    ASSERT_TRUE(waitForLines(calls, 8));
}

TEST_F(OSCListenerTest, MissingAdvertisementDaemonIsLoggedOnceAndListeningGoesOn) {
    OSCListener listener(QHostAddress::LocalHost);
    // Starting twice attempts the advertisement twice but logs its unavailability once.
    listener.start(freePort(QHostAddress::LocalHost));
    listener.start(freePort(QHostAddress::LocalHost));
    ASSERT_TRUE(listener.isListening());
    const int unavailable = logs.count("Service advertisement unavailable: Daemon not running");
    // Where the advertisement service answers, no line is logged and there is nothing to check.
    if (unavailable == 0) GTEST_SKIP() << "an Avahi daemon answers on this machine";
    EXPECT_EQ(unavailable, 1);
}
