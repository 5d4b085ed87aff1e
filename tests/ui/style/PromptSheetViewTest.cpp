// The naming sheet hands back exactly what was typed, or nothing when cancelled.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "ui/style/PromptSheetView.h"

using namespace quellor;

namespace {
// The sheet is parented to the window, so it is deleted with it; window is declared first so it
// already exists when sheet is built from &window, and done collects every text the sheet hands
// back.
struct Prompt {
    QWidget window;
    PromptSheetView* sheet = new PromptSheetView(&window);
    std::vector<QString> done;

    // The arguments in order are the title, the initial field text, the placeholder, and the
    // callback that receives the confirmed text.
    void present(const QString& initial) {
        sheet->present({"New setup", initial, "Setup name", [this](const QString& text) { done.push_back(text); }});
    }
    // Buttons are found by object name, either prompt-ok or prompt-cancel.
    void click(const char* name) { QTest::mouseClick(sheet->findChild<QPushButton*>(name), Qt::LeftButton); }
};
}  // namespace

TEST(PromptSheetView, ConfirmHandsBackTheFieldUntouched) {
    struct Case {
        QString initial, typed;
        bool useReturn;
        QString expected;
    };
    const Case cases[] = {
        {"", "", false, ""},                      // empty is the caller's to judge
        {"", "  Live set  ", true, "  Live set  "},  // no trimming, Return confirms too
        {"Mix", "", false, "Mix"},                // confirming without typing keeps the initial text
    };
    for (const auto& c : cases) {
        // A fresh Prompt for each case, so done holds only this case's confirmation.
        Prompt p;
        p.present(c.initial);
        EXPECT_EQ(p.sheet->title(), "New setup");
        EXPECT_EQ(p.sheet->field()->placeholderText(), "Setup name");
        // A screen reader names the field by the heading that labels it, and hears the
        // placeholder as a word about it.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(p.sheet->field());
        EXPECT_EQ(field->text(QAccessible::Name), "New setup");
        EXPECT_EQ(field->text(QAccessible::Description), "Setup name");
        // An empty typed value leaves the initial text in place; otherwise the field is cleared
        // first so keyClicks replaces rather than appends, which hands back "  Live set  "
        // verbatim.
        if (!c.typed.isEmpty()) {
            p.sheet->field()->clear();
            QTest::keyClicks(p.sheet->field(), c.typed);
        }
        if (c.useReturn) QTest::keyClick(p.sheet->field(), Qt::Key_Return);
        else p.click("prompt-ok");
        ASSERT_EQ(p.done.size(), 1u);
        EXPECT_EQ(p.done[0], c.expected);
        EXPECT_FALSE(p.sheet->isVisible());
    }
}

// After a cancel the typed " typed" is gone: the next present shows "Mix" again, and neither the
// cancel button nor Escape calls the callback.
TEST(PromptSheetView, CancelCallsNothingAndTheNextPresentationStartsAfresh) {
    Prompt p;
    p.present("Mix");
    QTest::keyClicks(p.sheet->field(), " typed");
    p.click("prompt-cancel");
    EXPECT_FALSE(p.sheet->isVisible());
    p.present("Mix");
    EXPECT_EQ(p.sheet->text(), "Mix");
    QTest::keyClick(p.sheet, Qt::Key_Escape);
    EXPECT_FALSE(p.sheet->isVisible());
    EXPECT_TRUE(p.done.empty());
}

TEST(PromptSheet, IsADialogOfItsParentsWindow) {
    Prompt p;
    // The parent is shown first so the sheet has a parent window handle to be transient for.
    p.window.show();
    p.present("Mix");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.sheet));
    const Qt::WindowFlags flags = p.sheet->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(p.sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(p.sheet->windowHandle());
    EXPECT_EQ(p.sheet->windowHandle()->transientParent(), p.window.windowHandle());
    EXPECT_EQ(p.sheet->minimumSize(), p.sheet->maximumSize()) << "nothing to resize or maximise";
}
