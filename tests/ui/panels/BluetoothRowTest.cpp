// The Bluetooth row: what it shows and whether it takes a click.
#include <gtest/gtest.h>

#include "ui/panels/BluetoothRow.h"

namespace quellor::test {
namespace {

TEST(BluetoothRow, BusyShowsProgressAndTakesNoClickHoverAndTheKeyboardsFocusOfferConnect) {
    const BluetoothAudioDevice speaker{"aa", "Boom", false, 5};
    using T = BluetoothRow::Trailing;
    const std::tuple<bool, bool, bool, T, bool> cases[] = {
        {false, false, false, T::None, true},
        {false, true, false, T::Connect, true},
        {false, false, true, T::Connect, true},  // the keyboard's focus says it too
        {true, false, false, T::Progress, false},
        {true, true, false, T::Progress, false},
        {true, false, true, T::Progress, false},
    };
    for (const auto& [busy, hovering, keyboardFocus, trailing, enabled] : cases) {
        const BluetoothRow spec = BluetoothRow::of(speaker, busy, hovering, keyboardFocus);
        EXPECT_EQ(spec.trailing, trailing);
        EXPECT_EQ(spec.isEnabled, enabled);
        EXPECT_EQ(spec.isHighlighted, hovering);
        EXPECT_EQ(spec.symbol, "hifispeaker");
    }
}

}  // namespace
}  // namespace quellor::test
