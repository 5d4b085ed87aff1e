#pragma once
// The UDP server through which the companion app and control surfaces drive the mixer. It listens
// on one port (IPv4 and IPv6), advertises "_quellor-osc._udp", decodes each datagram, admits it by
// the pairing PIN, the control password and the lockout policy, and hands the admitted messages to
// the main thread through a bounded inbox, where each becomes a command or a value address
// delivered through a callback. A sender faster than the main thread loses the intermediate values
// of a fader and, beyond the inbox's bounds, whole messages: counted, and logged once a second with
// why (the program was starting, or its main thread was busy; which room was full). Commands dropped
// so are also told to the owner (the window tells the user): the companion's protocol has no reply
// that could say so.
//
// Threads: construct, start, stop, the setters and the callbacks belong to the main thread; the
// callbacks are called there. Receiving, decoding and admission run on the listener's own thread;
// admit() takes the code lock and may be called from any thread. "Now" is the scheduler's clock,
// which any thread may read; work reaches the main thread through Scheduler::post.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/Logger.h"
#include "base/Scheduler.h"
#include "platform/NetworkEndpoint.h"
#include "remote/OSCCommand.h"
#include "remote/OSCInbox.h"
#include "remote/OSCMessage.h"
#include "remote/PINLockoutPolicy.h"
#include "base/LimitedLogLines.h"
#include "base/WindowedCount.h"

namespace quellor {

class ServiceAdvertiser;
class UserDefaults;

// The port when it lies in 1024...65535, otherwise 9000.
int validOSCPort(qint64 port);
// The listener's settings as stored in `defaults`: "oscEnabled" (absent or not a Bool: on) and
// the port that "oscPort" gives through validOSCPort (absent: 9000). A port stored as text of
// digits (a hand-edited file) is read as its number; any other kind gives 9000.
bool storedOSCEnabled(const UserDefaults& defaults);
quint16 storedOSCPort(const UserDefaults& defaults);
// Why storedOSCPort does not give the stored "oscPort" as it stands (text read as a number, a value
// out of range or of another kind), for the log; empty when it does or when nothing is stored.
QString storedOSCPortNote(const UserDefaults& defaults);

class OSCListener {
public:
    // The advertised name and type are what companions browse for: they stay as they are.
    static constexpr const char* kServiceName = "QuellorMac";
    static constexpr const char* kServiceType = "_quellor-osc._udp";

    // Reads the standard user defaults and starts listening on "oscPort" when "oscEnabled" is on,
    // holding the stored codes from its first datagram (a listener given none refuses every code
    // until it is given them). Production listens on every interface; tests pass a loopback address.
    explicit OSCListener(QHostAddress bindAddress = QHostAddress::Any, QString pairingPIN = {},
                         QString controlPassword = {});
    ~OSCListener();
    OSCListener(const OSCListener&) = delete;
    OSCListener& operator=(const OSCListener&) = delete;

    // (Re)starts listening on the port; a port that cannot be bound is logged and leaves the
    // listener stopped. A socket that fails later is logged, the listener stops by itself and
    // onFailed tells its owner, which may start it again.
    void start(quint16 port);
    void stop();
    bool isListening() const;
    quint16 port() const { return port_; }

    // The settings as read now from the standard user defaults.
    static bool configuredEnabled();
    static quint16 configuredPort();

    // Store a new code and forgive every sender.
    void setPairingPIN(const QString& pin);
    void setControlPassword(const QString& password);

    // The admission gate: the address to route, or nothing to drop. `source` is the sender's key.
    std::optional<QString> admit(const QString& address, const QString& source);
    // The sender's key: its host without the port (IPv4-mapped addresses as dotted IPv4).
    static QString sourceKey(const NetworkEndpoint& endpoint) { return endpoint.hostText(); }
    // Main thread: delivers one admitted message through the callbacks. Each kind of line it logs (a
    // command, a value, a message that is neither, an unknown address) appears once a second at most,
    // with a count of the rest, and shows at most the first 200 characters of the address.
    void route(const OSCMessage& admitted, const NetworkEndpoint& sender);

