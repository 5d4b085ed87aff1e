/*
 * Forwards each SessionEngine call to the MixerEngine it holds by reference, turning engine types
 * into the setups' own: AudioDevice records become OutputDevice pairs of id and UID, and the live
 * tap map becomes a list of bundle IDs. A lookup by device id or bundle ID that finds nothing is
 * ignored, not reported. Each call reads or writes engine state directly, so nothing is cached
 * between calls.
 */
#include "setups/MixerEngineSessionEngine.h"

#include "audio/AudioDeviceMonitor.h"
#include "audio/SystemVolumeController.h"
#include "audio/VolumeControlling.h"
#include "engine/MixerEngine.h"

namespace quellor {

// This stays false until the engine starts, and SessionManager::captureCurrent relies on that to
// skip capturing a blank mix.
bool MixerEngineSessionEngine::holdsMix() const { return engine_.isStarted(); }

AppVolumeMap MixerEngineSessionEngine::volumes() const { return engine_.volumes(); }

void MixerEngineSessionEngine::setVolumes(const AppVolumeMap& volumes) { engine_.setVolumes(volumes); }

void MixerEngineSessionEngine::scheduleSave() { engine_.scheduleSave(); }

std::vector<SessionEngine::OutputDevice> MixerEngineSessionEngine::outputDevices() const {
    std::vector<OutputDevice> devices;
    // Only the id and UID of each monitored device are kept.
    for (const AudioDevice& device : engine_.deviceMonitor().devices()) devices.push_back({device.id, device.uid});
    return devices;
}

std::optional<SessionEngine::OutputDevice> MixerEngineSessionEngine::currentOutputDevice() const {
    auto device = engine_.currentOutputDevice();
    if (!device) return std::nullopt;
    return OutputDevice{device->id, device->uid};
}

void MixerEngineSessionEngine::setDefaultOutputDevice(std::uint32_t deviceID) {
    AudioDeviceMonitor& monitor = engine_.deviceMonitor();
    // Linear search by id: an id no longer among the monitor's devices leaves the default output
    // unchanged.
    for (const AudioDevice& device : monitor.devices()) {
        if (device.id == deviceID) {
            monitor.setDefaultDevice(device);
            return;
        }
    }
}

float MixerEngineSessionEngine::mainLevel() const { return engine_.systemVolume().volume(); }

void MixerEngineSessionEngine::setMainLevel(float level) { engine_.systemVolume().setVolume(level); }

std::optional<float> MixerEngineSessionEngine::phonesLevel() const {
    // The PHONES control is looked up on every call, so the answer follows the current output.
    if (VolumeControlling* phones = engine_.activePhonesVolume()) return phones->volume();
    return std::nullopt;
}

void MixerEngineSessionEngine::setPhonesLevel(float level) {
    if (VolumeControlling* phones = engine_.activePhonesVolume()) phones->setVolume(level);
}

void MixerEngineSessionEngine::restartMismatchedTaps() { engine_.taps().restartMismatched(); }

QStringList MixerEngineSessionEngine::liveTapBundleIDs() const {
    QStringList ids;
    // Only the keys of the live tap map are kept, in its iteration order.
    for (const auto& [bundleID, tap] : engine_.taps().live()) ids.append(bundleID);
    return ids;
}

void MixerEngineSessionEngine::setTapMix(const QString& bundleID, float volume, bool isMuted, float cueVolume) {
    ProcessTap* tap = engine_.taps().find(bundleID);
    // A bundle ID with no tap is ignored; otherwise its volume, mute and cue level are all
    // written.
    if (!tap) return;
    tap->setVolume(volume);
    tap->setMuted(isMuted);
    tap->setCueVolume(cueVolume);
}

void MixerEngineSessionEngine::applyCueModes() { engine_.taps().applyCueModes(); }

QStringList MixerEngineSessionEngine::consoleSlots() const { return engine_.consoleSlots(); }

void MixerEngineSessionEngine::setSlot(const QString& id, int index) { engine_.setSlot(id, index); }

StripStyleMap MixerEngineSessionEngine::stripStyles() const { return engine_.stripStyles(); }

void MixerEngineSessionEngine::setStripStyles(const StripStyleMap& styles) { engine_.setStripStyles(styles); }

void MixerEngineSessionEngine::sendAppList() { engine_.companion().sendAppList(); }

}  // namespace quellor
