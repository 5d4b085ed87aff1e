/*
 * Keeps where the companion was last heard from and feeds it the application list and meter frames
 * through the remote link. didConnect records a datagram's sender, drops the old host's connection
 * when the host changed, reopens the gate and sends the list. Each send first asks feedTarget,
 * which forgets a companion whose gate has expired. Endpoints are compared and addressed with
 * their port replaced by port_, so only the host counts.
 */
#include "engine/CompanionFeeds.h"

#include "base/Observable.h"
#include "engine/EngineLog.h"
#include "engine/RemoteLink.h"

namespace quellor {

namespace {

constexpr double kAppListDelay = 0.05;

}  // namespace

CompanionFeeds::CompanionFeeds(RemoteLink* remote, std::function<MixerAppState()> appState, quint16 port)
    : remote_(remote), appState_(std::move(appState)), port_(port) {}

void CompanionFeeds::setEndpoint(std::optional<NetworkEndpoint> endpoint) {
    if (assignIfChanged(endpoint_, std::move(endpoint))) emit endpointChanged();
}

void CompanionFeeds::didConnect(const NetworkEndpoint& from) {
    bool changed = false;
    if (endpoint_) {
        // With both ports set to port_, a new source port from the same host is not a change and
        // keeps its connection.
        const NetworkEndpoint old = endpoint_->replacingPort(port_);
        if (old != from.replacingPort(port_)) {
            if (remote_) remote_->cancelCompanionConnection(old);
            changed = true;
        }
    }
    setEndpoint(from);
    const bool opened = feedGate_.touch(Scheduler::current().now());
    // Clearing the flag lets the next all-silent meter frame through once more.
    if (changed || opened) metersWereSilent_ = false;
    sendAppList();
}

void CompanionFeeds::forget() {
    if (endpoint_ && remote_) remote_->cancelCompanionConnection(endpoint_->replacingPort(port_));
    setEndpoint(std::nullopt);
    feedGate_.lastContact.reset();
}

std::optional<NetworkEndpoint> CompanionFeeds::feedTarget() {
    if (!endpoint_) return std::nullopt;
    if (!feedGate_.expire(Scheduler::current().now())) return endpoint_;
    // The text stays as it has always read ("Phone"): people and scripts look for it.
    engineLog.info("Phone silent for %lds; pausing the meter feed", long(MeterFeedGate::kWindow));
    forget();
    return std::nullopt;
}

void CompanionFeeds::send(const QByteArray& text, const NetworkEndpoint& to, const QString& address) {
    remote_->sendCompanionText(QString::fromUtf8(text), to.replacingPort(port_), address);
}

void CompanionFeeds::sendAppList() {
    const auto to = feedTarget();
    if (!to || !remote_) return;
    const auto text = json::encode(appState_());
    if (text) send(*text, *to, QStringLiteral("/app/list"));
}

void CompanionFeeds::scheduleAppListSend() {
    // While a send is pending, later requests join it, so a burst of changes sends one list.
    if (!feedTarget() || appListSendTask_.pending()) return;
    appListSendTask_.set(Scheduler::current().after(kAppListDelay, alive_.guard([this] {
        appListSendTask_.clear();
        sendAppList();
    })));
}

void CompanionFeeds::sendMeterFrame(const MeterLevels::Levels& levels) {
    const auto to = feedTarget();
    if (!to) return;
    const bool silent = MeterLevels::isSilent(levels);
    // Two silent frames in a row: the first goes and sets the flag, the second is skipped.
    if (silent && metersWereSilent_) return;
    metersWereSilent_ = silent;
    if (!remote_) return;
    const auto text = MeterLevels::payload(levels);
    if (text) send(*text, *to, QStringLiteral("/meters"));
}

}  // namespace quellor
