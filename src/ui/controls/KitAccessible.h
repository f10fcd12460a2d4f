#pragma once
// Accessibility of the kit's self-drawn controls. A control declares its true role (button, check
// box, progress bar, ...) and, where it has one, a value text and a checked, mixed or selected
// state; screen readers and label-driven tests then see it like a standard control.
#include <QAccessible>
#include <QString>

class QWidget;

namespace kit {

void setAccessibleRole(QWidget *widget, QAccessible::Role role);
void setAccessibleValue(QWidget *widget, const QString &value);
// `checkable` marks a toggle; `checked`, `mixed` and `selected` are reported as the states of the same names.
void setAccessibleStates(QWidget *widget, bool checkable, bool checked, bool mixed = false, bool selected = false);

} // namespace kit
