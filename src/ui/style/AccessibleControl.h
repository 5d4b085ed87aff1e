#pragma once
// A widget that paints a control of its own says through this what a screen reader should call it:
// its role (a button, a tab, a radio button), its states (chosen, expanded) and the actions it takes
// (pressing it as Space does, opening its menu as the menu key does). Qt would otherwise take a
// plain widget for a filler, and a checkable button for a check box.
//
// A widget derives from AccessibleControl beside QWidget and calls installAccessibleControls() once
// (its constructor may); its name and description stay Qt's accessibleName and accessibleDescription
// (a button without an accessible name is named by its text; a tool tip stands for a missing
// description unless the name already says all it says).
//
// Threads: main thread only.
#include <QAccessible>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace quellor {

class AccessibleControl {
public:
    virtual ~AccessibleControl() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    // The states beyond Qt's own for a widget (focus, visibility, enablement), set on `state`.
    virtual void addAccessibleStates(QAccessible::State& state) const { (void)state; }
    // The actions' names (QAccessibleActionInterface's pressAction(), showMenuAction()...), and
    // running one.
    virtual QStringList accessibleActions() const { return {}; }
    virtual void doAccessibleAction(const QString& name) { (void)name; }
    // A control with a value (a slider) offers it through the value interface: its value now and
    // its range, and takes a value a screen reader sets. None: no value interface.
    struct Value {
        double current = 0, minimum = 0, maximum = 100, step = 1;
    };
    virtual std::optional<Value> accessibleValue() const { return std::nullopt; }
    virtual void setAccessibleValue(double value) { (void)value; }
    // A child widget that only draws what the control itself says (a button's label) is left out
    // of the tree, so that a screen reader reads it once, as the control.
    virtual bool hidesAccessibleChild(const QWidget& child) const {
        (void)child;
        return false;
    }
};

// Makes Qt give every widget that is an AccessibleControl an interface built from it; once a process.
void installAccessibleControls();

}  // namespace quellor
