// Every theme reads: text at 4.5:1 against its ground, symbols and the parts of controls at 3:1,
// checked over each theme's palette and over the looks that compose colours from it.
#include <gtest/gtest.h>

#include "ui/console/ConsoleFader.h"
#include "ui/console/ConsoleSlotCell.h"
#include "ui/console/MainMute.h"
#include "ui/console/StripButtons.h"
#include "ui/console/StripLook.h"
#include "ui/console/StripModel.h"
#include "ui/console/StripTitleBlock.h"
#include "ui/panels/ControlSlider.h"
#include "ui/settings/MainRecordingCard.h"
#include "ui/settings/SlideSwitch.h"
#include "ui/style/KeyboardFocus.h"
#include "ui/style/MIDIStatusBadge.h"
#include "ui/style/StandardColors.h"
#include "ui/style/ThemeContrast.h"

namespace quellor {
namespace {

// One use of a colour on a ground; `ground` is opaque (a translucent one is laid over its own
// ground first).
struct Use {
    QString what;
    QColor foreground;
    QColor ground;
    double least;
};

void expectReadable(const std::vector<Use>& uses, ThemeMode theme) {
    for (const Use& u : uses) {
        const double ratio = contrastRatio(u.foreground, u.ground);
        EXPECT_GE(ratio, u.least) << rawValue(theme).toStdString() << ": " << u.what.toStdString() << " "
                                  << u.foreground.name(QColor::HexArgb).toStdString() << " on "
                                  << u.ground.name().toStdString() << " reads at " << ratio;
    }
}

TEST(ThemeContrast, TheRatioIsTheGuidelinesOne) {
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::black), 21);
    EXPECT_DOUBLE_EQ(contrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    // Half-transparent black on white is the grey between them.
    EXPECT_NEAR(contrastRatio(QColor(0, 0, 0, 128), Qt::white), contrastRatio(QColor(0x7F, 0x7F, 0x7F), Qt::white), 0.05);
}

TEST(ThemeContrast, EveryPaletteReadsOnItsGrounds) {
    for (ThemeMode theme : kAllThemes) {
        const Palette p = palette(theme);
        std::vector<Use> uses;
        for (const PaletteContrastRule& rule : paletteContrastRules())
            for (QColor Palette::*ground : rule.grounds) uses.push_back({rule.use, p.*rule.foreground, p.*ground, rule.least});
        // The readout's live level on the dark LCD, and the focus ring around every control.
        uses.push_back({"a live level", signalOnDark(), p.lcd, kTextContrast});
        const FocusRing ring = focusRing(theme);
        for (const QColor& ground : {p.void_, p.panel, p.elevated, p.rowHover})
            uses.push_back({"the focus ring", ring.line, ground, kSymbolContrast});
        uses.push_back({"the focus ring's halo", ring.halo, ring.line, kSymbolContrast});
        expectReadable(uses, theme);
        // On the LCD and on a lit control's fill, one of the ring's two lines stands out.
        for (const QColor& fill : {p.lcd, p.brand, cueColor(theme), standardRed(theme), standardYellow(theme)}) {
            const double best = std::max(contrastRatio(ring.line, fill), contrastRatio(ring.halo, fill));
            EXPECT_GE(best, kSymbolContrast) << rawValue(theme).toStdString() << ": the ring on " << fill.name().toStdString();
        }
    }
}

StripModel stripModel(bool muted, bool lit) {
    StripModel m;
    m.name = QStringLiteral("Player");
    m.isActive = true;
    m.isMuted = muted;
    m.isCued = lit;
    m.isSoloed = lit;
    m.toggleCue = m.toggleMute = m.toggleSolo = [] {};
    m.kind = StripModel::Kind::Output;
    return m;
}

TEST(ThemeContrast, TheConsoleReadsInEveryTheme) {
    for (ThemeMode theme : kAllThemes) {
        const Palette p = palette(theme);
        std::vector<Use> uses;
        // The fader's scale numbers, from the top of its panel to the foot of its gradient over the
        // console's ground.
        const FaderLook fader = FaderLook::of(theme, true, false, false);
        uses.push_back({"scale numbers at the fader's top", fader.scaleLabel, fader.panelTop, kTextContrast});
        uses.push_back({"scale numbers at the fader's foot", fader.scaleLabel, over(fader.panelBottom, p.void_), kTextContrast});
        // The strip buttons' letters and symbols, lit and unlit, on the button area's panel.
        for (bool lit : {false, true})
            for (const StripButton& b : stripButtons(stripModel(lit, lit), theme))
                uses.push_back({(b.text.isEmpty() ? b.symbol : b.text) + (lit ? " lit" : " unlit"), b.content(theme),
                                over(b.fill(theme), p.panel), kTextContrast});
        for (bool panicked : {false, true}) {
            const MainMuteFace face = MainMuteFace::of(panicked, theme);
            uses.push_back({panicked ? "MAIN muted" : "MAIN mute", face.text, over(face.fill, p.panel), kTextContrast});
        }
        // The level readout: live, and muted.
        for (bool muted : {false, true})
            uses.push_back({muted ? "a muted strip's level" : "a strip's level", stripLook(stripModel(muted, false), theme, false).readoutColor,
                            p.lcd, kTextContrast});
        // The title block: name, kind tag, route line.
        StripModel output = stripModel(false, false);
        output.routeText = QStringLiteral("→ MAIN");
        const StripTitleBlock block = StripTitleBlock::of(output, false, theme);
        uses.push_back({"the OUT tag", block.kindColor, p.panel, kTextContrast});
        output.kind = StripModel::Kind::Input;
        uses.push_back({"the IN tag", StripTitleBlock::of(output, false, theme).kindColor, p.panel, kTextContrast});
        // An empty slot: its words and its plus on the console's ground.
        const EmptySlotLook empty = EmptySlotLook::of(theme);
        uses.push_back({"an empty slot's words", empty.text, p.void_, kTextContrast});
        uses.push_back({"an empty slot's plus", empty.color, p.void_, kSymbolContrast});
        uses.push_back({"an empty slot's outline", empty.outline, p.void_, kSymbolContrast});
        // CLEAR SOLO and the locked lock on the top bar.
        uses.push_back({"CLEAR SOLO", yellowText(theme), p.panel, kTextContrast});
        uses.push_back({"LOCKED", p.brand, over(withOpacity(p.brand, 0.15), p.panel), kTextContrast});
        expectReadable(uses, theme);
    }
}

// Text in a colour named only by a word (red, orange, yellow) takes a shade of ours in each theme,
// and every one reads on every ground the windows draw text on.
TEST(ThemeContrast, TextInAColourNamedByAWordReadsInEveryTheme) {
    const MIDIStatusBadge learning{MIDIStatusBadge::State::Learn, 0};
    for (ThemeMode theme : kAllThemes) {
        const Palette p = palette(theme);
        std::vector<Use> uses;
        for (const QColor& ground : {p.void_, p.panel, p.elevated, p.rowHover}) {
            uses.push_back({"the open network's warning (red)", redText(theme), ground, kTextContrast});
            uses.push_back({"a control being learnt (orange)", learning.color(theme, false), ground, kTextContrast});
            uses.push_back({"CLEAR SOLO (yellow)", yellowText(theme), ground, kTextContrast});
        }
        uses.push_back({"a readout being learnt (orange)", learning.color(theme, true), p.lcd, kTextContrast});
        expectReadable(uses, theme);
    }
}

TEST(ThemeContrast, TheCardsAndTheDevicePagesControlsReadInEveryTheme) {
    for (ThemeMode theme : kAllThemes) {
        const Palette p = palette(theme);
        std::vector<Use> uses;
        uses.push_back({"the idle take time", MainRecordingCard::emptyTextColor(p), p.elevated, kTextContrast});
        const SlideSwitchLook slide = SlideSwitchLook::of(false, p.brand, theme);
        uses.push_back({"a switch's chosen option", slide.left.text, p.elevated, kTextContrast});
        uses.push_back({"a switch's other option", slide.right.text, p.elevated, kTextContrast});
        // The level control of the device page, on the settings' ground.
        const ControlSliderLook slider = ControlSliderLook::of(colorScheme(theme), false, false);
        const QColor track = over(slider.track, p.void_);
        uses.push_back({"a level's fill", slider.fill, track, kSymbolContrast});
        uses.push_back({"a level's icon", slider.icon, slider.fill, kSymbolContrast});
        uses.push_back({"a muted level's icon", ControlSliderLook::of(colorScheme(theme), false, true).icon, slider.fill,
                        kSymbolContrast});
        expectReadable(uses, theme);
    }
}

}  // namespace
}  // namespace quellor
