/*
 * Connects a table's mouse and keyboard gestures to the row actions a screen supplies, and lays
 * out its columns. A click on a row's checkbox, Space on the row and keyboard opening of the
 * checkbox cell all end in CheckboxDelegate::toggled, which connectSelection ties to one handler.
 * Delegates are looked up when a cell is used, not when the wiring is made. The objects created
 * here are children of the table and go with it.
 */
#include "ui/table/TableWiring.h"

#include "ui/table/RowActivation.h"
#include "ui/table/TableDelegates.h"

#include <QApplication>
#include <QKeyEvent>

namespace tablewiring {
namespace {
// The delegate of `index`'s cell, inside its skeleton.
QAbstractItemDelegate *cellDelegate(const QAbstractItemView *table, const QModelIndex &index)
{
    QAbstractItemDelegate *delegate = table->itemDelegateForIndex(index);
    if (const auto *skeleton = qobject_cast<const SkeletonDelegate *>(delegate))
        delegate = skeleton->inner();
    return delegate;
}

// Whether a click on `index`'s cell does something: it opens what its delegate's open handler
// opens, or it is a row's checkbox.
bool cellOpens(const QAbstractItemView *table, const QModelIndex &index)
{
    const QAbstractItemDelegate *delegate = cellDelegate(table, index);
    if (const auto *opener = qobject_cast<const FunctionDelegate *>(delegate))
        return opener->canOpen(index);
    // A cell in the checkbox column whose model gives no check state has no box to tick, so it
    // does not open.
    return qobject_cast<const CheckboxDelegate *>(delegate) && index.data(Qt::CheckStateRole).isValid();
}

// Tests the delegate types in the same order as cellOpens, which has to stay in step. The checkbox
// branch asks cellOpens again, so a cell without a check state emits nothing.
void openCell(const QAbstractItemView *table, const QModelIndex &index)
{
    QAbstractItemDelegate *delegate = cellDelegate(table, index);
    if (const auto *opener = qobject_cast<const FunctionDelegate *>(delegate))
        opener->open(index);
    else if (auto *check = qobject_cast<CheckboxDelegate *>(delegate); check && cellOpens(table, index))
        emit check->toggled(index);
}
// Space on a row ticks or unticks its checkbox, as a click on the box does: the key every check
// box takes, whichever cell of the row is current.
class SpaceTicksRow : public QObject {
public:
    SpaceTicksRow(DataTableView *table, CheckboxDelegate *check, int column) : QObject(table), m_table(table), m_check(check), m_column(column)
    {
        table->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends ShortcutOverride before the key press. Accepting it keeps a shortcut bound to
        // Space from taking the key, which then arrives as a normal KeyPress.
        if (watched != m_table || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is ignored, but Space with Ctrl, Shift or Alt passes on to the table.
        if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // An editor inside the table keeps its own keys.
        if (const QWidget *focus = QApplication::focusWidget(); focus && focus != m_table && m_table->isAncestorOf(focus))
            return false;
        const QModelIndex current = m_table->currentIndex();
        if (!current.isValid() || !m_table->model())
            return false;
        const QModelIndex box = m_table->model()->index(current.row(), m_column, current.parent());
        // Another delegate set on the column later, even one that wraps this one, turns the key
        // off here.
        if (!box.isValid() || !box.data(Qt::CheckStateRole).isValid() || m_table->itemDelegateForIndex(box) != m_check)
            return false;
        event->accept();
        // Only a real press ticks. ShortcutOverride, the repeats of a held key and presses on a
        // disabled table are still consumed, so one long press ticks once and the view does not
        // act on Space itself.
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat() && m_table->isEnabled())
            emit m_check->toggled(box);
        return true;
    }

private:
    DataTableView *m_table;
    CheckboxDelegate *m_check;
    int m_column;
};
} // namespace

void openCellsByKeyboard(DataTableView *table)
{
    rowactivation::Options options;
    options.cells = true;
    options.openable = [table](const QModelIndex &index) { return cellOpens(table, index); };
    rowactivation::install(table, [table](const QModelIndex &index) { openCell(table, index); }, std::move(options));
}

void tickRowsBySpace(DataTableView *table, CheckboxDelegate *check, int checkboxColumn)
{
    new SpaceTicksRow(table, check, checkboxColumn);
}

CheckboxDelegate *connectSelection(DataTableView *table, int checkboxColumn, SelectionActions actions)
{
    auto *check = new CheckboxDelegate(table);
    // The view does not take ownership of a column's delegate, so the table is made its parent
    // above.
    table->setItemDelegateForColumn(checkboxColumn, check);
    table->dataHeader()->setCheckboxColumn(checkboxColumn);
    tickRowsBySpace(table, check, checkboxColumn);
    // The box falls back to the Ctrl-click action. `toggle`, `extend` and `toggleAll` are
    // connected as given and must be set, since calling an empty std::function throws; only
    // `clear` is tested before connecting.
    const std::function<void(int)> onCheck = actions.check ? actions.check : actions.toggle;
    QObject::connect(check, &CheckboxDelegate::toggled, table, [onCheck](const QModelIndex &index) { onCheck(index.row()); });
    QObject::connect(table, &DataTableView::commandClicked, table, actions.toggle);
    QObject::connect(table, &DataTableView::shiftClicked, table, actions.extend);
    QObject::connect(table->dataHeader(), &DataTableHeader::checkboxClicked, table, actions.toggleAll);
    if (actions.clear)
        QObject::connect(table, &DataTableView::escapePressed, table, actions.clear);
    return check;
}

void stretchOneColumn(DataTableView *table, int stretching)
{
    // Without a column index this sets all sections, so it has to come before the stretching one
    // or it would undo it.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(stretching, QHeaderView::Stretch);
}

void setContentWidths(DataTableView *table, const QList<std::pair<int, int>> &widths)
{
    for (const auto &[column, width] : widths)
        table->setColumnWidth(column, table->columnWidthFor(column, width));
}

} // namespace tablewiring
