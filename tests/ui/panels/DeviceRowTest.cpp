// The device row: the seal, the trailing item and the highlight.
#include <gtest/gtest.h>

#include "platform/AudioConstants.h"
#include "ui/panels/DeviceRow.h"

namespace quellor::test {
namespace {

// Letter case is ignored and extra text may come before or after the two words. A missing word, a
// missing space or a double space fails.
TEST(DeviceRow, TheSealNeedsBothWordsOfTheVerifiedNameWithOneSpace) {
    const std::pair<const char*, bool> cases[] = {
        {"Babyface Pro FS", true}, {"BABYFACE PRO", true}, {"RME babyface pro (123)", true},
        {"Babyface", false},       {"BabyfacePro", false}, {"Babyface  Pro", false},
    };
    for (const auto& [name, verified] : cases) EXPECT_EQ(isVerifiedDevice(name), verified) << name;
}

TEST(DeviceRow, TheTrailingItemAndTheHighlightFollowHoverDragAndTheDefault) {
    AudioDevice device;
    device.name = "Headset";
    device.transport = hal::kTransportBluetooth;
    // The paired entry is connected and has the device's name; the hasMatch case field decides
    // whether it is passed to the row at all.
    const BluetoothAudioDevice paired{"aa-bb", "Headset", true, 6};
    using T = DeviceRow::Trailing;
    struct Case {
        // The suppress field means another row is being dragged, and dragging means this row is.
        bool isDefault, hasMatch, hovering, suppress, dragging, keyboardFocus;
        bool highlighted;
        T trailing;
    };
    // For example, default plus match plus hover gives a highlight and Disconnect in place of the
    // check mark. Keyboard focus with a match gives DisconnectKey whatever the pointer does, while
    // the highlight still follows hover alone.
    const Case cases[] = {
        {true, true, false, false, false, false, false, T::Checkmark},
        {true, true, true, false, false, false, true, T::Disconnect},  // the button replaces the check mark
        {true, true, true, true, false, false, false, T::Checkmark},   // another row is dragged
        {false, true, true, true, true, false, true, T::Disconnect},   // the dragged row stays highlighted
        {false, true, false, false, false, false, false, T::None},
        {true, false, true, false, false, false, true, T::Checkmark},
        {false, false, true, false, false, false, true, T::None},
        // The keyboard's focus shows the button, with its key, wherever the pointer is.
        {true, true, false, false, false, true, false, T::DisconnectKey},
        {false, true, true, false, false, true, true, T::DisconnectKey},
        {true, false, false, false, false, true, false, T::Checkmark},  // nothing to disconnect
    };
    for (const Case& c : cases) {
        // Both branches convert to std::optional<BluetoothAudioDevice>, so hasMatch false passes
        // an empty optional.
        const auto match = c.hasMatch ? std::optional(paired) : std::nullopt;
        const DeviceRow spec =
            DeviceRow::of(device, false, c.isDefault, match, c.hovering, c.suppress, c.dragging, c.keyboardFocus);
        EXPECT_EQ(spec.isHighlighted, c.highlighted);
        EXPECT_EQ(spec.trailing, c.trailing) << c.isDefault << c.hasMatch << c.hovering << c.suppress << c.dragging
                                             << c.keyboardFocus;
        // Every case expects the same symbol for this Bluetooth device, whatever the row's state.
        EXPECT_EQ(spec.symbol, "headphones");
    }
}

TEST(DeviceRow, SaysWhichApplicationsPlayOnItsDevice) {
    const std::pair<QStringList, QString> cases[] = {
        {{}, ""},
        {{"Radio"}, "Radio plays here"},
        {{"Radio", "Player"}, "Radio and Player play here"},
        {{"Radio", "Player", "Call"}, "Radio, Player and Call play here"},
    };
    // Names are joined with commas and "and" before the last, and the verb turns plural from two
    // names on. An empty list gives empty text.
    for (const auto& [names, text] : cases) {
        DeviceRow row;
        row.playing = names;
        EXPECT_EQ(row.playingText(), text);
    }
}

}  // namespace
}  // namespace quellor::test
