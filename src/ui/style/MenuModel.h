#pragma once
// One tree of menu items, built by logic at the moment a menu opens, and the one adapter that turns
// it into a QMenu. Logic tests read the tree; widgets only call populateMenu().
#include <QKeySequence>
#include <QString>
#include <functional>
#include <vector>

class QContextMenuEvent;
class QMenu;
class QMenuBar;
class QPoint;
class QWidget;

namespace quellor {

struct MenuItem {
    enum class Kind { Action, Separator, Submenu };
    Kind kind = Kind::Action;
    QString title;
    QString symbol;  // symbol name of the icon table; empty for none
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    QKeySequence shortcut;
    QString objectName;  // for tests and accessibility
    std::function<void()> action;
    std::vector<MenuItem> children;  // Submenu only

    static MenuItem separator() {
        MenuItem item;
        item.kind = Kind::Separator;
        return item;
    }
    // A divider that heads a section of the menu with its title.
    static MenuItem section(QString title) {
        MenuItem item = separator();
        item.title = std::move(title);
        return item;
    }
    static MenuItem submenu(QString title, std::vector<MenuItem> children) {
        MenuItem item;
        item.kind = Kind::Submenu;
        item.title = std::move(title);
        item.children = std::move(children);
        return item;
    }
    static MenuItem command(QString title, std::function<void()> action, QKeySequence shortcut = {}) {
        MenuItem item;
        item.title = std::move(title);
        item.action = std::move(action);
        item.shortcut = std::move(shortcut);
        return item;
    }
};

using MenuModel = std::vector<MenuItem>;

// The property that marks the title of a section in a populated QMenu.
inline constexpr char kMenuSectionProperty[] = "menuSection";

// Replaces the menu's contents with the model. Submenus are built at once; actions keep a copy of
// their item's closure, so the model may go away after the call.
void populateMenu(QMenu& menu, const MenuModel& model);

// How a menu was opened: by the pointer, or from the keyboard (Space, the menu key, a screen
// reader's action).
enum class MenuOpening { Pointer, Keyboard };
MenuOpening menuOpening(const QContextMenuEvent& event);

// Opens the model as a menu over `over` at `globalPos` and returns once it has closed. Opened from
// the keyboard, the menu has its first enabled item chosen at once, as Down would choose it: a
// screen reader announces the item, and Return acts on it.
void execMenu(const MenuModel& model, QWidget* over, QPoint globalPos, MenuOpening opening = MenuOpening::Pointer);

// Keeps the menus of `bar` open through the Alt that opened them. With a screen reader listening,
// Qt passes every key over the accessibility bus first and delivers it once the bus has answered,
// while a shortcut (Alt and a menu's letter) acts at once: the press of that Alt can reach the menu
// after it opened, and a press of Alt closes an open menu. An Alt pressed with the letter and not
// released since is passed over; a later press of Alt closes the menu as before. The bar's menus
// are those it holds now.
void keepMenusOpenThroughTheirAlt(QMenuBar& bar);

// A menu whose contents are rebuilt from `build` each time it is about to show. The shortcuts of its
// items work while it is closed too: the model is also built once at attachment, and again after
// every triggered action, so that enablement follows the state.
void bindMenu(QMenu& menu, std::function<MenuModel()> build);

// The item titled `title` in a model, searching submenus; nullptr when absent. For tests.
const MenuItem* findMenuItem(const MenuModel& model, const QString& title);

}  // namespace quellor
