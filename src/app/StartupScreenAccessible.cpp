/*
 * Exposes the view's painted elements as accessible children of the window's interface. A factory
 * gives each StartupScreenView a StartupScreenAccessible. That interface creates one
 * StartupItemAccessible per element key on demand, registers it with Qt and keeps its id in
 * items_, so the same key yields the same object across model rebuilds. Each child re-finds its
 * element by key in the view's current layout on every query, so a child whose element is gone
 * turns invalid instead of describing another element. The view calls itemsChanged after each new
 * model and focusChanged after each focus move.
 */
#include "app/StartupScreenAccessible.h"

#include <QPointer>
#include <QWindow>

#include "app/StartupScreenView.h"

namespace quellor {

using startup::Element;

namespace {

// One painted element of the startup screen. It keeps its element's key, not its index, so that
// it stays the same object while the list around it is rebuilt, and is no longer valid once its
// element is gone.
class StartupItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    StartupItemAccessible(StartupScreenView* view, StartupScreenAccessible::Key key) : view_(view), key_(std::move(key)) {}

    // A linear search of the current layout, repeated by every text, rect and state call. It
    // yields nothing once the view is destroyed or the element is no longer laid out, for example
    // a collapsed list or a removed setup.
    std::optional<startup::Item> item() const {
        if (!view_) return std::nullopt;
        for (const startup::Item& i : view_->layout().items)
            if (StartupScreenAccessible::keyOf(*view_, i) == key_) return i;
        return std::nullopt;
    }

    bool isValid() const override { return item().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->windowHandle() : nullptr; }
    // Qt's lookup for the view goes through the installed factory, so the parent is the window's
    // StartupScreenAccessible.
    QAccessibleInterface* parent() const override { return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const auto i = item();
        if (!i) return {};
        switch (t) {
        case QAccessible::Name: return startup::accessibleName(view_->model(), *i);
        case QAccessible::Description: return startup::accessibleDescription(view_->model(), *i);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto i = item();
        if (!i) return {};
        // Layout rectangles are in view coordinates; only the top-left corner is mapped to the
        // screen, and the size is kept.
        return QRect(view_->mapToGlobal(i->rect.topLeft()), i->rect.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const auto i = item();
        if (!i) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        const auto focused = view_->focusedItem();
        // Both conditions are needed. focusedItem falls back to the first element, so without the
        // hasFocus test the first button would claim the focus while the window lacks it.
        s.focused = view_->hasFocus() && focused && StartupScreenAccessible::keyOf(*view_, *focused) == key_;
        s.invisible = !view_->isVisible();
        // Only the header is expandable; its expanded and collapsed flags are always opposite.
        if (i->element == Element::RecentHeader) {
            s.expandable = true;
            s.expanded = !view_->model().collapsed;
            s.collapsed = view_->model().collapsed;
        }
        return s;
    }
    // Only the action interface is offered; any other interface type gets nullptr.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        const auto i = item();
        if (!i) return;
        // Pressing goes through activateItem, which emits the same activated signal as a click.
        if (name == pressAction()) view_->activateItem(*i);
        else if (name == setFocusAction()) view_->focusItem(*i);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() ? QStringList{QStringLiteral("Space"), QStringLiteral("Return")} : QStringList{};
    }

private:
    QPointer<StartupScreenView> view_;
    StartupScreenAccessible::Key key_;
};

QAccessibleInterface* startupScreenFactory(const QString& className, QObject* object) {
    // The class name must match exactly, and isWidgetType guards the static_cast that follows.
    if (className == QLatin1String(StartupScreenView::staticMetaObject.className()) && object->isWidgetType())
        return new StartupScreenAccessible(static_cast<StartupScreenView*>(object));
    return nullptr;
}

StartupScreenAccessible* interfaceOf(StartupScreenView* view) {
    // This cast relies on the factory having built this view's interface; the view's constructor
    // installs it.
    return static_cast<StartupScreenAccessible*>(QAccessible::queryAccessibleInterface(view));
}

}  // namespace

StartupScreenAccessible::StartupScreenAccessible(StartupScreenView* view) : QAccessibleWidget(view, QAccessible::Window) {}

StartupScreenAccessible::~StartupScreenAccessible() {
    // Every registered child is removed from Qt's registry along with the window that owns it.
    for (const auto& [key, id] : items_) QAccessible::deleteAccessibleInterface(id);
}

void StartupScreenAccessible::install() {
    // Static-local initialisation runs once per process, however many views are built.
    static const bool installed = [] {
        QAccessible::installFactory(startupScreenFactory);
        return true;
    }();
    (void)installed;
}

StartupScreenView* StartupScreenAccessible::view() const { return static_cast<StartupScreenView*>(widget()); }

StartupScreenAccessible::Key StartupScreenAccessible::keyOf(const StartupScreenView& view, const startup::Item& item) {
    // Only rows carry a setup id, so each other kind has a single key. A row's key follows its
    // setup rather than its position, so a row that moves keeps its object.
    const QUuid setup = item.element == Element::Row ? view.model().rows[std::size_t(item.row)].id : QUuid();
    return {item.element, setup};
}

// This method is const because Qt's child queries are const; items_ is mutable so children can be
// made lazily here.
QAccessibleInterface* StartupScreenAccessible::item(const Key& key) const {
    const auto found = items_.find(key);
    if (found != items_.end()) return QAccessible::accessibleInterface(found->second);
    auto* made = new StartupItemAccessible(view(), key);
    items_[key] = QAccessible::registerAccessibleInterface(made);
    return made;
}

void StartupScreenAccessible::dropGone() {
    // Entries whose interface no longer resolves are dropped as well as invalid ones; erase
    // returns the next iterator, which keeps the loop valid.
    for (auto it = items_.begin(); it != items_.end();) {
        QAccessibleInterface* iface = QAccessible::accessibleInterface(it->second);
        if (iface && iface->isValid()) {
            ++it;
            continue;
        }
        // Removal is announced only while assistive technology is listening; the entry is deleted
        // either way.
        if (iface && QAccessible::isActive()) {
            QAccessibleEvent gone(iface, QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&gone);
        }
        QAccessible::deleteAccessibleInterface(it->second);
        it = items_.erase(it);
    }
}

QAccessible::State StartupScreenAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // The focus stands on one of its elements, not on the window as a whole.
    s.focused = false;
    return s;
}

