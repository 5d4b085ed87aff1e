/*
 * Maps a strip model, the theme and compactness to the strip's look in one pass, keeping no state.
 * Inactive strips fade to 0.78 in Daylight and to 0.4 in other themes; in Daylight an inactive
 * strip also dims its screen to 0.6 and loses the semibold readout. An inactive or muted strip
 * shows its readout in lcdMuted, and a muted one is also struck through.
 */
#include "ui/console/StripLook.h"

#include "engine/RouteID.h"
#include "ui/style/StandardColors.h"
#include "ui/console/StripModel.h"

namespace quellor {

using S = ConsoleMetrics::Strip;

StripLook stripLook(const StripModel& model, ThemeMode theme, bool compact) {
    const Palette p = palette(theme);
    const bool daylight = theme == ThemeMode::Daylight;
    StripLook look;
    look.opacity = model.isActive ? 1.0 : daylight ? 0.78 : 0.4;
    look.padding = compact ? S::kCompactPadding : S::kPadding;
    look.readoutHeight = compact ? S::kCompactReadoutHeight : S::kReadoutHeight;
    look.readoutSemibold = model.isActive || !daylight;
    look.readoutColor = model.isActive && !model.isMuted ? signalOnDark() : p.lcdMuted;
    look.readoutStruck = model.isMuted;
    look.strikeColor = p.textMuted;
    look.lcdOpacity = daylight && !model.isActive ? 0.6 : 1.0;
    // Any toggle wins; the MAIN strip, which the builder gives no toggles, gets the main-mute
    // anchor instead.
    if (model.toggleCue || model.toggleMute || model.toggleSolo)
        look.buttonArea = StripLook::ButtonArea::Buttons;
    else if (model.targetID == RouteID::kMainBus)
        look.buttonArea = StripLook::ButtonArea::MainMuteAnchor;
    look.titleMinHeight = compact ? S::kCompactTitleMinHeight : S::kTitleMinHeight;
    look.titleBorderWidth = model.isCued ? S::kCuedTitleBorderWidth : S::kTitleBorderWidth;
    look.titleBorderColor = model.isCued ? cueColor(theme) : p.hair;
    return look;
}

}  // namespace quellor
