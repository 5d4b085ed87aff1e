#include "ui/style/AccessibleControl.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace quellor {

namespace {

class AccessibleControlInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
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
        control_->addAccessibleStates(s);
        return s;
    }
    QStringList actionNames() const override { return control_->accessibleActions() + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (control_->accessibleActions().contains(name)) control_->doAccessibleAction(name);
        else QAccessibleWidget::doAction(name);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && control_->accessibleValue())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return control_->accessibleValue().value_or(AccessibleControl::Value{}).current; }
    void setCurrentValue(const QVariant& value) override { control_->setAccessibleValue(value.toDouble()); }
    QVariant maximumValue() const override { return control_->accessibleValue().value_or(AccessibleControl::Value{}).maximum; }
    QVariant minimumValue() const override { return control_->accessibleValue().value_or(AccessibleControl::Value{}).minimum; }
    QVariant minimumStepSize() const override { return control_->accessibleValue().value_or(AccessibleControl::Value{}).step; }

private:
    AccessibleControl* control_;
};

QAccessibleInterface* accessibleControlFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* control = dynamic_cast<AccessibleControl*>(widget)) return new AccessibleControlInterface(widget, control);
    return nullptr;
}

}  // namespace

void installAccessibleControls() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleControlFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace quellor
