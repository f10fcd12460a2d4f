/*
 * Describes widgets to screen readers from dynamic properties: the setters store them on the
 * widget, and the interfaces built by kitFactory() read them when asked. The toolkit caches an
 * interface once it is built, so setAccessibilityCovered() and setAccessibleActions() drop a
 * cached one of another type when a widget first needs the kit's. Two interfaces are added: one
 * lists open popups under the application, the other leaves out covered children and reports the
 * stored value, states and actions. Change events are sent only while accessibility is active.
 */
#include "ui/controls/KitAccessible.h"

#include <QAbstractButton>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QVariant>
#include <QWidget>

namespace kit {
namespace {

// Keys of the dynamic properties. One never set reads as an invalid QVariant, which converts to
// false or to empty text; for the role, that validity is itself the test of whether one was given.
const char *const kRole = "qmAccessibleRole";
const char *const kValue = "qmAccessibleValue";
const char *const kCheckable = "qmAccessibleCheckable";
const char *const kChecked = "qmAccessibleChecked";
const char *const kMixed = "qmAccessibleMixed";
const char *const kSelected = "qmAccessibleSelected";
const char *const kCovered = "qmAccessibleCovered";
const char *const kHostsLayers = "qmAccessibleHostsLayers";
const char *const kActions = "qmAccessibleActions";
const char *const kClosesOnTrigger = "qmMenuClosesOnTrigger";

bool isCovered(const QAccessibleInterface *iface)
{
    const QObject *o = iface ? iface->object() : nullptr;
    return o && o->property(kCovered).toBool();
}

// The popup windows on screen (menus, popovers). The toolkit's application node leaves popups
// out of its children; without them an open menu's items can't be reached from the root.
QList<QWidget *> openPopups()
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Popup)
            out.append(w);
    return out;
}

