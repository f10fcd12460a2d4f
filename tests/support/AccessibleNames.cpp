#include "support/AccessibleNames.h"

#include "ui/Theme.h"
#include "ui/controls/AppButton.h"

#include <QAccessible>
#include <QHash>
#include <QLineEdit>
#include <QMap>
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

namespace {

QString announcedAs(QWidget *stop)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
    if (!iface)
        return QString::fromLatin1(stop->metaObject()->className());
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(stop->metaObject()->className()), iface->text(QAccessible::Name));
}

// The colour most of `stop`'s inside shows, as drawn in its window (its fill; the page where it
// has none), away from its edge and its ring.
QColor drawnFill(QWidget *stop)
{
    QWidget *window = stop->window();
    const QRect inside = QRect(stop->mapTo(window, QPoint(0, 0)), stop->size()).adjusted(3, 3, -3, -3);
    if (inside.isEmpty())
        return {};
    const QImage shot = window->grab(inside).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgba(best);
}

// A control of a row of its like that a screen reader can be told is the chosen one.
bool isChoosable(QAccessibleInterface *iface)
{
    switch (iface->role()) {
    case QAccessible::Button:
    case QAccessible::RadioButton:
    case QAccessible::CheckBox:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

} // namespace

QStringList announcementFaults(const QList<QWidget *> &stops)
{
    QStringList faults;
    // Announced alike: the same role, name and description, in the same named group (a screen
    // reader says the group a stop is in as the focus enters it: "Analytics sections" and
    // "Events pages" each have their "Events" tab).
    QMap<QString, QList<QWidget *>> alike;
    for (QWidget *stop : stops) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            continue;
        QString group;
        for (QWidget *up = stop->parentWidget(); up && group.isEmpty() && !up->isWindow(); up = up->parentWidget())
            group = up->accessibleName();
        alike[QStringLiteral("%1\n%2\n%3\n%4").arg(int(iface->role())).arg(iface->text(QAccessible::Name), iface->text(QAccessible::Description), group)] << stop;
    }
    for (auto it = alike.cbegin(); it != alike.cend(); ++it)
        if (it.value().size() > 1)
            faults << QStringLiteral("%1 stops are announced alike, %2: say which row or item each is of").arg(it.value().size()).arg(announcedAs(it.value().first()));
    for (QWidget *stop : stops) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
        if (!iface)
            continue;
        // A drop-down says what it holds.
        if (iface->role() == QAccessible::ComboBox && iface->text(QAccessible::Value).trimmed().isEmpty())
            faults << announcedAs(stop) + QStringLiteral(": a drop-down that does not say its value");
        // A button's drawn label is in what it is announced by.
        if (auto *button = qobject_cast<AppButton *>(stop); button && button->title()) {
            // Its words: a flag or a symbol before them, an arrow after them, are drawn, not said.
            QString label = button->title()->trimmed();
            while (!label.isEmpty() && !label.back().isLetterOrNumber())
                label.chop(1);
            while (!label.isEmpty() && !label.front().isLetterOrNumber())
                label.remove(0, 1);
            const QString told = iface->text(QAccessible::Name) + QLatin1Char(' ') + iface->text(QAccessible::Description) + QLatin1Char(' ')
                + iface->text(QAccessible::Value);
            if (!label.isEmpty() && !told.contains(label.trimmed(), Qt::CaseInsensitive))
                faults << announcedAs(stop) + QStringLiteral(": its label \"%1\" is in nothing it is announced by").arg(label.trimmed());
        }
        // A text box is announced by its field's name, not by the example its placeholder shows.
        if (auto *edit = qobject_cast<QLineEdit *>(stop); edit && edit->parentWidget() && !edit->placeholderText().isEmpty()) {
            const QString field = edit->parentWidget()->accessibleName();
            if (iface->text(QAccessible::Name) == edit->placeholderText() && !field.isEmpty() && field != edit->placeholderText())
                faults << announcedAs(stop) + QStringLiteral(": announced by its placeholder, not by its field's name \"%1\"").arg(field);
        }
    }
    // The chosen one of a row of its like: its fill marks it out, and a screen reader is told so.
    QMap<QPair<QWidget *, QString>, QList<QWidget *>> rows;
    for (QWidget *stop : stops) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
        // A push button's fill is its kind (the primary one of a pair), not a choice.
        const bool push = qobject_cast<AppButton *>(stop) || stop->inherits("LuxButton");
        if (iface && isChoosable(iface) && !push && stop->parentWidget())
            rows[{stop->parentWidget(), QString::fromLatin1(stop->metaObject()->className())}] << stop;
    }
    for (const QList<QWidget *> &row : std::as_const(rows)) {
        if (row.size() < 2)
            continue;
        QList<QColor> fills;
        for (QWidget *stop : row)
            fills << drawnFill(stop);
        // The fills fall in two kinds (near alike within one), or the row marks out none.
        QList<QColor> kinds;
        for (const QColor &fill : std::as_const(fills)) {
            bool known = false;
            for (const QColor &kind : std::as_const(kinds))
                known = known || Theme::contrastRatio(kind, fill) < 1.05;
            if (!known)
                kinds << fill;
        }
        if (kinds.size() != 2)
            continue;
        const auto kindOf = [&kinds](const QColor &fill) { return Theme::contrastRatio(kinds.first(), fill) < 1.05 ? 0 : 1; };
        const auto chosen = [](QWidget *stop) {
            const QAccessible::State s = QAccessible::queryAccessibleInterface(stop)->state();
            return bool(s.selected || s.checked);
        };
        // The chosen are the fewer (one of a row, or a few among many); of two, the one that says
        // it is, where one does.
        int ofFirst = 0;
        for (const QColor &fill : std::as_const(fills))
            ofFirst += kindOf(fill) == 0 ? 1 : 0;
        int chosenKind = ofFirst * 2 < int(row.size()) ? 0 : 1;
        if (ofFirst * 2 == int(row.size()))
            for (qsizetype i = 0; i < row.size(); ++i)
                if (chosen(row.at(i)))
                    chosenKind = kindOf(fills.at(i));
        for (qsizetype i = 0; i < row.size(); ++i) {
            const bool drawnChosen = kindOf(fills.at(i)) == chosenKind;
            if (drawnChosen && !chosen(row.at(i)))
                faults << announcedAs(row.at(i)) + QStringLiteral(": drawn as the chosen one of its row, and not announced as selected or checked");
            else if (!drawnChosen && chosen(row.at(i)))
                faults << announcedAs(row.at(i)) + QStringLiteral(": announced as selected or checked, and drawn as the others of its row are");
        }
    }
    return faults;
}

} // namespace testsupport
