/*
 * Routes remote input to the engine through callbacks that install() places on the OSC listener
 * and the MIDI input. Each callback is wrapped by alive_.guard and checks engine_, a QPointer,
 * before touching the engine. Commands that name a strip resolve it to a route through the console
 * slots and the stored strip count. MIDI controls and numbered OSC values look up the same mapping
 * table and move the mapped route.
 */
#include "app/EngineRemoteControl.h"

#include <algorithm>

#include "audio/SystemVolumeController.h"
#include "audio/VolumeControlling.h"
#include "base/UserDefaults.h"
#include "engine/MixerEngine.h"
#include "remote/MIDIManager.h"
#include "remote/MIDIMappingManager.h"
#include "remote/OSCListener.h"
#include "ui/common/StoredStripCount.h"
#include "ui/console/ConsoleLock.h"

namespace quellor {

namespace {

// Adds delta and clamps to 0..1: 0.97 up by 0.05 gives 1.0, and 0.02 down by 0.05 gives 0.0. A NaN
// sum passes std::min unchanged, fails v >= 0 and also becomes 0.
void step(VolumeControlling& control, float delta) {
    float v = std::min(control.volume() + delta, 1.0f);
    control.setVolume(v >= 0 ? v : 0.0f);
}

}  // namespace

EngineRemoteControl::EngineRemoteControl(MixerEngine& engine, MIDIMappingManager& mappings)
    : engine_(&engine), mappings_(mappings) {}

void EngineRemoteControl::install(OSCListener& listener, MIDIManager* midi) {
    // Each value message is the engine operation of the same meaning.
    listener.onAppVolumeReceived = alive_.guard([this](const QString& id, float value) {
        if (engine_) engine_->setRouteVolume(id, value);
    });
    listener.onCueReceived = alive_.guard([this](const QString& bundleID, bool on) {
        if (engine_) engine_->setCue(on, bundleID);
    });
    listener.onCueVolumeReceived = alive_.guard([this](const QString& bundleID, float value) {
        if (engine_) engine_->setCueVolume(value, bundleID);
    });
    listener.onSlotReceived = alive_.guard([this](int index, const QString& id) {
        // Only what there is: a strip's fader would otherwise store a record for any identifier a
        // sender invents, one slot change at a time.
        if (engine_ && engine_->namesKnownRoute(id)) engine_->setSlot(id, index);
    });
    listener.onPanicReceived = alive_.guard([this](bool on) {
        if (engine_) engine_->setPanic(on);
    });
    listener.onRecordReceived = alive_.guard([this](bool on) {
        if (engine_) engine_->setRecordingFromOutside(on);
    });
    listener.onAutoRecReceived = alive_.guard([this](bool on) {
        if (engine_) engine_->setAutoRecFromOutside(on);
    });
    // Snapshot messages are accepted and change nothing.
    listener.onSnapshotReceived = [](int) {};
    listener.onSnapshotSaveReceived = [] {};
    listener.onCommandReceived = alive_.guard([this](OSCCommand command, std::optional<float> value) {
        execute(command, value);
    });
    listener.onQuellorValueReceived = alive_.guard([this](int number, float value) {
        handleNumberedValue(number, value);
    });
    listener.onCompanionConnected = alive_.guard([this](const NetworkEndpoint& endpoint) {
        if (engine_) engine_->companion().didConnect(endpoint);
    });
    if (midi)
        midi->onControlChangeReceived = alive_.guard([this](int number, int value, MIDISource source) {
            handleControlChange(number, value, source);
        });
    // What arrived while the program started reaches the engine now.
    listener.holdDelivery(false);
}

std::optional<QString> EngineRemoteControl::stripRoute(int strip) const {
    // Dereferences engine_ unchecked; its callers return first when the engine is gone. An empty
    // result means the strip number names no route, and the command is dropped.
    return OSCCommand::slotRouteID(strip, engine_->consoleSlots(), storedStripCount(UserDefaults::standard()));
}

void EngineRemoteControl::execute(const OSCCommand& command, std::optional<float> value) {
    // Read once into a raw pointer, so every step below uses the same engine.
    MixerEngine* engine = engine_;
    if (!engine) return;
    using Kind = OSCCommand::Kind;
    if (command.kind() == Kind::StripFader) {
        // A fader message without a value has no position to move to.
        if (!value) return;
        if (auto id = stripRoute(command.number())) engine->performRouteAction(*id, *value);
        return;
    }
    // Buttons act on press only: a value of 1.0 or 0.5 acts, 0.3 returns here, and NaN returns too
    // because the comparison is false for it.
    if (value && !(*value >= 0.5f)) return;
    switch (command.kind()) {
    case Kind::StripMute:
        if (auto id = stripRoute(command.number())) engine->toggleRouteMute(*id);
        break;
    case Kind::StripCue:
        if (auto id = stripRoute(command.number())) engine->toggleRouteCue(*id);
        break;
    case Kind::StripSolo:
        if (auto id = stripRoute(command.number())) engine->toggleRouteSolo(*id);
        break;
    case Kind::Scene:
        // Accepted; recalling a snapshot from a remote command is not offered.
        break;
    case Kind::Record:
        engine->toggleRecordingFromOutside();
        break;
    case Kind::Panic:
        // Panic flips the engine's own state; nothing is kept here.
        engine->setPanic(!engine->isPanicked());
        break;
    case Kind::MainUp:
    case Kind::MainDown:
        // Main volume moves by kVolumeStep, 0.05 per command, clamped by step().
        step(engine->systemVolume(), command.kind() == Kind::MainUp ? kVolumeStep : -kVolumeStep);
        break;
    case Kind::MainMute:
        if (engine->systemVolume().canMute()) engine->systemVolume().toggleMute();
        break;
    case Kind::PhonesUp:
    case Kind::PhonesDown:
        // With no active phones volume there is nothing to step.
        if (VolumeControlling* phones = engine->activePhonesVolume())
            step(*phones, command.kind() == Kind::PhonesUp ? kVolumeStep : -kVolumeStep);
        break;
    case Kind::Lock:
        ConsoleLock::toggle(UserDefaults::standard());
        break;
    // Already handled before the switch; listed so the switch names every kind.
    case Kind::StripFader:
        break;
    }
}

void EngineRemoteControl::handleControlChange(int number, int value, MIDISource source) {
    if (!engine_) return;
    // A control with no mapping does nothing; faderValue converts the control's value before the
    // route action.
    if (auto route = mappings_.routeForControl(number, source))
        engine_->performRouteAction(*route, MIDIMappingManager::faderValue(value));
}

void EngineRemoteControl::handleNumberedValue(int number, float value) {
    if (!engine_) return;
    // The same mapping table as MIDI, without a source: an OSC control is learnt like a controller.
    if (auto route = mappings_.routeForControl(number, std::nullopt)) engine_->performRouteAction(*route, value);
}

}  // namespace quellor
