/*
 * Receives OSC over UDP on a thread of its own and passes admitted messages to the main thread.
 * The listener thread polls the socket and an eventfd that stop() writes. Each datagram is
 * decoded, checked against the pairing PIN and control password with a lockout, counted per sender
 * flow, and pushed into the OSCInbox. One posted deliverWaiting per inbox take routes what waits
 * to the callbacks on the main thread. Drop and ignore counts are logged in windows and flushed at
 * stop. A receive error is posted back, and a generation number keeps it from stopping a later
 * start.
 */
#include "remote/OSCListener.h"

#include <QHash>
#include <algorithm>
#include <QNetworkInterface>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/UserDefaults.h"
#include "platform/ServiceAdvertiser.h"
#include "remote/AuthenticatedAddress.h"
#include "remote/IdleFlowTracker.h"
#include "base/LimitedLogLines.h"
#include "base/WindowedCount.h"

namespace quellor {
namespace {

constexpr double kReaperInterval = 15;  // how often quiet flows are looked for
constexpr double kFlowIdleAfter = 60;   // a flow silent for longer is let go
// After this many datagrams the loop goes back to poll, so a steady flood cannot keep the stop
// eventfd from being seen.
constexpr int kDatagramsPerWake = 64;   // bounded work between checks for stop

// A decimal integer with an optional sign, the whole text, in int range.
std::optional<int> parseDecimalInt(QStringView text) {
    bool ok = false;
    // Surrounding whitespace is refused here rather than left to toInt. For example, "12" gives
    // 12, " 12" gives nothing, and a value beyond int range gives nothing.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
    const int n = text.toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString interfaceTypeName(QNetworkInterface::InterfaceType type) {
    switch (type) {
    case QNetworkInterface::Wifi: return QStringLiteral("wifi");
    case QNetworkInterface::Ethernet: return QStringLiteral("wiredEthernet");
    case QNetworkInterface::Loopback: return QStringLiteral("loopback");
    case QNetworkInterface::Phonet:
    // Phonet and IEEE 802.16 interfaces are both labelled cellular.
    case QNetworkInterface::Ieee80216: return QStringLiteral("cellular");
    default: return QStringLiteral("other");
    }
}

}  // namespace

// Ports below 1024 or above 65535 fall back to 9000. For example, 80 gives 9000 and 9001 gives
// 9001.
int validOSCPort(qint64 port) { return (port >= 1024 && port <= 65535) ? int(port) : 9000; }

// One running socket and the thread that reads it. The main thread closes the descriptors after
// joining the thread.
struct OSCListener::Receiver {
    int socket = -1;
    int wake = -1;  // eventfd: written by stop()
    std::thread thread;
    quint64 generation = 0;           // the listener's count of starts when this one began
    std::atomic<bool> failed{false};  // set by the thread as it ends on a receive error

    // Only runs after the thread is joined, because stop() joins before it resets the receiver.
    ~Receiver() {
        if (socket >= 0) ::close(socket);
        if (wake >= 0) ::close(wake);
    }
};

// What the listener thread keeps between datagrams.
struct OSCListener::Intake {
    // Senders by their endpoint description; a new one logs a connection line, and one idle for
    // kFlowIdleAfter seconds is forgotten.
    IdleFlowTracker<QString> flows;
    // The next flow sweep, on the now() clock; set when the first flow appears.
    double nextSweep = 0;
    QHash<int, QString> interfaceLabels;  // "lo(loopback)" by interface index
    // Admitted messages that found no room in the inbox: commands while the program started and
    // while the main thread was busy, then values likewise.
    WindowedCount droppedCommandsStarting, droppedCommandsBusy, droppedValuesStarting, droppedValuesBusy;
    WindowedCount ignored;                // datagrams not admitted
    LimitedLine connections;              // "OSC connection via" lines (a sender can open flows at will)

