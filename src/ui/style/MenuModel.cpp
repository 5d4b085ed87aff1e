#include "ui/style/MenuModel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcutEvent>

#include "ui/style/SymbolIcons.h"

namespace quellor {

MenuOpening menuOpening(const QContextMenuEvent& event) {
    return event.reason() == QContextMenuEvent::Keyboard ? MenuOpening::Keyboard : MenuOpening::Pointer;
}

void execMenu(const MenuModel& model, QWidget* over, QPoint globalPos, MenuOpening opening) {
    QMenu menu(over);
    populateMenu(menu, model);
    if (opening == MenuOpening::Keyboard) {
        // Posted before the menu opens, so it is the first thing its loop does once the menu is up
        // and has taken the keys. Down chooses the first item that can be chosen (no section title,
        // no disabled item) without opening a submenu, and gives the menu the focus.
        QMetaObject::invokeMethod(
            &menu,
            [&menu] {
                if (!menu.isVisible() || menu.activeAction()) return;
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QCoreApplication::sendEvent(&menu, &down);
            },
            Qt::QueuedConnection);
    }
    menu.exec(globalPos);
}

namespace {

// Watches a menu bar's shortcuts and its menus' keys: after a shortcut with Alt (a menu's letter),
// the menus pass over presses of Alt until Alt is released.
class AltChordFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Shortcut:
            if (qobject_cast<QMenuBar*>(watched)) {
                const QKeySequence keys = static_cast<QShortcutEvent*>(event)->key();
                altHeld_ = !keys.isEmpty() && keys[0].keyboardModifiers().testFlag(Qt::AltModifier);
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Alt || !qobject_cast<QMenu*>(watched)) break;
            if (event->type() == QEvent::KeyRelease) altHeld_ = false;
            else if (altHeld_) return true;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    bool altHeld_ = false;
};

// Qt's own section is a separator that most styles (Fusion and style sheets among them) draw as a
// bare line without its title. A section here is a line from the items above it, when there are
// any, and its title in bold as an item that neither the pointer nor the keys select.
void addSectionTitle(QMenu& menu, const MenuItem& item) {
    if (!menu.actions().isEmpty()) menu.addSeparator();
    QAction* title = menu.addAction(item.title);
    title->setObjectName(item.objectName);
    title->setEnabled(false);
    title->setProperty(kMenuSectionProperty, true);
    QFont font = menu.font();
    font.setBold(true);
    title->setFont(font);
}

}  // namespace

void populateMenu(QMenu& menu, const MenuModel& model) {
    menu.clear();
    for (const MenuItem& item : model) {
        switch (item.kind) {
        case MenuItem::Kind::Separator:
            if (item.title.isEmpty()) menu.addSeparator();
            else addSectionTitle(menu, item);
            break;
        case MenuItem::Kind::Submenu: {
            QMenu* sub = menu.addMenu(item.title);
            sub->setObjectName(item.objectName);
            sub->setEnabled(item.enabled);
            populateMenu(*sub, item.children);
            break;
        }
        case MenuItem::Kind::Action: {
            QAction* action = menu.addAction(item.title);
            action->setObjectName(item.objectName);
            action->setEnabled(item.enabled);
            action->setCheckable(item.checkable);
            action->setChecked(item.checked);
            if (!item.shortcut.isEmpty()) action->setShortcut(item.shortcut);
            if (!item.symbol.isEmpty() && hasSymbol(item.symbol))
                action->setIcon(symbolIcon(item.symbol, menu.palette().color(QPalette::Text), 16));
            if (item.action) QObject::connect(action, &QAction::triggered, &menu, [run = item.action] { run(); });
            break;
        }
        }
    }
}

void bindMenu(QMenu& menu, std::function<MenuModel()> build) {
    auto rebuild = [menu = QPointer<QMenu>(&menu), build] {
        if (menu) populateMenu(*menu, build());
    };
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, rebuild);
    // A shortcut triggers its action without opening the menu: rebuild afterwards (posted, since the
    // triggering action is deleted by the rebuild) so that the next shortcut sees the new state.
    QObject::connect(&menu, &QMenu::triggered, &menu, [&menu, rebuild] { QMetaObject::invokeMethod(&menu, rebuild, Qt::QueuedConnection); });
    rebuild();
}

void keepMenusOpenThroughTheirAlt(QMenuBar& bar) {
    auto* filter = new AltChordFilter(&bar);
    bar.installEventFilter(filter);
    for (QAction* action : bar.actions())
        if (QMenu* menu = action->menu()) menu->installEventFilter(filter);
}

const MenuItem* findMenuItem(const MenuModel& model, const QString& title) {
    for (const MenuItem& item : model) {
        if (item.title == title) return &item;
        if (const MenuItem* found = findMenuItem(item.children, title)) return found;
    }
    return nullptr;
}

}  // namespace quellor
