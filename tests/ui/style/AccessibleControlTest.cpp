// What a screen reader reads after a painted control's name: its description, or its tool tip when
// that adds to the name, and nothing when the tip only says the name again.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "ui/style/AccessibleControl.h"

namespace quellor {
namespace {

class Control : public QWidget, public AccessibleControl {
public:
    Control() { installAccessibleControls(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
};

TEST(AccessibleControl, ATipThatOnlyRepeatsTheNameDescribesNothing) {
    struct Case {
        QString name, tip, description, read;
    };
    const Case cases[] = {
        {"Theme: Daylight", "Daylight", "", ""},
        {"Mute the whole mix", "mute the whole mix", "", ""},
        {"Tone A solo", "Solo: hear only this", "", "Solo: hear only this"},
        {"Theme: Daylight", "Daylight", "Light greys", "Light greys"},  // a description of its own stays
        {"Theme: Daylight", "", "", ""},
    };
    for (const Case& c : cases) {
        Control control;
        control.setAccessibleName(c.name);
        control.setToolTip(c.tip);
        control.setAccessibleDescription(c.description);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&control)->text(QAccessible::Description), c.read)
            << c.name.toStdString() << " / " << c.tip.toStdString();
    }
}

}  // namespace
}  // namespace quellor
