// The strip context menu: clearing a slot, the slot's source menu and the MIDI learn entries of
// the strip's fader and cue.
#include "ConsoleFixture.h"
#include "remote/MIDIMappingManager.h"
#include "ui/console/StripContextMenu.h"

namespace quellor::test {
namespace {

class StripContextMenu : public ConsoleFixture {
protected:
    // The menu's titles with each separator shown as "—", so that whole menus compare as one list.
    QStringList titles(int index, const QString& id) {
        QStringList out;
        for (const MenuItem& item : menu(index, id)) out << (item.kind == MenuItem::Kind::Separator ? "—" : item.title);
        return out;
    }
    MenuModel menu(int index, const QString& id) {
        // The source-menu builder is a stub that returns one command named after the slot index it
        // is given, which shows where the slot's source menu lands and that the index reaches it.
        return stripContextMenu(index, model(id), engine(), mappings, [](int i) {
            return MenuModel{MenuItem::command(QString("source for %1").arg(i), {})};
        });
    }
    void choose(int index, const QString& id, const QString& title) {
        const MenuModel m = menu(index, id);
        // A missing title fails the test here, before any action is run.
        const MenuItem* item = findMenuItem(m, title);
        ASSERT_TRUE(item) << qPrintable(title);
        item->action();
    }
    MIDIMappingManager mappings{defaults()};
};

TEST_F(StripContextMenu, FixedStripsLearnTheirFaderOnlyAndApplicationsTheirCueToo) {
    EXPECT_EQ(titles(0, "bus:main"), QStringList({"Clear Slot", "—", "source for 0", "—", "Learn Fader MIDI"}));
    // An application strip adds a PFL learn entry after the fader one, for its cue.
    EXPECT_EQ(titles(4, kPlayer), QStringList({"Clear Slot", "—", "source for 4", "—", "Learn Fader MIDI", "Learn PFL MIDI"}));
    hardware.setDefaultOutputDevice(speakers);  // no cue button without a PHONES pair
    settle();
    // With the PHONES pair gone the PFL entry goes too, in line with the missing CUE button.
    EXPECT_EQ(titles(4, kPlayer), QStringList({"Clear Slot", "—", "source for 4", "—", "Learn Fader MIDI"}));
    EXPECT_EQ(titles(1, "bus:phones"), QStringList({"Clear Slot", "—", "source for 1", "—", "Learn Fader MIDI"}));
}

TEST_F(StripContextMenu, TheLearnEntriesLearnTheStripsFaderAndItsCue) {
    choose(4, kPlayer, "Learn PFL MIDI");
    // PFL learn targets the strip's "cue:" MIDI target, and fader learn targets the source's own
    // id.
    EXPECT_EQ(mappings.learningTarget(), "cue:" + kPlayer);
    choose(4, kPlayer, "Learn Fader MIDI");
    EXPECT_EQ(mappings.learningTarget(), kPlayer);
    // A control arriving while learning is set completes the learn. The fader entry then reads
    // "Re-learn" and gains a "Clear" entry, and `mid(4)` skips the clear, separator, source and
    // separator entries.
    mappings.routeForControl(7, std::nullopt);  // the learn completes
    EXPECT_EQ(titles(4, kPlayer).mid(4),
              QStringList({"Re-learn Fader MIDI", "Clear Fader MIDI Mapping", "Learn PFL MIDI"}));
}

TEST_F(StripContextMenu, ClearSlotEmptiesThatSlotOnlyAndKeepsTheStyle) {
    engine().setSlot(kPlayer, 4);
    setStyle(kPlayer, {QString("Music"), 3, std::nullopt});
    const QStringList before = engine().consoleSlots();
    choose(4, kPlayer, "Clear Slot");
    QStringList expected = before;
    // Only slot 4 becomes empty, and the style stored for the player stays.
    expected[4] = "";
    EXPECT_EQ(engine().consoleSlots(), expected);
    EXPECT_EQ(engine().stripStyles().count(kPlayer), 1u);
}

}  // namespace
}  // namespace quellor::test
