#include "ui/controls/KitAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace kit {
namespace {

const char *const kRole = "qmAccessibleRole";
const char *const kValue = "qmAccessibleValue";
const char *const kCheckable = "qmAccessibleCheckable";
const char *const kChecked = "qmAccessibleChecked";
const char *const kMixed = "qmAccessibleMixed";
const char *const kSelected = "qmAccessibleSelected";

class KitAccessibleWidget : public QAccessibleWidget {
public:
    KitAccessibleWidget(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return widget()->property(kValue).toString();
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QWidget *w = widget();
        if (w->property(kCheckable).toBool()) {
            s.checkable = true;
            s.checked = w->property(kChecked).toBool();
            s.checkStateMixed = w->property(kMixed).toBool();
        }
        if (w->property(kSelected).toBool()) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        if (qobject_cast<QAbstractButton *>(widget()) && widget()->isEnabled()) {
            if (role() == QAccessible::CheckBox)
                return {toggleAction(), pressAction()};
            return {pressAction()};
        }
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (auto *button = qobject_cast<QAbstractButton *>(widget())) {
            if (button->isEnabled() && (name == pressAction() || name == toggleAction())) {
                button->click();
                return;
            }
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *kitFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(kRole);
    if (!role.isValid())
        return nullptr;
    return new KitAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}

void ensureFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void notifyState(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    changed.checkStateMixed = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    ensureFactory();
    widget->setProperty(kRole, int(role));
}

void setAccessibleValue(QWidget *widget, const QString &value)
{
    if (widget->property(kValue).toString() == value)
        return;
    widget->setProperty(kValue, value);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

void setAccessibleStates(QWidget *widget, bool checkable, bool checked, bool mixed, bool selected)
{
    widget->setProperty(kCheckable, checkable);
    widget->setProperty(kChecked, checked);
    widget->setProperty(kMixed, mixed);
    widget->setProperty(kSelected, selected);
    notifyState(widget);
}

} // namespace kit
