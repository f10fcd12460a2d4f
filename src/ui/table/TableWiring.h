#pragma once
// The wiring every keyword table repeats: the header's sortable columns, each with the sort it
// starts; the selection driven by the row checkbox, Ctrl-click, Shift-click, the header's
// select-all box and Escape, with the header and rows repainted when it changes; and the column
// layout of fixed widths around one stretching column.
#include "ui/table/DataTableView.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <utility>

class CheckboxDelegate;

namespace tablewiring {

// Makes the columns of `sorts` sortable; a click on one runs its sort.
inline void connectSorts(DataTableView *table, QHash<int, std::function<void()>> sorts)
{
    QSet<int> columns;
    for (auto it = sorts.cbegin(); it != sorts.cend(); ++it)
        columns.insert(it.key());
    table->dataHeader()->setSortableColumns(columns);
    QObject::connect(table->dataHeader(), &DataTableHeader::sortClicked, table, [sorts = std::move(sorts)](int column) {
        if (const auto sort = sorts.value(column))
            sort();
    });
}

// The header's sortable columns, each with the field it sorts by: a click runs `sortBy` with the
// column's field, and the header's arrow shows `current()` (a value with `field` and `ascending`),
// now and whenever the model's `sortChanged` fires.
template <class Field, class Model, class Signal, class Current>
void connectSortHeader(DataTableView *table, const QList<std::pair<int, Field>> &columns, std::function<void(Field)> sortBy,
                       Model *model, Signal sortChanged, Current current)
{
    QHash<int, std::function<void()>> sorts;
    for (const auto &[column, field] : columns)
        sorts.insert(column, [sortBy, field = field] { sortBy(field); });
    connectSorts(table, std::move(sorts));
    auto sync = [table, columns, current] {
        const auto sort = current();
        for (const auto &[column, field] : columns)
            if (field == sort.field) {
                table->dataHeader()->setActiveSort(column, sort.ascending);
                return;
            }
    };
    sync();
    QObject::connect(model, sortChanged, table, sync);
}

// Repaints the header (its select-all box) and the rows whenever `selectionChanged` fires.
template <class Model, class Signal>
void repaintOnSelection(DataTableView *table, Model *model, Signal selectionChanged)
{
    QObject::connect(model, selectionChanged, table, [table] {
        table->dataHeader()->viewport()->update();
        table->viewport()->update();
    });
}

// What a table's selection gestures do, by row.
struct SelectionActions {
    std::function<void(int row)> toggle{}; // Ctrl-click on a row
    std::function<void(int row)> extend{}; // Shift-click on a row
    std::function<void()> toggleAll{};     // the header's select-all box
    std::function<void()> clear{};         // Escape; empty where the screen handles Escape itself
    std::function<void(int row)> check{};  // the row's checkbox; empty: as Ctrl-click
};

// Puts the row checkbox in `checkboxColumn` and the select-all box in its header, and connects
// the gestures to `actions`; Space on a row ticks or unticks its checkbox, as a click on it does.
CheckboxDelegate *connectSelection(DataTableView *table, int checkboxColumn, SelectionActions actions);

// Space on a row of `table` ticks or unticks its checkbox (`check`, in `checkboxColumn`) as a
// click on it does, whichever cell of the row is current.
void tickRowsBySpace(DataTableView *table, CheckboxDelegate *check, int checkboxColumn);

// Return on the current cell and a screen reader's press on a cell open what a click on the cell
// opens, for the cells whose delegate has an open handler (FunctionDelegate::setOpenHandler, also
// inside a SkeletonDelegate), and tick or untick a row's checkbox (CheckboxDelegate) as a click
// does; the current cell shows the focus ring (ui/table/RowActivation.h).
void openCellsByKeyboard(DataTableView *table);

// Every column fixed except `stretching`, which takes the rest of the width.
void stretchOneColumn(DataTableView *table, int stretching);
// Sets each column's width from its content width (the cell gaps added).
void setContentWidths(DataTableView *table, const QList<std::pair<int, int>> &widths);

} // namespace tablewiring
