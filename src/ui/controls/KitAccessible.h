#pragma once
// Accessibility of the kit's self-drawn controls. A control declares its true role (button, check
// box, progress bar, ...) and, where it has one, a value text and a checked, mixed or selected
// state; screen readers and label-driven tests then see it like a standard control.
#include <QAccessible>
#include <QString>
#include <QStringList>

class QWidget;

namespace kit {

void setAccessibleRole(QWidget *widget, QAccessible::Role role);
void setAccessibleValue(QWidget *widget, const QString &value);
// Actions a screen reader can run on a widget that is not a button (a row that opens something
// takes QAccessibleActionInterface::pressAction(), a toast "Dismiss"). The widget runs them in its
// invokable `accessibleAction(QString name)`. Call after setAccessibleRole.
void setAccessibleActions(QWidget *widget, const QStringList &names);
// `checkable` marks a toggle; `checked`, `mixed` and `selected` are reported as the states of the same names.
void setAccessibleStates(QWidget *widget, bool checkable, bool checked, bool mixed = false, bool selected = false);

// Installs the kit's accessibility (idempotent; the kit's controls call it themselves). Besides the
// controls above it makes every open menu and popover a child of the application's node, so their
// items are reachable from the root of the tree, and a menu item pressed by a screen reader closes
// its menu as a click does.
void installAccessibility();

// A widget covered by a full-size layer (a forced update over the sign-in screen, a wizard over the
// main view) is left out of its parent's accessible children while covered: screen readers reach
// only what a person sees. Call with false when the layer goes away.
void setAccessibilityCovered(QWidget *widget, bool covered);
bool isAccessibilityCovered(const QWidget *widget);

} // namespace kit