    QString interfaceLabel(int index) {
        // Every index is cached, including the empty label of index 0 or of an unknown index, so a
        // failed lookup is not repeated per datagram.
        auto it = interfaceLabels.constFind(index);
        if (it != interfaceLabels.constEnd()) return *it;
        char name[IF_NAMESIZE] = {};
        QString label;
        if (index > 0 && if_indextoname(unsigned(index), name)) {
            label = QStringLiteral("%1(%2)").arg(QString::fromUtf8(name),
                                                  interfaceTypeName(QNetworkInterface::interfaceFromIndex(index).type()));
        }
        interfaceLabels.insert(index, label);
        return label;
    }
};

OSCListener::OSCListener(QHostAddress bindAddress, QString pairingPIN, QString controlPassword)
    : bindAddress_(std::move(bindAddress)), scheduler_(&Scheduler::current()),
      advertiser_(std::make_unique<ServiceAdvertiser>()), intake_(std::make_unique<Intake>()),
      storedPIN_(std::move(pairingPIN)), storedPassword_(std::move(controlPassword)) {
    UserDefaults& defaults = UserDefaults::standard();
    // Defaults to true; the connection below keeps it current for as long as context_ lives.
    pinRequired_ = defaults.boolOr(QStringLiteral("oscPinRequired"), true);
    QObject::connect(&defaults, &UserDefaults::changed, &context_, [this, &defaults](const QString& key) {
        if (key == u"oscPinRequired") pinRequired_ = defaults.boolOr(key, true);
    });
    if (configuredEnabled()) start(configuredPort());
}

OSCListener::~OSCListener() { stop(); }

// Missing means enabled.
bool storedOSCEnabled(const UserDefaults& defaults) { return defaults.boolOr(QStringLiteral("oscEnabled"), true); }

namespace {

const QString kPortKey = QStringLiteral("oscPort");

// The stored port as a number: an integer, or text that is only decimal digits.
std::optional<qint64> storedPortNumber(const UserDefaults& defaults) {
    if (auto number = defaults.integerValue(kPortKey)) return number;
    const QString text = defaults.stringOr(kPortKey, QString());
    // At most five ASCII digits. "9001" gives 9001; "99999" is passed on for validOSCPort to
    // refuse; "+9001" or " 9001" give nothing.
    const bool digits = !text.isEmpty() && text.size() <= 5 &&
                        std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digits) return text.toLongLong();
    return std::nullopt;
}

}  // namespace

quint16 storedOSCPort(const UserDefaults& defaults) {
    // A missing or unreadable value gives port 9000 as well.
    return quint16(validOSCPort(storedPortNumber(defaults).value_or(9000)));
}

QString storedOSCPortNote(const UserDefaults& defaults) {
    // Empty for a missing key or an in-range integer. For example, text "70000" parses to 70000
    // but the port is 9000, so the out-of-range note is returned. Text that is not a port is cut
    // to 16 characters plus "..." in the note.
    if (!defaults.contains(kPortKey)) return {};
    const auto number = storedPortNumber(defaults);
    const int port = storedOSCPort(defaults);
    const bool isText = defaults.stringValue(kPortKey).has_value();
    if (number && *number == port)
        return isText ? QStringLiteral("\"oscPort\" is stored as text; using it as port %1").arg(port) : QString();
    if (number)
        return QStringLiteral("\"oscPort\" %1 is outside 1024...65535; using port 9000").arg(*number);
    if (isText) {
        const QString text = *defaults.stringValue(kPortKey);
        const QString shown = text.size() > 16 ? text.left(16) + QStringLiteral("...") : text;
        return QStringLiteral("\"oscPort\" holds the text \"%1\", not a port; using port 9000").arg(shown);
    }
    return QStringLiteral("\"oscPort\" holds %1, not a port; using port 9000").arg(defaults.kindOf(kPortKey));
}

bool OSCListener::configuredEnabled() { return storedOSCEnabled(UserDefaults::standard()); }

quint16 OSCListener::configuredPort() {
    const UserDefaults& defaults = UserDefaults::standard();
    // Restarts and retries read the setting again: each stored value is reported once.
    static QString reported;
    const QString note = storedOSCPortNote(defaults);
    if (!note.isEmpty() && note != reported) Logger(QStringLiteral("OSCListener")).notice("%s", qPrintable(note));
    reported = note;
    return storedOSCPort(defaults);
}

void OSCListener::start(quint16 port) {
    // Only one receiver runs at a time. Posted work goes to the scheduler of the thread calling
    // start.
    stop();
    scheduler_ = &Scheduler::current();

    auto receiver = std::make_unique<Receiver>();
    // Both the IPv4 and IPv6 any-address take the dual-stack path.
    const bool any = bindAddress_ == QHostAddress::Any || bindAddress_ == QHostAddress::AnyIPv6;
    sockaddr_storage address;
    socklen_t length = 0;
    int error = 0;
    if (any) {
        // One dual-stack socket serves IPv4 and IPv6; hosts without IPv6 get an IPv4 socket.
        receiver->socket = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (receiver->socket >= 0) {
            int off = 0;
            ::setsockopt(receiver->socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
            // Built by hand: an endpoint would fold "::" into IPv4's 0.0.0.0, which an IPv6
            // socket refuses to bind.
            std::memset(&address, 0, sizeof address);
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            in6->sin6_addr = in6addr_any;
            length = sizeof(sockaddr_in6);
        } else {
            receiver->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            length = NetworkEndpoint(QHostAddress::AnyIPv4, port).toSockaddr(address);
        }
    } else {
        length = NetworkEndpoint(bindAddress_, port).toSockaddr(address);
        receiver->socket = ::socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    }
    // An errno of 0 (length 0 without a failing call) is reported as EINVAL. On any error the
    // receiver is destroyed, closing its socket, and receiver_ stays empty after the stop above.
    if (receiver->socket < 0 || length == 0 || ::bind(receiver->socket, reinterpret_cast<sockaddr*>(&address), length) != 0)
        error = errno ? errno : EINVAL;
    // The eventfd is made only once the socket is bound.
    receiver->wake = error ? -1 : ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!error && receiver->wake < 0) error = errno;
    if (error) {
        log_.error("Failed to start OSC listener: %s", std::strerror(error));
        return;
    }
    // Ask for the arrival interface of each datagram (for the connection log).
    int on = 1;
    ::setsockopt(receiver->socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    ::setsockopt(receiver->socket, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on);

    port_ = port;
    // Each start gets a new generation; receiverFailed ignores any other.
    receiver->generation = ++generation_;
    *intake_ = Intake{};
    receiver_ = std::move(receiver);
    advertiser_->advertise(QString::fromLatin1(kServiceName), QString::fromLatin1(kServiceType), port);
    log_.info("OSC Listener ready on port %hu (Bonjour: %s)", port, kServiceType);
    // Started last, once receiver_ owns the Receiver; the thread holds a raw pointer, which stays
    // valid because stop joins before it resets.
    receiver_->thread = std::thread([this, r = receiver_.get()] { receive(*r); });
}

// False as soon as the thread flags a failure, before the main thread has stopped it.
bool OSCListener::isListening() const { return receiver_ && !receiver_->failed; }

void OSCListener::receiverFailed(quint64 generation) {
    if (!receiver_ || generation != generation_) return;  // stopped or started again meanwhile
    stop();
    if (onFailed) onFailed();
}

void OSCListener::stop() {
    if (!receiver_) return;
    const quint64 one = 1;
    // Makes the wake descriptor readable, which ends the thread at its next poll.
    [[maybe_unused]] auto written = ::write(receiver_->wake, &one, sizeof one);
    receiver_->thread.join();
    receiver_.reset();
    advertiser_->withdraw();
    // An infinite time flushes every count still waiting; intake_ is used here only after the
    // join.
    reportCounts(true);
}

void OSCListener::setPairingPIN(const QString& pin) {
    std::lock_guard lock(pinLock_);
    storedPIN_ = pin;
    // Failures counted against the old code no longer block anyone.
    lockout_.reset();
}

void OSCListener::setControlPassword(const QString& password) {
    std::lock_guard lock(pinLock_);
    storedPassword_ = password;
    lockout_.reset();
}

std::optional<QString> OSCListener::admit(const QString& address, const QString& source) {
    const double now = this->now();
    std::optional<PINLockoutPolicy::FailureOutcome> failure;
    {
        std::lock_guard lock(pinLock_);
        // Gives the address with its codes taken off, or nothing when it cannot be parsed.
        const auto split = splitAuthenticatedAddress(address, storedPIN_, storedPassword_, pinRequired_);
        if (!split) return std::nullopt;
        if (!split->rejected) {
            // Addresses outside "/a/" skip the lockout entirely.
            if (!address.startsWith(u"/a/")) return split->text;  // a bare command, codes not required
            // A correct code does not lift a running block.
            if (!lockout_.isAllowed(source, split->code, now)) return std::nullopt;
            lockout_.recordSuccess(source, split->code);
            return split->text;
        }
        // Codes sent while blocked are not counted.
        if (!lockout_.isAllowed(source, split->code, now)) return std::nullopt;
        // failure is set only on this path; every other path returned inside the block, and the
        // log lines below run after the lock is let go.
        failure = lockout_.recordFailure(source, split->code, split->text, now);
    }
    using Kind = PINLockoutPolicy::FailureOutcome::Kind;
    if (failure->kind == Kind::Backoff)
        log_.notice("Bad PIN/password from %s; ignoring it for %lds", qPrintable(source), long(failure->seconds));
    else if (failure->kind == Kind::GlobalPause)
        log_.error("Too many bad PINs; pausing unknown senders for %lds", long(failure->seconds));
    return std::nullopt;
}

namespace {

// The index of the network interface a datagram came in through, from its IP_PKTINFO or
// IPV6_PKTINFO control message; 0 when there is none.
int arrivalInterface(msghdr& msg) {
    int index = 0;
    // When several control messages are present, the last one wins.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
            index = reinterpret_cast<in_pktinfo*>(CMSG_DATA(c))->ipi_ifindex;
        else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO)
            index = int(reinterpret_cast<in6_pktinfo*>(CMSG_DATA(c))->ipi6_ifindex);
    }
    return index;
}

}  // namespace

