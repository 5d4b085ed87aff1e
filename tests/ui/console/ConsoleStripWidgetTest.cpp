// The strip widget's wiring: its buttons, readout, fader and menus reach the engine through the
// strip model and the console's logic.
#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QTimer>
#include <QTest>

#include "ConsoleFixture.h"
#include "remote/MIDIMappingManager.h"
#include "ui/console/ConsoleFaderWidget.h"
#include "ui/console/ConsoleFades.h"
#include "ui/console/ConsoleStripWidget.h"
#include "ui/console/MeterRepaintClock.h"
#include "ui/console/MIDIStatusBadgeWidget.h"
#include "ui/console/SlotSourceMenu.h"
#include "ui/console/StripButtonRowWidget.h"
#include "ui/console/StripReadout.h"
#include "ui/console/StripStyleEdit.h"
#include "ui/style/ThemeController.h"

namespace quellor::test {
namespace {

// Each strip is built from a ConsoleStripEnvironment holding the engine, MIDI mappings, defaults,
// themes, the meter clock, the fades and a factory that builds the slot source menu for a given
// index.
class ConsoleStripWidgetTest : public ConsoleFixture {
protected:
    // The widget is sized, shown and given its model straight away. The caller owns it, and it is
    // destroyed at the end of each test.
    std::unique_ptr<ConsoleStripWidget> strip(const QString& id, int slot) {
        auto widget = std::make_unique<ConsoleStripWidget>(ConsoleStripEnvironment{
            engine(), mappings, defaults(), themes, clock, fades, [this](int i) { return slotSourceMenu(i, engine()); }});
        // A width of 100 leaves the 92 points the button row and the MAIN mute anchor are measured
        // against below.
        widget->resize(100, 420);
        widget->show();
        rebuild(*widget, id, slot);
        return widget;
    }
    // What the console does after every burst of engine changes.
    void rebuild(ConsoleStripWidget& widget, const QString& id, int slot) {
        // setStrip takes a snapshot model, so the widget shows engine changes (lit buttons,
        // readout, badge) only after this runs again.
        widget.setStrip(model(id), slot, false, stripStyleCallbacks(engine(), id, {}));
    }
    // part finds a child by object name and returns null when there is none.
    static QWidget* part(const ConsoleStripWidget& s, const char* name) { return s.findChild<QWidget*>(name); }
    static QStringList titles(const MenuModel& menu) {
        QStringList out;
        for (const MenuItem& item : menu) out << (item.kind == MenuItem::Kind::Separator ? "-" : item.title);
        return out;
    }

