// The steps of a level control moved from the keyboard and by the wheel.
#include <gtest/gtest.h>

#include "ui/common/FaderKeys.h"

namespace quellor {
namespace {

TEST(FaderKeys, KeysAndTheWheelStepLikeQtsSliders) {
    struct Case {
        int key;
        float value;
        std::optional<float> result;
    };
    const Case cases[] = {
        {Qt::Key_Up, 0.5f, 0.51f},      {Qt::Key_Right, 0.5f, 0.51f},   {Qt::Key_Down, 0.5f, 0.49f},
        {Qt::Key_Left, 0.5f, 0.49f},    {Qt::Key_PageUp, 0.5f, 0.6f},   {Qt::Key_PageDown, 0.5f, 0.4f},
        {Qt::Key_Home, 0.5f, 0.0f},     {Qt::Key_End, 0.5f, 1.0f},      {Qt::Key_Up, 0.995f, 1.0f},
        {Qt::Key_PageDown, 0.05f, 0.0f}, {Qt::Key_Space, 0.5f, std::nullopt}, {Qt::Key_A, 0.5f, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto v = FaderKeys::valueFor(c.key, c.value, true);
        ASSERT_EQ(v.has_value(), c.result.has_value()) << c.key;
        if (v) {
            EXPECT_FLOAT_EQ(*v, *c.result) << c.key;
        }
        EXPECT_EQ(FaderKeys::valueFor(c.key, c.value, false), std::nullopt) << "inactive " << c.key;
    }
    // A notch is the desktop's three lines of fine steps; Ctrl or Shift make it coarse; a fast
    // flick moves a coarse step at most; half a notch (a touchpad) moves half as far.
    EXPECT_FLOAT_EQ(*FaderKeys::valueForWheel(120, {}, 3, 0.5f, true), 0.53f);
    EXPECT_FLOAT_EQ(*FaderKeys::valueForWheel(-120, {}, 3, 0.5f, true), 0.47f);
    EXPECT_FLOAT_EQ(*FaderKeys::valueForWheel(120, Qt::ShiftModifier, 3, 0.5f, true), 0.6f);
    EXPECT_FLOAT_EQ(*FaderKeys::valueForWheel(-240, Qt::ControlModifier, 3, 0.5f, true), 0.4f);
    EXPECT_FLOAT_EQ(*FaderKeys::valueForWheel(1200, {}, 3, 0.5f, true), 0.6f);
    EXPECT_FLOAT_EQ(*FaderKeys::valueForWheel(60, {}, 3, 0.5f, true), 0.515f);
    EXPECT_FLOAT_EQ(*FaderKeys::valueForWheel(-120, {}, 3, 0.01f, true), 0.0f);
    EXPECT_EQ(FaderKeys::valueForWheel(0, {}, 3, 0.5f, true), std::nullopt);
    EXPECT_EQ(FaderKeys::valueForWheel(120, {}, 3, 0.5f, false), std::nullopt);
}

}  // namespace
}  // namespace quellor
