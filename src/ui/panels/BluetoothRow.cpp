/*
 * Derives the Bluetooth row's display state from the device, whether it is busy, hover and
 * keyboard focus. The monitor overload reads the busy flag from the monitor's busy set by the
 * device's id.
 */
#include "ui/panels/BluetoothRow.h"

#include "audio/BluetoothAudioMonitor.h"
#include "ui/panels/DeviceSymbols.h"

namespace quellor {

BluetoothRow BluetoothRow::of(const BluetoothAudioDevice& device, bool isBusy, bool hovering, bool keyboardFocus) {
    BluetoothRow spec;
    spec.symbol = bluetoothSymbolName(device.name, device.minorClass);
    spec.name = device.name;
    spec.isEnabled = !isBusy;
    spec.isHighlighted = hovering;
    // Busy wins over everything: progress shows even under the pointer. Otherwise, hover or
    // keyboard focus shows Connect.
    spec.trailing = isBusy ? Trailing::Progress : hovering || keyboardFocus ? Trailing::Connect : Trailing::None;
    return spec;
}

BluetoothRow BluetoothRow::of(const BluetoothAudioMonitor& monitor, const BluetoothAudioDevice& device,
                              bool hovering, bool keyboardFocus) {
    return of(device, monitor.busy().contains(device.id), hovering, keyboardFocus);
}

}  // namespace quellor