    ThemeController themes{defaults()};
    MeterRepaintClock clock;
    ConsoleFades fades{&scheduler()};
    MIDIMappingManager mappings{defaults()};
};

TEST_F(ConsoleStripWidgetTest, ClicksOnMuteSoloAndCueReachTheEngineAndTheButtonsLightOnceRebuilt) {
    auto s = strip(kPlayer, 0);
    auto* cue = s->findChild<StripButtonWidget*>("strip-cue-button");
    auto* solo = s->findChild<StripButtonWidget*>("strip-solo-button");
    auto* mute = s->findChild<StripButtonWidget*>("strip-mute-button");
    ASSERT_TRUE(cue && solo && mute);
    EXPECT_EQ(mute->toolTip(), "Mute");
    // 92 points inside the padding: CUE 22 wide, SOLO and MUTE sharing the rest, 3 apart.
    EXPECT_EQ(cue->geometry(), QRect(3, 3, 22, 18));
    // Inside the 92-point area there are 3 points on each side. CUE runs from 3 to 25, and SOLO
    // starts 3 later at 28. The remaining 58 split into two widths of 29, which puts MUTE at 60
    // and ends it at 89.
    EXPECT_EQ(solo->geometry(), QRect(28, 3, 29, 18));
    EXPECT_EQ(mute->geometry(), QRect(60, 3, 29, 18));

    // The clicks reach the engine at once, but the faces below stay as they were until the model
    // is rebuilt.
    QTest::mouseClick(mute, Qt::LeftButton);
    QTest::mouseClick(solo, Qt::LeftButton);
    QTest::mouseClick(cue, Qt::LeftButton);
    EXPECT_TRUE(engine().volumes().at(kPlayer).isMuted);
    EXPECT_TRUE(engine().volumes().at(kPlayer).isCued);
    EXPECT_EQ(engine().soloed(), std::set<QString>({kPlayer}));
    EXPECT_FALSE(mute->face().lit) << "lit only through the rebuilt model";
    rebuild(*s, kPlayer, 0);
    EXPECT_TRUE(mute->face().lit);
    EXPECT_TRUE(solo->face().lit);
    EXPECT_TRUE(cue->face().lit);
    EXPECT_EQ(mute->toolTip(), "Unmute");
    // The readout's accessible name gains ", muted" from the rebuilt model.
    EXPECT_EQ(s->findChild<QWidget*>("strip-readout")->accessibleName(), model(kPlayer).name + " level: 100%, muted");
}

TEST_F(ConsoleStripWidgetTest, AClickOnAReadoutSwitchesEveryStripBetweenPercentAndDB) {
    auto a = strip(kPlayer, 0);
    auto b = strip("bus:phones", 1);
    auto readout = [](const ConsoleStripWidget& s) { return part(s, "strip-readout")->accessibleName(); };
    const QString player = model(kPlayer).name;
    // The PHONES bus at 0.5 reads 50%. The readout reports this level as -18.1 dB, and full level
    // as 0.0 dB.
    engine().phonesBusVolume().setVolume(0.5f);
    rebuild(*b, "bus:phones", 1);
    EXPECT_EQ(readout(*a), player + " level: 100%");
    EXPECT_EQ(readout(*b), "PHONES level: 50%");
    // The choice is stored in defaults and read back through readoutShowsDB, and strip b switches
    // too without being rebuilt.
    QTest::mouseClick(part(*a, "strip-readout"), Qt::LeftButton);
    EXPECT_TRUE(readoutShowsDB(defaults()));
    EXPECT_EQ(readout(*a), player + " level: 0.0 dB");
    EXPECT_EQ(readout(*b), "PHONES level: -18.1 dB");
    // A screen reader's press is the click.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(part(*b, "strip-readout"));
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Description),
              "Space switches every strip between % and dB; the menu key opens the fades");
    // The accessible press toggles the stored choice back, and strip a returns to percent.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(readout(*a), player + " level: 100%");
}

TEST_F(ConsoleStripWidgetTest, TheContextMenusHoldTheirItemsAndActOnTheEngine) {
    engine().setSlot(kPlayer, 3);
    auto s = strip(kPlayer, 3);
    const QString player = model(kPlayer).name;
    const QStringList items = titles(s->contextMenu());
    // The menu opens with Clear Slot and two separators, followed by the slot source menu's buses
    // and system sources. It ends with the two MIDI learn entries.
    EXPECT_EQ(items.mid(0, 8), QStringList({"Clear Slot", "-", "-", "MAIN", "PHONES", "-", "Output", "Input"}));
    EXPECT_EQ(items.mid(items.size() - 3),
              QStringList({"-", "Learn Fader MIDI", "Learn PFL MIDI"}));
    // Learning PFL sets the mapping manager's target to "cue:" plus the strip's identifier. The
    // badge shows it only after a rebuild.
    findMenuItem(s->contextMenu(), "Learn PFL MIDI")->action();
    EXPECT_EQ(mappings.learningTarget(), "cue:" + kPlayer);
    rebuild(*s, kPlayer, 3);
    auto* badge = s->findChild<MIDIStatusBadgeWidget*>("strip-cue-midi-badge");
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), "LEARN");
    // The CUE geometry is relative to the button area, so it is moved by the area's position to
    // compare with the badge in strip coordinates.
    const QRect cue = s->findChild<QWidget*>("strip-cue-button")->geometry().translated(part(*s, "strip-button-area")->pos());
    EXPECT_EQ(badge->y(), cue.top() - 12) << "the badge stands 12 points above the CUE button";
    findMenuItem(s->contextMenu(), "Clear Slot")->action();
    EXPECT_EQ(engine().consoleSlots()[3], "");

    // An empty slot offers its sources; a strip that stands in no slot has no menu.
    s->setStrip(StripModelBuilder::emptySlotModel(), 3, false, {});
    // An empty slot's menu has no Clear Slot entry and begins with the separator before the
    // sources.
    EXPECT_EQ(titles(s->contextMenu()).mid(0, 3), QStringList({"-", "MAIN", "PHONES"}));
    // A strip given no slot has no menu and nothing to drag. Putting it back on slot 3 restores
    // the "vesk-slot:3" payload.
    s->setStrip(model(kPlayer), std::nullopt, false, {});
    EXPECT_TRUE(s->contextMenu().empty());
    EXPECT_EQ(s->dragPayload(), std::nullopt);
    rebuild(*s, kPlayer, 3);
    EXPECT_EQ(s->dragPayload(), "vesk-slot:3");
}

