#include "ui/table/TableWiring.h"

#include "ui/table/RowActivation.h"
#include "ui/table/TableDelegates.h"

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
    return qobject_cast<const CheckboxDelegate *>(delegate) && index.data(Qt::CheckStateRole).isValid();
}

void openCell(const QAbstractItemView *table, const QModelIndex &index)
{
    QAbstractItemDelegate *delegate = cellDelegate(table, index);
    if (const auto *opener = qobject_cast<const FunctionDelegate *>(delegate))
        opener->open(index);
    else if (auto *check = qobject_cast<CheckboxDelegate *>(delegate); check && cellOpens(table, index))
        emit check->toggled(index);
}
} // namespace

void openCellsByKeyboard(DataTableView *table)
{
    rowactivation::Options options;
    options.cells = true;
    options.openable = [table](const QModelIndex &index) { return cellOpens(table, index); };
    rowactivation::install(table, [table](const QModelIndex &index) { openCell(table, index); }, std::move(options));
}

CheckboxDelegate *connectSelection(DataTableView *table, int checkboxColumn, SelectionActions actions)
{
    auto *check = new CheckboxDelegate(table);
    table->setItemDelegateForColumn(checkboxColumn, check);
    table->dataHeader()->setCheckboxColumn(checkboxColumn);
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
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(stretching, QHeaderView::Stretch);
}

void setContentWidths(DataTableView *table, const QList<std::pair<int, int>> &widths)
{
    for (const auto &[column, width] : widths)
        table->setColumnWidth(column, table->columnWidthFor(column, width));
}

} // namespace tablewiring
