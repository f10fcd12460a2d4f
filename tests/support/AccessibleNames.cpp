#include "support/AccessibleNames.h"

#include <QAccessible>
#include <QSet>
#include <QWidget>

namespace testsupport {
namespace {

// A control: something that offers an action (beyond taking the focus), or that takes the focus
// and is not a mere container (a scroll area's or a screen's client area is announced by what it
// holds).
bool accessibleNamesOperable(QAccessibleInterface *iface)
{
    if (const QAccessibleActionInterface *actions = iface->actionInterface()) {
        for (const QString &action : actions->actionNames())
            if (action != QAccessibleActionInterface::setFocusAction())
                return true;
    }
    if (!iface->state().focusable)
        return false;
    switch (iface->role()) {
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Window:
    case QAccessible::Grouping:
    case QAccessible::Dialog:
        return false;
    default:
        return true;
    }
}

QString accessibleNamesDescription(QAccessibleInterface *iface, const QStringList &path)
{
    QString text = QString::number(int(iface->role()), 16);
    if (QObject *object = iface->object()) {
        text += QLatin1Char(' ') + QString::fromLatin1(object->metaObject()->className());
        if (!object->objectName().isEmpty())
            text += QLatin1Char('#') + object->objectName();
    } else {
        text += QStringLiteral(" (item)");
    }
    // A table's cell says where it is: its column's header, else its column's number.
    if (QAccessibleTableCellInterface *cell = iface->tableCellInterface()) {
        QString column = QString::number(cell->columnIndex());
        for (QAccessibleInterface *header : cell->columnHeaderCells())
            if (header && !header->text(QAccessible::Name).isEmpty())
                column = header->text(QAccessible::Name);
        text += QStringLiteral(" in column ") + column;
    }
    return QStringLiteral("role 0x") + text + QStringLiteral(" under ") + path.join(QStringLiteral(" > "));
}

void accessibleNamesWalk(QAccessibleInterface *iface, QStringList &path, QSet<QAccessible::Id> &seen, QStringList &out, int &operable)
{
    if (!iface || !iface->isValid() || path.size() > 80)
        return;
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    if (seen.contains(id))
        return;
    seen.insert(id);
    if (iface->state().invisible)
        return;
    const QString name = iface->text(QAccessible::Name).trimmed();
    if (accessibleNamesOperable(iface)) {
        ++operable;
        if (name.isEmpty())
            out << accessibleNamesDescription(iface, path);
    }
    QString step = name;
    if (step.isEmpty() && iface->object())
        step = QString::fromLatin1(iface->object()->metaObject()->className());
    path.append(step.left(40));
    for (int i = 0, n = iface->childCount(); i < n; ++i)
        accessibleNamesWalk(iface->child(i), path, seen, out, operable);
    path.removeLast();
}

} // namespace

QStringList unnamedOperableControls(QWidget *root, int *operable)
{
    QStringList out;
    QStringList path;
    QSet<QAccessible::Id> seen;
    int looked = 0;
    accessibleNamesWalk(QAccessible::queryAccessibleInterface(root), path, seen, out, looked);
    if (operable)
        *operable = looked;
    return out;
}

} // namespace testsupport
