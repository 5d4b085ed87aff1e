// The console's grid as a widget: the cells the slots make, their places, and drops reaching the
// engine's slots through the real drag-and-drop events.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "ConsoleFixture.h"
#include "ui/console/ConsoleFaderWidget.h"
#include "ui/console/ConsoleLock.h"
#include "ui/console/ConsoleStripWidget.h"
#include "ui/console/StripButtonRowWidget.h"
#include "ui/console/ConsoleView.h"
#include "ui/style/ThemeController.h"

namespace quellor::test {
namespace {

class ConsoleViewTest : public ConsoleFixture {
protected:
    std::unique_ptr<ConsoleView> view(QSize size) {
        auto v = std::make_unique<ConsoleView>(engine(), nullptr, defaults(), themes);
        v->resize(size);
        v->show();
        return v;
    }
    // The posted rebuild after a burst of changes.
    void flush() { settle(); }
    static QPoint centreOf(const ConsoleView& v, int index) { return v.strip(index)->geometry().center(); }
    // A drag of `text` entering the cell of slot `index` and dropping there, as Qt delivers it.
    void dragAndDrop(ConsoleView& v, int index, const QString& text) {
        QMimeData mime;
        mime.setText(text);
        const QPoint at = centreOf(v, index);
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(v.grid(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(v.dropHighlight().highlights(index));
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(v.grid(), &drop);
    }

    ThemeController themes{defaults()};
};

TEST_F(ConsoleViewTest, ASlotDroppedOnAnotherStripSwapsTheTwoAndTheOutlineClears) {
    auto v = view({900, 500});
    const QStringList before = engine().consoleSlots();
    ASSERT_GE(before.size(), 3);
    ConsoleStripWidget* third = v->strip(2);

    dragAndDrop(*v, 1, "vesk-slot:0");
    flush();
    QStringList swapped = before;
    swapped.swapItemsAt(0, 1);
    EXPECT_EQ(engine().consoleSlots(), swapped);
    EXPECT_FALSE(v->dropHighlight().target()) << "no outline stays behind once the drag is over";
    EXPECT_EQ(v->strip(0)->model().name, model(before[1]).name);
    EXPECT_EQ(v->strip(1)->model().name, model(before[0]).name);
    EXPECT_EQ(v->strip(2), third) << "a cell that keeps its slot and source keeps its widget";

    // Text from another program, or a slot outside the list, moves nothing.
    for (const QString& text : {QString("hello"), QString("vesk-slot:99"), QString("vesk-app:")}) {
        dragAndDrop(*v, 1, text);
        flush();
        EXPECT_EQ(engine().consoleSlots(), swapped) << text.toStdString();
    }
}

TEST_F(ConsoleViewTest, EmptySlotsShowTheirPlusAndSixteenStripsScrollInsideTheNarrowedWidth) {
    engine().setSlot(QString(), 3);
    auto v = view({700, 400});
    flush();
    ASSERT_EQ(v->stripCount(), 8);
    auto* plus = v->findChild<QToolButton*>("empty-strip-4");
    ASSERT_TRUE(plus);
    EXPECT_TRUE(plus->isVisible());
    EXPECT_EQ(plus->parentWidget(), v->strip(3));
    EXPECT_FALSE(v->findChild<QToolButton*>("empty-strip-1"));
    EXPECT_FALSE(v->strip(3)->dragPayload()) << "no drag starts from an empty slot";
    // An empty slot reads as empty, not as a dead strip: no readout, buttons, fader or title, and
    // nothing faded; its button is the one stop of Tab there.
    for (QWidget* part : v->strip(3)->focusChain()) EXPECT_FALSE(part->isVisible()) << part->objectName().toStdString();
    EXPECT_EQ(v->strip(3)->graphicsEffect(), nullptr);
    EXPECT_TRUE(v->strip(0)->fader()->isVisible());
    EXPECT_NE(plus->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_EQ(plus->accessibleName(), "Empty strip 4: choose a source");

    defaults().setInteger("consoleStrips", 16);
    flush();
    QCoreApplication::sendPostedEvents();  // the scroll area's own layout pass
    ASSERT_EQ(v->stripCount(), 16);
    EXPECT_TRUE(v->layout().scrolls);
    EXPECT_TRUE(v->verticalScrollBar()->isVisible());
    const int width = v->viewport()->width();
    EXPECT_LT(width, v->width()) << "the scroll bar narrows the rows";
    for (int i = 0; i < 16; ++i) {
        EXPECT_LE(v->strip(i)->geometry().right(), width) << i;
        EXPECT_GE(v->strip(i)->height(), 220) << i;
    }
    EXPECT_GT(v->strip(15)->geometry().bottom(), v->viewport()->height()) << "the last row lies below the fold";
}

TEST_F(ConsoleViewTest, TheLockStopsClicksAndDropsOnTheStripsButNotScrolling) {
    defaults().setInteger("consoleStrips", 16);
    auto v = view({700, 400});
    engine().setSlot(kPlayer, 0);
    flush();
    auto muted = [&] { return engine().volumes().count(kPlayer) && engine().volumes().at(kPlayer).isMuted; };
    // A click as the window system delivers it: to whatever widget stands under the pointer.
    auto clickMute = [&] {
        auto* mute = v->strip(0)->findChild<QWidget*>("strip-mute-button");
        ASSERT_TRUE(mute);
        QTest::mouseClick(v->windowHandle(), Qt::LeftButton, {}, mute->mapTo(v.get(), mute->rect().center()));
        flush();
    };
    const QStringList before = engine().consoleSlots();

    ConsoleLock::toggle(defaults());
    clickMute();
    EXPECT_FALSE(muted()) << "locked: the mute button is out of reach";
    QMimeData mime;
    mime.setText("vesk-slot:0");
    QDragEnterEvent enter(v->strip(1)->geometry().center(), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(v->grid(), &enter);
    EXPECT_FALSE(enter.isAccepted()) << "locked: no drop";
    EXPECT_EQ(engine().consoleSlots(), before);
    QWheelEvent wheel(QPointF(50, 50), v->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -240), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(v->viewport(), &wheel);
    EXPECT_GT(v->verticalScrollBar()->value(), 0) << "scrolling changes no mix state and stays";
    v->verticalScrollBar()->setValue(0);

    // Keys are held as the pointer is: Space on the focused mute, a key on the fader, the menu key.
    QWidget* mute = v->strip(0)->findChild<QWidget*>("strip-mute-button");
    QTest::keyClick(mute, Qt::Key_Space);
    QTest::keyClick(v->strip(0)->fader(), Qt::Key_PageDown);
    flush();
    EXPECT_FALSE(muted());
    EXPECT_FLOAT_EQ(engine().appVolume(app(kPlayer)).volume, 1.0f);

    ConsoleLock::toggle(defaults());
    clickMute();
    EXPECT_TRUE(muted());
    QTest::keyClick(mute, Qt::Key_Space);
    QTest::keyClick(v->strip(0)->fader(), Qt::Key_PageDown);
    flush();
    EXPECT_FALSE(muted()) << "Space presses the focused button";
    EXPECT_FLOAT_EQ(engine().appVolume(app(kPlayer)).volume, 0.9f);
}

TEST_F(ConsoleViewTest, TheFocusStaysInItsCellThroughTheRebuildsItsOwnPressesCause) {
    engine().setSlot(kPlayer, 0);
    engine().setSlot(QString(), 1);
    auto v = view({900, 500});
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    flush();
    // Space on each button of a strip: the button lights and keeps the focus.
    for (const char* name : {"strip-cue-button", "strip-solo-button", "strip-mute-button"}) {
        auto* button = v->strip(0)->findChild<QAbstractButton*>(name);
        ASSERT_TRUE(button && button->isVisible()) << name;
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        flush();
        EXPECT_TRUE(button->isChecked()) << name;
        EXPECT_EQ(QApplication::focusWidget(), button) << name;
    }
    // A source chosen for the focused empty slot: the focus goes to the new strip's fader; the slot
    // cleared again: to its "plus".
    auto* plus = v->findChild<QToolButton*>("empty-strip-2");
    ASSERT_TRUE(plus);
    plus->setFocus(Qt::TabFocusReason);
    engine().setSlot(kRadio, 1);
    flush();
    EXPECT_EQ(QApplication::focusWidget(), v->strip(1)->fader());
    engine().setSlot(QString(), 1);
    flush();
    EXPECT_EQ(QApplication::focusWidget(), v->findChild<QToolButton*>("empty-strip-2"));
}

TEST_F(ConsoleViewTest, TabGoesStripByStripInSlotOrderAndControlByControl) {
    engine().setSlot(kRadio, 0);
    engine().setSlot(QString(), 1);
    engine().setSlot(kPlayer, 2);
    auto v = view({900, 500});
    flush();
    // A cell that took over another's widgets keeps the order of the slots.
    engine().setSlot(kRadio, 1);
    engine().setSlot(QString(), 0);
    flush();
    std::vector<QWidget*> expected;
    for (int i = 0; i < v->stripCount(); ++i) {
        if (auto* plus = v->strip(i)->findChild<QToolButton*>(QString("empty-strip-%1").arg(i + 1))) {
            expected.push_back(plus);
            continue;
        }
        for (QWidget* control : v->strip(i)->focusChain())
            if (control->isVisibleTo(v.get())) expected.push_back(control);
    }
    ASSERT_GT(expected.size(), 10u);
    std::vector<QWidget*> chain{expected.front()};
    for (QWidget* w = expected.front()->nextInFocusChain(); chain.size() < expected.size() && w != expected.front();
         w = w->nextInFocusChain())
        if (w->isVisibleTo(v.get()) && (w->focusPolicy() & Qt::TabFocus)) chain.push_back(w);
    EXPECT_EQ(chain, expected);
}

}  // namespace
}  // namespace quellor::test
