// The console's slot cells, the source menu of a slot, what a drop does to the slots, and the drop
// outline.
#include "ConsoleFixture.h"
#include "ui/common/StoredStripCount.h"
#include "ui/console/ConsoleSlotCell.h"
#include "ui/console/SlotSourceMenu.h"
#include "ui/console/StripDrop.h"
#include "ui/console/StripDropHighlight.h"

namespace quellor::test {
namespace {

// The slots after a drop, written as the engine's setter does (an index outside the list is ignored).
QStringList afterDrop(QStringList slotIDs, int shown, const QString& payload, int target) {
    // afterDrop works on its own copy of slotIDs and applies each SlotWrite in order. A write
    // whose index lies outside the list is dropped and never grows the list, so the caller's list
    // and the size both stay as they were.
    for (const SlotWrite& w : stripDropWrites(slotIDs, shown, payload, target))
        if (w.index >= 0 && w.index < slotIDs.size()) slotIDs[w.index] = w.identifier;
    return slotIDs;
}

// stripDropWrites is tested on its own here. "vesk-slot:N" exchanges slot N with the target.
// "vesk-app:ID" moves the application from wherever it stands onto the target, or only writes the
// target when it stands nowhere. A bad index, a hidden source slot, a target that isn't shown, an
// empty identifier or any other text leaves every slot as it was.
TEST(StripDrop, ExchangesKeepToTheShownSlotsAndAnApplicationIsFoundOnEverySlot) {
    // MAIN, PHONES, a on 2, b on 4, and c on the hidden slot 8 of an 8-strip console.
    QStringList slotIDs = defaultConsoleSlots();
    slotIDs[2] = "a";
    slotIDs[4] = "b";
    // Index 8 is the ninth slot. With 8 strips shown (slots 0 to 7) it is hidden, and with 16 it
    // is shown, which the cases below rely on.
    slotIDs[8] = "c";
    // with copies the starting list and overwrites only the listed indices, so each expected list
    // names just the slots a drop changes.
    auto with = [&](std::initializer_list<std::pair<int, QString>> changes) {
        QStringList s = slotIDs;
        for (const auto& [i, id] : changes) s[i] = id;
        return s;
    };
    struct Case {
        const char* what;
        int shown;
        QString payload;
        int target;
        QStringList expected;
    };
    // A "vesk-slot:8" drop is refused while 8 strips are shown. An application sitting on hidden
    // slot 8 is still found and exchanged: dropping c onto strip 4 leaves b on slot 8.
    const Case cases[] = {
        {"strip onto a filled strip", 8, "vesk-slot:2", 4, with({{2, "b"}, {4, "a"}})},
        {"strip onto an empty slot", 8, "vesk-slot:2", 5, with({{2, ""}, {5, "a"}})},
        {"empty slot onto a strip", 8, "vesk-slot:5", 2, with({{2, ""}, {5, "a"}})},
        {"strip onto itself", 8, "vesk-slot:2", 2, slotIDs},
        {"letters for an index", 8, "vesk-slot:two", 4, slotIDs},
        {"index beyond the list", 8, "vesk-slot:16", 4, slotIDs},
        {"negative index", 8, "vesk-slot:-1", 4, slotIDs},
        {"hidden slot", 8, "vesk-slot:8", 3, slotIDs},
        {"slot shown with 16 strips", 16, "vesk-slot:8", 3, with({{3, "c"}, {8, ""}})},
        {"target not shown", 8, "vesk-slot:2", 9, slotIDs},
        {"application onto another", 8, "vesk-app:a", 4, with({{2, "b"}, {4, "a"}})},
        {"application onto its own strip", 8, "vesk-app:a", 2, slotIDs},
        {"application onto an empty slot", 8, "vesk-app:a", 6, with({{2, ""}, {6, "a"}})},
        {"application that stands nowhere", 8, "vesk-app:d", 6, with({{6, "d"}})},
        {"application that stands nowhere onto a strip", 8, "vesk-app:d", 4, with({{4, "d"}})},
        {"application on a hidden slot onto an empty one", 8, "vesk-app:c", 3, with({{3, "c"}, {8, ""}})},
        {"application on a hidden slot onto a strip", 8, "vesk-app:c", 4, with({{4, "c"}, {8, "b"}})},
        {"application on a slot shown with 16", 16, "vesk-app:c", 3, with({{3, "c"}, {8, ""}})},
        {"application without an identifier", 8, "vesk-app:", 3, slotIDs},
        {"application onto a target not shown", 8, "vesk-app:d", 12, slotIDs},
        {"other text", 8, "bus:main", 3, slotIDs},
    };
    // Every case starts from the same slotIDs, since afterDrop copies it, and c.what names the
    // case that fails.
    for (const Case& c : cases) EXPECT_EQ(afterDrop(slotIDs, c.shown, c.payload, c.target), c.expected) << c.what;

    // A short list: the shown slots end with it.
    EXPECT_EQ(afterDrop({"a", "b"}, 8, "vesk-slot:1", 2), QStringList({"a", "b"}));
    // The application a stands on slot 0, but target 2 lies past the end of the two-entry list.
    // Nothing moves, just as with the slot payload above.
    EXPECT_EQ(afterDrop({"a", "b"}, 8, "vesk-app:a", 2), QStringList({"a", "b"}));
}

class ConsoleSlots : public ConsoleFixture {};

// handleStripDrop writes the new slots both to the engine and to defaults under "consoleSlots",
// and emits slotsChanged only when something changes.
TEST_F(ConsoleSlots, ADropWritesTheEngineSlotsThatChange) {
    engine().setSlot(kPlayer, 2);
    int changes = 0;
    QObject::connect(&engine(), &MixerEngine::slotsChanged, [&] { ++changes; });

    // Slot 0 holds MAIN and slot 5 starts empty, so the exchange leaves slot 0 empty and MAIN on
    // 5. The player set on slot 2 above is not touched.
    handleStripDrop(engine(), defaults(), "vesk-slot:0", 5);
    QStringList expected = defaultConsoleSlots();
    expected[0] = "";
    expected[2] = kPlayer;
    expected[5] = "bus:main";
    EXPECT_EQ(engine().consoleSlots(), expected);
    EXPECT_EQ(defaults().stringArrayValue("consoleSlots"), expected);

    // Both drops below change nothing, so no slotsChanged may be counted from here on.
    changes = 0;
    handleStripDrop(engine(), defaults(), "vesk-slot:12", 3);  // hidden with 8 strips
    // The player already stands on slot 2, so dropping it there is a no-op.
    handleStripDrop(engine(), defaults(), "vesk-app:" + kPlayer, 2);
    EXPECT_EQ(changes, 0);

    // With 16 strips stored in defaults, slot 12 becomes shown. The same kind of drop that was
    // refused above now goes through.
    defaults().setInteger(kConsoleStripsKey, 16);
    handleStripDrop(engine(), defaults(), "vesk-app:" + kRadio, 12);
    handleStripDrop(engine(), defaults(), "vesk-slot:12", 3);
    EXPECT_EQ(engine().consoleSlots()[3], kRadio);
    // Slot 12 ends empty, which shows slot 3 held nothing before the exchange.
    EXPECT_EQ(engine().consoleSlots()[12], "");
}

// There is one cell per shown index. Cells compare by index as well as identifier, so the same
// source in two slots and two empty slots both give cells that differ.
TEST_F(ConsoleSlots, CellsStandForIndexAndSource) {
    engine().setSlot("bus:main", 3);  // MAIN twice
    const auto cells = consoleSlotCells(engine().consoleSlots(), 8);
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[0].identifier, "bus:main");
    EXPECT_EQ(cells[0].dragPayload(), "vesk-slot:0");
    EXPECT_NE(cells[0], cells[3]) << "one source in two slots";
    EXPECT_NE(cells[4], cells[5]) << "two empty slots";
    EXPECT_EQ(cells[2].dragPayload(), std::nullopt) << "no drag from an empty slot";
    // Accessible labels and object names count from 1: index 2 reads "strip 3" and index 7 becomes
    // "empty-strip-8".
    EXPECT_EQ(cells[2].emptyAccessibilityLabel(), "Empty strip 3: choose a source");
    EXPECT_EQ(cells[7].emptyObjectName(), "empty-strip-8");
    // Indices beyond the list read as empty slots.
    EXPECT_EQ(consoleSlotCells({"bus:main"}, 16).back(), (ConsoleSlotCell{15, ""}));
}

TEST_F(ConsoleSlots, TheSourceMenuOffersEverySourceAndWritesOnlyItsSlot) {
    // titles flattens the menu, writing separators as "[title]" and entries as title plus symbol,
    // so one list checks the order, the headings and the icons.
    auto titles = [&](int index) {
        QStringList out;
        for (const MenuItem& item : slotSourceMenu(index, engine()))
            out << (item.kind == MenuItem::Kind::Separator ? "[" + item.title + "]" : item.title + " " + item.symbol);
        return out;
    };
    EXPECT_EQ(titles(3), QStringList({"[Buses]", "MAIN hifispeaker.fill", "PHONES headphones", "[System]",
                                      "Output speaker.wave.3.fill", "Input mic.fill", "[Apps]", kPlayer + " app",
                                      kRadio + " app"}));
    // An application already on a strip is offered and lands on a second one.
    engine().setSlot(kPlayer, 2);
    // The player already stands on slot 2, yet the menu for slot 5 still offers it. Choosing it
    // writes slot 5 only and leaves slot 2 holding the player too.
    const MenuModel menu = slotSourceMenu(5, engine());
    findMenuItem(menu, kPlayer)->action();
    EXPECT_EQ(engine().consoleSlots()[2], kPlayer);
    EXPECT_EQ(engine().consoleSlots()[5], kPlayer);
    // The "Input" entry writes the identifier "system_input", not its title.
    findMenuItem(slotSourceMenu(0, engine()), "Input")->action();
    EXPECT_EQ(engine().consoleSlots()[0], "system_input");

    // Once both applications are gone and events have settled, the menu is rebuilt without the
    // Apps heading.
    quitApp(101, playerProcess);
    quitApp(102, radioProcess);
    settle();
    EXPECT_FALSE(titles(3).contains("[Apps]"));
}

// entered moves the target to the newest slot. left clears it only for the current target, so a
// late leave of slot 4 after entering slot 5 keeps 5. dropped clears it as well.
TEST(StripDropHighlight, FollowsTheLatestSlotAndClearsOnLeaveOrDrop) {
    StripDropHighlight h;
    h.entered(4);
    h.entered(5);
    h.left(4);  // late news of the slot left before
    EXPECT_EQ(h.target(), 5);
    EXPECT_TRUE(h.highlights(5));
    h.dropped(5);
    EXPECT_EQ(h.target(), std::nullopt);
    h.entered(3);
    h.left(3);
    EXPECT_EQ(h.target(), std::nullopt);
}

// Daylight draws a thin plus in the muted text colour. Booth draws a black-weight plus in the
// secondary colour, with a shadow at alpha 0.6 and a larger symbol side.
TEST(EmptySlotLook, ThePlusIsLightOnDaylightAndHeavyOnTheDarkThemes) {
    const EmptySlotLook day = EmptySlotLook::of(ThemeMode::Daylight);
    EXPECT_EQ(day.weight, QFont::Thin);
    EXPECT_EQ(day.color, palette(ThemeMode::Daylight).textMuted);
    const EmptySlotLook booth = EmptySlotLook::of(ThemeMode::Booth);
    EXPECT_EQ(booth.weight, QFont::Black);
    EXPECT_EQ(booth.color, palette(ThemeMode::Booth).textSecondary);
    EXPECT_NEAR(booth.shadow.alphaF(), 0.6, 1e-3);
    EXPECT_GT(booth.symbolSide, day.symbolSide) << "the heavier plus is drawn larger";
}

TEST(EmptySlotGeometry, ThePlusStandsInTheMiddleWithTheWordAboveAndTheHintBelow) {
    // A strip's cell, and a compact one of sixteen.
    for (QSizeF size : {QSizeF(120, 400), QSizeF(70, 220)}) {
        // For 120 by 400, the outline is (2, 2, 116, 396), the symbol is centred on (60, 200) and
        // the hint is 104 wide. That is an inset of 2 for the outline and 8 for the hint on each
        // side, with 8-point gaps above and below the symbol.
        const EmptySlotGeometry g = EmptySlotGeometry::of(size, 13, 39, 34);
        EXPECT_EQ(g.outline, QRectF(2, 2, size.width() - 4, size.height() - 4));
        EXPECT_EQ(g.symbol.center(), QPointF(size.width() / 2, size.height() / 2));
        EXPECT_EQ(g.title.bottom() + 8, g.symbol.top());
        EXPECT_EQ(g.hint.top(), g.symbol.bottom() + 8);
        EXPECT_EQ(g.hint.width(), size.width() - 16);
        EXPECT_TRUE(g.outline.contains(g.title) && g.outline.contains(g.hint)) << size.width();
    }
}

}  // namespace
}  // namespace quellor::test