TEST_F(ConsoleStripWidgetTest, OnlyTheMainStripLeavesItsButtonAreaToTheMainMuteButton) {
    auto main = strip("bus:main", 0);
    ASSERT_TRUE(main->mainMuteAnchor());
    // Only the MAIN strip gives an anchor: 92 wide, matching the button area, at x 4 and y 26,
    // where its own button row is hidden.
    EXPECT_EQ(*main->mainMuteAnchor(), QRect(4, 4 + 22, 92, 24));
    EXPECT_FALSE(main->buttons()->isVisible());
    auto phones = strip("bus:phones", 1);
    EXPECT_FALSE(phones->mainMuteAnchor());
    EXPECT_TRUE(phones->findChild<QWidget*>("strip-mute-button")->isVisible());
    EXPECT_FALSE(strip(kPlayer, 2)->mainMuteAnchor());
}

TEST_F(ConsoleStripWidgetTest, AssistiveTechnologyReadsSetsAndStepsTheFaderAndInactiveStripsFade) {
    auto s = strip(kPlayer, 0);
    const QString name = model(kPlayer).name;
    QAccessibleInterface* fader = QAccessible::queryAccessibleInterface(s->fader());
    ASSERT_TRUE(fader);
    EXPECT_EQ(fader->role(), QAccessible::Slider);
    EXPECT_EQ(fader->text(QAccessible::Name), name + " fader");
    EXPECT_EQ(fader->text(QAccessible::Value), "100 percent");
    EXPECT_EQ(fader->childCount(), 0);
    QAccessibleValueInterface* value = fader->valueInterface();
    ASSERT_TRUE(value) << "a screen reader reads and sets the level through the value interface";
    EXPECT_EQ(value->currentValue().toDouble(), 100.0);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 100.0);
    // One decrease step lowers full level by 5 points, from 1.0 to 0.95, and the value interface
    // shows 95 after a rebuild.
    fader->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_FLOAT_EQ(engine().volumes().at(kPlayer).volume, 0.95f);
    rebuild(*s, kPlayer, 0);
    EXPECT_EQ(value->currentValue().toDouble(), 95.0);
    // Set values are percent divided by 100, so 40 becomes 0.4. Any value above 100 is held at
    // 1.0.
    value->setCurrentValue(40.0);
    EXPECT_FLOAT_EQ(engine().volumes().at(kPlayer).volume, 0.4f);
    value->setCurrentValue(250.0);
    EXPECT_FLOAT_EQ(engine().volumes().at(kPlayer).volume, 1.0f) << "a value past the top is full level";
    rebuild(*s, kPlayer, 0);
    // An active strip carries no graphics effect.
    EXPECT_EQ(s->graphicsEffect(), nullptr);
    // Every control Tab reaches says which strip it belongs to, and the name block what Space does.
    QStringList names;
    // Tab visits the readout, CUE, SOLO, MUTE, the fader and the name block in that order, and
    // each control accepts Tab focus.
    for (QWidget* control : s->focusChain()) {
        EXPECT_NE(control->focusPolicy() & Qt::TabFocus, 0) << control->objectName().toStdString();
        names << control->accessibleName();
    }
    EXPECT_EQ(names, QStringList({name + " level: 100%", name + " cue", name + " solo", name + " mute", name + " fader",
                                  "Strip name: " + name}));
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(part(*s, "strip-title-block"));
    EXPECT_EQ(title->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(title->text(QAccessible::Description).startsWith("Output of " + name + ": "));
    EXPECT_TRUE(title->text(QAccessible::Description).contains("Space chooses the output"));

    // Cued, the fader sets the PHONES send: its colour says so, and so does its name.
    engine().setCue(true, kPlayer);
    rebuild(*s, kPlayer, 0);
    EXPECT_EQ(fader->text(QAccessible::Name), name + " fader, PHONES send");
    EXPECT_TRUE(fader->text(QAccessible::Description).contains("PHONES"));
    engine().setCue(false, kPlayer);

    // Once the player has quit and the model is rebuilt, the strip fades to 0.4 opacity and the
    // readout says "off". Fader actions and set values are ignored, so the level stays at the 1.0
    // left by the clamp above.
    quitApp(101, playerProcess);
    settle();
    rebuild(*s, kPlayer, 0);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(s->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.4);
    EXPECT_EQ(part(*s, "strip-readout")->accessibleName(), model(kPlayer).name + " level: off");
    EXPECT_TRUE(fader->state().disabled);
    fader->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    value->setCurrentValue(10.0);
    EXPECT_FLOAT_EQ(engine().volumes().at(kPlayer).volume, 1.0f) << "an inactive strip ignores the action";
}

