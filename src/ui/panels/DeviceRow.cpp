/*
 * Builds the plain DeviceRow description of one device. The engine overload works out direction,
 * default, Bluetooth match and routed applications, then calls the plain one. The plain one sets
 * the highlight and chooses one trailing item by precedence.
 */
#include "ui/panels/DeviceRow.h"

#include "audio/AudioDeviceMonitor.h"
#include "audio/AudioProcessMonitor.h"
#include "engine/MixerEngine.h"
#include "ui/panels/DeviceSymbols.h"

namespace quellor {

bool isVerifiedDevice(const QString& name) {
    static const char* const kVerified[] = {"babyface pro"};
    // Lowercases the name and compares it by substring with a lowercase list.
    const QString n = name.toLower();
    for (const char* entry : kVerified)
        if (n.contains(QLatin1String(entry))) return true;
    return false;
}

DeviceRow DeviceRow::of(const AudioDevice& device, bool isInput, bool isDefault,
                        const std::optional<BluetoothAudioDevice>& bluetooth, bool hovering,
                        bool suppressHover, bool dragging, bool keyboardFocus) {
    DeviceRow spec;
    spec.symbol = deviceSymbolName(device, isInput, bluetooth);
    spec.name = device.name;
    spec.isDefault = isDefault;
    spec.isVerified = isVerifiedDevice(device.name);
    // Dragging this row highlights it even while hover is suppressed.
    spec.isHighlighted = (hovering && !suppressHover) || dragging;
    spec.bluetooth = bluetooth;
    // Keyboard focus comes first, then the pointer's button, then the check mark. So a highlighted
    // default Bluetooth row shows the button in place of the check.
    if (bluetooth && keyboardFocus) spec.trailing = Trailing::DisconnectKey;
    else if (bluetooth && spec.isHighlighted) spec.trailing = Trailing::Disconnect;
    else if (isDefault) spec.trailing = Trailing::Checkmark;
    return spec;
}

DeviceRow DeviceRow::of(MixerEngine& engine, const AudioDevice& device, const AudioDeviceMonitor& monitor,
                        bool hovering, bool suppressHover, bool dragging, bool keyboardFocus) {
    const bool isInput = monitor.direction() == AudioDirection::input;
    DeviceRow spec = of(device, isInput, device.id == monitor.defaultDeviceID(), engine.bluetoothDevice(device),
                        hovering, suppressHover, dragging, keyboardFocus);
    // Output rows only. Each application with a non-empty name is added once, in processMonitor
    // order, when the engine routes it to this device's uid.
    if (!isInput)
        for (const AudioApp& app : engine.processMonitor().apps())
            if (!app.name.isEmpty() && !spec.playing.contains(app.name) &&
                engine.outputDeviceUIDs(app).contains(device.uid))
                spec.playing << app.name;
    return spec;
}

QString DeviceRow::playingText() const {
    if (playing.isEmpty()) return QString();
    if (playing.size() == 1) return playing.front() + QStringLiteral(" plays here");
    // Example: A, B, C gives "A, B and C play here": mid(0, size − 1) takes all names but the
    // last.
    return playing.mid(0, playing.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + playing.back() +
           QStringLiteral(" play here");
}

}  // namespace quellor