int StartupScreenAccessible::childCount() const { return int(view()->layout().items.size()); }

QAccessibleInterface* StartupScreenAccessible::child(int index) const {
    const auto& items = view()->layout().items;
    if (index < 0 || index >= int(items.size())) return nullptr;
    // Out-of-range indexes give nullptr; valid ones follow layout order, which is the Tab order.
    return item(keyOf(*view(), items[std::size_t(index)]));
}

int StartupScreenAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto& items = view()->layout().items;
    for (int i = 0; i < int(items.size()); ++i) {
        const auto found = items_.find(keyOf(*view(), items[std::size_t(i)]));
        // A child is matched by comparing its registered interface, so only children already
        // created can be found.
        if (found != items_.end() && QAccessible::accessibleInterface(found->second) == child) return i;
    }
    return -1;
}

QAccessibleInterface* StartupScreenAccessible::childAt(int x, int y) const {
    // Qt passes screen coordinates; they are mapped into the view before hit-testing.
    const auto hit = view()->layout().hit(view()->mapFromGlobal(QPoint(x, y)));
    return hit ? item(keyOf(*view(), *hit)) : nullptr;
}

QAccessibleInterface* StartupScreenAccessible::focusChild() const {
    const auto focused = view()->focusedItem();
    if (!view()->hasFocus() || !focused) return nullptr;
    return item(keyOf(*view(), *focused));
}

void StartupScreenAccessible::itemsChanged(StartupScreenView* view) {
    StartupScreenAccessible* self = interfaceOf(view);
    if (!self) return;
    // Stale children are dropped even while no assistive technology listens. New ones are then
    // left to be made lazily, so no creation events are sent.
    self->dropGone();
    if (!QAccessible::isActive()) return;
    for (int i = 0; i < self->childCount(); ++i) {
        const Key key = keyOf(*view, view->layout().items[std::size_t(i)]);
        // Keys that were already registered are skipped, so only elements new since the last call
        // are announced; item() creates and registers them.
        if (self->items_.count(key)) continue;
        QAccessibleEvent added(self->item(key), QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&added);
    }
}

void StartupScreenAccessible::focusChanged(StartupScreenView* view) {
    // A focus event is sent only while the view itself holds the keyboard focus.
    if (!QAccessible::isActive() || !view->hasFocus()) return;
    StartupScreenAccessible* self = interfaceOf(view);
    if (!self) return;
    if (QAccessibleInterface* focused = self->focusChild()) {
        QAccessibleEvent event(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace quellor