class KitApplicationAccessible : public QAccessibleApplication {
public:
    // Popups are numbered after the toolkit's own children. With two windows and one popup the
    // count is 3, and child(2) becomes index 0 among the popups. indexOfChild() has to keep to the
    // same order.
    int childCount() const override { return QAccessibleApplication::childCount() + int(openPopups().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QWidget *> popups = openPopups();
        index -= windows;
        return index >= 0 && index < popups.size() ? QAccessible::queryAccessibleInterface(popups.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int i = QAccessibleApplication::indexOfChild(child);
        if (i >= 0 || !child)
            return i;
        // An object that isn't a widget casts to null, which is not in the list, and so gives -1.
        const qsizetype j = openPopups().indexOf(qobject_cast<QWidget *>(child->object()));
        return j < 0 ? -1 : QAccessibleApplication::childCount() + int(j);
    }
};

class KitAccessibleWidget : public QAccessibleWidget {
public:
    KitAccessibleWidget(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Children covered by a full-size layer (setAccessibilityCovered) are left out: a screen
    // reader reaches only what a person can see.
    QList<QAccessibleInterface *> shownChildren() const
    {
        QList<QAccessibleInterface *> out;
        // The base class is named outright here and below: the overrides of childCount() and
        // child() call this function, and going through them would never end.
        const int n = QAccessibleWidget::childCount();
        for (int i = 0; i < n; ++i) {
            QAccessibleInterface *c = QAccessibleWidget::child(i);
            if (c && !isCovered(c))
                out.append(c);
        }
        return out;
    }
    int childCount() const override { return int(shownChildren().size()); }
    // value() gives null for an index out of range, where at() would assert.
    QAccessibleInterface *child(int index) const override { return shownChildren().value(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(shownChildren().indexOf(const_cast<QAccessibleInterface *>(child)));
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return widget()->property(kValue).toString();
        // Only the name set on the widget is reported, without any fallback of the toolkit's.
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QWidget *w = widget();
        // A widget not marked checkable keeps whatever check state the toolkit reports for it.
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
        const QStringList own = widget()->isEnabled() ? widget()->property(kActions).toStringList() : QStringList();
        return own + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (auto *button = qobject_cast<QAbstractButton *>(widget())) {
            if (button->isEnabled() && (name == pressAction() || name == toggleAction())) {
                // Either action name does the same, and click() emits the button's ordinary
                // signals, so the handlers connected for the mouse run here too.
                button->click();
                return;
            }
        }
        if (widget()->isEnabled() && widget()->property(kActions).toStringList().contains(name)) {
            // The method is looked up by name at run time: a widget given actions must have an
            // invokable accessibleAction(QString), or the press does nothing.
            QMetaObject::invokeMethod(widget(), "accessibleAction", Q_ARG(QString, name));
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// A menu item that a screen reader presses only triggers its action: the menu stays drawn, its
// items in the tree, under what the action opened. A click closes the menu first; a press closes
// it too (and each menu it was opened from, which reports the trigger as well).
void closeMenuOnAccessiblePress(QMenu *menu)
{
    // The mark on the menu keeps the connection to one, however often an interface is asked for.
    if (menu->property(kClosesOnTrigger).toBool())
        return;
    menu->setProperty(kClosesOnTrigger, true);
    QObject::connect(menu, &QMenu::triggered, menu, [menu] {
        if (menu->isVisible())
            menu->hide();
    });
}

QAccessibleInterface *kitFactory(const QString &, QObject *object)
{
    if (object && object == qApp)
        return new KitApplicationAccessible;
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // Menus keep the toolkit's interface; this is where a screen reader first reaches one.
    if (auto *menu = qobject_cast<QMenu *>(widget)) {
        closeMenuOnAccessiblePress(menu);
        return nullptr;
    }
    // A role set outright wins over the plain Client role of a widget that only hosts layers.
    // Returning null leaves the object to the toolkit's other factories.
    const QVariant role = widget->property(kRole);
    if (role.isValid())
        return new KitAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    if (widget->property(kHostsLayers).toBool())
        return new KitAccessibleWidget(widget, QAccessible::Client);
    return nullptr;
}

// Drops the cached interface of `object` unless it is `T`, so the next query builds one through
// the kit's factory.
template <class T>
void rebuildInterface(QObject *object)
{
    // The query builds an interface if none is cached, so the properties the factory looks at have
    // to be set before this call.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (iface && !dynamic_cast<T *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void ensureFactory()
{
    // The static's initialiser runs once, so every setter can call this freely. The application's
    // interface may already be cached without popups, so it is dropped once the factory is in
    // place.
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        if (qApp)
            rebuildInterface<KitApplicationAccessible>(qApp);
        return true;
    }();
    Q_UNUSED(installed);
}

void notifyState(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    // These flags name the states that may have changed, not their new values; a reader then asks
    // state() for those.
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

void installAccessibility()
{
    ensureFactory();
}

void setAccessibilityCovered(QWidget *widget, bool covered)
{
    ensureFactory();
    if (!widget || widget->property(kCovered).toBool() == covered)
        return;
    widget->setProperty(kCovered, covered);
    QWidget *parent = widget->parentWidget();
    if (!parent)
        return;
    // A parent with a role already gets the kit's interface from the factory. Any other is marked
    // as a host first, since the rebuild depends on that mark.
    if (!parent->property(kHostsLayers).toBool() && !parent->property(kRole).isValid()) {
        parent->setProperty(kHostsLayers, true);
        rebuildInterface<KitAccessibleWidget>(parent);
    }
    if (QAccessible::isActive()) {
        // Covering a child changes the parent's list of children, so the event goes to the parent
        // and not to the covered widget.
        QAccessibleEvent event(parent, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

bool isAccessibilityCovered(const QWidget *widget)
{
    return widget && widget->property(kCovered).toBool();
}

void setAccessibleActions(QWidget *widget, const QStringList &names)
{
    ensureFactory();
    widget->setProperty(kActions, names);
    // Without a role the factory would pass the widget by and its actions would never be listed,
    // so it becomes a Client. A role set earlier is kept.
    if (!widget->property(kRole).isValid()) {
        widget->setProperty(kRole, int(QAccessible::Client));
        rebuildInterface<KitAccessibleWidget>(widget);
    }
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

// Each call replaces all four flags, so a caller that changes one has to pass the others again.
// The event goes out even when nothing differs.
void setAccessibleStates(QWidget *widget, bool checkable, bool checked, bool mixed, bool selected)
{
    widget->setProperty(kCheckable, checkable);
    widget->setProperty(kChecked, checked);
    widget->setProperty(kMixed, mixed);
    widget->setProperty(kSelected, selected);
    notifyState(widget);
}

} // namespace kit
