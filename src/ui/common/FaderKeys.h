#pragma once
// A level control moved from the keyboard and by the wheel, as Qt's own sliders move: the arrow
// keys by a fine step, Page Up and Page Down by a coarse one, Home to silence and End to full
// level; a notch of the wheel by the desktop's wheel lines in fine steps (a coarse step with Ctrl or
// Shift), never more than a coarse step at once. The console's faders and the panels' level
// sliders both step this way.
//
// Threads: values only.

#include <QtCore/qnamespace.h>
#include <optional>

namespace quellor {

struct FaderKeys {
    static constexpr float kFineStep = 0.01f;
    static constexpr float kCoarseStep = 0.1f;

    // The value `key` asks for (Qt::Key_Up, ...), or nothing for a key the control does not take and
    // on an inactive control.
    static std::optional<float> valueFor(int key, float value, bool isActive);
    // The value a wheel turn of `angleDelta` eighths of a degree asks for (120 a notch; positive:
    // away from the user, up), `lines` the desktop's lines a notch; nothing on an inactive control or
    // for no turn.
    static std::optional<float> valueForWheel(int angleDelta, Qt::KeyboardModifiers modifiers, int lines, float value,
                                              bool isActive);
};

}  // namespace quellor
