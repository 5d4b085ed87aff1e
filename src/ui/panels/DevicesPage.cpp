/*
 * Builds the device page's model as a plain value. of() reads the engine and its monitors once and
 * decides three things: which output UIDs the output list leaves out, whether each list shows, and
 * which paired Bluetooth devices are not outputs now. unconnectedBluetoothDevices does the
 * Bluetooth filter on its own, from any two lists.
 */
#include "ui/panels/DevicesPage.h"

#include <algorithm>

#include "audio/AudioDeviceMonitor.h"
#include "audio/AudioProcessMonitor.h"
#include "audio/BluetoothAudioMonitor.h"
#include "engine/MixerEngine.h"
#include "ui/panels/PanelMetrics.h"

namespace quellor {

// A paired device stays when ownsAudioDeviceUID is false for every output's UID. Paired order is
// kept, and an empty output list keeps every paired device.
std::vector<BluetoothAudioDevice> unconnectedBluetoothDevices(const std::vector<BluetoothAudioDevice>& paired,
                                                              const std::vector<AudioDevice>& outputs) {
    std::vector<BluetoothAudioDevice> unconnected;
    for (const BluetoothAudioDevice& b : paired)
        if (std::none_of(outputs.begin(), outputs.end(),
                         [&](const AudioDevice& d) { return b.ownsAudioDeviceUID(d.uid); }))
            unconnected.push_back(b);
    return unconnected;
}

DevicesPage DevicesPage::of(MixerEngine& engine, AudioSide side, const std::optional<QString>& staged,
                            const std::optional<QString>& available) {
    DevicesPage model;
    model.side = side;
    const auto& outputs = engine.deviceMonitor().devices();
    // The default output is left out whether it is Bluetooth or not; only the routed devices below
    // get the Bluetooth exception.
    if (auto current = engine.currentOutputDevice()) model.inUseOutputUIDs.insert(current->uid);
    // A Bluetooth device an application plays on stays in the list: nowhere else on the page can
    // it be disconnected.
    auto isBluetooth = [&](const QString& uid) {
        return std::any_of(outputs.begin(), outputs.end(),
                           [&](const AudioDevice& d) { return d.uid == uid && engine.bluetoothDevice(d); });
    };
    for (const AudioApp& app : engine.processMonitor().apps())
        for (const QString& uid : engine.outputDeviceUIDs(app))
            if (!isBluetooth(uid)) model.inUseOutputUIDs.insert(uid);
    const bool started = engine.isStarted();
    // With outputs {A, B}, A the default and B routed to an application, nothing is spare and the
    // list hides; an empty device list also gives false.
    const bool spareOutputs = std::any_of(outputs.begin(), outputs.end(), [&](const AudioDevice& d) {
        return !model.inUseOutputUIDs.contains(d.uid);
    });
    model.showsOutputList = started && side == AudioSide::Output && spareOutputs;
    // With fewer than two inputs there is nothing to choose, so the input list stays hidden.
    model.showsInputList = started && side == AudioSide::Input && engine.inputDeviceMonitor().devices().size() >= 2;
    if (started) model.bluetooth = unconnectedBluetoothDevices(engine.bluetooth().paired(), outputs);
    model.showsPermissionBanner = engine.needsAudioCapturePermission();
    // A staged version wins over an available one; with neither there is no banner.
    model.updateVersion = staged ? staged : available;
    return model;
}

}  // namespace quellor
