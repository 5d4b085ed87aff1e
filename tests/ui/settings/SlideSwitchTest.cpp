// The two-position switch of the cards: its look, what each click asks for, its row, and the widget.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include "TestEnvironment.h"
#include "ui/style/StandardColors.h"
#include "ui/settings/SlideSwitch.h"
#include "ui/settings/MeterCardWidget.h"
#include "ui/settings/SlideSwitchWidget.h"
#include "ui/settings/StripCountCardWidget.h"
#include "ui/style/ThemeController.h"

namespace quellor::test {
namespace {

TEST(SlideSwitchLook, TheSelectedSideLightsItsLampInTheOwnersColour) {
    const QColor lamp(0x30, 0xD1, 0x58);
    const Palette p = palette(ThemeMode::Booth);
    for (bool isRight : {false, true}) {
        const SlideSwitchLook look = SlideSwitchLook::of(isRight, lamp, ThemeMode::Booth);
        const SlideSwitchLook::Option& lit = isRight ? look.right : look.left;
        const SlideSwitchLook::Option& unlit = isRight ? look.left : look.right;
        EXPECT_TRUE(lit.selected);
        EXPECT_EQ(lit.lamp, lamp);
        EXPECT_EQ(lit.glow, withOpacity(lamp, 0.9));
        EXPECT_EQ(lit.text, p.textPrimary);
        EXPECT_FALSE(unlit.selected);
        EXPECT_EQ(unlit.lamp, p.hair);
        EXPECT_EQ(unlit.glow.alpha(), 0);
        EXPECT_EQ(unlit.text, p.textMuted);
    }
}

// The knob is 22 by 14 at y 3. It sits at x 2 at position 0 and at x 26 at position 1, a travel of
// 24, and positions past 1 are held at 26. The first and third grips are symmetric about the
// knob's centre: (10 + 16) / 2 = 13 = 2 + 22 / 2.
TEST(SlideSwitchLook, TheKnobTravels24PointsAndCarriesCentredGrips) {
    EXPECT_EQ(SlideSwitchLook::knobRect(0), QRectF(2, 3, 22, 14));
    EXPECT_EQ(SlideSwitchLook::knobRect(1), QRectF(26, 3, 22, 14));
    EXPECT_EQ(SlideSwitchLook::knobRect(1.2), QRectF(26, 3, 22, 14)) << "an overshooting slide stays in the track";
    const auto grips = SlideSwitchLook::gripLines(SlideSwitchLook::knobRect(0));
    EXPECT_EQ(grips[0], QRectF(9.5, 5.5, 1, 9));
    EXPECT_EQ(grips[2], QRectF(15.5, 5.5, 1, 9));
}

// Each option asks for its own side whatever the current side is; the switch asks for the side it
// is not on.
TEST(SlideSwitch, OptionsAskForThemselvesAndTheSwitchForTheOtherSide) {
    struct Case {
        SlideSwitchPart part;
        bool isRight, asks;
    };
    const Case cases[] = {
        {SlideSwitchPart::LeftOption, false, false}, {SlideSwitchPart::LeftOption, true, false},
        {SlideSwitchPart::RightOption, false, true}, {SlideSwitchPart::RightOption, true, true},
        {SlideSwitchPart::Switch, false, true},      {SlideSwitchPart::Switch, true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(requestedPosition(c.part, c.isRight), c.asks) << int(c.part) << c.isRight;
}

// In these cases each option is its argument plus 10 wide (20 gives 30, 30 gives 40, 200 gives
// 210). The parts are 8 apart, the track is 50 by 20, and the texts sit at y 4 = (20 − 12) / 2. A
// caption of 40 moves the left option to 48.
TEST(SlideSwitchGeometry, TheRowGrowsWithItsTextsAndBeginsWithTheCaptionWhenThereIsOne) {
    const SlideSwitchGeometry bare = SlideSwitchGeometry::of(std::nullopt, 20, 30, 12);
    EXPECT_EQ(bare.caption, std::nullopt);
    EXPECT_EQ(bare.leftOption, QRectF(0, 4, 30, 12));
    EXPECT_EQ(bare.track, QRectF(38, 0, 50, 20));
    EXPECT_EQ(bare.rightOption, QRectF(96, 4, 40, 12));
    EXPECT_EQ(bare.width, 136);
    const SlideSwitchGeometry captioned = SlideSwitchGeometry::of(40, 200, 30, 12);
    EXPECT_EQ(captioned.caption, QRectF(0, 4, 40, 12));
    EXPECT_EQ(captioned.leftOption.left(), 48);
    EXPECT_EQ(captioned.width, 48 + 210 + 8 + 50 + 8 + 40) << "a long text is laid out whole";
}

class SlideSwitchWidgetTest : public QuellorTest {
protected:
    ThemeController themes{defaults()};
    QList<bool> requests;
    // The callback records each requested side and never moves the switch, so the tests can see
    // every request apart from the switch's position.
    SlideSwitchWidget widget{themes,
                             {"PRE", "POST", false, QColor(Qt::green), "Meter source", "meter-switch",
                              "Meters read before the fader (PRE) or after it (POST)", QString("METER"), Qt::gray,
                              [this](bool right) { requests << right; }, {}, {}}};
};

TEST_F(SlideSwitchWidgetTest, ClicksReachTheOwnerWhoMovesTheSwitch) {
    widget.show();
    EXPECT_EQ(widget.switchPart()->objectName(), "meter-switch");
    EXPECT_EQ(widget.switchPart()->accessibleName(), "Meter source");
    EXPECT_EQ(widget.switchPart()->toolTip(), "Meters read before the fader (PRE) or after it (POST)");
    EXPECT_EQ(widget.rightOption()->accessibleName(), "POST");
    EXPECT_GT(widget.leftOption()->x(), 0) << "after the caption";

    // From the left, the switch asks for right (true), the left option for left and the right
    // option for right.
    QTest::mouseClick(widget.switchPart(), Qt::LeftButton);
    QTest::mouseClick(widget.leftOption(), Qt::LeftButton);
    QTest::mouseClick(widget.rightOption(), Qt::LeftButton);
    EXPECT_EQ(requests, QList<bool>({true, false, true}));
    EXPECT_FALSE(widget.isRight()) << "only the owner moves it";
    widget.setRight(true);
    QTest::mouseClick(widget.switchPart(), Qt::LeftButton);
    EXPECT_EQ(requests.last(), false);

    // A disabled widget sends no request; the count stays at the four made before.
    widget.setEnabled(false);
    QTest::mouseClick(widget.switchPart(), Qt::LeftButton);
    EXPECT_EQ(requests.size(), 4);
}

// A screen reader meets the two options as the radio buttons of one choice: each says whether it
// is the chosen one, by the name that says what it chooses, and Press asks for it.
TEST_F(SlideSwitchWidgetTest, AScreenReaderReadsTheOptionsAsRadioButtonsThatSayWhichIsChosen) {
    // The strip-count card's options read as checkable radio buttons named by what they choose.
    // Pressing the right one stores 16 strips and moves the check to it.
    StripCountCardWidget strips(defaults(), themes);
    SlideSwitchWidget* counts = strips.slideSwitch();
    auto face = [](QAbstractButton* option) { return QAccessible::queryAccessibleInterface(option); };
    for (QAbstractButton* option : {counts->leftOption(), counts->rightOption()}) {
        ASSERT_TRUE(face(option));
        EXPECT_EQ(face(option)->role(), QAccessible::RadioButton);
        EXPECT_TRUE(face(option)->state().checkable);
    }
    EXPECT_EQ(face(counts->leftOption())->text(QAccessible::Name), "8 strips");
    EXPECT_EQ(face(counts->rightOption())->text(QAccessible::Name), "16 strips");
    EXPECT_TRUE(face(counts->leftOption())->state().checked);
    EXPECT_FALSE(face(counts->rightOption())->state().checked);
    face(counts->rightOption())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(defaults().integerOr("consoleStrips", 0), 16);
    EXPECT_FALSE(face(counts->leftOption())->state().checked);
    EXPECT_TRUE(face(counts->rightOption())->state().checked);
    EXPECT_EQ(face(counts->switchPart())->role(), QAccessible::Button) << "the switch itself is pressed";

    MeterCardWidget meter(defaults(), themes);
    // On the meter card the option's name combines the switch's caption and the option label. POST
    // is checked when no source is stored.
    EXPECT_EQ(face(meter.slideSwitch()->leftOption())->text(QAccessible::Name), "Meter source PRE");
    EXPECT_TRUE(face(meter.slideSwitch()->rightOption())->state().checked) << "POST unless PRE is stored";
}

}  // namespace
}  // namespace quellor::test
