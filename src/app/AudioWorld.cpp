/*
 * Picks the audio backend once. It takes the world file the caller names, else whatever PipeWire
 * connection the connector returns, else the built-in simulated world. A PipeWire world owns the
 * hardware and a process reader and leaves world_, simulated_ and bluetooth_ unused. Both
 * simulated kinds share the end of open(), which makes the simulated hardware and running
 * applications that populate() later fills from world_. Methods that matter to only one backend
 * check which pointer is set and otherwise do nothing.
 */
#include "app/AudioWorld.h"

#include "platform/PipeWireHardware.h"
#include "platform/ProcRunningApplications.h"

namespace quellor {

std::unique_ptr<PipeWireHardware> AudioWorld::connectPipeWire() {
    auto hardware = std::make_unique<PipeWireHardware>();
    // A failed start means no server answered; returning null lets open() fall back to the
    // built-in world.
    if (!hardware->start()) return nullptr;
    return hardware;
}

std::unique_ptr<AudioWorld> AudioWorld::open(const QString& worldPath, const Logger& log,
                                             const PipeWireConnector& connect) {
    std::unique_ptr<AudioWorld> world(new AudioWorld);
    if (!worldPath.isEmpty()) {
        QString error;
        world->world_ = SimulatedWorld::load(worldPath, error);
        // An unusable file ends the opening instead of falling back to the built-in world, so a
        // wrong QUELLOR_WORLD is never silently replaced.
        if (!world->world_) {
            log.error("Cannot use the simulated world in QUELLOR_WORLD: %s", qPrintable(error));
            return nullptr;
        }
        world->kind_ = Kind::simulatedFile;
        log.notice("Audio: the simulated world in QUELLOR_WORLD (%s)", qPrintable(worldPath));
    } else if (auto pipeWire = connect ? connect() : nullptr) {
        world->kind_ = Kind::pipeWire;
        world->pipeWire_ = std::move(pipeWire);
        world->running_ = std::make_unique<ProcRunningApplications>();
        log.notice("Audio: the PipeWire server");
        // Returns early so no simulated hardware is made; hardware() then answers with pipeWire_.
        return world;
    } else {
        world->world_ = SimulatedWorld::builtIn();
        world->kind_ = Kind::simulatedBuiltIn;
        log.notice("Audio: the built-in simulated world, since no PipeWire server answered and QUELLOR_WORLD "
                   "names no world file");
    }
    // Reached by both simulated kinds. A set simulated_ is what populate(), stop() and
    // logContents() use to recognise a simulated world.
    world->simulated_ = std::make_unique<SimulatedHardware>();
    world->running_ = std::make_unique<SimulatedRunningApplications>();
    return world;
}

// Stopping the drivers here keeps IO cycles from running while the members they touch are
// destroyed.
AudioWorld::~AudioWorld() { stop(); }

AudioHardware& AudioWorld::hardware() {
    if (pipeWire_) return *pipeWire_;
    return *simulated_;
}

RunningApplications& AudioWorld::runningApplications() { return *running_; }

BluetoothDevices& AudioWorld::bluetooth() { return bluetooth_; }

void AudioWorld::populate() {
    if (!simulated_) return;
    world_->populate(*simulated_);
    // running_ is always a SimulatedRunningApplications when simulated_ is set, so this downcast
    // holds.
    static_cast<SimulatedRunningApplications&>(*running_).populate(*world_);
    bluetooth_.populate(*world_, *simulated_);
    // The simulated devices play in real time, in cycles of 256 frames at 48 kHz.
    simulated_->io().startRealTimeDriver(256, 48000.0);
}

void AudioWorld::prepareToReleaseTaps() {
    if (pipeWire_) pipeWire_->prepareToReleaseTaps();
}

void AudioWorld::releaseTaps() {
    if (pipeWire_) pipeWire_->releaseTaps();
}

void AudioWorld::stop() {
    if (simulated_) simulated_->io().stopDrivers();
}

void AudioWorld::logContents(const Logger& log) const {
    if (!simulated_) return;
    const SimulatedHardware& hardware = *simulated_;
    log.notice("Simulated audio hardware is up: %zu devices, %zu applications", hardware.deviceIDs().size(),
               hardware.processIDs().size());
    auto text = [&](AudioObjectID id, std::uint32_t selector) {
        auto v = hardware.property(id, {selector});
        // A missing property gives an empty string; std::get throws if the property holds another
        // type.
        return v ? std::get<QString>(*v) : QString();
    };
    for (auto id : hardware.deviceIDs()) {
        auto channels = [&](std::uint32_t scope) {
            auto v = hardware.property(id, {hal::kStreamConfiguration, scope});
            // A device without a stream configuration in that scope counts as 0 channels.
            return v ? std::get<StreamConfiguration>(*v).totalChannels() : 0u;
        };
        log.notice("Device %u: %s (%s), %u out / %u in%s%s", id, qPrintable(text(id, hal::kName)),
                   qPrintable(text(id, hal::kDeviceUID)), channels(hal::kScopeOutput), channels(hal::kScopeInput),
                   id == hardware.defaultOutputDevice() ? ", default output" : "",
                   id == hardware.defaultInputDevice() ? ", default input" : "");
    }
    for (auto id : hardware.processIDs()) {
        if (auto p = hardware.process(id))
            log.notice("Application %s (%s), pid %d%s", qPrintable(p->name), qPrintable(p->bundleID), p->pid,
                       p->runningOutput ? ", playing" : "");
    }
}

}  // namespace quellor