    // The listener thread's work for one datagram from `sender`, which came in through the network
    // interface with that index: decode and admit it; then note the sender's flow (its first
    // admitted datagram logs the connection, one such line a second at most and a count of the rest)
    // and queue the message for the main thread. A datagram that is not admitted leaves nothing
    // behind but a count, logged once a second.
    // Tests drive it without a socket; while listening only the listener thread calls it.
    void receiveDatagram(const QByteArray& datagram, const NetworkEndpoint& sender, int interfaceIndex = 0);
    // The listener thread's timed work (a test's while not listening): lets quiet flows go and logs
    // the counts whose second has run out. Returns when it next has such work, if ever.
    std::optional<double> housekeeping();
    // Admitted messages waiting for the main thread.
    std::size_t waitingCount() const { return inbox_.size(); }
    // While held, admitted messages wait in the inbox (bounded: the latest value of each control,
    // and every command that acts once in order) rather than going to callbacks that are not
    // installed yet: what a companion sends while the program starts is answered once it has, a
    // record command behind any number of level moves included. Releasing delivers what waits, on a
    // later turn of the main thread.
    void holdDelivery(bool hold);
    // The route ids that name controls which exist (the running applications, the fixed routes):
    // their levels and cues, and the strips' faders, always find room in the inbox, however many
    // other addresses a sender floods it with. Main thread.
    void setKnownRoutes(const QStringList& routeIDs);
    // Commands (messages that act once) dropped because the inbox had no room for them: while the
    // program was starting (delivery held) and while the main thread was busy.
    struct DroppedCommands {
        long whileStarting = 0;
        long whileBusy = 0;
    };
    // Main thread: told of dropped commands once a second at most, as the log counts them; a handler
    // installed later is told at once of what was dropped before it.
    void setCommandsDroppedHandler(std::function<void(const DroppedCommands&)> handler);
    // How an admitted message waits: a setting when its latest value stands for every earlier one of
    // its address (volumes, fader positions, numbered controls, a cue turned on or off), so that only
    // the latest need be delivered; an action otherwise (toggles, steps, record, panic, slots, setups).
    static OSCInbox::Kind waitingKind(const OSCMessage& admitted);

    // Installed by the application's wiring to the engine (EngineRemoteControl); called on the main
    // thread after admission, values in 0...1. One not installed drops its messages.
    std::function<void(int number, float value)> onQuellorValueReceived;
    std::function<void(const QString& id, float value)> onAppVolumeReceived;
    std::function<void(const QString& bundle, bool on)> onCueReceived;
    std::function<void(const QString& bundle, float value)> onCueVolumeReceived;
    std::function<void(int slot, const QString& bundle)> onSlotReceived;
    std::function<void(bool on)> onPanicReceived;
    std::function<void(bool on)> onRecordReceived;
    std::function<void(bool on)> onAutoRecReceived;
    std::function<void(int index)> onSnapshotReceived;
    std::function<void()> onSnapshotSaveReceived;
    std::function<void(OSCCommand command, std::optional<float> value)> onCommandReceived;
    std::function<void(const NetworkEndpoint& endpoint)> onCompanionConnected;
    // Installed by the owner; called on the main thread once a receive error has stopped the
    // listener.
    std::function<void()> onFailed;

private:
    struct Receiver;
    struct Intake;
    void dispatch(const QString& address, float value);
    void receive(Receiver& receiver);
    void receiverFailed(quint64 generation);
    void reportCounts(bool all);
    void deliverWaiting();
    void commandsDropped(const DroppedCommands& dropped);
    double now() const { return scheduler_->now(); }

    const Logger log_{QStringLiteral("OSCListener")};
    QHostAddress bindAddress_;
    Scheduler* scheduler_;
    std::unique_ptr<ServiceAdvertiser> advertiser_;
    std::unique_ptr<Receiver> receiver_;
    quint64 generation_ = 0;  // of the receiver, counted up by each start
    std::unique_ptr<Intake> intake_;  // the listener thread's while listening, otherwise the main thread's
    OSCInbox inbox_;
    quint16 port_ = 0;

    std::mutex pinLock_;  // guards the two codes and the lockout policy
    QString storedPIN_;
    QString storedPassword_;
    PINLockoutPolicy lockout_;
    std::atomic<bool> pinRequired_{true};  // mirrors "oscPinRequired" for the listener thread
    bool deliveryHeld_ = false;            // main thread
    std::function<void(const DroppedCommands&)> onCommandsDropped_;  // main thread
    DroppedCommands untold_;                                          // main thread: until there is one

    QObject context_;  // receives the defaults' change signal on the main thread
    // The lines an admitted sender can cause on the main thread, each kept to one a second and a
    // count of the rest (a sender may send tens of thousands a second).
    enum RoutedLine : std::size_t { CommandLine, ValueLine, NoArgumentLine, UnknownAddressLine };
    LimitedLogLines routedLines_{log_,
                                 {{LogLevel::Debug, QStringLiteral("OSC: %1 more command lines left out")},
                                  {LogLevel::Debug, QStringLiteral("OSC: %1 more value lines left out")},
                                  {LogLevel::Default, QStringLiteral("OSC: %1 more messages with no argument and not a command")},
                                  {LogLevel::Default, QStringLiteral("OSC: %1 more messages to unknown addresses")}}};
    Liveness liveness_;
};

}  // namespace quellor
