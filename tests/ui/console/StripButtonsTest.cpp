// The CUE, SOLO and MUTE buttons of strips on the simulated world.
#include "ConsoleFixture.h"
#include "ui/console/StripButtons.h"
#include "ui/style/StandardColors.h"

namespace quellor::test {
namespace {

using Role = StripButton::Role;

class StripButtons : public ConsoleFixture {
protected:
    // The roles, in order, of the buttons built from the source's current strip model in the Booth
    // theme.
    std::vector<Role> roles(const QString& id) {
        std::vector<Role> out;
        for (const StripButton& b : stripButtons(model(id), ThemeMode::Booth)) out.push_back(b.role);
        return out;
    }
    // Setting speakers as the default output takes away the PHONES pair; `settle` lets the engine
    // take in the change before the next model is built.
    void dropPhonesPair() {
        hardware.setDefaultOutputDevice(speakers);
        settle();
    }
};

TEST_F(StripButtons, EachSourceOffersTheButtonsOfItsActions) {
    // Only an application strip gets CUE and SOLO. The PHONES bus gets MUTE alone, while its pair
    // exists, and the main bus and the system output and input get no buttons.
    EXPECT_EQ(roles("bus:main"), std::vector<Role>{});
    EXPECT_EQ(roles("system_output"), std::vector<Role>{});
    EXPECT_EQ(roles("system_input"), std::vector<Role>{});
    EXPECT_EQ(roles("bus:phones"), std::vector<Role>({Role::Mute}));
    EXPECT_EQ(roles(kPlayer), std::vector<Role>({Role::Cue, Role::Solo, Role::Mute}));
    dropPhonesPair();
    // Without a PHONES pair the application's CUE button goes away, SOLO and MUTE stay, and the
    // PHONES bus loses its MUTE.
    EXPECT_EQ(roles(kPlayer), std::vector<Role>({Role::Solo, Role::Mute})) << "no cue without a PHONES pair";
    EXPECT_EQ(roles("bus:phones"), std::vector<Role>{});
}

TEST_F(StripButtons, FacesShowTheStateTheModelWasBuiltWithAndClicksReachTheEngine) {
    std::vector<StripButton> buttons = stripButtons(model(kPlayer), ThemeMode::Booth);
    ASSERT_EQ(buttons.size(), 3u);
    // The buttons were built before any change, so all start unlit, and each action toggles cue,
    // solo and mute on the engine in turn.
    for (const StripButton& b : buttons) {
        EXPECT_FALSE(b.lit);
        b.action();
    }
    EXPECT_TRUE(engine().volumes().at(kPlayer).isCued);
    EXPECT_TRUE(engine().volumes().at(kPlayer).isMuted);
    EXPECT_EQ(engine().soloed(), std::set<QString>({kPlayer}));
    // The faces built before the actions keep their old state; only a model built afterwards shows
    // the buttons lit.
    EXPECT_FALSE(buttons[0].lit) << "a button lights up through the rebuilt model only";

    for (ThemeMode theme : kAllThemes) {
        SCOPED_TRACE(qPrintable(rawValue(theme)));
        buttons = stripButtons(model(kPlayer), theme);
        ASSERT_EQ(buttons.size(), 3u);
        struct Expected {
            QString symbol, text, help;
            bool wide;
            QColor fill;
        };
        // These are the faces of lit buttons, in order CUE, SOLO, MUTE. CUE is a narrow headphones
        // symbol, while SOLO and MUTE are wide letters. Each has its own fill per theme, and all
        // share the ink-on-lit content colour.
        const Expected expected[] = {
            {"headphones", "", "Stop cueing to PHONES", false, cueColor(theme)},
            {"", "S", "Release solo", true, withOpacity(standardYellow(theme), 0.9)},
            {"", "M", "Unmute", true, standardRed(theme)},
        };
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(buttons[i].lit);
            EXPECT_EQ(buttons[i].symbol, expected[i].symbol);
            EXPECT_EQ(buttons[i].text, expected[i].text);
            EXPECT_EQ(buttons[i].help, expected[i].help);
            EXPECT_EQ(buttons[i].wide, expected[i].wide);
            EXPECT_EQ(buttons[i].fill(theme), expected[i].fill);
            EXPECT_EQ(buttons[i].content(theme), inkOnLit(theme));
        }
    }
    EXPECT_EQ(cueColor(ThemeMode::Daylight), colorFromHex(0xD2731C));

