/*
 * Pure computations for the two-position switch: its colours for a side, lamp colour and theme;
 * the knob and grip rectangles for a slide position; the side a click on each part asks for; and
 * the layout of caption, options and track from measured text sizes. All lengths come from
 * SettingsMetrics::SlideSwitch, and nothing here holds state.
 */
#include "ui/settings/SlideSwitch.h"

#include <algorithm>

#include "ui/style/StandardColors.h"

namespace quellor {

using L = SettingsMetrics::SlideSwitch;

SlideSwitchLook SlideSwitchLook::of(bool isRight, const QColor& lamp, ThemeMode theme) {
    const Palette p = palette(theme);
    auto option = [&](bool selected) {
        // A selected option shows the lamp colour with a glow at 0.9 and primary text; the other
        // shows a hair-coloured lamp, a fully transparent glow and muted text.
        return Option{selected, selected ? lamp : p.hair, withOpacity(lamp, selected ? 0.9 : 0),
                      selected ? p.textPrimary : p.textMuted};
    };
    SlideSwitchLook look;
    look.left = option(!isRight);
    look.right = option(isRight);
    look.track = p.lcd;
    look.trackStroke = p.hair;
    look.knobTop = QColor::fromRgbF(0.93f, 0.93f, 0.93f);
    look.knobBottom = QColor::fromRgbF(0.66f, 0.66f, 0.66f);
    look.knobShadow = QColor::fromRgbF(0, 0, 0, 0.5f);
    look.grip = QColor::fromRgbF(0, 0, 0, 0.35f);
    return look;
}

QRectF SlideSwitchLook::knobRect(double position) {
    // The position is clamped to 0 to 1, so x runs from 2 to 26: at 1 the knob spans 26 to 48 of
    // the 50-wide track, and y is (20 - 14) / 2 = 3.
    return {L::kKnobPadding + std::clamp(position, 0.0, 1.0) * L::kKnobTravel, (L::kTrackHeight - L::kKnobHeight) / 2,
            L::kKnobWidth, L::kKnobHeight};
}

std::array<QRectF, 3> SlideSwitchLook::gripLines(const QRectF& knob) {
    // Three 1-wide lines with two 2-wide gaps make 7, centred on the knob: for a knob at 2 to 24,
    // x starts at 9.5 and lines sit at 9.5, 12.5 and 15.5.
    const double width = 3 * L::kGripWidth + 2 * L::kGripSpacing;
    const double x = knob.center().x() - width / 2;
    const double y = knob.center().y() - L::kGripHeight / 2;
    std::array<QRectF, 3> lines;
    for (int i = 0; i < 3; ++i)
        lines[i] = QRectF(x + i * (L::kGripWidth + L::kGripSpacing), y, L::kGripWidth, L::kGripHeight);
    return lines;
}

bool requestedPosition(SlideSwitchPart part, bool isRight) {
    switch (part) {
    case SlideSwitchPart::LeftOption: return false;
    case SlideSwitchPart::RightOption: return true;
    // A click on the track asks for the opposite side; a click on an option asks for that option's
    // side whatever the current one.
    case SlideSwitchPart::Switch: return !isRight;
    }
    // Reached only for a value outside the enum, which leaves the position unchanged.
    return isRight;
}

SlideSwitchGeometry SlideSwitchGeometry::of(std::optional<double> captionWidth, double leftTextWidth,
                                            double rightTextWidth, double textHeight) {
    SlideSwitchGeometry g;
    g.height = std::max(L::kTrackHeight, textHeight);
    auto centred = [&](double x, double width, double height) {
        return QRectF(x, (g.height - height) / 2, width, height);
    };
    const double optionHeight = std::max(L::kLampSize, textHeight);
    double x = 0;
    // Without a caption the left option starts at x 0.
    if (captionWidth) {
        g.caption = centred(x, *captionWidth, textHeight);
        x += *captionWidth + L::kSpacing;
    }
    g.leftOption = centred(x, L::kLampSize + L::kOptionSpacing + leftTextWidth, optionHeight);
    x = g.leftOption.right() + L::kSpacing;
    g.track = centred(x, L::kTrackWidth, L::kTrackHeight);
    x = g.track.right() + L::kSpacing;
    g.rightOption = centred(x, L::kLampSize + L::kOptionSpacing + rightTextWidth, optionHeight);
    // Width ends at the right option's edge with no trailing gap: with no caption and text widths
    // 10 and 12, the options span 0 to 20 and 86 to 108, the track 28 to 78, and width is 108.
    g.width = g.rightOption.right();
    return g;
}

}  // namespace quellor