void OSCListener::receive(Receiver& r) {
    std::vector<char> buffer(65536);
    alignas(cmsghdr) char control[256];
    // The thread ends; the main thread stops the listener and tells the owner.
    auto fail = [&](int error) {
        log_.error("OSC Listener failed: %s", std::strerror(error));
        scheduler_->post(liveness_.guard([this, generation = r.generation] { receiverFailed(generation); }));
        r.failed = true;
    };
    for (;;) {
        int timeoutMs = -1;
        // The +1 ms lets poll wake after the due time rather than just before it; for example, 0.4
        // ms left gives 1 ms. Nothing due gives -1, which waits until a datagram or stop arrives.
        if (auto due = housekeeping()) timeoutMs = int(std::max(0.0, *due - now()) * 1000) + 1;
        pollfd fds[2] = {{r.socket, POLLIN, 0}, {r.wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        // EINTR leaves every revents at zero and just polls again.
        if (ready < 0 && errno != EINTR) return fail(errno);
        // Stop takes precedence over datagrams still queued.
        if (fds[1].revents) return;
        // An error condition is read like a datagram: recvmsg reports it.
        for (int i = 0; i < kDatagramsPerWake && fds[0].revents; ++i) {
            sockaddr_storage from;
            iovec io{buffer.data(), buffer.size()};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof from;
            msg.msg_iov = &io;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(r.socket, &msg, MSG_DONTWAIT);
            if (n < 0) {
                // The queue is empty: back to poll.
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                // These errors skip the datagram but use up one of the kDatagramsPerWake tries.
                if (errno == EINTR || errno == ECONNREFUSED || errno == ENOMEM || errno == ENOBUFS) continue;
                return fail(errno);
            }
            if (msg.msg_flags & MSG_TRUNC) continue;  // larger than any UDP payload we read: drop it
            const NetworkEndpoint sender = NetworkEndpoint::fromSockaddr(reinterpret_cast<sockaddr*>(&from), msg.msg_namelen);
            if (!sender.isValid()) continue;
            receiveDatagram(QByteArray(buffer.data(), n), sender, arrivalInterface(msg));
        }
    }
}

// Runs on the listener thread. Sweeps idle flows every kReaperInterval seconds and logs counts
// whose window ended. Returns the earliest time anything is due again, or nothing when there are
// no counts or flows.
std::optional<double> OSCListener::housekeeping() {
    Intake& in = *intake_;
    const double t = now();
    if (!in.flows.isEmpty() && t >= in.nextSweep) {
        in.flows.expire(t, kFlowIdleAfter);
        in.nextSweep = t + kReaperInterval;
    }
    reportCounts(false);
    std::optional<double> due;
    auto consider = [&due](std::optional<double> at) {
        if (at && (!due || *at < *due)) due = at;
    };
    for (const WindowedCount* dropped :
         {&in.droppedCommandsStarting, &in.droppedCommandsBusy, &in.droppedValuesStarting, &in.droppedValuesBusy})
        consider(dropped->due());
    consider(in.ignored.due());
    consider(in.connections.due());
    if (!in.flows.isEmpty()) consider(in.nextSweep);
    return due;
}

void OSCListener::reportCounts(bool all) {
    // With all set, every count is taken whatever its window.
    const double t = all ? std::numeric_limits<double>::infinity() : now();
    Intake& in = *intake_;
    DroppedCommands commands;
    if (auto dropped = in.droppedCommandsStarting.take(t)) {
        log_.notice("OSC: dropped %ld %s while Quellor was starting: %zu were already waiting for the start to end",
                    *dropped, *dropped == 1 ? "command" : "commands", OSCInbox::kCapacity);
        commands.whileStarting = *dropped;
    }
    if (auto dropped = in.droppedCommandsBusy.take(t)) {
        log_.notice("OSC: dropped %ld messages while the main thread was busy", *dropped);
        commands.whileBusy = *dropped;
    }
    // Only a flood of addresses no control has fills that room.
    if (auto dropped = in.droppedValuesStarting.take(t))
        log_.notice("OSC: dropped %ld %s while Quellor was starting: the room kept for addresses of no running "
                    "application or strip was full",
                    *dropped, *dropped == 1 ? "value" : "values");
    if (auto dropped = in.droppedValuesBusy.take(t))
        log_.notice("OSC: dropped %ld %s while the main thread was busy: the room kept for addresses of no running "
                    "application or strip was full",
                    *dropped, *dropped == 1 ? "value" : "values");
    // Both command counts travel together to the main thread, where commandsDropped adds them up.
    // Dropped values are only logged.
    if (commands.whileStarting || commands.whileBusy)
        scheduler_->post(liveness_.guard([this, commands] { commandsDropped(commands); }));
    if (auto ignored = intake_->ignored.take(t))
        log_.info("OSC: ignored %ld datagrams without a valid code", *ignored);
    if (auto connections = intake_->connections.take(t))
        log_.info("OSC: %ld more connection lines left out", *connections);
}

void OSCListener::receiveDatagram(const QByteArray& datagram, const NetworkEndpoint& sender, int interfaceIndex) {
    // Called here too, because under steady traffic poll may never time out.
    housekeeping();
    Intake& in = *intake_;
    const double t = now();
    auto message = decodeOSCMessage(datagram);
    auto address = message ? admit(message->address, sourceKey(sender)) : std::nullopt;
    if (!address) {
        // Anyone can send anything from fresh ports: nothing is kept of it but a count.
        in.ignored.add(t);
        return;
    }
    const QString flow = sender.description();
    if (!in.flows.contains(flow)) {
        if (in.flows.isEmpty()) in.nextSweep = t + kReaperInterval;
        // Connection lines are rate-limited; the ones left out are counted and reported by
        // reportCounts.
        if (in.connections.admit(t))
            log_.info("OSC connection via [%s]", qPrintable(in.interfaceLabel(interfaceIndex)));
    }
    in.flows.touch(flow, t);

    OSCMessage admitted{*address, message->value};
    const OSCInbox::Kind kind = waitingKind(admitted);
    const OSCInbox::Pushed pushed = inbox_.push(std::move(admitted), sender, kind);
    if (pushed.outcome == OSCInbox::Outcome::Dropped) {
        // Drops are counted by kind and by whether delivery was held, which picks the log line
        // that explains them.
        if (kind == OSCInbox::Kind::Action) (pushed.held ? in.droppedCommandsStarting : in.droppedCommandsBusy).add(t);
        else (pushed.held ? in.droppedValuesStarting : in.droppedValuesBusy).add(t);
    }
    // Posted only for the first push after a take, so at most one is pending.
    if (pushed.wake) scheduler_->post(liveness_.guard([this] { deliverWaiting(); }));
}

void OSCListener::deliverWaiting() {
    // While held, nothing is taken. The inbox keeps its wake pending, so no further wake-ups come
    // until holdDelivery(false) posts one.
    if (deliveryHeld_) return;
    for (const OSCInbox::Entry& entry : inbox_.take()) route(entry.message, entry.sender);
}

void OSCListener::holdDelivery(bool hold) {
    if (deliveryHeld_ == hold) return;
    deliveryHeld_ = hold;
    inbox_.setHeld(hold);
    // No wake-up is asked while the inbox has not been taken since the last one: one is posted here.
    if (!hold) scheduler_->post(liveness_.guard([this] { deliverWaiting(); }));
}

void OSCListener::setKnownRoutes(const QStringList& routeIDs) {
    QSet<QString> addresses;
    // Each route ID gives three addresses; for example, "mic" gives "/volume/mic", "/cue/mic" and
    // "/cuevolume/mic". Strips 1 to 16 add their faders.
    addresses.reserve(routeIDs.size() * 3 + 16);
    for (const QString& id : routeIDs)
        for (const char* prefix : {"/volume/", "/cue/", "/cuevolume/"}) addresses.insert(QLatin1String(prefix) + id);
    for (int strip = 1; strip <= 16; ++strip) addresses.insert(QStringLiteral("/quellor/strip/%1/fader").arg(strip));
    inbox_.setRoomFor(std::move(addresses));
}

void OSCListener::setCommandsDroppedHandler(std::function<void(const DroppedCommands&)> handler) {
    onCommandsDropped_ = std::move(handler);
    // A handler set late still receives what was dropped before it existed.
    if (untold_.whileStarting || untold_.whileBusy) commandsDropped({});
}

void OSCListener::commandsDropped(const DroppedCommands& dropped) {
    untold_.whileStarting += dropped.whileStarting;
    untold_.whileBusy += dropped.whileBusy;
    // Counts pile up in untold_ until a handler exists; exchange hands them over and resets them
    // in one step.
    if (onCommandsDropped_) onCommandsDropped_(std::exchange(untold_, {}));
}

OSCInbox::Kind OSCListener::waitingKind(const OSCMessage& admitted) {
    using Kind = OSCInbox::Kind;
    // A message with no value always acts once.
    if (!admitted.value) return Kind::Action;
    const QString& address = admitted.address;
    // A cue message says on or off (the strip's CUE command toggles, and acts once).
    if (address.startsWith(u"/volume/") || address.startsWith(u"/cuevolume/") || address.startsWith(u"/cue/"))
        return Kind::Setting;
    // Commands are checked before the numbered form, so a command address never counts as
    // "/quellor/<n>".
    if (auto command = OSCCommand::parse(address))
        return command->kind() == OSCCommand::Kind::StripFader ? Kind::Setting : Kind::Action;
    // For example, "/quellor/12" with a value is a setting, and "/quellor/abc" is an action.
    const bool numbered = address.startsWith(u"/quellor/") && parseDecimalInt(QStringView(address).mid(9)).has_value();
    return numbered ? Kind::Setting : Kind::Action;
}

void OSCListener::route(const OSCMessage& admitted, const NetworkEndpoint& sender) {
    const QString& address = admitted.address;
    if (auto command = OSCCommand::parse(address)) {
        if (routedLines_.admit(CommandLine)) log_.debug("OSC cmd: %s", shownInLog(address).constData());
        if (onCommandReceived) onCommandReceived(*command, admitted.value);
        return;
    }
    if (!admitted.value) {
        // An authenticated sender can send these as fast as it likes: one line a second, and a
        // count of the rest once that second is over.
        if (routedLines_.admit(NoArgumentLine))
            log_.notice("OSC: no argument and not a command: %s", shownInLog(address).constData());
        return;
    }
    // Called for every valued message that is not a command, before it is dispatched.
    if (onCompanionConnected) onCompanionConnected(sender);
    dispatch(address, *admitted.value);
}

void OSCListener::dispatch(const QString& address, float value) {
    if (routedLines_.admit(ValueLine)) log_.debug("OSC in: %s = %f", shownInLog(address).constData(), double(value));
    // 0.5 and above counts as on for cue, record, autorec, panic and snapshot.
    const bool on = value >= 0.5f;
    auto rest = [&](qsizetype prefixLength) { return QStringView(address).mid(prefixLength); };

    if (address.startsWith(u"/quellor/")) {
        // "/quellor/" followed by something other than an integer reaches the unknown-address
        // line.
        if (auto n = parseDecimalInt(rest(9))) {
            if (onQuellorValueReceived) onQuellorValueReceived(*n, value);
            return;
        }
    } else if (address.startsWith(u"/cue/")) {
        if (onCueReceived) onCueReceived(rest(5).toString(), on);
        return;
    } else if (address.startsWith(u"/cuevolume/")) {
        if (onCueVolumeReceived) onCueVolumeReceived(rest(11).toString(), value);
        return;
    } else if (address.startsWith(u"/volume/")) {
        if (onAppVolumeReceived) onAppVolumeReceived(rest(8).toString(), value);
        return;
    } else if (address == u"/autorec") {
        if (onAutoRecReceived) onAutoRecReceived(on);
        return;
    } else if (address == u"/record") {
        if (onRecordReceived) onRecordReceived(on);
        return;
    } else if (address == u"/panic") {
        if (onPanicReceived) onPanicReceived(on);
        return;
    } else if (address.startsWith(u"/snapshot/") && on) {
        if (address == u"/snapshot/save") {
            if (onSnapshotSaveReceived) onSnapshotSaveReceived();
        } else if (auto n = parseDecimalInt(rest(10))) {
            if (onSnapshotReceived) onSnapshotReceived(*n);
        }
        return;
    } else if (address.startsWith(u"/slot/")) {
        // "/slot/3/mic" gives slot 3 and "mic". A tail with no slash is dropped without a log
        // line.
        const QStringView tail = rest(6);
        const qsizetype slash = tail.indexOf(u'/');
        if (slash < 0) return;
        auto n = parseDecimalInt(tail.left(slash));
        if (n && onSlotReceived) onSlotReceived(*n, tail.mid(slash + 1).toString());
        return;
    }
    // Rate-limited like the other routed lines.
    if (routedLines_.admit(UnknownAddressLine)) log_.notice("OSC: unknown address %s", shownInLog(address).constData());
}

}  // namespace quellor
