/*
 * Holds the remote-control objects and hands sends to the shared OSC sender. The header declares
 * the PIN and password before the listener, so both exist when the listener is built with them.
 * When the listener fails, a retry is scheduled in `listenerRetry_`. Each retry that leaves an
 * enabled listener still not listening schedules the next one at double the delay.
 */
#include "app/RemoteServices.h"

#include <algorithm>

#include "base/UserDefaults.h"
#include "remote/MIDIManager.h"
#include "remote/MIDIMappingManager.h"
#include "remote/OSCControlPassword.h"
#include "remote/OSCListener.h"
#include "remote/OSCSender.h"
#include "remote/PairingPIN.h"
#include "remote/TotalMixOSC.h"

namespace quellor {

RemoteServices::RemoteServices(const QHostAddress& oscBindAddress)
    : midiManager_(std::make_unique<MIDIManager>()),
      midiMapping_(std::make_unique<MIDIMappingManager>()),
      pairingPIN_(std::make_unique<PairingPIN>(UserDefaults::standard())),
      controlPassword_(std::make_unique<OSCControlPassword>(UserDefaults::standard())),
      oscListener_(std::make_unique<OSCListener>(oscBindAddress, pairingPIN_->pin(), controlPassword_->password())) {
    // Nothing can take a message until the engine has started; none is posted before this returns.
    oscListener_->holdDelivery(true);
    // Guarded by `alive_`, so the retry is tied to this object's lifetime.
    oscListener_->onFailed = alive_.guard([this] { retryListener(kListenerRetryDelay); });
}

RemoteServices::~RemoteServices() = default;

QString RemoteServices::pairingPIN() const { return pairingPIN_->pin(); }

QString RemoteServices::controlPassword() const { return controlPassword_->password(); }

bool RemoteServices::pairingPINMadeAtLoad() const { return pairingPIN_->madeAtLoad(); }

bool RemoteServices::controlPasswordMadeAtLoad() const { return controlPassword_->madeAtLoad(); }

void RemoteServices::setListenerPairingPIN(const QString& pin) { oscListener_->setPairingPIN(pin); }

void RemoteServices::setListenerControlPassword(const QString& password) {
    oscListener_->setControlPassword(password);
}

std::vector<RemoteLink::TotalMixCommand> RemoteServices::totalMixDefaultRouting(int mainOffset,
                                                                                 int phonesOffset) const {
    // Copies each TotalMix command into RemoteLink's own command type, in the same order.
    std::vector<TotalMixCommand> commands;
    for (const TotalMixOSC::Command& c : TotalMixOSC::defaultRoutingCommands(mainOffset, phonesOffset))
        commands.push_back({c.path, c.value});
    return commands;
}

void RemoteServices::sendFloat(const QString& host, int port, const QString& address, float value) {
    OSCSender::shared().send(host, quint16(port), address, value);
}

void RemoteServices::sendCompanionText(const QString& text, const NetworkEndpoint& to, const QString& address) {
    OSCSender::shared().send(text, to, address);
}

void RemoteServices::cancelCompanionConnection(const NetworkEndpoint& to) { OSCSender::shared().cancel(to); }

void RemoteServices::restartOSCListener() {
    // A pending retry is dropped, so a restart asked for now is not followed by a scheduled one.
    listenerRetry_.cancel();
    if (OSCListener::configuredEnabled()) oscListener_->start(OSCListener::configuredPort());
    else oscListener_->stop();
}

void RemoteServices::retryListener(double delay) {
    // The delays run 5, 10, 20, 40, 80, 160 and then 300 s, since min(320, 300) caps them.
    listenerRetry_.set(Scheduler::current().after(delay, alive_.guard([this, delay] {
        // The slot is cleared before the restart, because the restart cancels `listenerRetry_` and
        // must not act on the task that is running.
        listenerRetry_.clear();
        restartOSCListener();
        // Stops rescheduling once the listener is listening or OSC has been turned off.
        if (OSCListener::configuredEnabled() && !oscListener_->isListening())
            retryListener(std::min(delay * 2, kListenerRetryMaxDelay));
    })));
}

QString RemoteServices::regeneratePairingPIN() {
    pairingPIN_->regenerate();
    return pairingPIN_->pin();
}

QString RemoteServices::regenerateControlPassword() {
    controlPassword_->regenerate();
    return controlPassword_->password();
}

}  // namespace quellor