    // Running the actions again turns cue, solo and mute back off, so the Studio faces built next
    // are the unlit ones, with their plain help texts.
    for (const StripButton& b : buttons) b.action();
    buttons = stripButtons(model(kPlayer), ThemeMode::Studio);
    const QStringList helps = {buttons[0].help, buttons[1].help, buttons[2].help};
    EXPECT_EQ(helps, QStringList({"Cue to PHONES (pre-fade)", "Solo: hear only this", "Mute"}));
    for (const StripButton& b : buttons) {
        EXPECT_EQ(b.fill(ThemeMode::Studio), palette(ThemeMode::Studio).elevated);
        EXPECT_EQ(b.content(ThemeMode::Studio), palette(ThemeMode::Studio).textSecondary);
    }
}

TEST_F(StripButtons, ACuedApplicationCanBeUncuedAfterThePhonesPairWentAway) {
    // The cue is set while the PHONES pair still exists; the pair is taken away only afterwards.
    model(kPlayer).toggleCue();
    dropPhonesPair();
    const std::vector<StripButton> buttons = stripButtons(model(kPlayer), ThemeMode::Booth);
    // A cue that is still set keeps its CUE button even without the pair, so it can be released.
    // Once it is released the button is gone.
    ASSERT_EQ(buttons.front().role, Role::Cue);
    EXPECT_TRUE(buttons.front().lit);
    EXPECT_EQ(buttons.front().help, "Stop cueing to PHONES");
    // The badge target is the cue MIDI target; the PHONES mute below has none.
    EXPECT_EQ(buttons.front().badgeTarget, "cue:" + kPlayer);
    buttons.front().action();
    EXPECT_FALSE(engine().volumes().at(kPlayer).isCued);
    EXPECT_EQ(roles(kPlayer), std::vector<Role>({Role::Solo, Role::Mute}));
}

TEST_F(StripButtons, APhonesStripMuteIsOneWideButton) {
    const std::vector<StripButton> buttons = stripButtons(model("bus:phones"), ThemeMode::Booth);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_TRUE(buttons[0].wide);
    EXPECT_EQ(buttons[0].badgeTarget, std::nullopt);
    buttons[0].action();
    EXPECT_TRUE(engine().phonesBusVolume().isMuted());
    EXPECT_EQ(stripButtons(model("bus:phones"), ThemeMode::Booth)[0].help, "Unmute");
}

// With no PHONES pair present, `stripButtonRects` is checked on hand-built faces, so only role and
// wide matter here.
TEST(StripButtonRects, NarrowFacesKeepTheirWidthAndTheWideOnesShareTheRest) {
    auto face = [](Role role, bool wide) {
        StripButton b;
        b.role = role;
        b.wide = wide;
        return b;
    };
    const StripButton cue = face(Role::Cue, false), solo = face(Role::Solo, true), mute = face(Role::Mute, true);
    struct Case {
        std::vector<StripButton> faces;
        QSize size;
        std::vector<QRect> rects;
    };
    // Inside a 3-point margin on each side, a narrow face keeps its width of 22 and the wide faces
    // share the rest, with 3 points between faces. At 80 wide the inner width is 74, and 74 − 22 −
    // 2 × 3 = 46 gives 23 each. At 81 the odd pixel goes to the last face. A lone wide face takes
    // all 74. A lone narrow face is centred at (80 − 22) / 2 = 29, and no faces give no rects.
    const Case cases[] = {
        {{cue, solo, mute}, {80, 24}, {{3, 3, 22, 18}, {28, 3, 23, 18}, {54, 3, 23, 18}}},
        {{cue, solo, mute}, {81, 24}, {{3, 3, 22, 18}, {28, 3, 23, 18}, {54, 3, 24, 18}}},  // the odd pixel
        {{mute}, {80, 24}, {{3, 3, 74, 18}}},
        {{cue}, {80, 24}, {{29, 3, 22, 18}}},  // alone, in the middle
        {{}, {80, 24}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(stripButtonRects(c.faces, c.size), c.rects) << c.size.width();
}

}  // namespace
}  // namespace quellor::test
