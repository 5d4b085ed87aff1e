/*
 * Builds Qt accessibility interfaces for widgets that derive from AccessibleControl.
 * installAccessibleControls() registers a factory once per process; for such a widget the factory
 * returns an AccessibleControlInterface, and for any other object it returns null, leaving Qt to
 * its usual interfaces. The interface extends QAccessibleWidget and asks the control, on every
 * query, for its role, extra states, actions and value. Its child list is rebuilt on each call,
 * leaving out the children the control hides and adding any visible menu the widget owns.
 */
#include "ui/style/AccessibleControl.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QMenu>
#include <QWidget>

namespace quellor {

namespace {

class AccessibleControlInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // The role given to the base at construction is only a start; role() asks the control again on
    // every call.
    AccessibleControlInterface(QWidget* widget, AccessibleControl* control)
        : QAccessibleWidget(widget, control->accessibleRole()), control_(control) {}

    QAccessible::Role role() const override { return control_->accessibleRole(); }
    QString text(QAccessible::Text type) const override {
        QString t = QAccessibleWidget::text(type);
        // A button that paints itself is still named by its text, as Qt's own are.
        if (type == QAccessible::Name && t.isEmpty())
            if (auto* button = qobject_cast<QAbstractButton*>(widget())) t = button->text().remove(QLatin1Char('&'));
        return t;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Qt's own states come first; the control may only add to or change them.
        control_->addAccessibleStates(s);
        return s;
    }
    // childCount, child and indexOfChild all rebuild the list, so a menu that opens or closes
    // between calls is seen. An index out of range gives null, and an unknown child gives -1.
    int childCount() const override { return int(readChildren().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> children = readChildren();
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QList<QAccessibleInterface*> children = readChildren();
        for (int i = 0; i < children.size(); ++i)
            if (children.at(i) == child) return i;
        return -1;
    }

    // The control's actions come before Qt's, and a name listed by the control goes to it rather
    // than to Qt.
    QStringList actionNames() const override { return control_->accessibleActions() + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (control_->accessibleActions().contains(name)) control_->doAccessibleAction(name);
        else QAccessibleWidget::doAction(name);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The value interface is offered only while the control reports a value; otherwise the
        // base decides.
        if (type == QAccessible::ValueInterface && control_->accessibleValue())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // With no value, the getters return the defaults of Value: 0 now, from 0 to 100, step 1.
    QVariant currentValue() const override { return control_->accessibleValue().value_or(AccessibleControl::Value{}).current; }
    void setCurrentValue(const QVariant& value) override { control_->setAccessibleValue(value.toDouble()); }
    QVariant maximumValue() const override { return control_->accessibleValue().value_or(AccessibleControl::Value{}).maximum; }
    QVariant minimumValue() const override { return control_->accessibleValue().value_or(AccessibleControl::Value{}).minimum; }
    QVariant minimumStepSize() const override { return control_->accessibleValue().value_or(AccessibleControl::Value{}).step; }

private:
    // Qt's children of the widget, less those the control leaves out, and then the menu it has
    // open. Qt leaves windows out of a widget's children and popups out of the application's, so
    // a menu the control opened would hang from it (its parent) without being one of its children:
    // a screen reader walking the tree would not find it.
    QList<QAccessibleInterface*> readChildren() const {
        QList<QAccessibleInterface*> children;
        const int count = QAccessibleWidget::childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            // Null children are skipped. Children that are not widgets are always kept, since only
            // widgets can be hidden.
            if (!child) continue;
            const QObject* object = child->object();
            const bool widget = object && object->isWidgetType();
            if (widget && control_->hidesAccessibleChild(*static_cast<const QWidget*>(object))) continue;
            children.append(child);
        }
        for (QObject* object : widget()->children()) {
            auto* menu = qobject_cast<QMenu*>(object);
            // Only menus that are direct children of the widget and visible now are added, after
            // Qt's children.
            if (!menu || !menu->isVisible()) continue;
            if (QAccessibleInterface* open = QAccessible::queryAccessibleInterface(menu)) children.append(open);
        }
        return children;
    }

    AccessibleControl* control_;
};

QAccessibleInterface* accessibleControlFactory(const QString&, QObject* object) {
    // Null or non-widget objects get no interface from this factory.
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // AccessibleControl is a second base beside QWidget, so only dynamic_cast can reach it from
    // the widget.
    if (auto* control = dynamic_cast<AccessibleControl*>(widget)) return new AccessibleControlInterface(widget, control);
    return nullptr;
}

}  // namespace

void installAccessibleControls() {
    // A function-local static runs its initializer only on the first call, so the factory is
    // installed once however many controls call this.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleControlFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace quellor