// Every strip's name is a button, read once: the application's opens where it plays, the PHONES
// strip's (which plays nowhere else) the strip's own menu, on Space as on a screen reader's press.
TEST_F(ConsoleStripWidgetTest, EveryNameIsAButtonReadOnceAndThePhonesNameOpensItsOwnMenu) {
    // The titles of the menu that `act` opens, which is then closed.
    auto menuOpenedBy = [](const std::function<void()>& act) {
        QStringList shown;
        // The zero-delay timer fires at the next turn of the event loop. For titles to be
        // collected, it must fire while act has a popup open; it reads that popup's actions, then
        // closes it.
        QTimer::singleShot(0, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions()) shown << (a->isSeparator() ? "-" : a->text());
                menu->close();
            }
        });
        act();
        return shown;
    };
    using Case = std::tuple<QString, QAccessible::Role, QString>;
    // The application's name is a ButtonMenu that opens its output menu, which holds "MAIN
    // (default)". PHONES's name is a PushButton that opens its own menu, which holds "Rename…".
    for (const auto& [id, role, opens] : {Case{kPlayer, QAccessible::ButtonMenu, "MAIN (default)"},
                                          Case{"bus:phones", QAccessible::PushButton, "Rename…"}}) {
        SCOPED_TRACE(id.toStdString());
        auto s = strip(id, 0);
        QWidget* block = part(*s, "strip-title-block");
        QAccessibleInterface* title = QAccessible::queryAccessibleInterface(block);
        ASSERT_TRUE(title);
        EXPECT_EQ(title->role(), role);
        const QString name = "Strip name: " + model(id).name;
        EXPECT_EQ(title->text(QAccessible::Name), name);
        // No child of the name block may repeat the name, so a screen reader speaks it once, as
        // the button's.
        for (int i = 0; i < title->childCount(); ++i)
            EXPECT_NE(title->child(i)->text(QAccessible::Name), name) << "the name is read once, as the button's";
        const QString description = title->text(QAccessible::Description);
        EXPECT_TRUE(description.contains("Space")) << description.toStdString();
        // Space and an accessible press must open the same menu.
        EXPECT_TRUE(menuOpenedBy([&] { QTest::keyClick(block, Qt::Key_Space); }).contains(opens));
        EXPECT_TRUE(menuOpenedBy([&] { title->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); })
                        .contains(opens));
    }
}

}  // namespace
}  // namespace quellor::test
