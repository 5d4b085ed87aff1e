#pragma once
// The startup screen as a screen reader reads it. The view paints its buttons and rows itself, so
// Qt sees one widget; this interface gives the window one child for each element it paints, in
// the order Tab visits them: "New Setup…", "Open Setup…", the update button when shown, the
// recent list's header (expanded or collapsed) and one button per recent setup. Each child says
// its name, role, place on the screen and whether it has the focus, and presses like a click.
//
// The view tells it when its elements or its focus change (itemsChanged, focusChanged), so that
// assistive technology hears of new children and follows the focus from element to element.
//
// Threads: main thread only.
#include <QAccessibleWidget>
#include <QUuid>
#include <map>
#include <utility>

#include "app/StartupScreen.h"

namespace quellor {

class StartupScreenView;

class StartupScreenAccessible : public QAccessibleWidget {
public:
    explicit StartupScreenAccessible(StartupScreenView* view);
    ~StartupScreenAccessible() override;

    // Installs the factory that gives every StartupScreenView this interface (once a process).
    static void install();
    // The view's elements were rebuilt / its focused element moved: assistive technology hears of it.
    static void itemsChanged(StartupScreenView* view);
    static void focusChanged(StartupScreenView* view);

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    StartupScreenView* view() const;
    // The element a child stands for: its kind and, for a row, its setup.
    using Key = std::pair<startup::Element, QUuid>;
    static Key keyOf(const StartupScreenView& view, const startup::Item& item);

private:
    QAccessibleInterface* item(const Key& key) const;
    void dropGone();

    mutable std::map<Key, QAccessible::Id> items_;
};

}  // namespace quellor
