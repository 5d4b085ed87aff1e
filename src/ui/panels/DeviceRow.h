#pragma once
// The device row of the device page, as logic. It shows one device of a device monitor: its symbol and
// name, a seal for interfaces the program is verified with, and a check mark on the default device. A
// click makes the device the default of its direction; a drag is handed to the device list (reorder,
// drop on the MAIN card). A row of a paired Bluetooth device offers a disconnect button while it is
// highlighted, in place of the check mark; while the row has the keyboard focus the button is
// shown larger and says its key, since nothing else shows a keyboard user that the row can be
// disconnected. A row also says which applications play on its device. What the row's pointer does
// is DeviceRowGesture's.
//
// Threads: main thread only.

#include <QString>
#include <QStringList>
#include <optional>

#include "audio/AudioDevice.h"
#include "audio/BluetoothAudioDevice.h"

namespace quellor {

class AudioDeviceMonitor;
class MixerEngine;

struct DeviceRow {
    static constexpr int kNamePointSize = 12;
    static constexpr double kHighlightOpacity = 0.6;
    static constexpr const char* kSealHelp = "Verified support \u2014 tested with Quellor";

    static inline const QString kDisconnectKeyText = QStringLiteral("Delete disconnects");

    // Disconnect: the button as the pointer finds it; DisconnectKey: the same button larger and
    // with kDisconnectKeyText, for the keyboard.
    enum class Trailing { None, Disconnect, DisconnectKey, Checkmark };

    QString symbol;
    QString name;
    bool isDefault = false;  // accent icon, semibold name
    bool isVerified = false;
    bool isHighlighted = false;
    Trailing trailing = Trailing::None;
    std::optional<BluetoothAudioDevice> bluetooth;  // what the disconnect button disconnects
    // The names of the applications routed to the device, each once, in the order they run.
    QStringList playing;

    // `hovering`: the pointer is over the row; `suppressHover`: another row is being dragged;
    // `dragging`: this row is; `keyboardFocus`: the row has the focus, and it came by key.
    static DeviceRow of(const AudioDevice& device, bool isInput, bool isDefault,
                        const std::optional<BluetoothAudioDevice>& bluetooth, bool hovering, bool suppressHover,
                        bool dragging, bool keyboardFocus = false);
    static DeviceRow of(MixerEngine& engine, const AudioDevice& device, const AudioDeviceMonitor& monitor,
                        bool hovering, bool suppressHover, bool dragging, bool keyboardFocus);

    // What the row says after the name: "Tone A plays here", "Tone A and Synth play here",
    // "Tone A, Synth and Radio play here"; empty when nothing plays there.
    QString playingText() const;
};

// Interfaces the program is tested with: a name that contains one of them, in any letter case.
bool isVerifiedDevice(const QString& name);

}  // namespace quellor
